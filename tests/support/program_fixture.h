#pragma once

#include <gtest/gtest.h>

#include "platform/fake_driver_library.h"
#include "platform/input_state.h"
#include "platform/instance_lock.h"
#include "platform/scripted_operator.h"
#include "platform/virtual_clock.h"
#include "shell/control_program.h"
#include "shell/main_window_logic.h"
#include "tests/support/temp_folder.h"

namespace vantor::test {

// A whole program on fakes: a fresh program folder, a virtual clock, a scripted operator, a
// fake card, no other instance running.
class ProgramFixture : public ::testing::Test {
  protected:
    TempFolder folder;
    VirtualClock clock{CalendarTime{2003, 3, 5, 14, 7, 9}, 0.001};
    ScriptedOperator op{clock};
    FakeDriverLibrary card;
    FakeInstanceRegistry instances;
    ScriptedInputState input;
    std::vector<std::string> arguments;
    std::unique_ptr<ControlProgram> program;
    std::unique_ptr<MainWindowLogic> window;

    // Builds the program; call after setting the arguments and files the test wants.
    ControlProgram& make() {
        program = std::make_unique<ControlProgram>(
            PlatformServices{clock, op, card, instances, input, folder.path(), arguments});
        window = std::make_unique<MainWindowLogic>(*program);
        return *program;
    }

    // A configuration file of a "KR Series" machine with `edit` applied.
    template <typename Edit>
    void writeConfig(Edit edit) {
        ScriptedOperator quiet(clock);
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
    std::vector<std::string> systemMessages() const {
        return op.textsOf(ScriptedOperator::DialogKind::SystemMessageBox);
    }
    std::vector<std::string> operatorMessages() const {
        return op.textsOf(ScriptedOperator::DialogKind::MessageBox);
    }
};

}  // namespace vantor::test
