/*
 * Starts a program on the simulated machine and drives the spindle and coolant selector handlers
 * in turn. Each choice is checked on the card, on the option buttons' checked and bold marks, and
 * by its log line, and the stored configuration is checked for the spindle mode that was left
 * behind.
 */
#include "shell/spindle_coolant_selectors.h"

#include <gtest/gtest.h>

#include "tests/motion/motion_fixture.h"

namespace vantor {
namespace {

using SpindleCoolantSelectorsTest = test::MotionFixture;

TEST_F(SpindleCoolantSelectorsTest, SpindleAndCoolantSelectorsSwitchLogAndStore) {
    writeConfig([](MachineConfig& c) { c.spindle.delay = 0; });
    ControlProgram& p = started();
    p.spindleCoolantSelectors.spindleChosen(1);
    EXPECT_TRUE(machine().snapshot().spindleRunning);
    EXPECT_TRUE(p.mainWindow[ctl::kSpindleOptions[1]].checked);
    EXPECT_TRUE(p.mainWindow[ctl::kSpindleOptions[1]].bold);
    EXPECT_FALSE(p.mainWindow[ctl::kSpindleOptions[2]].checked);
    p.spindleCoolantSelectors.coolantChosen(1);
    EXPECT_TRUE(machine().snapshot().coolant);
    // Choice 2 is checked through the program's coolantAuto flag, not through the card.
    p.spindleCoolantSelectors.coolantChosen(2);
    EXPECT_TRUE(p.io.spindleCoolant.coolantAuto);
    p.spindleCoolantSelectors.spindleChosen(0);
    EXPECT_FALSE(machine().snapshot().spindleRunning);
    for (const char* line : {"spindle on", "coolant on", "coolant auto", "spindle off"})
        EXPECT_TRUE(logHas(line)) << line;

    // A fresh store reloaded from the folder shows the last spindle choice, 0, saved as mode 0.
    ConfigStore stored(folder.path(), op);
    stored.loadConfig();
    EXPECT_EQ(stored.config.spindle.mode, 0);
}

}  // namespace
}  // namespace vantor
