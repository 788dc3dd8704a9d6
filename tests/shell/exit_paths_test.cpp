// Every way the program ends, on the simulated card with the serial toolchanger and I/O
// controller: the machine is left safe (axes stopped, brake engaged, every output off, the
// card closed) and the log says how it ended.
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/termination_signals.h"
#include "shell/startup.h"
#include "tests/serial/serial_fixture.h"

namespace vantor {
namespace {

// What a case reaches to end the program.
struct Rig {
    ControlProgram& p;
    ScriptedOperator& op;
    ScriptedInputState& input;
    InProcessSerialLine& toolchangerLine;
};

struct ExitCase {
    const char* name;
    bool duringMove;  // the exit is asked for while a long move is being supervised
    std::function<void(Rig&)> trigger;
    const char* logLine;  // the path's own line
    int status;
};

void PrintTo(const ExitCase& c, std::ostream* out) {
    *out << c.name;
}

class ExitPaths : public test::SerialFixture, public ::testing::WithParamInterface<ExitCase> {
  protected:
    // Started, enabled, spindle and coolant on, an output of the I/O controller on.
    ControlProgram& startedWithEverythingOn() {
        ControlProgram& p = make([](MachineConfig& c) { c.spindle.delay = 0; });
        EXPECT_EQ(runStartup(p, *window), StartupOutcome::Running);
        for (int tick = 0; tick < 11; ++tick)
            window->firstCheckTick();
        p.io.spindleOn(true);
        p.io.coolantOn();
        p.serialLinks.sendToIoController("outon,3;");
        const sim::CardSnapshot on = sim.card().snapshot();
        EXPECT_NE(on.controlOutputs, 0);
        EXPECT_NE(on.toolOutputs, 0);
        EXPECT_TRUE(on.spindleRunning);
        EXPECT_TRUE(ioController().output(3));
        return p;
    }

    // A move long enough that it is still going when the exit is asked for.
    static constexpr double kTarget = 8.0;  // inches of axis 1, 16 s at 0.5 inch/s
};

TEST_P(ExitPaths, LeaveTheMachineSafeAndSayHowTheProgramEnded) {
    const ExitCase& c = GetParam();
    ControlProgram& p = startedWithEverythingOn();

    Rig rig{p, op, input, toolchangerLine};
    bool operationWentOn = false;
    try {
        if (c.duringMove) {
            op.scheduleAt(now() + 1.0, [&c, &rig] { c.trigger(rig); });
            p.motion.stopCheckDuringMove = true;
            p.motion.moveAxis(1, 10, 0.5, kTarget);
            (void)p.motion.waitMotionDone(1);
            operationWentOn = true;  // never: the program ended inside the wait
        } else {
            c.trigger(rig);
        }
        FAIL() << "the program did not end";
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.status, c.status);
    }
    EXPECT_FALSE(operationWentOn);
    EXPECT_EQ(programEnd.ends, 1);

    const sim::CardSnapshot after = sim.card().snapshot();
    EXPECT_EQ(after.controlOutputs, 0);
    EXPECT_EQ(after.toolOutputs, 0);
    EXPECT_TRUE(after.brakeEngaged);
    // Also when the toolchanger stopped answering: only its replies were lost, so the exit's
    // spindle and coolant commands still reach it.
    EXPECT_FALSE(after.spindleRunning);
    EXPECT_FALSE(after.coolant);
    EXPECT_FALSE(ioController().output(3)) << "the I/O controller's outputs are off";
    EXPECT_FALSE(sim.open()) << "the card is closed";
    if (c.duringMove) {
        // Stopped where it was when the exit came, far short of the target, and at rest.
        EXPECT_LT(std::fabs(after.axes[1].position - 12), kTarget - 2);
        const double stoppedAt = sim.card().snapshot().axes[1].position;
        sim.card().runFor(1.0);
        EXPECT_NEAR(sim.card().snapshot().axes[1].position, stoppedAt, 0.001);
    }

    const std::string log = logText();
    EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
    const std::string lastLine = log.substr(log.rfind("\r\n", log.size() - 3) + 2);
    EXPECT_EQ(lastLine.substr(20), "exit\r\n") << "\"exit\" is the last entry";
}

void pressAltX(Rig& r) {
    MainWindowLogic window(r.p.mainWindowParts());
    window.onKeyDown(KeyPress{Key::Letter, 'X', false, false, true});
    ASSERT_TRUE(r.p.shell.closeRequested);
    window.onClose();  // what the window's close does once the flag closed it
}

void clickCloseMark(Rig& r) {
    MainWindowLogic window(r.p.mainWindowParts());
    window.onCloseMark();
    ASSERT_TRUE(r.p.shell.closeRequested);
    window.onClose();
}

void cancelInErrorDialog(Rig& r) {
    // Escape held: the supervision reports it and asks whether to re-enable.
    r.op.answerMessageBox(MessageAnswer::Cancel);
    r.input.escape = true;
}

void silenceTheToolchanger(Rig& r) {
    r.toolchangerLine.setDeviceSilent(true);
    // Six unanswered attempts of a command that leaves spindle and coolant running: the
    // program ends.
    r.p.serialLinks.sendToToolchanger("cleanon;");
}

void damageTheConfigurationAndReadIt(Rig& r) {
    // The file was damaged meanwhile; storing a jog preset reads it first.
    ConfigStore other(r.p.programFolder(), r.p.platform.ui);
    other.config = r.p.config();
    other.config.probeReleaseTimeout = std::nanf("");
    other.saveConfig();
    MainWindowLogic window(r.p.mainWindowParts());
    runGuarded(r.p.shutdown, [&] { window.onPresetHintMouseUp(5, true, true); });
}

void signalTheProgram(Rig& r, int signal) {
    TerminationSignals signals;
    std::raise(signal);
    const int received = signals.takeSignal();
    ASSERT_EQ(received, signal);
    r.p.shutdown.exitOnSignal(received);
}

void throwFromAHandler(Rig& r) {
    runGuarded(r.p.shutdown, [] { throw std::runtime_error("broken handler"); });
}

INSTANTIATE_TEST_SUITE_P(
    EveryWay, ExitPaths,
    ::testing::Values(ExitCase{"AltX", false, pressAltX, "interface exit", 0},
                      ExitCase{"CloseMark", false, clickCloseMark, "interface exit", 0},
                      ExitCase{"CloseMarkDuringAMove", true, clickCloseMark, "interface exit", 0},
                      ExitCase{"ErrorDialogCancel", true, cancelInErrorDialog,
                               "reenable controller: cancel selected", 0},
                      ExitCase{"ToolchangerTimeout", true, silenceTheToolchanger,
                               "serial device not answering: exit", 1},
                      ExitCase{"ConfigurationError", true, damageTheConfigurationAndReadIt,
                               "probeReleaseTimeout = nan", 1},
                      ExitCase{"SIGTERM", true, [](Rig& r) { signalTheProgram(r, SIGTERM); },
                               "SIGTERM received", 0},
                      ExitCase{"SIGINT", false, [](Rig& r) { signalTheProgram(r, SIGINT); },
                               "SIGINT received", 0},
                      ExitCase{"SIGHUP", false, [](Rig& r) { signalTheProgram(r, SIGHUP); },
                               "SIGHUP received", 0},
                      ExitCase{"Exception", true, throwFromAHandler,
                               "Unexpected error: broken handler", 1}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(ExitPaths, APausedRunIsLoggedAsAbortedAndTheLogIsReducedBeforeTheExit) {
    ControlProgram& p = startedWithEverythingOn();
    p.run.phase = RunPhase::Paused;
    p.run.lastRunPercent = 37.5;
    p.run.programPath = "/home/op/jobs/bracket.nc";
    p.run.programName = "bracket.nc";  // the name the run's START line used
    {
        // A log past its limit, as after months of work.
        std::ofstream grown(folder / "log.dat", std::ios::binary | std::ios::app);
        const std::string line(78, 'x');
        for (int i = 0; i < 20000; ++i)
            grown << line << "\r\n";
    }
    EXPECT_THROW(window->onClose(), ProgramEnded);

    const std::string log = logText();
    const auto abort = log.find("ABORT bracket.nc |at 37.5%\r\n");
    const auto interfaceExit = log.find("interface exit\r\n");
    const auto reduced = log.find("LOGFILE REDUCED\r\n");
    ASSERT_NE(abort, std::string::npos);
    EXPECT_EQ(log[abort - 21], '\n') << "the keyword at column 21";
    EXPECT_LT(abort, interfaceExit);
    EXPECT_LT(interfaceExit, reduced);
    EXPECT_LT(log.size(), 1'100'000u);
    EXPECT_TRUE(std::filesystem::exists(folder / "log.bak"));
    EXPECT_TRUE(p.mainWindow[ctl::kNotice].visible) << "the wait notice was shown";
    EXPECT_EQ(log.substr(log.size() - 6), "exit\r\n");
}

}  // namespace
}  // namespace vantor
