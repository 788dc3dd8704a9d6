#include "shell/startup.h"

#include <filesystem>
#include <fstream>

#include "core/number_format.h"
#include "shell/speed_tables.h"

namespace vantor {

namespace {

constexpr const char* kMakerText =
    "Vantor Motion Systems\r\n"
    "Machine control and digitising\r\n"
    "for gantry routers and mills\r\n";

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

void applyOemBranding(ControlProgram& p) {
    p.shell.oemBranding = true;
    p.identity.title = kOemTitle;
    MainWindowModel& w = p.mainWindow;
    ControlState& title = w["Label7"];
    title.caption = kOemTitle;
    title.designFontSize = title.fontSize = 10;
    ControlState& percent = w["Label8"];
    percent.designFontSize = percent.fontSize = 6;

    // The logo takes the left of the program panel; title and progress strip move right of it.
    const ControlState& panel = w["Picture5"];
    ControlState& logo = w["oemlogo"];
    ControlState& strip = w["Picture6"];
    const double formerLeft = title.current.left;
    logo.current.left = 0;
    logo.current.width = panel.current.width / 2 - 1.4 * formerLeft;
    title.current.left = panel.current.width / 2 + 0.4 * formerLeft;
    title.current.top += 3;
    strip.current.width = logo.current.width;
    strip.current.left = title.current.left;
    percent.current.top = strip.current.height / 5;
    logo.current.top = title.current.top;
    logo.current.height = strip.current.top + strip.current.height - logo.current.top;
    logo.caption = (p.programFolder() / "oemlogo.bmp").string();
    logo.visible = true;
}

// Step 13: PCI card, or demo mode forced by Shift or by "demo.demo", or after a failed open.
void decideOperatingMode(ControlProgram& p) {
    if (p.platform.input.shiftHeld()) {
        warn(p, "Interface will run in demo mode until restarted.");
        p.log.logEvent("forced demo mode");
    } else if (!fileInFolder(p, "demo.demo")) {
        if (p.config().plugAndPlay) {
            const ControllerBoard::OpenResult opened = p.board.openPciBoard(p.config().baseAddress);
            if (!opened.opened)
                warn(p, "Failed to initialize PCI controller driver: " + opened.error +
                            "\r\n\r\nInterface will run in demo mode until restarted.");
        }
    } else {
        warn(p, "DEMO.DEMO file found. Interface will run in demo mode.");
        p.log.logEvent("forced demo mode (demo.demo file)");
    }
}

void buildTablesAndBars(ControlProgram& p) {
    MainWindowModel& w = p.mainWindow;
    const bool metric = p.config().metricUnits;
    p.shell.speedTable = buildSpeedTable(metric);
    for (int index = 0; index < 3; ++index) {
        ControlState& bar = w[indexed("HScroll1", index)];
        bar.min = 1;
        bar.max = kSpeedTableEntries;
    }
    if (metric) {
        // Room for the longer millimetre numbers.
        w["Label4_1"].current.left = 120;
        w["Label4_2"].current.left = 120;
        w["Label5_1"].current.left = 1590;
        w["Label5_2"].current.left = 1680;
    }
    p.shell.jogStepTable = buildJogStepTable(metric);
    ControlState& stepBar = w["HScroll1_3"];
    stepBar.min = 0;
    stepBar.max = 15;
    if (p.hooks.speedBarChanged) p.hooks.speedBarChanged(3);
}

// Step 25: axes standing on their home / limit switch.
void checkLimitSwitches(ControlProgram& p) {
    if (p.board.demoMode || !p.hooks.homeSwitchActive) return;
    std::string lines;
    for (int axis = 0; axis < 4; ++axis) {
        const auto i = static_cast<std::size_t>(axis);
        if (p.config().axisScale[i] == 0 || p.config().rotaryAxis[i]) continue;
        if (p.hooks.homeSwitchActive(axis))
            lines += "M" + std::to_string(axis + 1) + " IS AT THE END OF TRAVEL.  (" +
                     std::string(1, p.configStore.axes.axisLetters[i]) + " AXIS)\r\n";
    }
    if (lines.empty()) return;
    p.log.logErrorBlock(lines);
    p.dialogs.showOperatorMessage("~" + lines, 0);
}

void openSerialDevices(ControlProgram& p) {
    const MachineConfig& c = p.config();
    const SubsystemHooks& h = p.hooks;
    if (c.serialToolchanger && h.openToolchangerLink &&
        !(h.toolchangerLinkUp && h.toolchangerLinkUp())) {
        h.openToolchangerLink();
        if (h.toolchangerLinkUp && h.toolchangerLinkUp() && h.sendToToolchanger) {
            const std::string speed = formatShortest(c.carouselSpeed);
            const std::string accel = formatShortest(c.carouselAccel);
            h.sendToToolchanger("velload," + speed + ";");
            h.sendToToolchanger("accload," + accel + ";");
            h.sendToToolchanger("homeparams," + accel + "," + speed + ",50000;");
        }
    }
    if (c.serialIoController && h.openIoControllerLink &&
        !(h.ioControllerLinkUp && h.ioControllerLinkUp()))
        h.openIoControllerLink();
}

}  // namespace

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
    std::ifstream oem(p.programFolder() / "oem.txt");
    std::string line;
    while (std::getline(oem, line)) {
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
        plainMessage(p, "Vantor CNC Interface is running.  Please close it first.");
        return StartupOutcome::EndProgram;
    }
    if (!p.platform.instances.claim(kProgramInstanceName)) {
        plainMessage(p, p.identity.title + " is already running.");
        return StartupOutcome::EndProgram;
    }

    // 3
    if (p.hooks.loadScanSettings) p.hooks.loadScanSettings();

    // 5-7
    p.configStore.convertLegacyConfig();
    w["HScroll2"].value = 89;
    p.board.demoMode = true;
    p.mainWindow.formLoading = true;
    p.configStore.loadConfig();

    // 8-9
    if (fileInFolder(p, "oemlogo.bmp")) applyOemBranding(p);
    w.busyPointer = true;
    ui.showSplash(aboutContent(p));

    // 10-12
    p.log.logEvent("INTERFACE START " + std::to_string(p.identity.revision));
    p.shell.commandLine = parseCommandLine(p.platform.arguments);
    if (!p.shell.commandLine.empty()) p.log.logEvent("commandline: " + p.shell.commandLine.text);
    if (p.config().spindle.mode == 1) {
        p.io.spindleCoolant.currentSpindleRpm = p.config().spindle.rpm;
        p.config().spindle.mode = 0;
    }
    w.setPanelsEnabled(false);
    ui.handlePendingEvents();

    // 13-14
    decideOperatingMode(p);
    for (int i = 0; i < 3; ++i) {
        w[indexed("Option2", i)].background = w["Picture2"].background;
        w[indexed("Option1", i)].background = w["Picture2"].background;
    }
    w["Option3_0"].background = w["Option3_1"].background = w["Picture9"].background;

    // 15-18
    buildTablesAndBars(p);
    w.recordDesignGeometry();
    logic.applyConfigToMainWindow();
    ui.handlePendingEvents();

    // 19-21: the window is placed and maximised when it is shown.
    const bool spindleAuto = p.config().spindle.mode == 2;
    const int spindleOption = spindleAuto ? 2 : 0;
    for (int i = 0; i < 3; ++i) {
        w[indexed("Option2", i)].checked = i == spindleOption;
        w[indexed("Option1", i)].checked = i == 2;
    }
    if (p.hooks.spindleOptionChosen) p.hooks.spindleOptionChosen(spindleOption);
    if (p.hooks.coolantOptionChosen) p.hooks.coolantOptionChosen(2);
    logic.sta("");

    // 22-24
    if (p.hooks.releaseTravelLimits) p.hooks.releaseTravelLimits();
    p.board.controlOutputs = 2;
    bool originRestored = false;
    if (p.config().restoreOriginOnStart && p.hooks.restoreOrigin)
        originRestored = p.hooks.restoreOrigin();

    // 25-28
    checkLimitSwitches(p);
    if (p.config().plotsEnabled) {
        p.dialogs.showOperatorMessage(
            "~WARNING\r\n\r\nThe 'Plots' option is enabled\r\nin Setup / Advanced / Software "
            "Switches.\r\n\r\nDisable this option before running the machine!",
            0);
        p.log.logEvent("plots active");
    }
    if (p.hooks.initializeController) p.hooks.initializeController(originRestored, false);
    if (originRestored) {
        p.log.logEvent("origin recovered");
        if (p.hooks.takeOverRecoveredOrigin) p.hooks.takeOverRecoveredOrigin();
    }
    p.board.setToolOutputs(0);
    ui.handlePendingEvents();

    // 29-30
    const CommandLine& line = p.shell.commandLine;
    if (!line.empty()) {
        if (line.needsUsage()) {
            plainMessage(p, kCommandLineUsage);
        } else {
            w["Label7"].caption = line.programFile;
            w["Label7"].tag = line.programFile;
            w.timer("commandline").enabled = true;
        }
    }
    p.shell.autoHomePending = false;
    if (p.config().autoHomeSoftLimits) {
        p.shell.autoHomePending = true;
        w.timer("commandline").enabled = true;
    }

    // 31-34
    w.timer("PositionUpdateTimer").enabled = true;
    if (p.hooks.initJoystick) p.hooks.initJoystick();
    openSerialDevices(p);

    // 35
    w.busyPointer = false;
    ui.closeSplash();
    p.mainWindow.formLoading = false;
    return StartupOutcome::Running;
}

}  // namespace vantor
