/*
 * Runs the program's start-up as one ordered sequence. It refuses a second instance, loads the
 * scan settings and configuration, and applies OEM branding when a logo file exists. It then
 * decides between the PCI card and demo mode, builds the speed tables, sets the spindle and
 * coolant selectors, restores the origin and initializes the controller. Finally it queues a
 * command-line program or auto-home on a timer and opens the serial devices. formLoading stays set
 * from the configuration load until the last step, so the selector handlers called during start-up
 * neither save nor log the spindle choice.
 */
#include "shell/startup.h"

#include <filesystem>
#include <fstream>

#include "core/number_format.h"
#include "execution/current_program.h"
#include "shell/speed_tables.h"

namespace vantor {

namespace {

constexpr const char* kMakerText =
    "Vantor Motion Systems\r\n"
    "Machine control and digitising\r\n"
    "for gantry routers and mills\r\n"
    "7 Foundry Lane, Harrowgate HG3 2XY\r\n";

// Any filesystem error counts as the file being absent.
bool fileInFolder(const ControlProgram& p, const char* name) {
    std::error_code ignored;
    return std::filesystem::exists(p.programFolder() / name, ignored);
}

void warn(ControlProgram& p, const std::string& text) {
    p.platform.ui.systemMessageBox({.title = p.identity.title,
                                    .text = text,
                                    .icon = SystemIcon::Warning,
                                    .buttons = SystemButtons::Ok});
}

void plainMessage(ControlProgram& p, const std::string& text) {
    p.platform.ui.systemMessageBox({.title = p.identity.title, .text = text});
}

// Both the design and the current font sizes are set. The layout below is derived from the title's
// former left offset f: with a panel width of 6000 and f = 100, the logo spans 0..2860, and the
// title and strip start at 3040. The strip ends at 5900, leaving a right margin equal to f.
void applyOemBranding(ControlProgram& p) {
    p.shell.oemBranding = true;
    p.identity.title = kOemTitle;
    MainWindowModel& w = p.mainWindow;
    ControlState& title = w[ctl::kProgramTitle];
    title.caption = kOemTitle;
    title.designFontSize = title.fontSize = 10;
    ControlState& percent = w[ctl::kProgressPercent];
    percent.designFontSize = percent.fontSize = 6;

    // The logo takes the left of the program panel; title and progress strip move right of it.
    const ControlState& panel = w[ctl::kProgramPanel];
    ControlState& logo = w[ctl::kOemLogo];
    ControlState& strip = w[ctl::kProgressStrip];
    const double formerLeft = title.current.left;
    logo.current.left = 0;
    logo.current.width = panel.current.width / 2 - 1.4 * formerLeft;
    title.current.left = panel.current.width / 2 + 0.4 * formerLeft;
    title.current.top += 3;
    strip.current.width = logo.current.width;
    strip.current.left = title.current.left;
    percent.current.top = strip.current.height / 5;
    logo.current.top = title.current.top;
    // The logo's bottom edge meets the strip's bottom edge; its top is the title's top after the
    // title moved down by 3.
    logo.current.height = strip.current.top + strip.current.height - logo.current.top;
    logo.caption = (p.programFolder() / "oemlogo.bmp").string();
    logo.visible = true;
}

// Step 13: PCI card, or demo mode forced by Shift or by "demo.demo", or after a failed open.
// False when the configuration names no card the program can drive: the program ends.
bool decideOperatingMode(ControlProgram& p) {
    // Shift wins over everything: demo mode is forced without looking at the configuration or the
    // card.
    if (p.platform.input.shiftHeld()) {
        warn(p, "Interface will run in demo mode until restarted.");
        p.log.logEvent("forced demo mode");
    } else if (!fileInFolder(p, "demo.demo")) {
        if (!p.config().plugAndPlay) {
            // Only the PCI card is driven; a record without it is damaged.
            p.log.logErrorBlock(kNoPciCardInConfig);
            p.platform.ui.systemMessageBox({.title = p.identity.title,
                                            .text = kNoPciCardInConfig,
                                            .icon = SystemIcon::Critical});
            return false;
        }
        const Outcome opened = p.board.openPciBoard(p.config().baseAddress);
        // A failed open only warns; start-up goes on with the board still in demo mode.
        if (opened.failed())
            warn(p, "Failed to initialize PCI controller driver: " + opened.reason() +
                        "\r\n\r\nInterface will run in demo mode until restarted.");
    } else {
        warn(p, "DEMO.DEMO file found. Interface will run in demo mode.");
        p.log.logEvent("forced demo mode (demo.demo file)");
    }
    return true;
}

void buildTablesAndBars(ControlProgram& p) {
    MainWindowModel& w = p.mainWindow;
    const bool metric = p.config().metricUnits;
    p.shell.speedTable = buildSpeedTable(metric);
    // The three speed bars run 1..216, so a bar value n selects speedTable[n - 1].
    for (int index = 0; index < 3; ++index) {
        ControlState& bar = w[ctl::kSpeedBars[index]];
        bar.min = 1;
        bar.max = kSpeedTableEntries;
    }
    if (metric) {
        // Room for the longer millimetre numbers.
        w[ctl::kSpeedCaptions[1]].current.left = 120;
        w[ctl::kSpeedCaptions[2]].current.left = 120;
        w[ctl::kSpeedValues[1]].current.left = 1590;
        w[ctl::kSpeedValues[2]].current.left = 1680;
    }
    p.shell.jogStepTable = buildJogStepTable(metric);
    // The jog-step bar runs 0..15, the positions of jogStepTable itself.
    ControlState& stepBar = w[ctl::kSpeedBars[3]];
    stepBar.min = 0;
    stepBar.max = 15;
}

// Step 25: axes standing on their home / limit switch.
void checkLimitSwitches(ControlProgram& p) {
    // In demo mode no switch is read.
    if (p.board.demoMode()) return;
    std::string lines;
    for (int axis = 0; axis < 4; ++axis) {
        const auto i = static_cast<std::size_t>(axis);
        // Axes with a zero scale and rotary axes have no end of travel to report; each axis that
        // is reported is named M1..M4 with its letter.
        if (p.config().axisScale[i] == 0 || p.config().rotaryAxis[i]) continue;
        if (p.io.homeSwitchActive(axis))
            lines += "M" + std::to_string(axis + 1) + " IS AT THE END OF TRAVEL.  (" +
                     std::string(1, p.configStore.axes.axisLetters[i]) + " AXIS)\r\n";
    }
    if (lines.empty()) return;
    p.log.logErrorBlock(lines);
    // The lines are already in the log as an error block, so the dialog itself is unlogged.
    p.dialogs.showOperatorMessage(lines, MessageLevel::Notice, MessageStyle::EnlargedUnlogged);
}

void openSerialDevices(ControlProgram& p) {
    const MachineConfig& c = p.config();
    SerialLinks& links = p.serialLinks;
    // Only links not already up are opened. The toolchanger receives its velocity and acceleration
    // only when its link actually came up, and the homing parameters reuse the same two values.
    if (c.serialToolchanger && !links.toolchangerLinkUp()) {
        links.openToolchangerLink();
        if (links.toolchangerLinkUp()) {
            const std::string speed = formatShortest(c.carouselSpeed);
            const std::string accel = formatShortest(c.carouselAccel);
            links.sendToToolchanger("velload," + speed + ";");
            links.sendToToolchanger("accload," + accel + ";");
            links.sendToToolchanger("homeparams," + accel + "," + speed + ",50000;");
        }
    }
    if (c.serialIoController && !links.ioControllerLinkUp()) links.openIoControllerLink();
}

}  // namespace

// With the example identity "X", version 1.2, build 345, the title reads "X v1.2", then a line
// break, then "  (BUILD 345)".
SplashContent aboutContent(const ControlProgram& p) {
    SplashContent about;
    const AppIdentity& id = p.identity;
    about.title = id.title + " v" + std::to_string(id.majorVersion) + "." +
                  std::to_string(id.minorVersion) + "\r\n  (BUILD " + std::to_string(id.revision) +
                  ")";
    if (!p.shell.oemBranding) {
        about.text = kMakerText;
        return about;
    }
    // A missing oem.txt fails the first getline, leaving the text empty.
    std::ifstream oem(p.programFolder() / "oem.txt");
    std::string line;
    while (std::getline(oem, line)) {
        // A trailing carriage return is dropped before "\r\n" is added, so lines of a CRLF file do
        // not end in two of them.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        about.text += line + "\r\n";
    }
    return about;
}

StartupOutcome runStartup(ControlProgram& p, MainWindowLogic& logic) {
    OperatorInterface& ui = p.platform.ui;
    MainWindowModel& w = p.mainWindow;

    // 1-2, 4: one instance of the program, and none of the family's other program.
    if (p.platform.instances.isRunning(kFamilyInstanceName)) {
        // The family's other program is checked before this program claims its own instance, so
        // that refusal claims nothing.
        plainMessage(p, "Vantor CNC Interface is running.  Please close it first.");
        return StartupOutcome::EndProgram;
    }
    const InstanceClaim claim = p.platform.instances.claim(kProgramInstanceName);
    if (claim.result == InstanceClaim::Result::RunningElsewhere) {
        plainMessage(p, p.identity.title + " is already running.");
        return StartupOutcome::EndProgram;
    }
    if (claim.result == InstanceClaim::Result::Failed) {
        // Two programs must never drive one card: without the lock, no start.
        p.platform.ui.systemMessageBox({.title = p.identity.title,
                                        .text = p.identity.title +
                                                " cannot make sure that it runs only once (" +
                                                claim.reason + ").\r\n\r\nIt does not start.",
                                        .icon = SystemIcon::Critical});
        return StartupOutcome::EndProgram;
    }

    // 3: the scan settings, no points yet.
    p.scanSettings.loadScanSettings();
    // A fresh scan state holds no points, so scanUnsaved starts cleared.
    p.scan = ScanState{};

    // 5-7 (the board is in demo mode until the mode decision)
    p.configStore.convertLegacyConfig();
    w[ctl::kFeedOverrideBar].value = 89;
    p.mainWindow.formLoading = true;
    // The legacy record is converted first, so this load reads the converted configuration.
    p.configStore.loadConfig();
    // (3) The scan view's origin in the middle; its scale follows the unit system, known now.
    p.scanView.centreOrigin(p.config().metricUnits ? 25.4 : 1.0);

    // 8-9
    if (fileInFolder(p, "oemlogo.bmp")) applyOemBranding(p);
    w.busyPointer = true;
    ui.showSplash(aboutContent(p));

    // 10-12
    p.log.logEvent("INTERFACE START " + std::to_string(p.identity.revision));
    p.shell.commandLine = parseCommandLine(p.platform.arguments);
    if (!p.shell.commandLine.empty()) p.log.logEvent("commandline: " + p.shell.commandLine.text);
    // A spindle left ON is not switched on again at start: its rpm becomes the current speed and
    // the mode drops to OFF, so only AUTO carries over to the selector below.
    if (p.config().spindle.mode == 1) {
        p.io.spindleCoolant.currentSpindleRpm = p.config().spindle.rpm;
        p.config().spindle.mode = 0;
    }
    w.setPanelsEnabled(false);
    ui.handlePendingEvents();

    // 13-14
    if (!decideOperatingMode(p)) return StartupOutcome::EndProgram;
    for (int i = 0; i < 3; ++i) {
        w[ctl::kSpindleOptions[i]].background = w[ctl::kSpindleCoolantPanel].background;
        w[ctl::kCoolantOptions[i]].background = w[ctl::kSpindleCoolantPanel].background;
    }
    w[ctl::kJogModeOptions[0]].background = w[ctl::kJogModeOptions[1]].background =
        w[ctl::kJogSettingsPanel].background;

    // 15-18
    buildTablesAndBars(p);
    // Called after the OEM layout and the metric caption moves, so the geometry it records already
    // includes them.
    w.recordDesignGeometry();
    logic.applyConfigToMainWindow();
    ui.handlePendingEvents();

    // 19-21: the window is placed and maximised when it is shown.
    const bool spindleAuto = p.config().spindle.mode == 2;
    const int spindleOption = spindleAuto ? 2 : 0;
    for (int i = 0; i < 3; ++i) {
        w[ctl::kSpindleOptions[i]].checked = i == spindleOption;
        w[ctl::kCoolantOptions[i]].checked = i == 2;
    }
    // formLoading is still set here, so this call only marks the button: no output changes and
    // nothing is written to the file.
    p.spindleCoolantSelectors.spindleChosen(spindleOption);
    // Coolant always starts in AUTO; unlike the spindle, coolantAuto is set even while loading,
    // and only the log line is suppressed.
    p.spindleCoolantSelectors.coolantChosen(2);
    logic.sta("");

    // 22: nothing homed, the travel limits wide open. 24: the origin of the last exit, when
    // the controller still holds the positions it left.
    p.coordinates.homedAxes = {};
    p.coordinates.openTravelLimits(p.config().axisScale);
    p.board.presetControlShadow(reg::kEnableConstant);
    // The result is needed twice below: it goes to the controller's initialization, and only after
    // that initialization is the restored origin taken over. arm runs whether or not an origin was
    // restored.
    const bool originRestored = p.originRecovery.restoreOrigin();

    // 25-28
    checkLimitSwitches(p);
    if (p.config().plotsEnabled) {
        p.dialogs.showOperatorMessage(
            "WARNING\r\n\r\nThe 'Plots' option is enabled\r\nin Setup / Advanced / Software "
            "Switches.\r\n\r\nDisable this option before running the machine!",
            MessageLevel::Notice, MessageStyle::EnlargedUnlogged);
        p.log.logEvent("plots active");
    }
    p.chips.initializeController(originRestored, false);
    if (originRestored) p.originRecovery.takeOverRestoredOrigin();
    p.originRecovery.arm();
    p.board.setToolOutputs(0);
    ui.handlePendingEvents();

    // 29-30
    const CommandLine& line = p.shell.commandLine;
    if (!line.empty()) {
        if (line.needsUsage()) {
            plainMessage(p, kCommandLineUsage);
        } else {
            // Shown and logged by its name, as a program chosen in the file dialog, so that the
            // reports count its runs as one program; a path relative to where the program was
            // started from is made whole.
            std::error_code error;
            // A relative path is resolved against the current working directory: started in /work,
            // "sub/../part.nc" becomes /work/part.nc. If resolving fails, the path is used as
            // given.
            const std::filesystem::path file = std::filesystem::absolute(line.programFile, error);
            setCurrentProgram(p.run, w,
                              error ? line.programFile : file.lexically_normal().string());
            // The same timer serves both the command-line program and the pending auto-home, and
            // either one enables it.
            w.timer(timers::kCommandLine).enabled = true;
        }
    }
    // The auto-home flag is cleared first and set again only when autoHomeSoftLimits is
    // configured.
    p.shell.autoHomePending = false;
    if (p.config().autoHomeSoftLimits) {
        p.shell.autoHomePending = true;
        w.timer(timers::kCommandLine).enabled = true;
    }

    // 31-34
    w.timer(timers::kPositionUpdate).enabled = true;
    // The joystick timer runs only when the joystick initialized.
    if (p.joystick.initJoystick()) w.timer(timers::kJoystick).enabled = true;
    openSerialDevices(p);

    // 35
    w.busyPointer = false;
    ui.closeSplash();
    // Cleared last, after the splash closes: from here on, a selector choice is switched, saved
    // and logged.
    p.mainWindow.formLoading = false;
    return StartupOutcome::Running;
}

}  // namespace vantor
