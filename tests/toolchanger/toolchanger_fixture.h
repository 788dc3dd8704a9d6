#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/control_program.h"
#include "shell/main_window_logic.h"
#include "shell/startup.h"
#include "sim/simulated_driver_library.h"
#include "testing/fake_instance_registry.h"
#include "testing/in_process_serial_line.h"
#include "testing/recording_process_priority.h"
#include "testing/scripted_input_state.h"
#include "testing/scripted_operator.h"
#include "testing/throwing_program_end.h"
#include "tests/support/simulated_driver.h"
#include "tests/support/temp_folder.h"

namespace vantor::test {

// Where the program homes each axis of the test machine, along the axis' travel: X and Y at
// their low switches, Z just under its switch at the top.
inline constexpr std::array<double, 3> kHomeTravel{0.25, 0.25, 5.7};

// A program with a toolchanger, started on the simulated card in virtual time and homed (the
// home references set where homing would find them). The machine is the tests' "KR Series"
// router with tools in stands along the back; `serial` puts the chuck on the serial toolchanger
// controller on COM1, with a twelve-pocket carousel whose station is at X 20 Y 17.5 Z 3.
class ToolchangerFixture : public ::testing::Test {
  protected:
    TempFolder folder;
    std::unique_ptr<sim::SimulatedDriverLibrary> sim;
    std::unique_ptr<ScriptedOperator> op;
    FakeInstanceRegistry instances;
    ScriptedInputState input;
    RecordingProcessPriority priority;
    ThrowingProgramEnd programEnd;
    std::unique_ptr<InProcessSerialLine> toolchangerLine;
    std::unique_ptr<ControlProgram> program;
    std::unique_ptr<MainWindowLogic> window;
    bool toolchangerUnplugged = false;  // COM1 cannot be opened: the serial link never comes up

    // The test machine: tool 3 in the chuck, tools 1, 2, 4 and 5 in their stands (tool 5 at
    // X 10), a touchpad at X 21 Y 2.
    static sim::MachineDescription parallelMachine() {
        sim::MachineDescription m = defaultTestMachine();
        m.toolchanger.drive = sim::ChuckDrive::Card;
        m.toolchanger.toolInChuck = 3;
        m.tools.push_back(sim::ToolDescription{5, 2.25, sim::Vec3{10, 17.5, 3}, 0});
        m.tools.push_back(sim::ToolDescription{7, 1.75, sim::Vec3{12, 17.5, 3}, 0});
        return m;
    }
    static sim::MachineDescription serialMachine() {
        sim::MachineDescription m = parallelMachine();
        m.toolchanger.drive = sim::ChuckDrive::Serial;
        m.toolchanger.comPort = 1;
        m.carousel = sim::CarouselDescription{true, 12, 16000, sim::Vec3{20, 17.5, 3}, 4000};
        m.tools.push_back(sim::ToolDescription{9, 2.75, std::nullopt, 3});
        return m;
    }

    // The stand of a tool at the nose position (world X, Y, Z) as the program stores it:
    // machine coordinates less the home reference, axis 0 along world Y, axis 1 along X.
    static void setStand(MachineConfig& c, int tool, double x, double y, double z) {
        ToolEntry& t = c.tools[static_cast<std::size_t>(tool)];
        t.standPosition = {static_cast<float>(y - kHomeTravel[0]),
                           static_cast<float>(x - kHomeTravel[1]),
                           static_cast<float>(z - kHomeTravel[2]), 0};
        t.autoChange = true;
    }

    // Builds and starts the program on `machine` with the configuration of a "KR Series"
    // machine with a toolchanger and the stands of tools 1..5 learned, `edit` applied last.
    ControlProgram& start(sim::MachineDescription machine,
                          const std::function<void(MachineConfig&)>& edit = {}) {
        const bool serial = machine.toolchanger.drive == sim::ChuckDrive::Serial;
        sim = std::make_unique<sim::SimulatedDriverLibrary>(std::move(machine));
        op = std::make_unique<ScriptedOperator>(*sim->clock());
        toolchangerLine = std::make_unique<InProcessSerialLine>(
            [this](std::string_view sent) { return sim->card().serialExchange(1, sent); });
        {
            ScriptedOperator quiet(*sim->clock());
            ConfigStore store(folder.path(), quiet);
            store.applyMachinePreset(2);
            MachineConfig& c = store.config;
            c.toolchangerPresent = true;
            c.spindle.delay = 0;
            c.serialToolchanger = serial;
            c.toolchangerComPort = 1;
            for (int tool = 1; tool <= 4; ++tool)
                setStand(c, tool, 2.0 * tool, 17.5, 3);
            setStand(c, 5, 10, 17.5, 3);
            if (edit) edit(c);
            store.saveConfig();
        }
        PlatformServices services{*sim->clock(), *op,        *sim,          instances, input,
                                  priority,      programEnd, folder.path(), {}};
        services.openSerialPort = [this](int com) -> std::unique_ptr<SerialPort> {
            if (com == 1 && !toolchangerUnplugged) return toolchangerLine->connect();
            return nullptr;
        };
        program = std::make_unique<ControlProgram>(std::move(services));
        window = std::make_unique<MainWindowLogic>(program->mainWindowParts());
        EXPECT_EQ(runStartup(*program, *window), StartupOutcome::Running);
        for (int tick = 0; tick < 11; ++tick)
            window->firstCheckTick();
        MachineCoordinates& at = program->coordinates;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            at.homedAxes[axis] = true;
            at.homeReference[axis] = kHomeTravel[axis] - travelStart(static_cast<int>(axis));
        }
        program->tools.setCurrentTool(sim->card().machine().chuck().toolInChuck());
        return *program;
    }

    double travelStart(int axis) const {
        return sim->card().machine().description().axes[static_cast<std::size_t>(axis)]->start;
    }
    // Where the axis stands along its travel.
    double travel(int axis) { return sim->card().machine().axisPosition(axis); }
    sim::ChuckModel& chuckModel() { return sim->card().machine().chuck(); }
    double now() { return sim->clock()->monotonicSeconds(); }
    MachineConfig& config() { return program->config(); }

    std::vector<std::string> operatorMessages() const {
        return op->textsOf(ScriptedOperator::DialogKind::MessageBox);
    }
    std::vector<std::string> systemMessages() const {
        return op->textsOf(ScriptedOperator::DialogKind::SystemMessageBox);
    }
    int countOf(const std::vector<std::string>& texts, const std::string& text) const {
        return static_cast<int>(std::count(texts.begin(), texts.end(), text));
    }
};

}  // namespace vantor::test
