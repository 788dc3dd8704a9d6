#pragma once

#include <QDialog>
#include <QTimer>
#include <map>
#include <string>

#include "core/model_window.h"
#include "ui/model_timers.h"
#include "ui/model_widgets.h"

namespace vantor::ui {

// A small modal window whose logic is a ModelWindow (the chuck dialog, the toolchange
// operations, the tool selection, the carousel dialog): renders its model and hands clicks,
// ticks and scroll bars, keys, focus and timer ticks to the logic. It opens where the window's
// placement puts it (centred on the main window unless the window says otherwise) at the size
// the logic's layout gives it, and keeps itself in step with the model while
// the logic runs a wait of its own (a countdown).
class ModelDialog : public QDialog {
    Q_OBJECT
  public:
    ModelDialog(ModelWindow& window, QWidget* mainWindow);
    ~ModelDialog() override;

    void sync();
    ModelWidgets& widgets() { return widgets_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;  // the window's close box: the logic's own frame close

  private:
    void connectControls();

    ModelWindow& window_;
    ModelWidgets widgets_;
    ModelTimers timers_;
    QTimer refresh_;
    std::string focusShown_;
};

}  // namespace vantor::ui
