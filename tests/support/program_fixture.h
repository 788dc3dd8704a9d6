#pragma once

#include <gtest/gtest.h>

#include "platform/input_state.h"
#include "platform/instance_lock.h"
#include "platform/process_priority.h"
#include "shell/control_program.h"
#include "shell/main_window_logic.h"
#include "sim/simulated_driver_library.h"
#include "testing/fake_driver_library.h"
#include "testing/fake_file_systems.h"
#include "testing/fake_instance_registry.h"
#include "testing/recording_process_priority.h"
#include "testing/recording_program_runner.h"
#include "testing/scripted_input_state.h"
#include "testing/scripted_operator.h"
#include "testing/scripted_preprocessor_library.h"
#include "testing/system_editor_recorder.h"
#include "testing/throwing_program_end.h"
#include "testing/virtual_clock.h"
#include "tests/support/scripted_program_windows.h"
#include "tests/support/scripted_scan_windows.h"
#include "tests/support/simulated_driver.h"
#include "tests/support/temp_folder.h"

namespace vantor::test {

// A whole program on the simulated card in virtual time (or, for tests of the layers above the
// driver, on a fake card): a fresh program folder, a scripted operator, no other instance
// running. Time is the card's simulated time.
class ProgramFixture : public ::testing::Test {
  protected:
    // The simulated card runs the shipped machine file, or the one a test gives.
    explicit ProgramFixture(sim::MachineDescription machineFile = defaultTestMachine())
        : sim(std::move(machineFile)) {}

    TempFolder folder;
    sim::SimulatedDriverLibrary sim;
    FakeDriverLibrary card;
    bool useFakeCard = false;  // the fake card instead of the simulated one
    VirtualClock fakeCardClock{CalendarTime{2003, 3, 5, 14, 7, 9}, 0.001};
    ScriptedOperator op{*sim.clock()};
    FakeInstanceRegistry instances;
    ScriptedInputState input;
    RecordingProcessPriority priority;
    ThrowingProgramEnd programEnd;
    std::vector<std::string> arguments;
    // No joystick, unless a test plugs one in (a FakeJoystick's opener).
    JoystickOpener joystick = [] { return std::unique_ptr<JoystickDevice>(); };
    // Program execution's seams: nothing is started, no mount table read, no editor opened.
    RecordingProgramRunner runner;
    FakeFileSystems fileSystems;
    RecordingSystemEditor editor;
    ScriptedProgramWindows programWindows;
    ScriptedScanWindows scanWindows;  // the scan points' save dialog: cancelled unless scripted
    ScriptedPreprocessorLibrary preprocessor;
    bool useRealPreprocessor = false;  // "libvantorcm1.so" from the program folder instead
    bool streamOnOwnThread = false;    // as the program streams: a block's ticks on their thread
    std::unique_ptr<ControlProgram> program;
    std::unique_ptr<MainWindowLogic> window;

    Clock& clock() { return useFakeCard ? static_cast<Clock&>(fakeCardClock) : *sim.clock(); }
    sim::SimulatedCard& machine() { return sim.card(); }

    // Builds the program; call after setting the arguments and files the test wants.
    ControlProgram& make() {
        DriverLibrary& driver = useFakeCard ? static_cast<DriverLibrary&>(card) : sim;
        PlatformServices services{clock(),  op,         driver,        instances, input,
                                  priority, programEnd, folder.path(), arguments};
        services.programRunner = &runner;
        services.fileSystems = &fileSystems;
        services.editor = &editor;
        services.programWindows = &programWindows;
        services.scanWindows = &scanWindows;
        services.openJoystick = joystick;
        if (!useRealPreprocessor) services.preprocessor = &preprocessor;
        services.streamOnOwnThread = streamOnOwnThread;
        program = std::make_unique<ControlProgram>(std::move(services));
        window = std::make_unique<MainWindowLogic>(program->mainWindowParts());
        return *program;
    }

    // A configuration file of a "KR Series" machine with `edit` applied.
    template <typename Edit>
    void writeConfig(Edit edit) {
        ScriptedOperator quiet(fakeCardClock);
        ConfigStore store(folder.path(), quiet);
        store.applyMachinePreset(2);
        edit(store.config);
        store.saveConfig();
    }
    void writeConfig() {
        writeConfig([](MachineConfig&) {});
    }

    std::string logText() const { return readText(folder / "log.dat"); }
    bool logHas(const std::string& text) const { return logText().find(text) != std::string::npos; }
    int logCount(const std::string& text) const {
        const std::string log = logText();
        int n = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }
    std::vector<std::string> systemMessages() const {
        return op.textsOf(ScriptedOperator::DialogKind::SystemMessageBox);
    }
    std::vector<std::string> operatorMessages() const {
        return op.textsOf(ScriptedOperator::DialogKind::MessageBox);
    }
};

}  // namespace vantor::test
