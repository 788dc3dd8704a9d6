#pragma once

#include <string_view>

#include "config/config_store.h"
#include "core/event_log.h"
#include "core/main_window_model.h"
#include "core/window_model.h"
#include "motion/machine_io.h"
#include "platform/operator_interface.h"

namespace vantor {

namespace scrollctl {
inline constexpr std::string_view kSpeedBar = "VScroll1";
inline constexpr std::string_view kSpeedLabel = "Label1";
inline constexpr std::string_view kOk = "Command1";
}  // namespace scrollctl

inline constexpr double kScrollerDesignWidth = 945;
inline constexpr double kScrollerDesignHeight = 2430;

// A spindle speed rounded as the scroller shows it: to a multiple of 50, halves to even.
double scrollerRpm(double value);

// scrollform: the spindle speed on an upright bar (the maximum at the top), in steps of 500; each
// change sets the spindle's speed at once. The speed chosen is kept in the configuration when
// the scroller closes (openSpindleScroller).
class SpindleScroller final : public ModalWindow {
  public:
    SpindleScroller(MainWindowModel& mainWindow, ConfigStore& config, const EventLog& log,
                    MachineIo& io);

    WindowModel& window() { return model_; }
    std::string caption() const { return "RPM"; }

    void scroll(int value);
    enum class ScrollerKey { Up, Down, Other };
    void key(ScrollerKey key);
    void click(std::string_view control);
    void closeByFrame() override { close(); }
    bool closed() const override { return closed_; }

  private:
    void close();

    ConfigStore& config_;
    const EventLog& log_;
    MachineIo& io_;
    WindowModel model_;
    bool opening_ = true;
    bool closed_ = false;
};

// Shows the scroller modally and then keeps the speed chosen as the configuration's spindle rpm.
void openSpindleScroller(MainWindowModel& mainWindow, ConfigStore& config, const EventLog& log,
                         MachineIo& io, OperatorInterface& ui);

}  // namespace vantor
