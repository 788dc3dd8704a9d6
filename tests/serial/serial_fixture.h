#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/input_state.h"
#include "platform/instance_lock.h"
#include "platform/process_priority.h"
#include "shell/control_program.h"
#include "shell/main_window_logic.h"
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

// The tests' "KR Series" machine with a serial toolchanger controller on COM1 (driving the
// chuck, the spindle speed and a twelve-pocket carousel whose station is at X 20 Y 17.5 Z 3,
// tool 5 in pocket 3) and a serial I/O controller on COM2 whose output 1 is the coolant.
inline sim::MachineDescription serialTestMachine() {
    sim::MachineDescription m = defaultTestMachine();
    m.toolchanger.drive = sim::ChuckDrive::Serial;
    m.toolchanger.comPort = 1;
    m.spindle.speedControl = sim::SpeedControl::Serial;
    m.carousel = sim::CarouselDescription{true, 12, 16000, sim::Vec3{20, 17.5, 3}, 4000};
    m.tools.push_back(sim::ToolDescription{5, 2.25, std::nullopt, 3});
    m.ioController = sim::IoControllerDescription{true, 2, 1};
    return m;
}

enum class Device { Toolchanger, IoController };

// A program on that machine in virtual time, its COM1 and COM2 connected to the two devices'
// firmware through in-process lines; any other COM port does not exist.
class SerialFixture : public ::testing::Test {
  protected:
    TempFolder folder;
    sim::SimulatedDriverLibrary sim{serialTestMachine()};
    ScriptedOperator op{*sim.clock()};
    FakeInstanceRegistry instances;
    ScriptedInputState input;
    RecordingProcessPriority priority;
    ThrowingProgramEnd programEnd;
    InProcessSerialLine toolchangerLine{
        [this](std::string_view sent) { return sim.card().serialExchange(1, sent); }};
    InProcessSerialLine ioLine{
        [this](std::string_view sent) { return sim.card().serialExchange(2, sent); }};
    std::unique_ptr<ControlProgram> program;
    std::unique_ptr<MainWindowLogic> window;

    // A program configured for both devices (COM1, COM2), with `edit` applied to the
    // configuration; not started.
    template <typename Edit>
    ControlProgram& make(Edit edit) {
        {
            ScriptedOperator quiet(*sim.clock());
            ConfigStore store(folder.path(), quiet);
            store.applyMachinePreset(2);
            store.config.serialToolchanger = true;
            store.config.toolchangerComPort = 1;
            store.config.serialIoController = true;
            store.config.ioControllerComPort = 2;
            edit(store.config);
            store.saveConfig();
        }
        program = std::make_unique<ControlProgram>(
            PlatformServices{*sim.clock(),
                             op,
                             sim,
                             instances,
                             input,
                             priority,
                             programEnd,
                             folder.path(),
                             {},
                             [this](int comNumber) -> std::unique_ptr<SerialPort> {
                                 if (comNumber == 1) return toolchangerLine.connect();
                                 if (comNumber == 2) return ioLine.connect();
                                 return nullptr;
                             }});
        window = std::make_unique<MainWindowLogic>(program->mainWindowParts());
        program->configStore.loadConfig();
        return *program;
    }
    ControlProgram& make() {
        return make([](MachineConfig&) {});
    }
    // The program with both links opened, the lines' records cleared.
    ControlProgram& withLinksUp() {
        ControlProgram& p = make();
        p.serialLinks.openToolchangerLink();
        p.serialLinks.openIoControllerLink();
        EXPECT_TRUE(p.serialLinks.toolchangerLinkUp());
        EXPECT_TRUE(p.serialLinks.ioControllerLinkUp());
        toolchangerLine.clearWrites();
        ioLine.clearWrites();
        return p;
    }

    // ---- one device or the other, for tables of cases
    InProcessSerialLine& line(Device d) {
        return d == Device::Toolchanger ? toolchangerLine : ioLine;
    }
    void open(Device d) {
        if (d == Device::Toolchanger)
            program->serialLinks.openToolchangerLink();
        else
            program->serialLinks.openIoControllerLink();
    }
    bool up(Device d) {
        return d == Device::Toolchanger ? program->serialLinks.toolchangerLinkUp()
                                        : program->serialLinks.ioControllerLinkUp();
    }
    void send(Device d, const std::string& command, double wait = 0) {
        if (d == Device::Toolchanger)
            program->serialLinks.sendToToolchanger(command, wait);
        else
            program->serialLinks.sendToIoController(command, wait);
    }
    DeviceWaitEnd waitDone(Device d, double timeout) {
        return d == Device::Toolchanger ? program->serialLinks.waitToolchangerDone(timeout)
                                        : program->serialLinks.waitIoControllerDone(timeout);
    }
    bool query(Device d, const std::string& question, char expected) {
        return d == Device::Toolchanger
                   ? program->serialLinks.queryToolchanger(question, expected)
                   : program->serialLinks.queryIoController(question, expected);
    }

    SerialLinks& links() { return program->serialLinks; }
    sim::VirtualMachine& machine() { return sim.card().machine(); }
    sim::ToolchangerFirmware& toolchanger() { return *sim.card().serialDevices().toolchanger(); }
    sim::IoControllerFirmware& ioController() { return *sim.card().serialDevices().ioController(); }
    double now() { return sim.clock()->monotonicSeconds(); }

    std::vector<std::string> operatorMessages() const {
        return op.textsOf(ScriptedOperator::DialogKind::MessageBox);
    }
    std::string logText() const { return readText(folder / "log.dat"); }
    bool logHas(const std::string& text) const { return logText().find(text) != std::string::npos; }
    // The bytes written to a line, as one list of commands.
    static std::vector<std::string> repeated(const std::string& command, int times) {
        return std::vector<std::string>(static_cast<std::size_t>(times), command);
    }
};

}  // namespace vantor::test
