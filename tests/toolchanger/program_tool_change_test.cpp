// A part program's tool change, preprocessed and run from the main window: the run loop asks the
// tool change sequence itself, as the root connects them, and goes on or stops by its result.
#include <filesystem>
#include <functional>
#include <string>

#include "execution/current_program.h"
#include "execution/program_dates.h"
#include "platform/card_registers.h"
#include "tests/toolchanger/toolchanger_fixture.h"

namespace vantor {
namespace {

// Tool 5 taken in the middle of a program, then a move with it.
constexpr const char* kChangeToFive =
    "G20 G90\n"
    "G0 X1 Y1\n"
    "T5 M6\n"
    "G0 X2 Y1.5\n"
    "M30\n";

class ProgramToolChange : public test::ToolchangerFixture {
  protected:
    std::filesystem::path part;

    // Writes the program beside the preprocessor library and preprocesses it from the window.
    void preprocessed(const std::string& gcode) {
        std::filesystem::copy_file(VANTOR_PREPROCESSOR_LIBRARY_FILE, folder / "libvantorcm1.so");
        part = folder / "change.nc";
        test::writeText(part, gcode);
        setCurrentProgram(program->run, program->mainWindow, part.string());
        pauseFor(*sim->clock(), 1.0);  // clear of the Preprocess button's debounce
        window->preprocess();
        const std::filesystem::path opFile = folder / "change.BRK";
        ASSERT_TRUE(std::filesystem::exists(opFile));
        // The card's calendar runs in 2003: the program is older than its op file, both older
        // than now.
        ASSERT_TRUE(setFileTime(part, {2003, 3, 5, 9, 0, 0}));
        ASSERT_TRUE(setFileTime(opFile, {2003, 3, 5, 9, 0, 1}));
    }
    std::string logText() const { return test::readText(folder.path() / "log.dat"); }

    // Once the run waits in a pause, `action` runs (from the wait's event handling).
    void whenPaused(std::function<void()> action) {
        op->scheduleAt(now() + 0.05, [this, action] {
            if (program->run.phase == RunPhase::Paused) {
                action();
            } else {
                whenPaused(action);
            }
        });
    }
};

TEST_F(ProgramToolChange, TheRunChangesTheToolOnItsStandsAndGoesOn) {
    ControlProgram& p = start(parallelMachine());
    preprocessed(kChangeToFive);

    window->startButton();

    EXPECT_EQ(chuckModel().toolInChuck(), 5);
    EXPECT_EQ(chuckModel().toolInStand(3), 3);
    EXPECT_EQ(p.tools.currentTool(), 5);
    const std::string log = logText();
    EXPECT_NE(log.find("CMRUN: auto toolchange from 3 (auto) to 5 (auto)"), std::string::npos)
        << log;
    EXPECT_NE(log.find("END   change.nc"), std::string::npos) << log;
    EXPECT_EQ(log.find("gettool failed"), std::string::npos);
    EXPECT_EQ(log.find("ABORT"), std::string::npos);
    EXPECT_EQ(p.run.phase, RunPhase::Idle);
    EXPECT_TRUE(p.mainWindow[ctl::kJogPanel].enabled);
}

TEST_F(ProgramToolChange, AFailedChangeStopsTheRunBeforeItsNextMove) {
    // The chuck is not wired to the card, so its drawbar never moves. The operator gives up
    // waiting with Escape: the change fails, and the run must not go on with the wrong tool.
    sim::MachineDescription m = parallelMachine();
    m.toolchanger.drive = sim::ChuckDrive::None;
    ControlProgram& p = start(m);
    preprocessed(kChangeToFive);
    // The Escape that ended the change also pauses the run; the operator lets go of it and
    // resets the program.
    const auto showStatus = p.events.statusText;
    p.events.statusText = [&](std::string_view text) {
        if (text == kOpeningChuckStatus) input.escape = true;
        showStatus(text);
    };
    op->answerNumericEntry("");  // the identify prompt: nothing entered
    whenPaused([&] {
        input.escape = false;
        op->answerMessageBox(MessageAnswer::Yes);  // "rewind the program?"
        window->stopButtonDown();                  // reads "Reset"
    });

    window->startButton();

    const auto messages = operatorMessages();
    ASSERT_GE(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The chuck did not open.  Stopped by the operator.");
    EXPECT_EQ(chuckModel().toolInChuck(), 3);
    const std::string log = logText();
    EXPECT_NE(log.find("CMRUN: gettool failed"), std::string::npos) << log;
    EXPECT_EQ(log.find("noncm move which=3 endp=2,1.5"), std::string::npos) << log;
    EXPECT_EQ(log.find("END   change.nc"), std::string::npos) << log;
    EXPECT_EQ(p.run.phase, RunPhase::Idle);
    EXPECT_FALSE(p.io.spindleIsOn());
    EXPECT_TRUE(p.mainWindow[ctl::kJogPanel].enabled);
}

// The tool sticks in the chuck while a program puts it away: the drawbar goes down at its stand,
// Z lifts, and the chuck closes on the tool still in it. Nobody knows any more what the spindle
// holds, so the program ends there, the machine stopped and safe.
class EjectFailure : public ProgramToolChange, public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(Drives, EjectFailure, ::testing::Bool(), [](const auto& one) {
    return std::string(one.param ? "Serial" : "Card");
});

TEST_P(EjectFailure, EndsTheProgramWithTheToolLiftedOverItsStand) {
    ControlProgram& p = start(GetParam() ? serialMachine() : parallelMachine(),
                              [](MachineConfig& c) { c.spindle.mode = 2; });
    preprocessed("G20 G90\nG0 X1 Y1\nM3\nT5 M6\nG0 X2 Y1.5\nM30\n");
    chuckModel().setToolSticks(true);
    p.coordinates.workOrigin = {1, 2, -0.5, 0};
    const std::array<double, 4> origin = p.coordinates.workOrigin;
    bool programHadTheSpindleOn = false;
    const auto showStatus = p.events.statusText;
    p.events.statusText = [&](std::string_view text) {
        if (text == toolmsg::kWaitingStatus && !programHadTheSpindleOn)
            programHadTheSpindleOn = p.io.spindleCoolant.programSpindleOn;
        showStatus(text);
    };

    try {
        window->startButton();
        FAIL() << "the program went on";
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.status, 1);
    }

    EXPECT_TRUE(programHadTheSpindleOn);
    EXPECT_EQ(programEnd.ends, 1);
    EXPECT_EQ(systemMessages(), std::vector<std::string>{std::string(kEjectFailure)});
    EXPECT_TRUE(operatorMessages().empty()) << "no identify prompt: the program has ended";
    // Tool 3 is still clamped, its stand empty; the program's table and origin say so too.
    EXPECT_EQ(chuckModel().toolInChuck(), 3);
    EXPECT_EQ(chuckModel().toolInStand(3), 0);
    EXPECT_TRUE(sim->card().machine().events().empty()) << "nothing fell";
    EXPECT_EQ(p.tools.currentTool(), 3);
    for (std::size_t a = 0; a < 3; ++a)
        EXPECT_DOUBLE_EQ(p.coordinates.workOrigin[a], origin[a]) << "axis " << a;
    // Z at safe height over tool 3's stand (nose at X 6 Y 17.5).
    EXPECT_NEAR(travel(2), test::kHomeTravel[2], 0.01);
    const sim::CardSnapshot after = sim->card().snapshot();
    EXPECT_NEAR(after.spindleNose.x, 6, 0.01);
    EXPECT_NEAR(after.spindleNose.y, 17.5, 0.01);
    EXPECT_FALSE(after.spindleRunning);
    EXPECT_EQ(after.toolOutputs, 0);
    EXPECT_TRUE(after.brakeEngaged);
    EXPECT_FALSE(after.amplifiersEnabled);
    const std::string log = logText();
    for (const char* line : {"CMRUN: auto toolchange from 3 (auto) to 5 (auto)", "Eject Failure",
                             "chuck not confirmed: exit", "ABORT change.nc |at "})
        EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
    EXPECT_EQ(log.find("noncm move which=3 endp=2,1.5"), std::string::npos) << log;
    EXPECT_EQ(log.find("END   change.nc"), std::string::npos) << log;
}

// Start refuses a run the machine is not ready for: the refusal is said, the run is not
// logged as started, and nothing moves, turns or opens.
struct StartRefusal {
    const char* name;
    std::function<void(sim::MachineDescription&)> machine;
    std::function<void(MachineConfig&)> config;
    std::function<void(ControlProgram&)> before;  // just before Start
    const char* message;
    bool systemMessage;  // the platform's own message box, not the operator message box
};

class StartRefuses : public ProgramToolChange,
                     public ::testing::WithParamInterface<StartRefusal> {};

INSTANTIATE_TEST_SUITE_P(
    WhenTheMachineIsNotReady, StartRefuses,
    ::testing::Values(
        StartRefusal{"SpindleSetToOff",
                     {},
                     [](MachineConfig& c) { c.spindle.mode = 0; },
                     {},
                     "Spindle is set to OFF.\r\n\r\n  Continue anyway?",
                     false},
        StartRefusal{"AnAxisNotHomed",
                     {},
                     {},
                     [](ControlProgram& p) { p.coordinates.homedAxes[1] = false; },
                     "You must HOME all axes before\r\nusing the toolchanger.",
                     false},
        // The chuck was left open and its drawbar takes longer to come up than Start waits.
        StartRefusal{"TheDrawbarStaysDown",
                     [](sim::MachineDescription& m) {
                         m.toolchanger.toolInChuck = 0;
                         m.toolchanger.chuckCloseTime = 8;
                     },
                     {},
                     [](ControlProgram& p) { p.board.setToolBits(reg::kChuckOpen, true); },
                     "The drawbar did not come down.\r\nCheck the chuck and its air supply.",
                     false},
        StartRefusal{"AnUnknownToolInTheChuck",
                     {},
                     {},
                     [](ControlProgram& p) { p.tools.setCurrentTool(0); },
                     "There is an unknown tool\r\nin the chuck.  This tool must be returned to "
                     "its stand.",
                     false},
        StartRefusal{"TheDoorIsOpen",
                     [](sim::MachineDescription& m) {
                         m.door.present = true;
                         m.door.closed = false;
                     },
                     [](MachineConfig& c) { c.useDoorInterlock = true; },
                     {},
                     "The safety shield is not fully closed!",
                     true}),
    [](const auto& one) { return std::string(one.param.name); });

TEST_P(StartRefuses, SaysWhyAndMovesNothing) {
    const StartRefusal& c = GetParam();
    sim::MachineDescription m = parallelMachine();
    if (c.machine) c.machine(m);
    ControlProgram& p = start(m, c.config);
    preprocessed(kChangeToFive);
    if (c.before) c.before(p);
    pauseFor(*sim->clock(), 1.0);  // the drawbar, if opened, has gone down
    const sim::CardSnapshot before = sim->card().snapshot();
    const int toolInChuck = chuckModel().toolInChuck();
    const std::size_t shownBefore = op->shown().size();

    window->startButton();

    const std::vector<std::string> said = c.systemMessage ? systemMessages() : operatorMessages();
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), c.message);
    EXPECT_EQ(op->shown().size(), shownBefore + 1) << "one message, then nothing else";
    EXPECT_EQ(logText().find("START change.nc"), std::string::npos);
    EXPECT_EQ(p.run.phase, RunPhase::Idle);
    const sim::CardSnapshot after = sim->card().snapshot();
    for (std::size_t axis = 0; axis < 4; ++axis)
        EXPECT_EQ(after.axes[axis].desired, before.axes[axis].desired) << "axis " << axis;
    EXPECT_FALSE(after.spindleRunning);
    EXPECT_EQ(after.toolOutputs & reg::kChuckOpen, 0) << "the chuck is left closed";
    EXPECT_EQ(chuckModel().toolInChuck(), toolInChuck);
    EXPECT_TRUE(p.mainWindow[ctl::kJogPanel].enabled);
}

// A machine without a toolchanger whose table mixes tools changed by hand with tools the
// change sequence carries to a stand: a change is the sequence's whenever either tool is
// automatic, and only then does the origin follow the new tool's length.
struct MixedTable {
    const char* name;
    bool threeAutomatic;
    bool fiveAutomatic;
    const char* logged;
    bool offsetsFollow;
};

class MixedToolTable : public ProgramToolChange,
                       public ::testing::WithParamInterface<MixedTable> {};

INSTANTIATE_TEST_SUITE_P(
    WithoutToolchanger, MixedToolTable,
    ::testing::Values(MixedTable{"ToAnAutomaticTool", false, true,
                                 "CMRUN: auto toolchange from 3 (manual) to 5 (auto)", true},
                      MixedTable{"FromAnAutomaticTool", true, false,
                                 "CMRUN: auto toolchange from 3 (auto) to 5 (manual)", true},
                      MixedTable{"BetweenManualTools", false, false,
                                 "CMRUN: manual toolchange from 3 (manual) to 5 (manual)", false}),
    [](const auto& one) { return std::string(one.param.name); });

TEST_P(MixedToolTable, ReadsEachToolsOwnFlag) {
    const MixedTable& t = GetParam();
    ControlProgram& p = start(parallelMachine(), [&t](MachineConfig& c) {
        c.toolchangerPresent = false;
        c.pauseForManualChange = false;
        for (ToolEntry& tool : c.tools)
            tool.autoChange = false;
        // The neighbours of 3 and 5 are automatic: a flag read one entry off shows.
        c.tools[2].autoChange = c.tools[4].autoChange = true;
        c.tools[3].autoChange = t.threeAutomatic;
        c.tools[5].autoChange = t.fiveAutomatic;
        c.tools[3].lengthOffset = 0.25f;
        c.tools[5].lengthOffset = -0.5f;
    });
    preprocessed(kChangeToFive);
    const double zOrigin = p.coordinates.workOrigin[2];

    window->startButton();

    const std::string log = logText();
    EXPECT_NE(log.find(t.logged), std::string::npos) << log;
    EXPECT_NE(log.find("END   change.nc"), std::string::npos) << log;
    EXPECT_EQ(p.tools.currentTool(), 5);
    EXPECT_NEAR(p.coordinates.workOrigin[2], zOrigin + (t.offsetsFollow ? -0.75 : 0), 1e-6);
}

}  // namespace
}  // namespace vantor
