/*
 * Runs the program's start-up routine against a prepared folder, a scripted operator, an instance
 * registry and either the simulated machine or a fake driver library, and checks the outcome of
 * each path. The paths are a working card, demo mode forced by Shift or a demo.demo file, a
 * failing driver, a second instance, a lock that cannot be taken, refused or missing
 * configurations, and settings that shape the main window. Each case prepares the folder and fake
 * card before make() builds the program, then runs start-up on it. Refusals either return
 * EndProgram or throw ConfigFileError.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>

#include "tests/support/program_fixture.h"

namespace vantor {
namespace {

using StartupTest = test::ProgramFixture;
using Access = FakeDriverLibrary::Access;

TEST_F(StartupTest, WorkingCardLeavesDemoModeAndLogsTheStart) {
    writeConfig();
    ControlProgram& p = make();
    // Asserted so the card-state checks below only run once start-up has reached Running.
    ASSERT_EQ(runStartup(p, *window), StartupOutcome::Running);

    EXPECT_FALSE(p.board.demoMode());
    EXPECT_TRUE(p.board.pciBoard());
    // A PCI board reports base 0, whereas the failing-driver case below keeps the configured
    // 0x300.
    EXPECT_EQ(p.board.boardBase(), 0);
    EXPECT_TRUE(systemMessages().empty());
    EXPECT_TRUE(operatorMessages().empty());
    // The start line ends with the program's revision number and CR LF.
    EXPECT_TRUE(logHas("03-05-2003 14:07:09 INTERFACE START " +
                       std::to_string(p.identity.revision) + "\r\n"));
    // The controller is initialised: amplifiers on, brake released, tool outputs off, the chips
    // holding their axes.
    const sim::CardSnapshot state = machine().snapshot();
    EXPECT_TRUE(state.amplifiersEnabled);
    EXPECT_FALSE(state.brakeEngaged);
    EXPECT_EQ(state.toolOutputs, 0);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_TRUE(state.axes[static_cast<std::size_t>(axis)].motorOn) << axis;
    // Only the enable constant and brake-release bits are set in the control outputs.
    EXPECT_EQ(p.board.controlOutputs(), reg::kEnableConstant | reg::kBrakeRelease);
    EXPECT_FALSE(p.mainWindow.formLoading);
    EXPECT_FALSE(op.splashUp());
    // The single-instance name is claimed for this program.
    EXPECT_TRUE(instances.claimed.count(kProgramInstanceName));
    // Panels stay disabled until the first check; the timers that start-up starts are running.
    for (std::string_view panel : kWorkPanels)
        EXPECT_FALSE(p.mainWindow[panel].enabled) << panel;  // the side bar too
    EXPECT_TRUE(p.mainWindow.timer("FirstCheckTimer").enabled);
    // The About window's text is the maker's, address included.
    EXPECT_EQ(op.splash().text,
              "Vantor Motion Systems\r\nMachine control and digitising\r\nfor gantry routers "
              "and mills\r\n7 Foundry Lane, Harrowgate HG3 2XY\r\n");
    EXPECT_TRUE(p.mainWindow.timer("PositionUpdateTimer").enabled);
    EXPECT_FALSE(p.mainWindow.timer("commandline").enabled);
}

TEST_F(StartupTest, ShiftHeldForcesDemoModeWithoutTouchingTheCard) {
    writeConfig();
    // The fake driver library records setup calls and port accesses, so an untouched card shows as
    // zero calls and no accesses.
    useFakeCard = true;
    input.shift = true;
    ControlProgram& p = make();
    runStartup(p, *window);

    EXPECT_TRUE(p.board.demoMode());
    EXPECT_EQ(card.setupCalls, 0);
    EXPECT_TRUE(card.accesses.empty());
    EXPECT_EQ(systemMessages(),
              (std::vector<std::string>{"Interface will run in demo mode until restarted."}));
    // The forced demo mode is reported with a warning icon, not a critical one.
    EXPECT_EQ(op.shown().back().systemMessage().icon, SystemIcon::Warning);
    EXPECT_TRUE(logHas(" forced demo mode\r\n"));
}

TEST_F(StartupTest, DemoFileWinsOverAWorkingCard) {
    writeConfig();
    test::writeText(folder / "demo.demo", "");
    useFakeCard = true;
    ControlProgram& p = make();
    runStartup(p, *window);

    EXPECT_TRUE(p.board.demoMode());
    EXPECT_EQ(card.setupCalls, 0);
    EXPECT_EQ(systemMessages(),
              (std::vector<std::string>{"DEMO.DEMO file found. Interface will run in demo mode."}));
    EXPECT_TRUE(logHas("forced demo mode (demo.demo file)"));
}

// A setup result of 3 is taken as a driver failure; the driver's error text follows the colon, and
// the demo notice follows after a blank line.
TEST_F(StartupTest, FailingDriverShowsItsTextAndFallsBackToDemoMode) {
    // The configured base 0x300 is what boardBase() keeps after the driver fails.
    writeConfig([](MachineConfig& c) { c.baseAddress = 0x300; });
    useFakeCard = true;
    card.setupResult = 3;
    card.errorText = "no card found";
    ControlProgram& p = make();
    runStartup(p, *window);

    EXPECT_TRUE(p.board.demoMode());
    EXPECT_FALSE(p.board.pciBoard());
    EXPECT_EQ(p.board.boardBase(), 0x300);
    EXPECT_EQ(systemMessages(),
              (std::vector<std::string>{
                  "Failed to initialize PCI controller driver: no card found\r\n\r\n"
                  "Interface will run in demo mode until restarted."}));
    EXPECT_TRUE(card.accesses.empty());  // demo mode: the tool outputs are not written
}

// Two refusals: first the program's own instance name is taken elsewhere, then the family name is;
// each gives its own message, and the card is left alone.
TEST_F(StartupTest, SecondStartIsRefused) {
    writeConfig();
    instances.runningElsewhere.insert(kProgramInstanceName);
    useFakeCard = true;
    ControlProgram& p = make();
    EXPECT_EQ(runStartup(p, *window), StartupOutcome::EndProgram);
    EXPECT_EQ(systemMessages(), (std::vector<std::string>{"Vantor Zephrinax is already running."}));
    EXPECT_EQ(card.setupCalls, 0);

    // Replacing the set leaves only the family name taken; make() rebuilds the program that
    // *program now refers to.
    instances.runningElsewhere = {kFamilyInstanceName};
    make();
    EXPECT_EQ(runStartup(*program, *window), StartupOutcome::EndProgram);
    EXPECT_EQ(systemMessages().back(), "Vantor CNC Interface is running.  Please close it first.");
}

// A lock error carries the registry's reason in parentheses and is shown with a critical icon.
TEST_F(StartupTest, ALockThatCannotBeTakenKeepsTheProgramFromStarting) {
    writeConfig();
    useFakeCard = true;
    instances.failing[kProgramInstanceName] = "/tmp/vantor-0 belongs to another user";
    ControlProgram& p = make();
    EXPECT_EQ(runStartup(p, *window), StartupOutcome::EndProgram);
    ASSERT_EQ(systemMessages().size(), 1u);
    EXPECT_EQ(systemMessages()[0],
              "Vantor Zephrinax cannot make sure that it runs only once (/tmp/vantor-0 belongs to "
              "another user).\r\n\r\nIt does not start.");
    EXPECT_EQ(op.shown()[0].systemMessage().icon, SystemIcon::Critical);
    EXPECT_EQ(card.setupCalls, 0) << "the card is not touched";
    // No log file exists, so the refusal comes before anything is logged.
    EXPECT_FALSE(std::filesystem::exists(folder / "log.dat"));
}

// A record with plug-and-play off names no PCI card and is refused as a corrupt configuration; the
// board stays in demo mode and the simulation is never opened.
TEST_F(StartupTest, ARecordWithoutThePciCardIsRefused) {
    writeConfig([](MachineConfig& c) { c.plugAndPlay = false; });
    ControlProgram& p = make();
    EXPECT_EQ(runStartup(p, *window), StartupOutcome::EndProgram);
    EXPECT_EQ(systemMessages(), std::vector<std::string>{kNoPciCardInConfig});
    EXPECT_FALSE(sim.open()) << "nothing is driven";
    EXPECT_TRUE(p.board.demoMode());
    EXPECT_TRUE(
        logHas("ERROR:\r\nThe config file is corrupt. Contact Tech Support with error code "
               "QX130509\r\n"));

    // Demo mode asked for drives no card either: the record is not refused then.
    test::writeText(folder / "demo.demo", "");
    ControlProgram& again = make();
    EXPECT_EQ(runStartup(again, *window), StartupOutcome::Running);
}

TEST_F(StartupTest, ADamagedConfigurationIsRefusedBeforeAnythingIsDriven) {
    // A short file and a full one of random bytes: refused, kept, the card never opened.
    for (const std::size_t size : {std::size_t{12426}, std::size_t{24852}}) {
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
        test::writeBytes(folder / "default.cfg", bytes);
        ControlProgram& p = make();
        EXPECT_THROW(runStartup(p, *window), ConfigFileError) << size;
        EXPECT_FALSE(sim.open()) << size;
        // The refused file is left byte for byte as it was.
        EXPECT_EQ(test::readBytes(folder / "default.cfg"), bytes) << size;
    }

    // A well-formed file with one out-of-range value: a negative cut acceleration on axis index 1
    // is refused by the value check. The brake stays engaged since the simulation is never opened.
    writeConfig([](MachineConfig& c) { c.cutAccel[1] = -4; });
    ControlProgram& p = make();
    EXPECT_THROW(runStartup(p, *window), ConfigFileError);
    EXPECT_FALSE(sim.open());
    EXPECT_TRUE(machine().snapshot().brakeEngaged);
    // At the program's level the refusal is the configuration exit (see exit_paths_test).
    EXPECT_THROW(runGuarded(p.shutdown, [&] { runStartup(p, *window); }), ProgramEnded);
    EXPECT_EQ(programEnd.lastStatus, 1);
    EXPECT_TRUE(logHas("cutAccel[1] = -4 (must be above 0 on a present axis)"));
    EXPECT_FALSE(sim.open());
}

TEST_F(StartupTest, MissingConfigurationRunsFirstTimeSetup) {
    // Preset 3 is queued before start-up, since the first-time setup dialog asks during
    // runStartup.
    op.answerMachinePreset(3);
    ControlProgram& p = make();
    runStartup(p, *window);
    EXPECT_EQ(op.textsOf(ScriptedOperator::DialogKind::FirstTimeSetup).size(), 1u);
    // The chosen preset gives axis index 2 a scale of 20320, and the written file has the full
    // 24852 bytes.
    EXPECT_EQ(p.config().axisScale[2], 20320.0f);
    EXPECT_EQ(std::filesystem::file_size(folder / "default.cfg"), 24852u);
}

// A spindle saved as on is loaded as off, while its 12000 rpm is kept in the I/O state.
TEST_F(StartupTest, SpindleOnInTheConfigurationStartsOffAndRemembersTheSpeed) {
    writeConfig([](MachineConfig& c) {
        c.spindle.mode = 1;
        c.spindle.rpm = 12000;
    });
    ControlProgram& p = make();
    runStartup(p, *window);
    EXPECT_EQ(p.config().spindle.mode, 0);
    EXPECT_EQ(p.io.spindleCoolant.currentSpindleRpm, 12000);
    EXPECT_TRUE(p.mainWindow["Option2_0"].checked);  // OFF
    EXPECT_TRUE(p.mainWindow["Option1_2"].checked);  // coolant AUTO
}

// A metric machine gets millimetre speed and jog tables, labels laid out for longer numbers, and
// the jog speed caption as a whole number.
TEST_F(StartupTest, MillimetreMachineGetsMillimetreBarsAndRoomForLongerNumbers) {
    writeConfig([](MachineConfig& c) {
        c.metricUnits = true;
        c.jogSpeed = 5000;
        c.defaultJogStep = 0.05f;
    });
    ControlProgram& p = make();
    runStartup(p, *window);
    EXPECT_EQ(p.shell.speedTable.front(), 2.5f);
    EXPECT_EQ(p.shell.speedTable.back(), 20000.0f);
    EXPECT_EQ(p.shell.jogStepTable[15], 200);
    EXPECT_EQ(p.mainWindow["Label4_1"].design.left, 120);
    EXPECT_EQ(p.mainWindow["Label5_2"].design.left, 1680);
    EXPECT_EQ(p.mainWindow["Label5_0"].caption, "5000");
}

// The first argument becomes the program path, the command-line timer is started, and the log line
// repeats every argument separated by spaces.
TEST_F(StartupTest, CommandLineStoresTheProgramOrShowsUsage) {
    writeConfig();
    arguments = {"/home/op/bracket.nc", "/home"};
    ControlProgram& p = make();
    runStartup(p, *window);
    // Shown by its name, as the file dialog shows a program.
    EXPECT_EQ(p.mainWindow["Label7"].caption, "bracket.nc");
    EXPECT_EQ(p.run.programPath, "/home/op/bracket.nc");
    EXPECT_TRUE(p.mainWindow.timer("commandline").enabled);
    EXPECT_TRUE(logHas("commandline: /home/op/bracket.nc /home\r\n"));

    // A switch with no file name before it gets the usage text and no timer.
    arguments = {"/home"};
    ControlProgram& second = make();
    runStartup(second, *window);
    EXPECT_FALSE(second.mainWindow.timer("commandline").enabled);
    EXPECT_EQ(systemMessages().back(),
              "Command line parameter format: \r\n\r\n"
              "Vantor {filename} [/home] [/zero] [/x {coord}] [/y {coord}] [/z {coord}] "
              "[/preprocess] [/run] [/exit]\r\n\r\n\r\n"
              "Example:\r\n\r\n"
              "Vantor C:\\NCfiles\\test.nc /home /zero /x 2 /y -4 /z -1 /zero /preprocess /run "
              "/home /exit\r\n\r\n"
              // and the same on this system
              "vantor /home/operator/nc/test.nc /home /zero /x 2 /y -4 /z -1 /zero /preprocess "
              "/run /home /exit\r\n\r\n");
}

// Home switches stuck active on axis indices 0 and 3 are reported as M1 and M4 in one enlarged
// box, and logged under ERROR.
TEST_F(StartupTest, AxisOnItsLimitSwitchIsReportedOnceItIsKnown) {
    writeConfig([](MachineConfig& c) { c.axisScale[3] = 1000; });
    machine().machine().setHomeSwitchFault(0, sim::SwitchFault::StuckActive);
    machine().machine().setHomeSwitchFault(3, sim::SwitchFault::StuckActive);
    ControlProgram& p = make();
    runStartup(p, *window);
    const std::string lines =
        "M1 IS AT THE END OF TRAVEL.  (Y AXIS)\r\nM4 IS AT THE END OF TRAVEL.  (A AXIS)\r\n";
    EXPECT_EQ(operatorMessages(), (std::vector<std::string>{lines}));
    EXPECT_TRUE(op.shown().back().messageBox().enlarged);
    EXPECT_TRUE(logHas("ERROR:\r\n" + lines + "\r\n"));
}

// With plots on and OEM files present, the title turns generic and the logo shows. The About text
// is replaced by oem.txt with its LF line ends turned into CR LF, and a plots warning is shown
// enlarged and logged.
TEST_F(StartupTest, PlotsWarningAndOemBranding) {
    writeConfig([](MachineConfig& c) { c.plotsEnabled = true; });
    test::writeText(folder / "oemlogo.bmp", "BM");
    test::writeText(folder / "oem.txt", "Reseller Ltd\nUnit 4\n");
    ControlProgram& p = make();
    runStartup(p, *window);
    EXPECT_EQ(p.identity.title, "CNC Interface");
    EXPECT_EQ(p.mainWindow["Label7"].caption, "CNC Interface");
    EXPECT_TRUE(p.mainWindow["oemlogo"].visible);
    EXPECT_EQ(op.splash().text, "Reseller Ltd\r\nUnit 4\r\n");
    ASSERT_EQ(operatorMessages().size(), 1u);
    EXPECT_EQ(operatorMessages()[0],
              "WARNING\r\n\r\nThe 'Plots' option is enabled\r\nin Setup / Advanced / Software "
              "Switches.\r\n\r\nDisable this option before running the machine!");
    EXPECT_TRUE(op.shown().back().messageBox().enlarged);
    EXPECT_TRUE(logHas("plots active"));
    EXPECT_EQ(p.mainWindow.caption.substr(0, 15), "CNC Interface v");
}

// After start-up, chip index 1 stops answering; the re-enable offered by the error report is
// accepted and fails, so the board drops to demo mode.
TEST_F(StartupTest, DemoModeAfterAFailedReEnableIsLoggedAndShownInCaptionAndStatusLine) {
    writeConfig();
    ControlProgram& p = make();
    ASSERT_EQ(runStartup(p, *window), StartupOutcome::Running);
    machine().chip(1).setAnswering(false);
    op.answerMessageBox(MessageAnswer::Yes);  // re-enable: the chip does not come back
    p.motion.reportControllerError();

    EXPECT_TRUE(p.board.demoMode());
    // Chip index 1 is logged as axis 2, counting from one.
    EXPECT_TRUE(logHas("demo mode: axis 2 controller not answering\r\n"));
    ASSERT_EQ(operatorMessages().size(), 2u);  // the report, then why the card is given up
    EXPECT_NE(operatorMessages()[1].find("Error communicating with controller"), std::string::npos);
    EXPECT_EQ(p.mainWindow[ctl::kStatusLine1].caption, "DEMO MODE");
    // The caption keeps saying so when the window redraws it (a resize clears the status).
    window->onResize(kMainDesignWidth, kMainDesignHeight, false);
    EXPECT_TRUE(p.mainWindow.caption.ends_with(std::string(20, ' ') + "DEMO MODE"));
    window->sta("Waiting for spindle");
    EXPECT_TRUE(p.mainWindow.caption.ends_with("Waiting for spindle"));
}

}  // namespace
}  // namespace vantor
