/*
 * Builds the program root and connects it. The constructor creates every subsystem in member order
 * and hands each one references to the subsystems it calls. It then fills in the default serial
 * and joystick openers and connects the machine events to the main window model and the shell
 * state. ExecutionSeams uses each seam the platform supplied and creates the real one for any seam
 * left empty. runEnvironment, mainWindowParts and setupServices build fresh bundles of references
 * for objects made beside the root.
 */
#include "shell/control_program.h"

#include "core/main_window_controls.h"
#include "platform/preprocessor_abi.h"
#include "scan/backplot.h"
#include "shell/build_info.h"

namespace vantor {

namespace {
// Only a master password file that root owns counts.
constexpr unsigned kRootUser = 0;
}  // namespace

// Members are constructed in declaration order, not in the order of this list. A subsystem may be
// handed a member declared after it, but it must not use that member during its own construction.
ControlProgram::ControlProgram(PlatformServices services)
    : platform(std::move(services)),
      identity(builtIdentity()),
      configStore(platform.programFolder, platform.ui),
      log(platform.programFolder, platform.clock,
          [this] { return configStore.config.disableLogging; }),
      dialogs(platform.ui, log, run, mainWindow, identity),
      serialLinks(configStore,
                  SerialLinkEnvironment{platform.clock, dialogs, platform.openSerialPort, events}),
      board(platform.driver),
      motionEnvironment{board,
                        configStore,
                        log,
                        dialogs,
                        run,
                        platform.clock,
                        platform.ui,
                        platform.input,
                        coordinates,
                        platform.priority,
                        serialLinks,
                        events,
                        StopControls{std::string(ctl::kStopButton), ctl::kJogButtons[0]}},
      io(motionEnvironment),
      chips(motionEnvironment, io),
      motion(motionEnvironment, chips, io),
      manual(motionEnvironment, chips, motion, io),
      joystick(log, [this] { return platform.openJoystick ? platform.openJoystick() : nullptr; }),
      tools(configStore, coordinates),
      chuck(motionEnvironment, io, motion),
      toolChanger(ToolChangeParts{motionEnvironment, chips, motion, io, tools, chuck, mainWindow}),
      toolOperations(
          ToolOperationParts{motionEnvironment, chips, motion, io, tools, toolChanger, mainWindow}),
      scanSettings(platform.programFolder),
      backplot(motionEnvironment, chips, scanView),
      scanner(ScanServices{motionEnvironment, chips, motion, io, mainWindow, scanSettings, scan,
                           scanView, platform.programFolder}),
      pointsSave(scan, scanner.workFiles(), platform.ui, platform.programFolder.string(),
                 identity.title),
      probeTests(io, scanSettings, configStore, dialogs, platform.clock, platform.ui),
      diagnostics(motionEnvironment, chips),
      masterPassword((platform.masterPasswordFolder.empty() ? platform.programFolder
                                                            : platform.masterPasswordFolder) /
                         MasterPassword::kFileName,
                     kRootUser),
      spindleCoolantSelectors(mainWindow, io, configStore, log, dialogs),
      executionSeams(platform),
      viewer(executionSeams.runner, platform.ui, platform.packageFolderOrProgramFolder()),
      fileSelection(FileSelectionEnvironment{
          mainWindow, run, configStore, log, dialogs, platform.ui, platform.clock,
          executionSeams.fileSystems, viewer, platform.programWindows, platform.programFolder,
          platform.scanWindows}),
      notes(run, log, dialogs, platform.programWindows, platform.programFolder),
      preprocessCommand(PreprocessEnvironment{configStore, log, dialogs, mainWindow, run,
                                              platform.clock, platform.ui,
                                              executionSeams.preprocessor, platform.programFolder}),
      runLoopBinding(manual, toolChanger),
      programRun(runEnvironment(), runLoopBinding),
      runControl(runEnvironment(), programRun, backplot),
      originRecovery(OriginRecoveryParts{configStore, log, platform.clock, chips, motion,
                                         coordinates, tools, run, platform.programFolder}),
      shutdown(ShutdownParts{configStore, identity, log, run, mainWindow, dialogs, platform.ui,
                             platform.clock, platform.programEnd, board, io, motion, tools,
                             toolChanger, serialLinks, originRecovery, scan, streamThread}),
      manualPanel(ManualControlPanelParts{configStore, log, dialogs, mainWindow, run, shell,
                                          platform.clock, platform.ui, platform.input, io, motion,
                                          manual}) {
    // The defaults are filled in only after all members are built. The joystick's opener lambda
    // reads platform.openJoystick at each call, so the default set below is the one it uses.
    if (!platform.openSerialPort)
        platform.openSerialPort = [folder = platform.programFolder](int comNumber) {
            // The folder is captured by value, and comNumber is passed through unchanged to
            // openComPort.
            return openComPort(folder, comNumber);
        };
    if (!platform.openJoystick) platform.openJoystick = [] { return openFirstJoystick(); };
    // Connected last, so every handler's target already exists before any event can arrive.
    connectEvents();
}

// An owned object is created only for a seam the platform left null. The references below then
// bind to the platform's object or to the owned one. The owned pointers are declared first, so
// they are set before the references read them. The preprocessor library is given two paths in
// order, the program folder and then the package folder. With no package folder, that second path
// is the program folder again.
ExecutionSeams::ExecutionSeams(const PlatformServices& services)
    : ownRunner_(services.programRunner ? nullptr : std::make_unique<PosixProgramRunner>()),
      ownFileSystems_(services.fileSystems ? nullptr : std::make_unique<MountInfoFileSystems>()),
      ownEditor_(services.editor ? nullptr : std::make_unique<DesktopSystemEditor>()),
      ownPreprocessor_(
          services.preprocessor
              ? nullptr
              : std::make_unique<LoadedPreprocessorLibrary>(std::vector{
                    services.programFolder / kPreprocessorLibraryFileName,
                    services.packageFolderOrProgramFolder() / kPreprocessorLibraryFileName})),
      runner(services.programRunner ? *services.programRunner : *ownRunner_),
      fileSystems(services.fileSystems ? *services.fileSystems : *ownFileSystems_),
      editor(services.editor ? *services.editor : *ownEditor_),
      preprocessor(services.preprocessor ? *services.preprocessor : *ownPreprocessor_) {}

// Builds a new bundle on each call. The stream thread is passed only when the platform streams on
// its own thread; otherwise it is null.
RunEnvironment ControlProgram::runEnvironment() {
    return RunEnvironment{configStore, log,
                          dialogs,     mainWindow,
                          run,         platform.clock,
                          platform.ui, platform.input,
                          board,       platform.driver,
                          coordinates, chips,
                          motion,      io,
                          tools,       platform.streamOnOwnThread ? &streamThread : nullptr};
}

// What the machine's subsystems report comes to the main window.
void ControlProgram::connectEvents() {
    // Controller initialisation only switches on the first-check timer; that timer's tick does the
    // work that follows.
    events.controllerInitialised = [this] { mainWindow.timer(timers::kFirstCheck).enabled = true; };
    // The chips' report has told the operator; like demo mode at start, it is logged, and the
    // caption and the status line say so for as long as the program runs.
    events.demoModeEntered = [this](std::string_view reason) {
        // The flag stays set for the rest of the run, so captionStatus can bring the demo caption
        // back later.
        shell.demoModeEntered = true;
        log.logEvent("demo mode: " + std::string(reason));
        mainWindow.caption = mainWindowCaption(identity, kDemoModeStatus);
        mainWindow[ctl::kStatusLine1].caption = kDemoModeStatus;
    };
    events.statusText = [this](std::string_view text) {
        ControlState& status = mainWindow[ctl::kStatusLine2];
        if (!text.empty()) {
            // A non-empty text saves the current caption and then replaces it; an empty text puts
            // back the saved caption. For example, "Ready" then "Waiting" then "" shows "Ready"
            // again. Two non-empty texts in a row save the first of them.
            shell.statusBeforeWait = status.caption;
            status.caption = std::string(text);
        } else {
            status.caption = shell.statusBeforeWait;
        }
        platform.ui.repaintMainWindow();  // seen at once, without taking any input
    };
    // Each call appends the count to whatever caption is showing at that moment.
    events.questionRepeated = [this](int tries) { mainWindow.caption += std::to_string(tries); };
    // A log that cannot be written is told once, at a quiet moment (MainWindowLogic's position
    // tick): a dialog opened from inside a log entry could land in the middle of a sequence.
    log.onFirstWriteFailure([this](const std::string& reason) {
        // Only the first failure's reason is kept, and only until the failure has been shown.
        if (!shell.logFailureShown) shell.logFailureToShow = reason;
    });
    events.exitRequested = [this](ExitReason reason) { shutdown.exitOnRequest(reason); };
    // A jog, homing or a goto keeps the operator's other commands out while it runs.
    events.manualOperation = [this](bool running) {
        if (running) {
            // Each running operation pushes the panels' enabled states onto a stack before
            // disabling them. Nested operations therefore restore in reverse order. For example,
            // if panel A is enabled and panel B disabled, [true, false] is pushed; the matching
            // end pops it, re-enables A and leaves B disabled.
            std::vector<bool> before;
            for (std::string_view panel : kManualLockedPanels) {
                before.push_back(mainWindow[panel].enabled);
                mainWindow[panel].enabled = false;
            }
            shell.panelsBeforeManual.push_back(std::move(before));
        } else if (!shell.panelsBeforeManual.empty()) {
            const std::vector<bool> before = std::move(shell.panelsBeforeManual.back());
            shell.panelsBeforeManual.pop_back();
            for (std::size_t i = 0; i < kManualLockedPanels.size(); ++i)
                mainWindow[kManualLockedPanels[i]].enabled = before[i];
        }
    };
    events.captionStatus = [this](std::string_view text) {
        // An empty text restores the demo caption once demo mode has been entered; otherwise the
        // empty text is passed to mainWindowCaption.
        const bool demo = text.empty() && shell.demoModeEntered;
        mainWindow.caption = mainWindowCaption(identity, demo ? kDemoModeStatus : text);
        platform.ui.repaintMainWindow();
    };
}

AppIdentity builtIdentity() {
    // Only the version fields are set; every other field keeps its default.
    AppIdentity identity;
    identity.majorVersion = kBuildMajorVersion;
    identity.minorVersion = kBuildMinorVersion;
    identity.revision = kBuildRevision;
    return identity;
}

MainWindowParts ControlProgram::mainWindowParts() {
    // The setup services are built fresh for each call, as part of the parts.
    return MainWindowParts{identity,
                           configStore,
                           log,
                           dialogs,
                           run,
                           mainWindow,
                           shell,
                           platform.clock,
                           platform.ui,
                           platform.input,
                           masterPassword,
                           executionSeams.editor,
                           board,
                           chips,
                           coordinates,
                           io,
                           motion,
                           manual,
                           joystick,
                           fileSelection,
                           preprocessCommand,
                           runControl,
                           manualPanel,
                           shutdown,
                           scanner,
                           scanView,
                           pointsSave,
                           platform.scanWindows,
                           setupServices()};
}

SetupServices ControlProgram::setupServices() {
    // Manual control, tool operations and probe tests are passed as pointers, while the rest are
    // passed as references.
    return SetupServices{configStore,       scanSettings,   log,         dialogs,
                         platform.ui,       platform.clock, diagnostics, serialLinks,
                         io.spindleCoolant, notes,          &manual,     &toolOperations,
                         &probeTests};
}

}  // namespace vantor
