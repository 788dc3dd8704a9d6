#pragma once

#include <string>
#include <vector>

#include "config/machine_config.h"
#include "core/main_window_controls.h"
#include "core/model_window.h"

namespace vantor {

namespace pickctl {
inline constexpr ControlArray kTools{"Check1", 1, 10};
inline constexpr std::string_view kOk = "Command1";
inline constexpr std::string_view kCancel = "Command2";
}  // namespace pickctl

// The touch-off tool selection (touchtoolpickform, "Select the tools to touch-off"): a box for
// each of tools 1 to 10; a tool whose stand was never learned cannot be ticked.
class TouchToolPick final : public ModelWindow {
  public:
    TouchToolPick();

    void load(const MachineConfig& config);
    // The tools ticked when the dialog closed, in ascending order.
    std::vector<int> ticked() const;

    void click(std::string_view control) override;
    void changeValue(std::string_view control, int value) override;
    // Closed by its frame: nothing is touched off.
    void closeByFrame() override { click(pickctl::kCancel); }
};

}  // namespace vantor
