#pragma once

#include <array>
#include <string>

#include "motion/motion_chips.h"
#include "motion/motion_environment.h"

namespace vantor {

// The diagnostics page of the setup dialog: every input bit shown, every output bit driven from
// a box, the positions. The page's window renders these boxes and calls tick every 100 ms.
struct DiagnosticsBoxes {
    std::array<bool, 16> inputs{};     // register 15 bits 0..7, then register 13 bits 0..7
    std::array<bool, 8> outputs{};     // tool outputs, register 15
    std::array<bool, 8> ctrlReg{};     // control register, register 14
    std::array<bool, 8> ctrlInputs{};  // register 14 read
    std::array<bool, 8> home{};        // register 12 read
    std::array<std::string, 4> positions;
};

class DiagnosticsPage {
  public:
    DiagnosticsPage(MotionEnvironment& env, MotionChips& chips) : env_(env), chips_(chips) {}

    DiagnosticsBoxes boxes;

    // The dialog became active: the output boxes take the present outputs, so opening the page
    // changes nothing.
    void onActivate();
    // The 100 ms timer; does its work only while the page is selected.
    void tick(bool pageSelected);

    enum class OutputGroup { Outputs, CtrlReg, Home };
    // Mouse-down on an output box flips it after the operator confirms the warning (or at once
    // with Shift held); a home box flips at once and shows the real input again at the next
    // tick. Returns whether the box flipped.
    bool flipBox(OutputGroup group, int bit);

    static constexpr const char* kOutputWarning =
        "WARNING: Do not click on these unless instructed to do so by technical support!";

  private:
    MotionEnvironment& env_;
    MotionChips& chips_;
};

}  // namespace vantor
