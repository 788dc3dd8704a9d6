/*
 * Tests the diagnostics page in the motion fixture. Once activated, the page fills its position
 * and input boxes only on ticks where it is the page shown. Flipping an output first asks through
 * a system message box: Cancel refuses the flip, and with shift held the flip goes ahead without
 * asking.
 */
#include "setup/diagnostics_page.h"

#include <gtest/gtest.h>

#include "tests/motion/motion_fixture.h"

namespace vantor {
namespace {

using DiagnosticsPageTest = test::MotionFixture;

TEST_F(DiagnosticsPageTest, ShowsInputsDrivesOutputsAfterTheWarning) {
    writeConfig();
    ControlProgram& p = started();
    DiagnosticsPage& page = p.diagnostics;
    page.onActivate();
    EXPECT_TRUE(page.boxes.ctrlReg[1]);  // enable const, as the controller runs
    page.tick(false);                    // another page: nothing happens
    EXPECT_EQ(page.boxes.positions[0], "");
    page.tick(true);
    EXPECT_EQ(page.boxes.positions[0], "0.0000");
    EXPECT_FALSE(page.boxes.ctrlInputs[0]);  // powered
    EXPECT_TRUE(page.boxes.home[0]);         // X is off its home switch
    EXPECT_FALSE(page.boxes.home[3]);        // the touchpad on Home 4, not touched

    // The answer is given before the flip, so the warning that the flip raises gets Cancel and the
    // output stays as it was.
    op.answerSystemMessageBox(SystemAnswer::Cancel);
    EXPECT_FALSE(page.flipBox(DiagnosticsPage::OutputGroup::Outputs, 0));
    EXPECT_EQ(systemMessages().back(), DiagnosticsPage::kOutputWarning);
    op.answerSystemMessageBox(SystemAnswer::Ok);
    EXPECT_TRUE(page.flipBox(DiagnosticsPage::OutputGroup::Outputs, 0));  // coolant
    page.tick(true);
    EXPECT_TRUE(machine().snapshot().coolant);
    input.shift = true;
    const std::size_t asked = systemMessages().size();
    EXPECT_TRUE(page.flipBox(DiagnosticsPage::OutputGroup::Outputs, 0));
    EXPECT_EQ(systemMessages().size(), asked);
    page.tick(true);
    EXPECT_FALSE(machine().snapshot().coolant);
}

}  // namespace
}  // namespace vantor
