#include "tests/soak/soak_run.h"

#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "config/config_store.h"
#include "core/main_window_controls.h"
#include "execution/current_program.h"
#include "execution/program_dates.h"
#include "platform/clock.h"
#include "platform/driver_library.h"
#include "shell/control_program.h"
#include "shell/main_window_logic.h"
#include "shell/origin_recovery.h"
#include "shell/startup.h"
#include "sim/simulated_driver_library.h"
#include "testing/fake_instance_registry.h"
#include "testing/in_process_serial_line.h"
#include "testing/recording_process_priority.h"
#include "testing/scripted_input_state.h"
#include "testing/scripted_operator.h"
#include "testing/throwing_program_end.h"
#include "testing/watched_clock.h"
#include "tests/support/simulated_driver.h"
#include "tests/support/temp_folder.h"

namespace vantor::soak {

namespace {

// Virtual seconds a session may take from the homing to the program's end, and how much longer
// the unwinding of a hung one may take before the campaign gives up on the process.
constexpr double kSessionBudget = 240;
constexpr double kUnwindBudget = 600;
// How long a gesture's key or button is held.
constexpr double kHoldSeconds = 0.15;
// How often the operator looks whether the run waits in a pause.
constexpr double kPauseLookSeconds = 0.5;
// Where homing finds each axis along its travel on the test machine (X and Y at their low
// switches, Z just under its switch at the top): the tool stands are learned from there.
constexpr double kHomeTravel[3] = {0.25, 0.25, 5.7};

// Thrown once, from the card's clock, when a session outlives its budget.
struct SessionHang {
    double at = 0;
};

// The simulated card behind the program's driver seam, watched at every register access too: a
// loop that only polls registers is bounded like one that reads the clock.
class WatchedDriver final : public DriverLibrary {
  public:
    WatchedDriver(sim::SimulatedDriverLibrary& card, WatchedClock& clock)
        : card_(card), clock_(clock) {}

    std::int16_t setupZIZEROVI() override { return card_.setupZIZEROVI(); }
    std::int16_t closeZIZEROVI() override { return card_.closeZIZEROVI(); }
    std::string geterrstr() override { return card_.geterrstr(); }
    std::int32_t inportpci(std::int16_t reg) override {
        look();
        return card_.inportpci(reg);
    }
    void outportpci(std::int16_t reg, std::int16_t value) override {
        look();
        card_.outportpci(reg, value);
    }
    std::int32_t inportisa(std::int16_t port) override {
        look();
        return card_.inportisa(port);
    }
    void outportisa(std::int16_t port, std::int16_t value) override {
        look();
        card_.outportisa(port, value);
    }
    void setupchips(std::int16_t axisMask, std::int16_t chip0, std::int16_t chip1,
                    std::int16_t chip2, std::int16_t chip3, std::int16_t timer) override {
        card_.setupchips(axisMask, chip0, chip1, chip2, chip3, timer);
    }
    std::int32_t dopts(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t a) override {
        look();
        return card_.dopts(x, y, z, a);
    }
    Clock* clock() override { return &clock_; }

  private:
    void look() {
        if (clock_.watch) clock_.watch(sim::toSeconds(card_.card().now()));
    }

    sim::SimulatedDriverLibrary& card_;
    WatchedClock& clock_;
};

sim::MachineDescription machineFor(const SoakCase& c) {
    sim::MachineDescription m = test::defaultTestMachine();
    m.toolchanger.drive = sim::ChuckDrive::Card;
    m.toolchanger.toolInChuck = 3;
    m.tools.push_back(sim::ToolDescription{5, 2.25, sim::Vec3{10, 17.5, 3}, 0});
    m.remoteBoxMode = 1;
    if (c.serialMachine) {
        m.toolchanger.drive = sim::ChuckDrive::Serial;
        m.toolchanger.comPort = 1;
        m.carousel = sim::CarouselDescription{true, 12, 16000, sim::Vec3{20, 17.5, 3}, 4000};
        m.tools.push_back(sim::ToolDescription{9, 2.75, std::nullopt, 3});
        m.ioController = sim::IoControllerDescription{true, 2, 1};
    }
    return m;
}

// The stand of a tool at the nose position (world X, Y, Z) as the program stores it: machine
// coordinates less the home reference, axis 0 along world Y, axis 1 along X.
void setStand(MachineConfig& c, int tool, double x, double y, double z) {
    ToolEntry& t = c.tools[static_cast<std::size_t>(tool)];
    t.standPosition = {static_cast<float>(y - kHomeTravel[0]),
                       static_cast<float>(x - kHomeTravel[1]),
                       static_cast<float>(z - kHomeTravel[2]), 0};
    t.autoChange = true;
}

void writeConfiguration(const std::filesystem::path& folder, const SoakCase& c, Clock& clock) {
    ScriptedOperator quiet(clock);
    ConfigStore store(folder, quiet);
    store.applyMachinePreset(2);
    MachineConfig& config = store.config;
    config.toolchangerPresent = true;
    config.spindle.delay = 0;
    config.serialToolchanger = c.serialMachine;
    config.toolchangerComPort = 1;
    config.serialIoController = c.serialMachine;
    config.ioControllerComPort = 2;
    for (int tool = 1; tool <= 4; ++tool)
        setStand(config, tool, 2.0 * tool, 17.5, 3);
    setStand(config, 5, 10, 17.5, 3);
    config.returnToStartAfterRun = c.returnToStart;
    config.moveToOriginBeforeRun = c.moveToOrigin;
    config.overrideSpeeds = false;
    config.restoreOriginOnStart = true;
    config.remoteBoxMode = 1;
    config.lastProgramFolder.assign(folder.string());
    store.saveConfig();
}

// The scripted operator as the program sees it, with the desktop's termination signal beside
// it: like the program's signal pipe, a signal is taken from any event handling, also the
// paint-only handling of a streamed block.
class SignallingOperator final : public OperatorInterface {
  public:
    explicit SignallingOperator(ScriptedOperator& op) : op_(op) {}
    std::function<void()> onSignal;  // the exit on SIGTERM
    bool signalPending = false;
    // Paint-only passes so far: a click or a close that waits in the queue through one is
    // eaten (the window takes no input then), as the program's input blocker does.
    int paintOnlyPasses = 0;

    MessageAnswer messageBox(const MessageBoxRequest& r) override { return op_.messageBox(r); }
    std::string numericEntry(const NumericEntryRequest& r) override { return op_.numericEntry(r); }
    SystemAnswer systemMessageBox(const SystemMessageRequest& r) override {
        return op_.systemMessageBox(r);
    }
    std::string textEntry(const TextEntryRequest& r) override { return op_.textEntry(r); }
    void showModalWindow(ModalWindow& w) override { op_.showModalWindow(w); }
    int chooseMachinePreset() override { return op_.chooseMachinePreset(); }
    void showSplash(const SplashContent& c) override { op_.showSplash(c); }
    void closeSplash() override { op_.closeSplash(); }
    void handlePendingEvents() override {
        takeSignal();
        op_.handlePendingEvents();
    }
    bool handlingPendingEvents() const override { return op_.handlingPendingEvents(); }
    void repaintMainWindow() override { op_.repaintMainWindow(); }
    void handleEventsWithoutInput() override {
        ++paintOnlyPasses;
        takeSignal();
        op_.handleEventsWithoutInput();
    }

  private:
    void takeSignal() {
        if (!signalPending || !onSignal) return;
        signalPending = false;
        onSignal();
    }
    ScriptedOperator& op_;
};

// One start of the program on the card: its operator, inputs and serial lines.
struct Session {
    Session(sim::SimulatedDriverLibrary& card, WatchedClock& clock, WatchedDriver& driver,
            const std::filesystem::path& folder)
        : op(clock),
          ui(op),
          toolchangerLine(
              [&card](std::string_view sent) { return card.card().serialExchange(1, sent); }),
          ioLine([&card](std::string_view sent) { return card.card().serialExchange(2, sent); }) {
        PlatformServices services{clock,    op,         driver, instances, input,
                                  priority, programEnd, folder, {}};
        services.openSerialPort = [this](int com) -> std::unique_ptr<SerialPort> {
            if (com == 1) return toolchangerLine.connect();
            if (com == 2) return ioLine.connect();
            return nullptr;
        };
        program = std::make_unique<ControlProgram>(std::move(services));
        window = std::make_unique<MainWindowLogic>(program->mainWindowParts());
        ui.onSignal = [this] { program->shutdown.exitOnSignal(SIGTERM); };
    }

    ScriptedOperator op;
    SignallingOperator ui;
    FakeInstanceRegistry instances;
    ScriptedInputState input;
    RecordingProcessPriority priority;
    ThrowingProgramEnd programEnd;
    InProcessSerialLine toolchangerLine;
    InProcessSerialLine ioLine;
    std::unique_ptr<ControlProgram> program;
    std::unique_ptr<MainWindowLogic> window;
};

// The last line that ends a run of `name` ("ABORT ", "RESET " or "END   "), or nothing.
std::string lastRunEnd(const std::string& log, const std::string& name) {
    std::string last;
    for (const char* keyword : {"ABORT ", "RESET ", "END   "}) {
        const std::string wanted = std::string(keyword) + name;
        const std::size_t at = log.rfind(wanted);
        if (at == std::string::npos) continue;
        if (last.empty() || at > log.rfind(last)) last = wanted;
    }
    return last;
}

// A whole log: text lines, each ending in CR LF, nothing cut off.
std::optional<std::string> logDamage(const std::string& log) {
    if (log.empty()) return "log.dat is empty";
    if (log.find('\0') != std::string::npos) return "log.dat holds a NUL byte";
    if (log.size() < 2 || log.compare(log.size() - 2, 2, "\r\n") != 0)
        return "log.dat ends in the middle of a line";
    for (std::size_t at = log.find('\n'); at != std::string::npos; at = log.find('\n', at + 1))
        if (at == 0 || log[at - 1] != '\r') return "log.dat has a line without CR LF";
    return std::nullopt;
}

class CaseRunner {
  public:
    explicit CaseRunner(const SoakCase& c)
        : c_(c), card_(machineFor(c)), clock_(*card_.clock()), driver_(card_, clock_) {
        clock_.quietSeconds = [this] { return sim::toSeconds(card_.card().now()); };
    }

    SoakResult run();

  private:
    void firstSession();
    void strike();
    void holdGesture(double t);
    void click(std::function<void()> action);
    void lookForPause();
    void closeProgram();
    void checkMachineSafe(const char* when);
    WorkPoint workPosition();
    WorkPoint machinePosition();  // the chips' positions, axis by axis
    void checkRunEnd(const WorkPoint& atStart);
    void checkFiles();
    void restart();
    void clearFaults();
    void fail(const std::string& what) { result_.failures.push_back(what); }
    sim::VirtualMachine& machine() { return card_.card().machine(); }
    double now() { return card_.clock()->monotonicSeconds(); }

    const SoakCase& c_;
    test::TempFolder folder_;
    sim::SimulatedDriverLibrary card_;
    WatchedClock clock_;
    WatchedDriver driver_;
    std::unique_ptr<Session> session_;
    SoakResult result_;
    double start_ = 0;
    double strikeAt_ = 0;
    double struckAt_ = -1;
    bool hangThrown_ = false;
    // How long the log was when the fault struck (when the program took it, for a gesture
    // that arrives as an event): a run that started before and ended after it was struck.
    std::size_t struckLogOffset_ = std::string::npos;
    bool followUpDone_ = false;
    bool lookingForPauses_ = false;
};

void CaseRunner::strike() {
    sim::SimulatedCard& card = card_.card();
    const int chip = c_.axis;
    // A gesture that arrives as an event strikes when the program takes it.
    auto inRunNow = [this] { struckLogOffset_ = std::filesystem::file_size(folder_ / "log.dat"); };
    inRunNow();
    switch (c_.fault) {
        case Fault::PowerLoss:
            machine().setControllerPower(false, card.now());
            break;
        case Fault::PowerCycle:
            card.powerCycle();
            break;
        case Fault::AmplifierFault:
            machine().setAmplifierFault(chip, true);
            break;
        case Fault::HomeSwitchStuck:
            machine().setHomeSwitchFault(chip, sim::SwitchFault::StuckActive);
            break;
        case Fault::HomeSwitchBouncing:
            machine().setHomeSwitchFault(chip, sim::SwitchFault::Bouncing);
            break;
        case Fault::AxisJam:
            machine().setAxisJammed(chip, true);
            break;
        case Fault::CablePulled:
            machine().setCablePulled(chip, true);
            break;
        case Fault::ChipSilent:
            card.chip(chip).setAnswering(false);
            break;
        case Fault::ToolchangerSilent:
            session_->toolchangerLine.setDeviceSilent(true);
            break;
        case Fault::IoControllerSilent:
            session_->ioLine.setDeviceSilent(true);
            break;
        case Fault::CarouselJam:
            machine().carousel().setJammed(true, card.now());
            break;
        case Fault::ProbeStuck:
            machine().setProbeStuckClosed(true);
            break;
        case Fault::DoorOpened:
            (void)machine().setDoorClosed(false, card.now());
            break;
        case Fault::RemoteStop:
            machine().pressRemoteStop(true);
            break;
        case Fault::Stop:
            // The press is held a moment over the Stop button (a loop that polls the mouse sees
            // it); its click reaches the window only if the window takes input meanwhile.
            session_->input.leftButton = true;
            session_->input.pointerOver = std::string(ctl::kStopButton);
            click([this, inRunNow] {
                inRunNow();
                session_->window->stopButtonDown();
            });
            break;
        case Fault::Escape:
            session_->input.escape = true;
            break;
        case Fault::Reset:
            click([this, inRunNow] {
                inRunNow();
                session_->window->pauseButton();
            });
            break;
        case Fault::CloseWindow:
            click([this, inRunNow] {
                inRunNow();
                (void)session_->window->onClose();
            });
            break;
        case Fault::Terminate: {
            Session& s = *session_;
            struckLogOffset_ = std::string::npos;
            s.ui.onSignal = [&s, inRunNow] {
                inRunNow();
                s.program->shutdown.exitOnSignal(SIGTERM);
            };
            s.ui.signalPending = true;
            break;
        }
    }
}

// A click of the operator: taken at the window's next event handling, unless a paint-only pass
// ate it first.
void CaseRunner::click(std::function<void()> action) {
    Session& s = *session_;
    const int passes = s.ui.paintOnlyPasses;
    s.op.scheduleAt(0, [&s, passes, action = std::move(action)] {
        if (s.ui.paintOnlyPasses == passes) action();
    });
}

// Releases what a gesture or a fault holds only for a moment.
void CaseRunner::holdGesture(double t) {
    if (t < struckAt_ + kHoldSeconds) return;
    session_->input.escape = false;
    if (c_.fault == Fault::Stop) {
        session_->input.leftButton = false;
        session_->input.pointerOver.clear();
    }
    if (c_.fault == Fault::RemoteStop) machine().pressRemoteStop(false);
}

// The operator looks at the window every half second: a run waiting in a pause is resumed, or
// after an Escape or a Reset gets the case's follow-up (Reset, close).
void CaseRunner::lookForPause() {
    if (!lookingForPauses_) return;
    Session& s = *session_;
    s.op.scheduleAt(now() + kPauseLookSeconds, [this] {
        Session& session = *session_;
        if (session.program->run.phase == RunPhase::Paused) {
            const bool gesturePause = c_.fault == Fault::Escape || c_.fault == Fault::Reset;
            if (gesturePause && struckAt_ >= 0 && !followUpDone_) {
                followUpDone_ = true;
                const PauseFollowUp followUp =
                    c_.fault == Fault::Reset ? PauseFollowUp::Reset : c_.followUp;
                if (followUp == PauseFollowUp::Reset) {
                    session.window->stopButtonDown();
                } else if (followUp == PauseFollowUp::CloseWindow) {
                    (void)session.window->onClose();
                } else {
                    session.window->startButton();
                }
            } else {
                session.window->startButton();  // Resume
            }
        }
        lookForPause();
    });
}

void CaseRunner::firstSession() {
    session_ = std::make_unique<Session>(card_, clock_, driver_, folder_.path());
    Session& s = *session_;
    for (int answer : c_.answers)
        s.op.answerMessageBox(static_cast<MessageAnswer>(answer));
    if (runStartup(*s.program, *s.window) != StartupOutcome::Running) {
        fail("the first start did not reach the main window");
        return;
    }
    for (int tick = 0; tick < 11; ++tick)
        s.window->firstCheckTick();

    start_ = now();
    strikeAt_ = start_ + c_.moment;
    clock_.watch = [this](double t) {
        if (struckAt_ < 0 && t >= strikeAt_) {
            struckAt_ = t;
            strike();
        }
        if (struckAt_ >= 0) holdGesture(t);
        if (!hangThrown_ && t > start_ + kSessionBudget) {
            hangThrown_ = true;
            throw SessionHang{t};
        }
        if (t > start_ + kSessionBudget + kUnwindBudget) {
            std::fprintf(stderr, "HANG-ABORT %s: the hung session never unwound\n",
                         describeCase(c_).c_str());
            std::abort();
        }
    };
    lookingForPauses_ = true;
    lookForPause();

    if (c_.idleStopFirst) s.window->stopButtonDown();
    s.program->manual.homeRequest(AxisChoice::All);
    s.program->tools.setCurrentTool(machine().chuck().toolInChuck());

    const std::filesystem::path part = folder_ / std::string(programFileName(c_.program));
    setCurrentProgram(s.program->run, s.program->mainWindow, part.string());
    pauseFor(clock_, 1.0);  // clear of the Preprocess button's debounce
    s.window->preprocess();
    const std::filesystem::path opFile = folder_ / (part.stem().string() + ".BRK");
    if (!std::filesystem::exists(opFile)) {
        fail("the part program was not preprocessed");
        closeProgram();
        return;
    }
    // The card's calendar runs in 2003: the program is older than its op file, both older than
    // now.
    (void)setFileTime(part, {2003, 3, 5, 9, 0, 0});
    (void)setFileTime(opFile, {2003, 3, 5, 9, 0, 1});

    const WorkPoint atStart = machinePosition();
    s.window->startButton();
    lookingForPauses_ = false;
    checkRunEnd(atStart);
    checkMachineSafe("after the run");
    closeProgram();
}

// The operator closes the window; answered "no", the desktop's shutdown ends it (SIGTERM).
void CaseRunner::closeProgram() {
    Session& s = *session_;
    (void)s.window->onClose();
    s.program->shutdown.exitOnSignal(SIGTERM);
    fail("the program did not end on SIGTERM");
}

// A fault after which a run that goes on still ends where the program ends: a pause the operator
// resumed, or something the run does not use.
bool leavesTheRunAlone(Fault fault) {
    switch (fault) {
        case Fault::Stop:
        case Fault::Escape:
        case Fault::Reset:
        case Fault::RemoteStop:
        case Fault::ProbeStuck:
        case Fault::HomeSwitchStuck:
        case Fault::HomeSwitchBouncing:
        case Fault::CarouselJam:
        case Fault::IoControllerSilent:
        case Fault::DoorOpened:
            return true;
        default:
            return false;
    }
}

// Where the chips hold the tool, in the program's work coordinates.
WorkPoint CaseRunner::machinePosition() {
    const sim::CardSnapshot card = card_.card().snapshot();
    const MachineConfig& config = session_->program->config();
    WorkPoint at;
    at.x = static_cast<double>(card.axes[0].desired) / config.axisScale[0];
    at.y = static_cast<double>(card.axes[1].desired) / config.axisScale[1];
    at.z = static_cast<double>(card.axes[2].desired) / config.axisScale[2];
    return at;
}

WorkPoint CaseRunner::workPosition() {
    const sim::CardSnapshot card = card_.card().snapshot();
    const MachineConfig& config = session_->program->config();
    const MachineCoordinates& at = session_->program->coordinates;
    std::array<double, 3> axis{};
    for (std::size_t a = 0; a < 3; ++a)
        axis[a] =
            static_cast<double>(card.axes[a].desired) / config.axisScale[a] - at.workOrigin[a];
    if (config.swapXY) return {axis[1], -axis[0], axis[2]};
    return {axis[0], axis[1], axis[2]};
}

// A run that the log calls finished left the tool where the program ends (or, returning to the
// start, where it started: machine positions, axis by axis).
void CaseRunner::checkRunEnd(const WorkPoint& atStart) {
    const std::string name(programFileName(c_.program));
    const std::string log = test::readText(folder_ / "log.dat");
    const std::string runEnd = lastRunEnd(log, name);
    if (runEnd.rfind("END   ", 0) != 0) return;
    if (struckLogOffset_ != std::string::npos) {
        // A fault after the verdict may stop the way back to the start; before it, only a
        // pause that was resumed, or a fault that leaves a run alone, lets it end where it
        // should.
        if (struckLogOffset_ > log.rfind(runEnd)) {
            if (c_.returnToStart) return;
        } else if (!leavesTheRunAlone(c_.fault)) {
            return;
        }
    }
    const WorkPoint want = c_.returnToStart ? atStart : programEnd(c_.program);
    const WorkPoint got = c_.returnToStart ? machinePosition() : workPosition();
    constexpr double kTolerance = 0.002;
    auto off = [](double w, double g) { return !std::isnan(w) && std::fabs(w - g) > kTolerance; };
    if (off(want.x, got.x) || off(want.y, got.y) || off(want.z, got.z)) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the finished run left the tool at X%.4f Y%.4f Z%.4f, not X%.4f Y%.4f Z%.4f",
                      got.x, got.y, got.z, want.x, want.y, want.z);
        fail(text);
    }
}

// The machine as the card sees it, not as the program believes it.
void CaseRunner::checkMachineSafe(const char* when) {
    sim::SimulatedCard& card = card_.card();
    const sim::CardSnapshot before = card.snapshot();
    card.runFor(0.5);
    const sim::CardSnapshot after = card.snapshot();
    const std::string at = std::string(" ") + when;
    if (after.spindleRunning) fail("spindle running" + at);
    if (after.coolant) fail("coolant on" + at);
    for (std::size_t axis = 0; axis < after.axes.size(); ++axis) {
        if (!after.axes[axis].present) continue;
        if (std::fabs(after.axes[axis].position - before.axes[axis].position) > 1e-4)
            fail("axis " + std::to_string(axis) + " moving" + at);
    }
}

void CaseRunner::checkFiles() {
    const std::filesystem::path folder = folder_.path();
    try {
        ScriptedOperator quiet(*card_.clock());
        ConfigStore store(folder, quiet);
        store.loadConfig();
    } catch (const std::exception& e) {
        fail(std::string("default.cfg unreadable: ") + e.what());
    }
    const std::string recovery = test::readText(folder / OriginRecovery::kFileName);
    if (!recovery.empty() && !parseRecoveryFile(recovery)) fail("recover.dat is damaged");
    const std::string log = test::readText(folder / "log.dat");
    if (const std::optional<std::string> damage = logDamage(log)) fail(*damage);
}

void CaseRunner::clearFaults() {
    sim::SimulatedCard& card = card_.card();
    machine().setControllerPower(true, card.now());
    for (int chip = 0; chip < 4; ++chip) {
        machine().setAmplifierFault(chip, false);
        machine().setHomeSwitchFault(chip, sim::SwitchFault::None);
        machine().setAxisJammed(chip, false);
        machine().setCablePulled(chip, false);
        card.chip(chip).setAnswering(true);
    }
    if (card.snapshot().carouselPresent) machine().carousel().setJammed(false, card.now());
    machine().setProbeStuckClosed(false);
    (void)machine().setDoorClosed(true, card.now());
    machine().pressRemoteStop(false);
}

// The operator mends the machine and starts the program again on the same card: it starts, and
// takes the origin back exactly when the card still holds the positions the exit recorded.
void CaseRunner::restart() {
    clearFaults();
    // A chip whose motor is off lets its desired position follow the encoder (a cable put back
    // makes the count jump): the positions the restart reads are those once the card settled.
    card_.card().runFor(0.5);
    const std::string recovery = test::readText(folder_ / OriginRecovery::kFileName);
    const std::optional<RecoveryRecord> record = parseRecoveryFile(recovery);
    const sim::CardSnapshot card = card_.card().snapshot();
    const std::size_t logBefore = test::readText(folder_ / "log.dat").size();
    bool expectRecovered = record.has_value();
    // The card's counters started again from zero at its power cycle; a record of them would
    // match this restart and hand the old references to axes whose positions are unknown.
    if (record && c_.fault == Fault::PowerCycle && struckLogOffset_ != std::string::npos) {
        const std::string log = test::readText(folder_ / "log.dat");
        if (log.find("restore info saved", struckLogOffset_) != std::string::npos)
            fail("the exit kept an origin record after the controller was reset");
    }
    if (record) {
        ScriptedOperator quiet(*card_.clock());
        ConfigStore store(folder_.path(), quiet);
        store.loadConfig();
        for (std::size_t axis = 0; axis < 4; ++axis) {
            const double counts = record->positions[axis] * store.config.axisScale[axis];
            if (std::fabs(static_cast<double>(card.axes[axis].desired) - counts) >
                OriginRecovery::kToleranceCounts)
                expectRecovered = false;
        }
    }

    session_ = std::make_unique<Session>(card_, clock_, driver_, folder_.path());
    Session& s = *session_;
    start_ = now();
    hangThrown_ = false;
    clock_.watch = [this](double t) {
        if (!hangThrown_ && t > start_ + kSessionBudget) {
            hangThrown_ = true;
            throw SessionHang{t};
        }
    };
    try {
        if (runStartup(*s.program, *s.window) != StartupOutcome::Running) {
            fail("the restart did not reach the main window");
        } else {
            const std::string log = test::readText(folder_ / "log.dat").substr(logBefore);
            const bool recovered = log.find("origin recovered") != std::string::npos;
            if (recovered != expectRecovered)
                fail(std::string("the restart ") + (recovered ? "recovered" : "refused") +
                     " the origin");
        }
        s.program->shutdown.exitOnSignal(SIGTERM);
    } catch (const ProgramEnded&) {
    } catch (const SessionHang& hang) {
        fail("the restart hung (at " + std::to_string(hang.at - start_) + " s)");
    }
    clock_.watch = nullptr;
    session_.reset();
}

SoakResult CaseRunner::run() {
    std::filesystem::copy_file(VANTOR_PREPROCESSOR_LIBRARY_FILE, folder_ / "libvantorcm1.so");
    writeConfiguration(folder_.path(), c_, *card_.clock());
    const std::filesystem::path part = folder_ / std::string(programFileName(c_.program));
    test::writeText(part, std::string(programText(c_.program)));

    try {
        firstSession();
    } catch (const ProgramEnded&) {
    } catch (const SessionHang& hang) {
        fail("hang: the session did not end within " + std::to_string(kSessionBudget) + " s (at " +
             std::to_string(hang.at - start_) + " s)");
    } catch (const std::exception& e) {
        fail(std::string("crash: ") + e.what());
    }
    clock_.watch = nullptr;
    lookingForPauses_ = false;
    result_.faultInjected = struckAt_ >= 0;
    const std::string name(programFileName(c_.program));
    const std::string log = test::readText(folder_ / "log.dat");
    const std::string runEnd = lastRunEnd(log, name);
    result_.runEnded = !runEnd.empty();
    session_.reset();

    // The machine after the exit: everything off, the brake holding.
    const sim::CardSnapshot after = card_.card().snapshot();
    if (!after.brakeEngaged) fail("brake released after the exit");
    if (after.amplifiersEnabled) fail("amplifiers enabled after the exit");
    if (after.toolOutputs != 0) fail("tool outputs on after the exit");
    checkMachineSafe("after the exit");

    const bool startLogged = log.find("START " + name) != std::string::npos;
    if (startLogged && runEnd.empty()) fail("the run has no ending line in the log");
    const std::size_t startAt = log.rfind("START " + name);
    const bool struckInRun = struckLogOffset_ != std::string::npos &&
                             startAt != std::string::npos && startAt < struckLogOffset_ &&
                             log.rfind(runEnd) >= struckLogOffset_;
    if (struckInRun && endsTheRun(c_.fault) && runEnd.rfind("END   ", 0) == 0)
        fail("the run was logged as finished after the fault (" + runEnd + ")");
    checkFiles();
    restart();
    // VANTOR_SOAK_LOG=1 prints the log of a run (with --run, the case at hand).
    if (std::getenv("VANTOR_SOAK_LOG") != nullptr)
        std::fprintf(stderr, "%s\n", test::readText(folder_ / "log.dat").c_str());
    return result_;
}

}  // namespace

SoakResult runCase(const SoakCase& c) {
    CaseRunner runner(c);
    return runner.run();
}

}  // namespace vantor::soak
