// The command vocabulary on the wire and what the toolchanger controller's firmware makes of
// it, sent by the program's own callers (start-up, spindle and coolant) and through the link.
#include <gtest/gtest.h>

#include <functional>

#include "shell/startup.h"
#include "tests/serial/serial_fixture.h"

namespace vantor::test {
namespace {

TEST_F(SerialFixture, StartUpHandshakesWithBothDevicesAndLoadsTheCarouselSettings) {
    ControlProgram& p = make();
    runStartup(p, *window);
    EXPECT_TRUE(links().toolchangerLinkUp());
    EXPECT_TRUE(links().ioControllerLinkUp());
    EXPECT_EQ(toolchangerLine.writes(),
              (std::vector<std::string>{"hello;", "velload,200000;", "accload,75;",
                                        "homeparams,75,200000,50000;"}));
    EXPECT_EQ(ioLine.writes(), std::vector<std::string>{"hello;"});
    const auto& loaded = toolchanger().carouselSettings();
    EXPECT_EQ(loaded.speed, 200000);
    EXPECT_EQ(loaded.acceleration, 75);
    EXPECT_EQ(loaded.homingAcceleration, 75);
    EXPECT_EQ(loaded.homingSpeed, 200000);
    EXPECT_EQ(loaded.homingLimit, 50000);
    for (const std::string& message : operatorMessages())
        EXPECT_EQ(message.find("SERIAL"), std::string::npos) << message;
}

TEST_F(SerialFixture, SpindleAndCoolantCommandsOfTheMachineIoReachTheController) {
    ControlProgram& p = withLinksUp();
    ASSERT_TRUE(p.board.openPciBoard(0).succeeded());
    p.config().spindle.delay = 0;
    p.io.setSpindleSpeed(12000, true);
    EXPECT_EQ(toolchanger().spindleSpeedCode(), 55);
    EXPECT_EQ(machine().spindleCommandedRpm(), 12000) << "speed_control = serial";
    p.io.spindleOff(true);
    p.io.coolantOn();
    p.io.coolantOff();
    EXPECT_EQ(toolchangerLine.writes(),
              (std::vector<std::string>{"spindlerpm,55;", "spindleon;", "spindleoff;", "coolanton;",
                                        "coolantoff;"}));
    EXPECT_TRUE(operatorMessages().empty());
}

// The controller error stops what turns: with the spindle on the toolchanger controller, clearing
// the card's outputs alone leaves it running while the operator reads the report, and after it
// (the controller still powered: an amplifier fault, a card that was reset).
TEST_F(SerialFixture, AControllerErrorStopsTheSpindleTheToolchangerRuns) {
    struct Case {
        const char* name;
        std::function<void()> fault;
    };
    const Case cases[] = {
        {"amplifier fault", [this] { machine().setAmplifierFault(0, true); }},
        {"card power cycle", [this] { sim.card().powerCycle(); }},
    };
    ControlProgram& p = make([](MachineConfig& c) { c.spindle.delay = 0; });
    ASSERT_EQ(runStartup(p, *window), StartupOutcome::Running);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.io.setSpindleSpeed(12000, true);
        sim.card().runFor(2.0);
        ASSERT_TRUE(machine().spindleRunning());
        c.fault();
        op.answerMessageBox(MessageAnswer::No);  // "Re-enable the controller?"
        p.motion.reportControllerError();
        sim.card().runFor(3.0);  // longer than the spindle's run-down
        EXPECT_FALSE(machine().spindleRunning());
        machine().setAmplifierFault(0, false);
    }
}

// Every command of the toolchanger's vocabulary, in an order that tells its effect, sent
// exactly as listed and waited for as long as its callers wait (or long enough to see it done).
TEST_F(SerialFixture, EveryToolchangerCommandIsWrittenAsListedAndCarriedOut) {
    withLinksUp();
    machine().chuck().putOperatorHandAtChuck(0);  // to take tool 1 when the chuck opens
    const auto now = [this] { return sim.card().now(); };
    const sim::CarouselModel& carousel = machine().carousel();
    const sim::ChuckModel& chuck = machine().chuck();
    struct Step {
        const char* command;
        double wait;
        std::function<bool()> done;
    };
    const Step steps[] = {
        {"velload,90000;", 0, [&] { return toolchanger().carouselSettings().speed == 90000; }},
        {"accload,40;", 0, [&] { return toolchanger().carouselSettings().acceleration == 40; }},
        {"homeparams,30,60000,50000;", 0,
         [&] { return toolchanger().carouselSettings().homingSpeed == 60000; }},
        {"home;", 30,
         [&] { return toolchanger().carouselHomed() && carousel.pocketAtStation(now()) == 1; }},
        {"gettool,3;", 20, [&] { return carousel.pocketAtStation(now()) == 3; }},
        {"relmov,-50;", 6, [&] { return carousel.pocketAtStation(now()) == 0; }},
        {"relmov,50;", 6, [&] { return carousel.pocketAtStation(now()) == 3; }},
        {"settool,9;", 3, [&] { return carousel.pocketAtStation(now()) == 3; }},
        {"gettool,1;", 20, [&] { return carousel.pocketAtStation(now()) == 1; }},
        {"gettool,9;", 20, [&] { return carousel.pocketAtStation(now()) == 3; }},
        {"chuckopen;", 1, [&] { return chuck.drawbarDown() && chuck.toolInChuck() == 0; }},
        {"cleanon;", 0, [&] { return chuck.coneCleaner(); }},
        {"cleanoff;", 0, [&] { return !chuck.coneCleaner(); }},
        {"chuckclose;", 1, [&] { return chuck.drawbarUp(); }},
        {"safetyextend;", 0.8, [&] { return chuck.slideExtended(now()); }},
        {"safetyretract;", 0.4, [&] { return !chuck.slideExtended(now()); }},
        {"coolanton;", 0, [&] { return machine().coolantOn(); }},
        {"coolantoff;", 0, [&] { return !machine().coolantOn(); }},
        {"spindlerpm,100;", 0, [&] { return machine().spindleCommandedRpm() == 18000; }},
        {"spindleon;", 0, [&] { return machine().spindleRunning(); }},
        {"spindleoff;", 0, [&] { return !machine().spindleRunning(); }},
    };
    for (const Step& step : steps) {
        toolchangerLine.clearWrites();
        links().sendToToolchanger(step.command, step.wait);
        EXPECT_EQ(toolchangerLine.writes(), std::vector<std::string>{step.command});
        EXPECT_TRUE(step.done()) << step.command;
        EXPECT_TRUE(operatorMessages().empty())
            << step.command << ": " << operatorMessages().front();
    }
}

TEST_F(SerialFixture, TheToolchangerRefusesWhatItCannotDo) {
    withLinksUp();
    const char* const refused[] = {
        "gettool,2;",     // not homed yet
        "settool,2;",     // not homed yet
        "velload,0;",     // no speed
        "accload,-5;",    //
        "relmov,1.5;",    // half a step
        "spindlerpm,x;",  //
        "chuckopen,1;",   // takes no argument
        "outoff\r",       // the I/O controller's
        "hello,1;",       //
        "fly;",           //
    };
    for (const char* command : refused) {
        links().sendToToolchanger(command);
        EXPECT_EQ(links().waitToolchangerDone(1), DeviceWaitEnd::Failed) << command;
    }
    EXPECT_EQ(operatorMessages(),
              repeated("SERIAL TOOLCHANGER POSITION ERROR.", std::size(refused)));
}

}  // namespace
}  // namespace vantor::test
