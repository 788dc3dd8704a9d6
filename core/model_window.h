#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/main_window_model.h"
#include "core/window_model.h"
#include "platform/operator_interface.h"

namespace vantor {

// A small modal window whose controls and behaviour live in the logic (the chuck dialog, the
// toolchange operations, the carousel dialog): the Qt build renders its model with one generic
// dialog and hands it clicks, keys, focus and timer ticks; tests call the same handlers.
class ModelWindow : public ModalWindow {
  public:
    explicit ModelWindow(double designWidth, double designHeight)
        : model_(designWidth, designHeight) {}

    WindowModel& model() { return model_; }
    const WindowModel& model() const { return model_; }
    std::string caption;
    std::vector<TimerState> timers;
    // The control that should have the keyboard focus (empty: the window decides).
    std::string focus;
    // Where the window opens: centred on the main window unless the window says otherwise.
    WindowPlacement placement;

    // The operator's actions.
    virtual void click(std::string_view control) = 0;
    virtual void tick(std::string_view /*timer*/) {}
    // A key pressed in the window: an upper-case letter, or kEscapeKey.
    virtual void key(char /*key*/) {}
    // A control got the keyboard focus.
    virtual void focused(std::string_view /*control*/) {}
    // A scroll bar was moved or a box ticked: the control's new value (0/1 for a box).
    virtual void changeValue(std::string_view /*control*/, int /*value*/) {}

    bool closed() const override { return closed_; }
    void closeByFrame() override { closed_ = true; }

    TimerState* timer(std::string_view name) {
        for (TimerState& t : timers)
            if (t.name == name) return &t;
        return nullptr;
    }

    static constexpr char kEscapeKey = 27;

  protected:
    void close() { closed_ = true; }
    // Adds a control at its design place (twips) inside `parent` ("" for the window).
    ControlState& add(ControlKind kind, std::string_view name, std::string_view text, Rect at,
                      std::string_view parent = {}) {
        return model_.add({.name = std::string(name),
                           .kind = kind,
                           .parent = std::string(parent),
                           .design = at,
                           .current = at,
                           .caption = std::string(text)});
    }
    // The window opens at `width` x `height` twips scaled with the main window.
    void openScaled(double width, double height, double mainScaleWidth, double mainScaleHeight) {
        model_.recordDesignGeometry();
        model_.applyProportionalLayout(width * mainScaleWidth / kMainDesignWidth,
                                       height * mainScaleHeight / kMainDesignHeight);
    }

  private:
    WindowModel model_;
    bool closed_ = false;
};

}  // namespace vantor
