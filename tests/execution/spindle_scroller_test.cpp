// scrollform: the spindle speed in steps of 500 between the configured limits, shown rounded to
// 50, kept in the configuration when the scroller closes.
#include <gtest/gtest.h>

#include "execution/spindle_scroller.h"
#include "tests/support/program_fixture.h"

namespace vantor {
namespace {

// Each test starts on the fake card with a speed range of 6000 to 18000 and a configured speed of
// 9000, and reloads the configuration store after make().
class SpindleScrollerTest : public test::ProgramFixture {
  protected:
    void SetUp() override {
        useFakeCard = true;
        writeConfig([](MachineConfig& c) {
            c.spindle.minRpm = 6000;
            c.spindle.maxRpm = 18000;
            c.spindle.rpm = 9000;
        });
        make();
        program->configStore.loadConfig();
    }
};

// The speed is divided into fifties and rounded, with ties going to the even count. 17824 is
// 356.48 fifties and shows 17800; 17825 is 356.5 and drops to 356; 17875 is 357.5 and rises to
// 358, which shows 17900.
TEST(ScrollerRpm, RoundsToFiftyHalvesToEven) {
    EXPECT_EQ(scrollerRpm(17824), 17800);
    EXPECT_EQ(scrollerRpm(17825), 17800);  // 356.5 fifties -> 356
    EXPECT_EQ(scrollerRpm(17875), 17900);  // 357.5 -> 358
}

// The scroller opens at the spindle's 17800. Up would give 18300 but stops at the 18000 limit. Two
// Downs give 17500 and then 17000, and the spindle's current speed follows the bar. The hide log
// line still shows 9000, yet a reload of the configuration finds 17000.
TEST_F(SpindleScrollerTest, ArrowsStepWithinTheLimitsAndTheSpeedIsKept) {
    program->io.spindleCoolant.currentSpindleRpm = 17800;
    op.operateModalWindow([&](ModalWindow& w) {
        auto& s = dynamic_cast<SpindleScroller&>(w);
        EXPECT_EQ(s.window()[scrollctl::kSpeedLabel].caption, "17800");
        s.key(SpindleScroller::ScrollerKey::Up);
        EXPECT_EQ(s.window()[scrollctl::kSpeedBar].value, 18000);
        s.key(SpindleScroller::ScrollerKey::Down);
        s.key(SpindleScroller::ScrollerKey::Down);
        EXPECT_EQ(program->io.spindleCoolant.currentSpindleRpm, 17000);
        s.key(SpindleScroller::ScrollerKey::Other);  // closes
        EXPECT_TRUE(s.closed());
    });
    // The handler is registered before the scroller opens, because openSpindleScroller shows the
    // window modally and the operator stub then drives it with that handler.
    openSpindleScroller(program->mainWindow, program->configStore, program->log, program->io, op);
    EXPECT_TRUE(logHas("show spindle scroller"));
    EXPECT_TRUE(logHas("hide spindle scroller, rpm=9000"));
    program->configStore.loadConfig();
    EXPECT_EQ(program->config().spindle.rpm, 17000);
}

// A current speed of 100 lies below the 6000 minimum. The bar starts at 6000, the spindle keeps
// 100, and OK closes the scroller.
TEST_F(SpindleScrollerTest, OpensAtTheSpeedLimitedToTheRange) {
    program->io.spindleCoolant.currentSpindleRpm = 100;
    op.operateModalWindow([&](ModalWindow& w) {
        auto& s = dynamic_cast<SpindleScroller&>(w);
        EXPECT_EQ(s.window()[scrollctl::kSpeedBar].value, 6000);
        // Opening does not set the spindle's speed.
        EXPECT_EQ(program->io.spindleCoolant.currentSpindleRpm, 100);
        s.click(scrollctl::kOk);
    });
    openSpindleScroller(program->mainWindow, program->configStore, program->log, program->io, op);
}

}  // namespace
}  // namespace vantor
