#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "scan/work_files.h"
#include "shell/startup.h"
#include "sim/virtual_machine.h"
#include "tests/support/program_fixture.h"

namespace vantor::test {

// A started program on the simulated "KR Series" machine (X on chip 0, which carries the spindle
// along the world's y; Y on chip 1 along x; Z on chip 2), with the probe 3.5 in under the
// spindle nose, a ball of 0.125 in, and the machine file's parts on the table: a block, a boss
// and half a ball.
class ScanFixture : public ProgramFixture {
  protected:
    explicit ScanFixture(sim::MachineDescription machineFile = defaultTestMachine())
        : ProgramFixture(std::move(machineFile)) {}

    static constexpr double kCount = 1 / 20320.0;  // one encoder count, in inches
    static constexpr double kBallRadius = 0.0625;

    ControlProgram& started(const std::function<void(MachineConfig&)>& config = {}) {
        writeConfig([&](MachineConfig& c) {
            c.swapXY = false;
            if (config) config(c);
        });
        ControlProgram& p = make();
        runStartup(p, *window);
        for (int tick = 0; tick < 11; ++tick)
            window->firstCheckTick();
        p.scanSettings.settings.probeTested = 1;
        return p;
    }
    ScanSettings& settings() { return program->scanSettings.settings; }
    sim::VirtualMachine& vm() { return machine().machine(); }
    double now() { return clock().monotonicSeconds(); }

    // Where along its travel axis `axis` stands when its chip holds `units` (a desired or a
    // measured position): the chip counts as its encoder does, from a zero of its own, which
    // is learnt with the axes at rest (after a zeroing, learn it again).
    double travelAt(int axis, double units) {
        ControlProgram& p = *program;
        const auto a = static_cast<std::size_t>(axis);
        if (!chipZero_[a]) {
            pauseFor(clock(), 1.0);
            chipZero_[a] = static_cast<double>(p.chips.readRealPositionCounts(axis)) -
                           static_cast<double>(vm().encoderCount(axis));
        }
        return (units * p.config().axisScale[a] - *chipZero_[a]) /
               vm().description().axes[a]->countsPerUnit;
    }
    // The ball's centre in the world for the chips' positions X, Y, Z.
    sim::Vec3 ballAt(double x, double y, double z) {
        return {travelAt(1, y), travelAt(0, x), travelAt(2, z) + vm().description().probe.offset.z};
    }

    // Moves the ball's centre to (x, y, z) in the world and lets the axes settle; with
    // `zeroZ` the Z axis is zeroed there (the scan's heights count from it).
    void placeBall(double x, double y, double z, bool zeroZ = true) {
        ControlProgram& p = *program;
        const sim::Vec3 at = vm().probeCentre();
        const double chipX = p.chips.desiredPosition(0) + (y - at.y);
        const double chipY = p.chips.desiredPosition(1) + (x - at.x);
        const double chipZ = p.chips.desiredPosition(2) + (z - at.z);
        // Up first, over, then down: never through a part.
        EXPECT_TRUE(
            p.motion.moveAxisAndWait(2, 20, 2, std::max(chipZ, p.chips.desiredPosition(2))));
        EXPECT_TRUE(p.motion.moveXYZAndWait(20, 2, chipX, chipY,
                                            std::max(chipZ, p.chips.desiredPosition(2))));
        EXPECT_TRUE(p.motion.moveAxisAndWait(2, 20, 2, chipZ));
        pauseFor(clock(), 0.5);
        if (zeroZ) p.manual.zeroAxis(AxisChoice::Z);
        chipZero_ = {};
    }

    // How far a ball at `centre` stands off the parts on the table: its distance from the
    // nearest minus its radius, 0 where it just touches (measured along the surface's normal).
    double standOff(const sim::Vec3& centre) {
        double nearest = 1e9;
        for (const sim::Solid& solid : vm().description().solids)
            nearest = std::min(nearest, sim::distanceTo(solid, centre));
        return nearest - vm().description().probe.ballRadius;
    }

    // Where the ball stood each time the probe came free, for the point the scan records next:
    // the surface under the probe where it measured (the axes hold their places only within a
    // count or so of where they were sent).
    std::vector<std::optional<sim::Vec3>> freedAt;
    void watchTouches() {
        bool touching = vm().probeTouching();
        input.beforeQuery = [this, touching]() mutable {
            const bool now = vm().probeTouching();
            if (touching && !now) {
                const std::size_t next = program->scan.scanPoints.size();
                if (freedAt.size() <= next) freedAt.resize(next + 1);
                freedAt[next] = vm().probeCentre();
            }
            touching = now;
        };
    }

    std::array<std::optional<double>, 4> chipZero_;

    std::string workText(WorkFile file) const {
        return readText(folder.path() / kWorkFileNames[static_cast<std::size_t>(file)]);
    }
    static std::vector<std::string> linesOf(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
    static std::size_t countLines(const std::string& text, const std::string& start) {
        std::size_t n = 0;
        for (const std::string& line : linesOf(text))
            if (line.rfind(start, 0) == 0) ++n;
        return n;
    }
};

}  // namespace vantor::test
