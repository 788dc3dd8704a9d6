#pragma once

#include <QScrollBar>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "core/window_model.h"

namespace vantor::ui {

QString withoutMnemonic(const std::string& caption);
QColor toColor(std::uint32_t rgb);

// Creates one Qt widget per control of a window model (named as the control, so a test finds it
// with findChild) and copies the model into them whenever sync() is called. The model is the
// truth; widgets never keep state of their own.
class ModelWidgets {
  public:
    ModelWidgets(QWidget* window, WindowModel& model);

    void build();
    void sync();

    QWidget* widget(const std::string& name) const;
    QWidget* window() const { return window_; }
    template <typename T>
    T* as(const std::string& name) const {
        return qobject_cast<T*>(widget(name));
    }

    // Draws the glyph of a jog button (letters "A".."G": left, right, up, down, turn +, turn -,
    // stop).
    static void paintGlyph(QWidget* button, char glyph);

    // The model's value of a bar that shows `shown` (a bar that runs backwards holds it negated).
    static int modelValue(const QScrollBar& bar, int shown);

  private:
    QWidget* create(const ControlState& control, QWidget* parent);
    void syncOne(const ControlState& control, QWidget* widget);

    QWidget* window_;
    WindowModel& model_;
    std::map<std::string, QWidget*> widgets_;
};

}  // namespace vantor::ui
