#pragma once

#include <cmath>
#include <filesystem>
#include <string>

#include "execution/current_program.h"
#include "execution/program_dates.h"
#include "shell/startup.h"
#include "tests/support/program_fixture.h"
#include "tests/support/recording_run_loop_machine.h"

namespace vantor::test {

// A started program on the simulated card in virtual time with the real preprocessor library in
// its folder: write a part program, preprocess it and run it as the operator would.
class RunFixture : public ProgramFixture {
  protected:
    explicit RunFixture(sim::MachineDescription machineFile = defaultTestMachine())
        : ProgramFixture(std::move(machineFile)) {}

    RecordingRunLoopMachine machineParts;
    std::filesystem::path part;

    // Starts the program with the configuration `edit` gives (a three-axis inch router without
    // swapped axes, the spindle without delay, no return to the start point).
    template <typename Edit>
    ControlProgram& started(Edit edit) {
        useRealPreprocessor = true;
        std::filesystem::copy_file(VANTOR_PREPROCESSOR_LIBRARY_FILE, folder / "libvantorcm1.so");
        writeConfig([&](MachineConfig& c) {
            c.swapXY = false;
            c.spindle.delay = 0;
            c.returnToStartAfterRun = false;
            c.moveToOriginBeforeRun = false;
            c.overrideSpeeds = false;  // the programs' own feeds
            c.lastProgramFolder.assign(folder.path().string());
            edit(c);
        });
        ControlProgram& p = make();
        EXPECT_EQ(runStartup(p, *window), StartupOutcome::Running);
        for (int tick = 0; tick < 11; ++tick)
            window->firstCheckTick();
        p.programRun.attachMachine(machineParts);
        return p;
    }
    ControlProgram& started() {
        return started([](MachineConfig&) {});
    }

    double now() { return sim.clock()->monotonicSeconds(); }

    // Writes the part program and preprocesses it; false when the preprocess failed.
    bool preprocessed(const std::string& gcode, const std::string& name = "bracket.nc") {
        part = folder / name;
        writeText(part, gcode);
        setCurrentProgram(program->run, program->mainWindow, part.string());
        // Well after any earlier press, and with the program older than its files.
        pauseFor(clock(), 1.0);
        window->preprocess();
        const std::filesystem::path opFile = folder / (part.stem().string() + ".BRK");
        if (!std::filesystem::exists(opFile)) return false;
        // The card's calendar runs in 2003: the files are dated before it, the op file after
        // the program, as an operator's would be.
        datePart({2003, 3, 5, 9, 0, 0}, {2003, 3, 5, 9, 0, 1});
        return true;
    }
    void datePart(const CalendarTime& programDate, const CalendarTime& opFileDate) {
        setFileTime(part, programDate);
        setFileTime(folder / (part.stem().string() + ".BRK"), opFileDate);
    }

    // The machine position of an axis in counts, as the chip commands it.
    std::int64_t desiredCounts(int axis) {
        return machine().snapshot().axes[static_cast<std::size_t>(axis)].desired;
    }
    std::int64_t actualCounts(int axis) {
        return machine().snapshot().axes[static_cast<std::size_t>(axis)].actual;
    }
    long countsOf(int axis, double units) {
        return std::lround(units * program->config().axisScale[static_cast<std::size_t>(axis)]);
    }
};

}  // namespace vantor::test
