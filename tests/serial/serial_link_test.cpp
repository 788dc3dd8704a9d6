// The serial device link on the in-process lines: attempts, waits, questions, the operator's
// messages and what the link does once it is down or has ended the program.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/serial_device_protocol.h"
#include "tests/serial/serial_fixture.h"

namespace vantor::test {
namespace {

// What sets the two devices' links apart.
struct DeviceCase {
    Device device;
    const char* name;
    const char* errorTitle;
    // The leading character of this text, and of checkTimeout, is cut off with substr(1) before
    // the comparison with the message the operator sees. waitTimeout is compared whole, both as a
    // message and after "ERROR:\r\n" in the log.
    const char* sendTimeout;
    // Picks the branch of the send-timeout test. When true, the test expects ProgramEnded, the
    // exit's writes and no later sends. When false, the link carries on to a completion wait that
    // times out as well.
    bool sendTimeoutEndsProgram;
    const char* checkTimeout;
    const char* waitTimeout;
};

// Google Test finds this overload by argument lookup, so a failing case is printed by its name
// rather than as raw bytes.
void PrintTo(const DeviceCase& c, std::ostream* out) {
    *out << c.name;
}

// ValuesIn runs every EachDevice test once for each entry here, so both devices go through the
// same checks.
const DeviceCase kDevices[] = {
    {Device::Toolchanger, "Toolchanger",
     "SERIAL TOOLCHANGER ERROR:", "~SERIAL TOOLCHANGER SEND TIMEOUT", true,
     "~SERIAL TOOLCHANGER CHECK TIMEOUT", "SERIAL TOOLCHANGER WAIT TIMEOUT"},
    {Device::IoController, "IoController",
     "SERIAL IO CONTROLLER ERROR:", "~SERIAL IO CONTROLLER SEND TIMEOUT", false,
     "~SERIAL IO CONTROLLER CHECK TIMEOUT", "SERIAL IO CONTROLLER WAIT TIMEOUT"},
};

class EachDevice : public SerialFixture, public ::testing::WithParamInterface<DeviceCase> {
  protected:
    Device device() const { return GetParam().device; }
    // A command the device carries out at once.
    std::string harmless() const {
        return device() == Device::Toolchanger ? "coolanton;" : "outon,3;";
    }
    // `writes` followed by what the exit writes to the device (answering or not): its outputs
    // off.
    std::vector<std::string> thenTheExit(std::vector<std::string> writes) const {
        if (device() == Device::Toolchanger) {
            writes.insert(writes.end(), {"spindleoff;", "coolantoff;"});
        } else {
            writes.emplace_back("outoff\r");
        }
        return writes;
    }
};

// The generator names each instance after the case's name, so the reports show which device
// failed.
INSTANTIATE_TEST_SUITE_P(SerialLink, EachDevice, ::testing::ValuesIn(kDevices),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST_P(EachDevice, ACommandAcknowledgedOnlyOnTheThirdWriteIsWrittenThreeTimesSilently) {
    withLinksUp();
    // Replies to the first two writes are dropped, so the link only hears an acknowledge on its
    // third attempt. Each lost acknowledge costs a second of the test clock, hence 2.0 s.
    line(device()).loseRepliesToNextWrites(2);
    const double start = now();
    send(device(), harmless());
    EXPECT_EQ(line(device()).writes(), repeated(harmless(), 3));
    EXPECT_TRUE(operatorMessages().empty());
    EXPECT_NEAR(now() - start, 2.0, 0.01) << "a second for each lost acknowledge";
    EXPECT_EQ(programEnd.ends, 0);
}

TEST_P(EachDevice, NoAcknowledgeAfterSixAttemptsIsReportedAndTheToolchangerEndsTheProgram) {
    withLinksUp();
    // Six lost replies cover every attempt the link makes, so no acknowledge ever arrives and at
    // least six seconds pass, one per write.
    line(device()).loseRepliesToNextWrites(6);
    const double start = now();
    if (GetParam().sendTimeoutEndsProgram) {
        EXPECT_THROW(send(device(), harmless(), 5), ProgramEnded);
        EXPECT_EQ(line(device()).writes(), thenTheExit(repeated(harmless(), 6)));
    } else {
        send(device(), harmless(), 5);
        EXPECT_EQ(line(device()).writes(), repeated(harmless(), 6));
    }
    EXPECT_GE(now() - start, 6.0);
    ASSERT_FALSE(operatorMessages().empty());
    EXPECT_EQ(operatorMessages().front(), std::string(GetParam().sendTimeout).substr(1));
    // The send timeout is shown in an enlarged message box, and such a message is kept out of the
    // log, as the next check shows.
    EXPECT_TRUE(op.shown().front().messageBox().enlarged);
    EXPECT_FALSE(logHas("SEND TIMEOUT")) << "an enlarged message is not logged";
    EXPECT_EQ(programEnd.ends, GetParam().sendTimeoutEndsProgram ? 1 : 0);

    if (GetParam().sendTimeoutEndsProgram) {
        EXPECT_EQ(operatorMessages().size(), 1u) << "no completion wait once the program ends";
        // The writes are cleared so that anything a later send or question wrote would show. Once
        // the program has ended, the link writes nothing and the question answers false.
        line(device()).clearWrites();
        send(device(), harmless());
        EXPECT_FALSE(query(device(), "toolpresent;", 'y'));
        EXPECT_TRUE(line(device()).writes().empty()) << "an ending program sends nothing more";
    } else {
        EXPECT_EQ(operatorMessages().size(), 2u) << "the I/O controller carries on and waits";
        EXPECT_EQ(operatorMessages().back(), GetParam().waitTimeout);
    }
}

TEST_P(EachDevice, AnInvalidPortIsReportedAndLogged) {
    // The conditional yields a reference to this device's port field, so the same lambda sets port
    // 7 for either device.
    make([this](MachineConfig& c) {
        (device() == Device::Toolchanger ? c.toolchangerComPort : c.ioControllerComPort) = 7;
    });
    open(device());
    // The log entry is this message with "ERROR:\r\n" before it and "\r\n" after it, while the box
    // shows the message alone.
    const std::string message = std::string(GetParam().errorTitle) + "\r\nCOM port 7 not valid.";
    EXPECT_EQ(operatorMessages(), std::vector<std::string>{message});
    EXPECT_TRUE(logHas("ERROR:\r\n" + message + "\r\n"));
    EXPECT_FALSE(up(device()));
}

TEST_P(EachDevice, ASilentDeviceGetsTheNoResponseMessageAndTheLinkStaysDown) {
    make();
    // The silent device leaves the greeting "hello;" unanswered. The open gives up after one
    // second and shows the no-response text for the default port, 1 for the toolchanger and 2 for
    // the I/O controller. It logs nothing and leaves the port open.
    line(device()).setDeviceSilent(true);
    const double start = now();
    open(device());
    EXPECT_NEAR(now() - start, 1.0, 0.01);
    const std::string port = device() == Device::Toolchanger ? "1" : "2";
    EXPECT_EQ(operatorMessages(),
              std::vector<std::string>{std::string(GetParam().errorTitle) +
                                       "\r\n\r\nNo response on COM port " + port +
                                       ".\r\n\r\nMake sure the power is turned on and try again."});
    EXPECT_FALSE(logHas("No response"));
    EXPECT_FALSE(up(device()));
    EXPECT_EQ(line(device()).writes(), std::vector<std::string>{"hello;"});
    EXPECT_EQ(line(device()).openPorts(), 1) << "the port stays open";

    // Once the device answers again, a second open brings the link up while the count of open
    // ports stays at one, so the earlier port was closed before the new one opened.
    line(device()).setDeviceSilent(false);
    open(device());
    EXPECT_TRUE(up(device())) << "a later open starts afresh";
    EXPECT_EQ(line(device()).openPorts(), 1) << "the old port was closed";
}

TEST_P(EachDevice, WithTheLinkDownNothingIsSentAndEveryQuestionAnswersNo) {
    make([this](MachineConfig& c) {
        (device() == Device::Toolchanger ? c.toolchangerComPort : c.ioControllerComPort) = 7;
    });
    open(device());
    const std::size_t messagesAfterOpen = operatorMessages().size();
    // With port 7 refused, the link is down. The send, the 30-second wait and both questions
    // return at once, the wait reports LinkDown, and each question gives false whichever letter it
    // expects. No write or message follows.
    const double start = now();
    send(device(), harmless(), 20);
    EXPECT_EQ(waitDone(device(), 30), DeviceWaitEnd::LinkDown);
    EXPECT_FALSE(query(device(), "toolpresent;", 'y'));
    EXPECT_FALSE(query(device(), "toolpresent;", 'n'));
    EXPECT_LT(now() - start, 0.01) << "nothing waits";
    EXPECT_TRUE(line(device()).writes().empty());
    EXPECT_EQ(operatorMessages().size(), messagesAfterOpen);
}

TEST_P(EachDevice, AQuestionWithoutAValidAnswerIsAskedSixTimesThenTheProgramEnds) {
    withLinksUp();
    // The toolchanger knows the question, but a stray byte spoils each answer; the I/O
    // controller has no such question and refuses it.
    if (device() == Device::Toolchanger) line(device()).addStrayByteAfterAcknowledges('x', 6);
    // Each try after a failed one appends to the caption the number of tries that have failed so
    // far. Six failed writes therefore leave "12345" appended, and a single repeat leaves "1".
    const std::string caption = program->mainWindow.caption;
    EXPECT_THROW(query(device(), "toolpresent;", 'y'), ProgramEnded);
    EXPECT_EQ(line(device()).writes(), thenTheExit(repeated("toolpresent;", 6)));
    EXPECT_EQ(program->mainWindow.caption, caption + "12345");
    EXPECT_EQ(operatorMessages(),
              std::vector<std::string>{std::string(GetParam().checkTimeout).substr(1)});
    EXPECT_EQ(programEnd.ends, 1);
    EXPECT_TRUE(logHas("serial device not answering: exit"));
}

TEST_P(EachDevice, ACompletionTimeoutOfZeroWaitsThreeSeconds) {
    withLinksUp();
    // A timeout of 0 is taken as three seconds, while 0.5 is waited as given. Each wait shows the
    // wait-timeout message, so two appear, and the message is logged after "ERROR:\r\n".
    for (const double timeout : {0.0, 0.5}) {
        const double start = now();
        EXPECT_EQ(waitDone(device(), timeout), DeviceWaitEnd::TimedOut);
        EXPECT_NEAR(now() - start, timeout == 0 ? 3.0 : 0.5, 0.01);
    }
    EXPECT_EQ(operatorMessages(), repeated(GetParam().waitTimeout, 2));
    EXPECT_TRUE(logHas(std::string("ERROR:\r\n") + GetParam().waitTimeout));
}

TEST_F(SerialFixture, AStrayByteBeforeTheAnswerMakesTheLinkAskAgainAndGrowTheCaption) {
    withLinksUp();
    // One stray byte after the first acknowledge spoils only the first answer. The question is
    // written twice, the caption gains "1" and the second answer counts.
    line(Device::Toolchanger).addStrayByteAfterAcknowledges('x', 1);
    const std::string caption = program->mainWindow.caption;
    EXPECT_TRUE(links().queryToolchanger("toolpresent;", 'y')) << "tool 1 is in the chuck";
    EXPECT_EQ(toolchangerLine.writes(), repeated("toolpresent;", 2));
    EXPECT_EQ(program->mainWindow.caption, caption + "1");
    EXPECT_TRUE(operatorMessages().empty());
}

TEST_F(SerialFixture, AnAnswerIsTheLetterItselfNotAMatchWithTheQuestion) {
    withLinksUp();
    // Read off the table: toolpresent, drawbarnotdown and spindlestopped answer 'y', and
    // drawbarnotup answers 'n'. The result is true exactly when the reply letter equals the
    // expected one, whatever the question says.
    struct Case {
        const char* question;
        char expected;
        bool result;
    };
    const Case cases[] = {
        {"toolpresent;", 'y', true},     {"toolpresent;", 'n', false},
        {"drawbarnotup;", 'y', false},   {"drawbarnotup;", 'n', true},
        {"drawbarnotdown;", 'y', true},  {"spindlestopped;", 'y', true},
        {"spindlestopped;", 'n', false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(links().queryToolchanger(c.question, c.expected), c.result)
            << c.question << " expecting " << c.expected;
    EXPECT_TRUE(operatorMessages().empty());
}

TEST_F(SerialFixture, ACarouselPositionErrorIsReportedLoggedAndReturned) {
    withLinksUp();
    // Homing first leaves the carousel homed, so the later failure comes from the jam alone.
    links().sendToToolchanger("home;", 30);
    ASSERT_TRUE(toolchanger().carouselHomed());
    machine().carousel().setJammed(true, sim.card().now());
    links().sendToToolchanger("gettool,7;");
    // The jam makes the wait end as Failed, with the position error shown and logged. Unlike a
    // send timeout, it does not end the program.
    EXPECT_EQ(links().waitToolchangerDone(20), DeviceWaitEnd::Failed);
    EXPECT_EQ(operatorMessages(), std::vector<std::string>{"SERIAL TOOLCHANGER POSITION ERROR."});
    EXPECT_TRUE(logHas("ERROR:\r\nSERIAL TOOLCHANGER POSITION ERROR.\r\n"));
    EXPECT_EQ(programEnd.ends, 0);
}

TEST_F(SerialFixture, TheIoControllerRefusingACommandIsItsMiscError) {
    withLinksUp();
    links().sendToIoController("outon,9;");
    // The controller refuses outon,9, so even a one-second wait ends as Failed, with the misc
    // error shown and logged.
    EXPECT_EQ(links().waitIoControllerDone(1), DeviceWaitEnd::Failed);
    EXPECT_EQ(operatorMessages(), std::vector<std::string>{"SERIAL IO CONTROLLER MISC ERROR."});
    EXPECT_TRUE(logHas("ERROR:\r\nSERIAL IO CONTROLLER MISC ERROR.\r\n"));
}

TEST_F(SerialFixture, TheComPortSettingIsRoundedAndOnlyRealPortsAreTried) {
    struct Case {
        float setting;
        const char* shown;  // in the message; empty: the port opens
    };
    // Read off the cases: 1.4 and 0.6 both round to port 1 and open, while 0.4 gives 0 and 6.5
    // gives 6, and both are refused. 3e9 appears in full as 3000000000 rather than wrapped to a
    // negative int, and NaN appears as "NAN".
    const Case cases[] = {
        {1.4f, ""},
        {0.6f, ""},
        {0.4f, "0"},
        {-2, "-2"},
        {6.5f, "6"},
        {3e9f, "3000000000"},
        {std::numeric_limits<float>::quiet_NaN(), "NAN"},
    };
    for (const Case& c : cases) {
        // Settings the configuration's load refuses reach the link only through memory; the
        // link holds up all the same.
        make();
        program->config().toolchangerComPort = c.setting;
        // Counting the messages before the open lets the slice below keep only those this open
        // showed.
        const std::size_t shownBefore = operatorMessages().size();
        links().openToolchangerLink();
        const std::vector<std::string> all = operatorMessages();
        const std::vector<std::string> shown(all.begin() + static_cast<std::ptrdiff_t>(shownBefore),
                                             all.end());
        if (*c.shown == '\0') {
            EXPECT_TRUE(links().toolchangerLinkUp()) << c.setting;
            EXPECT_TRUE(shown.empty()) << c.setting;
        } else {
            EXPECT_FALSE(links().toolchangerLinkUp()) << c.setting;
            EXPECT_EQ(shown, std::vector<std::string>{"SERIAL TOOLCHANGER ERROR:\r\nCOM port " +
                                                      std::string(c.shown) + " not valid."});
        }
    }
}

TEST_F(SerialFixture, ALinkIsOpenedOnlyWhenTheConfigurationNamesTheDevice) {
    // With neither serial device configured, both opens do nothing: no link comes up, nothing is
    // written and no message appears.
    make([](MachineConfig& c) {
        c.serialToolchanger = false;
        c.serialIoController = false;
    });
    links().openToolchangerLink();
    links().openIoControllerLink();
    EXPECT_FALSE(links().toolchangerLinkUp());
    EXPECT_FALSE(links().ioControllerLinkUp());
    EXPECT_TRUE(toolchangerLine.writes().empty());
    EXPECT_TRUE(ioLine.writes().empty());
    EXPECT_TRUE(operatorMessages().empty());
}

TEST_F(SerialFixture, ALostReplyToAQuestionIsAskedAgainWithinTheSameTry) {
    withLinksUp();
    // One lost reply to a question makes the link write it again. Unlike the stray byte, this
    // leaves the caption unchanged.
    toolchangerLine.loseRepliesToNextWrites(1);
    const std::string caption = program->mainWindow.caption;
    EXPECT_TRUE(links().queryToolchanger("drawbarnotdown;", 'y'));
    EXPECT_EQ(toolchangerLine.writes(), repeated("drawbarnotdown;", 2));
    EXPECT_EQ(program->mainWindow.caption, caption) << "a repeated write is not a new try";
}

TEST_F(SerialFixture, ARepeatedTurnAfterALostAcknowledgeIsNotMadeTwice) {
    withLinksUp();
    links().sendToToolchanger("home;", 30);
    // The position is read after homing. The acknowledge of the first relmov is lost, so the
    // command is written twice, yet the carousel ends only 3000 further on; the second write did
    // not turn it again.
    const std::int64_t before = machine().carousel().position(sim.card().now());
    toolchangerLine.loseRepliesToNextWrites(1);
    links().sendToToolchanger("relmov,3000;", 6);  // turns for about 3 s
    EXPECT_EQ(toolchangerLine.writes(),
              (std::vector<std::string>{"home;", "relmov,3000;", "relmov,3000;"}));
    EXPECT_EQ(machine().carousel().position(sim.card().now()), before + 3000);
    EXPECT_TRUE(operatorMessages().empty());
}

TEST_F(SerialFixture, AtExitTheIoControllerOutputsGoOffAndBothPortsClose) {
    ControlProgram& p = withLinksUp();
    // Outputs 1 and 4 are switched on, coolant among them, and the writes are cleared, so the only
    // write left is the exit's single "outoff\r". The exit switches both outputs off and closes
    // both ports without showing a message.
    links().sendToIoController("outon,1;");
    links().sendToIoController("outon,4;");
    ASSERT_TRUE(machine().coolantOn());
    ioLine.clearWrites();
    p.serialLinks.closeAtExit();
    EXPECT_EQ(ioLine.writes(), std::vector<std::string>{"outoff\r"});
    EXPECT_FALSE(ioController().output(1));
    EXPECT_FALSE(ioController().output(4));
    EXPECT_FALSE(machine().coolantOn());
    EXPECT_EQ(toolchangerLine.openPorts(), 0);
    EXPECT_EQ(ioLine.openPorts(), 0);
    EXPECT_TRUE(operatorMessages().empty());
}

}  // namespace
}  // namespace vantor::test
