#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/main_window_model.h"

namespace vantor::ui {

// The timers of a window model as QTimers: one per timer the model names, running while the
// model has it enabled, at the model's interval. A timeout hands the timer's name to the window,
// which calls its logic's tick and brings itself in step.
class ModelTimers {
  public:
    ModelTimers(QObject* owner, const std::vector<TimerState>& timers,
                const std::function<void(const std::string&)>& onTimeout);

    // Starts, stops and re-times the QTimers as the model now says.
    void sync(const std::vector<TimerState>& timers);

  private:
    std::map<std::string, QTimer*> timers_;
};

}  // namespace vantor::ui
