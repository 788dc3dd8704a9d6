// The firmware of the serial toolchanger controller and the serial I/O controller, byte for
// byte at the device's end of the line, and the rotary carousel they turn.
#include <gtest/gtest.h>

#include "platform/serial_device_protocol.h"
#include "sim/state_record.h"
#include "sim_test_support.h"

namespace vantor::sim {
namespace {

namespace protocol = serial_protocol;

// Port numbers match the com_port values that serialMachineText writes into the machine file.
constexpr int kToolchangerPort = 3;
constexpr int kIoPort = 4;

// The test machine with the chuck on the serial toolchanger controller (COM3), a carousel of
// twelve pockets 16000 steps round, standing 4000 steps past its home sensor, tool 5 in pocket
// 3, and an I/O controller on COM4 whose output 1 is the coolant.
std::string serialMachineText() {
    std::string text = test::kTestMachine;
    // The 12 is the length of "drive = card", so only that text is swapped; the same holds for the
    // 20 of "speed_control = none" on the next line.
    text.replace(text.find("drive = card"), 12, "drive = serial\ncom_port = 3");
    text.replace(text.find("speed_control = none"), 20, "speed_control = serial");
    return text +
           "\n[carousel]\npockets = 12\nsteps_per_turn = 16000\nstation = 20 17 2.5\n"
           "start = 4000\n"
           "[tool 5]\nlength = 2.25\npocket = 3\n"
           "[io_controller]\ncom_port = 4\ncoolant_output = 1\n";
}

// Each command answer is built from these single protocol bytes: an acknowledgement, then either a
// completion or a failure.
std::string ack() {
    return std::string(1, protocol::kAcknowledge);
}
std::string done() {
    return std::string(1, protocol::kCompleted);
}
std::string failed() {
    return std::string(1, protocol::kFailed);
}

class SerialDevice : public ::testing::Test {
  protected:
    // A single exchange: `bytes` go to the device and whatever it has to send back is returned at
    // once; "" just polls.
    std::string send(const std::string& bytes, int port = kToolchangerPort) {
        return card->serialExchange(port, bytes);
    }
    // Lets time pass in steps of a millisecond, listening, until the device reports (or the
    // limit passes); returns what it sent and leaves `elapsed` at the simulated time it took.
    std::string awaitReport(double limitSeconds, int port = kToolchangerPort) {
        const double start = card->monotonicSeconds();
        std::string heard;
        while (card->monotonicSeconds() - start < limitSeconds) {
            card->runFor(0.001);
            heard += send("", port);
            // Stops at the first completion or failure byte, so `elapsed` is within one
            // millisecond of the moment the device reported.
            if (heard.find_first_of(done() + failed()) != std::string::npos) break;
        }
        elapsed = card->monotonicSeconds() - start;
        return heard;
    }
    SimTime now() { return card->now(); }
    CarouselModel& carousel() { return card->machine().carousel(); }
    ToolchangerFirmware& firmware() { return *card->serialDevices().toolchanger(); }
    // Homes the carousel at the firmware's speed of 1000 steps/s and 5000 steps/s^2.
    void home() {
        // Each setting is acknowledged and completed in the same exchange, unlike home, whose
        // completion arrives later.
        ASSERT_EQ(send("velload,60000;"), ack() + done());
        ASSERT_EQ(send("accload,50;"), ack() + done());
        // The third parameter caps the homing search in steps; 50000 is well over the 12000 this
        // carousel needs to reach its sensor.
        ASSERT_EQ(send("homeparams,50,60000,50000;"), ack() + done());
        ASSERT_EQ(send("home;"), ack());
        ASSERT_EQ(awaitReport(30), done());
    }

    std::unique_ptr<SimulatedCard> card = test::makeCard(serialMachineText());
    double elapsed = 0;
};

TEST_F(SerialDevice, BothDevicesAnswerTheHandshakeWithTheSharedWord) {
    for (int port : {kToolchangerPort, kIoPort})
        EXPECT_EQ(send("hello;", port), ack() + std::string(protocol::kHandshakeWord) + done())
            << "COM" << port;
    // COM5 has no device, so nothing answers; ports() lists only the two configured.
    EXPECT_EQ(send("hello;", 5), "") << "nothing on COM5";
    EXPECT_EQ(card->serialDevices().ports(), (std::vector<int>{3, 4}));
}

TEST_F(SerialDevice, CommandsAreFramedByTheirTerminatorHoweverTheBytesArrive) {
    // A command without its terminator is held back, unanswered, until "ton;" completes it.
    EXPECT_EQ(send("coolan"), "");
    EXPECT_EQ(send("ton;"), ack() + done());
    EXPECT_TRUE(card->machine().coolantOn());
    EXPECT_EQ(send("cleanon;cleanoff;"), ack() + done() + ack() + done());
    EXPECT_EQ(send(";\r;"), "") << "lone terminators are no commands";
    // The \x01 is split from "antoff" so the hex escape does not swallow the letters after it.
    EXPECT_EQ(send("cool\x01"
                   "antoff;"),
              ack() + failed())
        << "noise drops the partial command";
    EXPECT_TRUE(card->machine().coolantOn());
    // Sixty characters exceed the command buffer; the device acknowledges, then reports failure.
    EXPECT_EQ(send(std::string(60, 'a') + ";"), ack() + failed()) << "overlong";
    EXPECT_EQ(send("coolantoff;"), ack() + done()) << "and the next command is whole again";
    EXPECT_FALSE(card->machine().coolantOn());
}

TEST_F(SerialDevice, OnlyTheLatestCommandsCompletionIsReported) {
    EXPECT_EQ(send("chuckopen;"), ack()) << "the drawbar takes 0.3 s";
    EXPECT_EQ(awaitReport(1), done());
    EXPECT_NEAR(elapsed, 0.3, 0.002);

    EXPECT_EQ(send("chuckclose;"), ack());
    // The question is answered at once while the drawbar is still moving, and its completion
    // stands in for the close's.
    EXPECT_EQ(send("drawbarnotup;"), ack() + "y" + done()) << "still travelling";
    EXPECT_EQ(awaitReport(1), "") << "the close's report was dropped for the question";
    EXPECT_EQ(send("drawbarnotup;"), ack() + "n" + done());
}

TEST_F(SerialDevice, QuestionsAnswerFromTheMachineAsItIsNow) {
    struct Case {
        const char* question;
        const char* before;  // with the chuck closed on tool 1
        const char* open;    // the chuck opened into the operator's hand
    };
    const Case cases[] = {{"toolpresent;", "y", "n"},
                          {"drawbarnotup;", "n", "y"},
                          {"drawbarnotdown;", "y", "n"},
                          {"spindlestopped;", "y", "y"}};
    for (const Case& c : cases)
        EXPECT_EQ(send(c.question), ack() + c.before + done()) << c.question;
    // Hand at the chuck, so opening releases tool 1 into it rather than dropping it.
    card->machine().chuck().putOperatorHandAtChuck(0);
    send("chuckopen;");
    card->runFor(0.5);
    EXPECT_EQ(send(""), done()) << "the drawbar is down";
    for (const Case& c : cases)
        EXPECT_EQ(send(c.question), ack() + c.open + done()) << c.question;
    send("spindleon;");
    card->runFor(0.1);
    EXPECT_EQ(send("spindlestopped;"), ack() + "n" + done());
}

TEST_F(SerialDevice, TheSpindleSpeedCommandSetsTheInverterOverItsRange) {
    const VirtualMachine& m = card->machine();
    const std::pair<const char*, double> cases[] = {
        {"spindlerpm,10;", 6000}, {"spindlerpm,55;", 12000}, {"spindlerpm,100;", 18000}};
    // The command takes a percentage, and the cases fix the points: 10 gives 6000 rpm, 55 gives
    // 12000, 100 gives 18000.
    for (const auto& [command, rpm] : cases) {
        EXPECT_EQ(send(command), ack() + done());
        EXPECT_EQ(m.spindleCommandedRpm(), rpm) << command;
    }
    send("spindleon;");
    // Two seconds let the spindle reach the last commanded speed, 18000 rpm.
    card->runFor(2);
    EXPECT_EQ(m.spindleRpm(now()), 18000);
}

TEST_F(SerialDevice, HomingTurnsForwardsToTheSensorInTheTrapezoidsTime) {
    EXPECT_EQ(carousel().position(now()), 4000);
    home();
    // 12000 steps forwards: 0.2 s up to 1000 steps/s, 11.8 s on, 0.2 s down.
    EXPECT_NEAR(elapsed, 12.2, 0.002);
    EXPECT_EQ(carousel().position(now()), 16000);
    EXPECT_EQ(carousel().pocketAtStation(now()), 1);
    EXPECT_TRUE(firmware().carouselHomed());
}

TEST_F(SerialDevice, GettoolTurnsTheShorterWayAndSettoolRenamesAPosition) {
    home();
    const std::int64_t origin = carousel().position(now());
    // One pocket is 16000 / 12, about 1333 steps, so pocket 12 lies one pocket behind pocket 1;
    // the shorter way is backwards, expected as -1334.
    EXPECT_EQ(send("gettool,12;"), ack());
    EXPECT_EQ(awaitReport(20), done());
    EXPECT_EQ(carousel().position(now()) - origin, -1334) << "one pocket back, not eleven on";
    EXPECT_EQ(carousel().pocketAtStation(now()), 12);

    // Two pockets back from pocket 12 leaves pocket 10 at the station.
    EXPECT_EQ(send("relmov,-2666;"), ack());
    EXPECT_EQ(awaitReport(6), done());
    EXPECT_EQ(carousel().pocketAtStation(now()), 10);
    // settool gives the position now at the station (pocket 10) the name pocket 2; gettool,1 moves
    // away so that gettool,2 must travel back to it.
    EXPECT_EQ(send("settool,2;"), ack() + done());
    send("gettool,1;");
    awaitReport(20);
    send("gettool,2;");
    EXPECT_EQ(awaitReport(20), done());
    EXPECT_EQ(carousel().pocketAtStation(now()), 10) << "pocket 2 is where it was taught";
}

TEST_F(SerialDevice, ACarouselThatCannotBeTrustedIsRefusedOrFails) {
    EXPECT_EQ(send("gettool,2;"), ack() + failed()) << "not homed";
    EXPECT_EQ(send("settool,2;"), ack() + failed()) << "not homed";
    EXPECT_EQ(send("relmov,100;"), ack()) << "jogging needs no home";
    // 100 steps from the 4000 start ends at 4100, not 4200, because the 200-step move was refused
    // and the repeated 100-step move was taken as the one already running.
    EXPECT_EQ(send("relmov,200;"), ack() + failed()) << "another turn while it turns";
    EXPECT_EQ(send("relmov,100;"), ack()) << "the same command again is the same turn";
    EXPECT_EQ(awaitReport(2), done());
    EXPECT_EQ(carousel().position(now()), 4100);

    home();
    carousel().setJammed(true, now());
    EXPECT_EQ(send("gettool,7;"), ack());
    EXPECT_EQ(awaitReport(20), failed()) << "the encoder did not see the wheel arrive";
    carousel().setJammed(false, now());
    // After the jam failure the firmware refuses gettool until it is homed again, even with the
    // jam cleared.
    EXPECT_EQ(send("gettool,7;"), ack() + failed()) << "a position error needs a new home";
    // In turn: pockets outside 1 .. 12, a fractional pocket, a non-numeric move, a zero speed, an
    // oversized acceleration and a homing command short of its three parameters.
    for (const char* bad : {"gettool,13;", "gettool,0;", "gettool,2.5;", "relmov,x;", "velload,0;",
                            "accload,1e9;", "homeparams,1,2;"})
        EXPECT_EQ(send(bad), ack() + failed()) << bad;
}

TEST_F(SerialDevice, HomingGivesUpAfterItsStepLimit) {
    // From 4000 the sensor is 12000 steps on, at 16000; a 5000-step limit stops the search at 9000
    // and homing reports failure.
    ASSERT_EQ(send("homeparams,50,60000,5000;"), ack() + done());
    EXPECT_EQ(send("home;"), ack());
    EXPECT_EQ(awaitReport(30), failed());
    EXPECT_EQ(carousel().position(now()), 9000) << "searched 5000 steps of the 12000";
    EXPECT_FALSE(firmware().carouselHomed());
}

TEST_F(SerialDevice, TheIoControllerSwitchesItsOutputsAndTheCoolantOnOutputOne) {
    IoControllerFirmware& io = *card->serialDevices().ioController();
    EXPECT_EQ(send("outon,1;", kIoPort), ack() + done());
    EXPECT_EQ(send("outon,6;", kIoPort), ack() + done());
    EXPECT_TRUE(card->machine().coolantOn());
    EXPECT_TRUE(io.output(6));
    // Output 1 is the coolant, per coolant_output in the machine file; "outoff" needs a carriage
    // return as terminator, so ";" fails.
    EXPECT_EQ(send("outoff;", kIoPort), ack() + failed()) << "all off ends in a carriage return";
    EXPECT_EQ(send("outoff\r", kIoPort), ack() + done());
    EXPECT_FALSE(io.output(6));
    EXPECT_FALSE(card->machine().coolantOn());
    for (const char* bad : {"outon,0;", "outon,9;", "outon;", "toolpresent;", "chuckopen;"})
        EXPECT_EQ(send(bad, kIoPort), ack() + failed()) << bad;
    // The toolchanger does not accept the I/O controller's command.
    EXPECT_EQ(send("outoff\r"), ack() + failed()) << "the toolchanger has no such command";
}

TEST_F(SerialDevice, TheTraceShowsEveryByteOnBothLines) {
    send("hello;");
    send("outoff\r", kIoPort);
    const auto& lines = card->serialDevices().trace().lines();
    // Two lines per exchange, one for each direction; the last, COM4's answer, is not checked.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("COM3 <- hello;"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("COM3 -> <234>VZTCLINK-01<191>"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("COM4 <- outoff<13>"), std::string::npos) << lines[2];
}

// The chuck exchanges tools with the pocket standing at the carousel's station.
class CarouselStation : public ::testing::Test {
  protected:
    // The ten seconds before commanding and one second after give the drawbar time to finish
    // before update() moves tools between chuck and pocket.
    void cycle(bool open, Vec3 nose) {
        now += 10 * kNanosecondsPerSecond;
        chuck.commandOpen(open, now);
        now += kNanosecondsPerSecond;
        chuck.update(now, nose, events, &carousel);
    }
    void turnToPocket(int pocket) {
        // Angle within one 16000-step turn; the move covers only the difference to the pocket, and
        // `now` becomes the time the returned turn ends.
        const std::int64_t angle = carousel.position(now) % 16000;
        now = carousel.turn(carousel.pocketPosition(pocket) - angle, 1000, 5000, now);
    }

    MachineDescription machine = test::parseText(serialMachineText());
    ChuckModel chuck{machine.toolchanger, machine.tools};
    // The carousel is told which tool the chuck holds at the start, tool 1 in this machine.
    CarouselModel carousel{machine.carousel, machine.tools, machine.toolchanger.toolInChuck};
    std::vector<std::string> events;
    SimTime now = 0;
    // Same point as "station" in the machine text; noses near it reach the pocket at the station.
    const Vec3 station{20, 17, 2.5};
};

TEST_F(CarouselStation, PutsAToolIntoTheEmptyPocketAndTakesAnotherOut) {
    turnToPocket(2);
    // A nose a hundredth off the station still counts as at the pocket.
    cycle(true, station + Vec3{0.01, 0, -0.01});
    EXPECT_EQ(chuck.toolInChuck(), 0);
    EXPECT_EQ(carousel.toolInPocket(2), 1);
    turnToPocket(3);
    cycle(false, station);
    EXPECT_EQ(chuck.toolInChuck(), 5);
    EXPECT_EQ(carousel.toolInPocket(3), 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(CarouselStation, AToolLetGoOverAFullPocketOrBetweenPocketsFalls) {
    turnToPocket(3);
    cycle(true, station);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], "tool 1 dropped onto pocket 3, which holds tool 5");

    cycle(false, station);  // takes tool 5
    // A 100-step turn leaves the station between pockets, so the next release has nowhere to go.
    carousel.turn(100, 1000, 5000, now);
    cycle(true, station);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], "tool 5 dropped at the carousel station, no pocket in place");
}

TEST_F(CarouselStation, WhereTheWheelStandsAndWhatItHoldsIsKept) {
    turnToPocket(7);
    carousel.putTool(7, 2);
    StateRecord record;
    carousel.save(record);
    // Built with an empty chuck and the machine file's pockets; restore() must overwrite these.
    CarouselModel restored{machine.carousel, machine.tools, 0};
    restored.restore(StateRecord::fromText(record.toText()));
    EXPECT_EQ(restored.pocketAtStation(0), 7);
    EXPECT_EQ(restored.toolInPocket(7), 2);
    EXPECT_EQ(restored.toolInPocket(3), 5);

    // A pocket naming a tool the machine file lacks makes restore() throw instead of loading the
    // record.
    record.put("pocket4.tool", std::int64_t{42});
    EXPECT_THROW(restored.restore(record), StateRecordError) << "tool 42 does not exist";
}

}  // namespace
}  // namespace vantor::sim
