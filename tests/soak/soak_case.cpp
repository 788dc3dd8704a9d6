#include "tests/soak/soak_case.h"

#include <array>
#include <cmath>
#include <random>
#include <sstream>

namespace vantor::soak {

namespace {

constexpr std::array<std::string_view, kFaultKinds> kFaultNames{
    "power-loss",
    "power-cycle",
    "amplifier-fault",
    "home-switch-stuck",
    "home-switch-bouncing",
    "axis-jam",
    "cable-pulled",
    "chip-silent",
    "toolchanger-silent",
    "io-controller-silent",
    "carousel-jam",
    "probe-stuck",
    "door-opened",
    "remote-stop",
    "stop",
    "escape",
    "reset",
    "close-window",
    "sigterm",
};

constexpr std::array<std::string_view, kPartPrograms> kProgramFiles{
    "stream.nc", "points.nc", "toolchange.nc", "pause.nc", "flat.nc"};

// Streamed blocks with the spindle on, in the work area above the table.
constexpr std::string_view kStream =
    "G20 G90\n"
    "G0 X0.5 Y0.5 Z-0.2\n"
    "M3\n"
    "G1 X2 Y0.5 F40\n"
    "G1 X2 Y1.5\n"
    "G1 X0.5 Y1.5 Z-0.3\n"
    "G1 X0.5 Y0.5\n"
    "M5\n"
    "G0 Z0\n"
    "M30\n";

// Point-to-point moves only.
constexpr std::string_view kPoints =
    "G20 G90\n"
    "G0 X1 Y1\n"
    "G0 Z-0.2\n"
    "G0 Z0\n"
    "G0 X2.5 Y0.5\n"
    "G0 Z-0.2\n"
    "G0 Z0\n"
    "G0 X0.5 Y2\n"
    "M30\n";

// A block, a change to tool 5 from its stand, a block with the new tool.
constexpr std::string_view kToolChange =
    "G20 G90\n"
    "G0 X1 Y1\n"
    "M3\n"
    "G1 X1.5 F40\n"
    "T5 M6\n"
    "G0 X2 Y1.5\n"
    "G1 X2.5 F40\n"
    "M30\n";

// Coolant on, a programmed pause, a second block.
constexpr std::string_view kPause =
    "G20 G90\n"
    "G0 X0 Y0 Z0\n"
    "G1 X1 F60\n"
    "M8\n"
    "M0\n"
    "G1 X2 Y1 F60\n"
    "M9\n"
    "M30\n";

// X and Y only: Z is outside the program's axes and stays where it is.
constexpr std::string_view kFlat =
    "G20 G90\n"
    "G0 X0.5 Y0.5\n"
    "G1 X2.5 Y0.5 F30\n"
    "G1 X2.5 Y1.5\n"
    "G1 X0.5 Y1.5\n"
    "M30\n";

// How far into the session (homing, preprocess, run) a fault may land: a little beyond the run's
// end on the test machine, so that some land after it too.
constexpr std::array<double, kPartPrograms> kSessionSeconds{30, 30, 45, 30, 32};
// The homing and preprocess before the run starts, on the test machine.
constexpr double kRunStartSeconds = 17;

}  // namespace

std::string_view faultName(Fault fault) {
    return kFaultNames[static_cast<std::size_t>(fault)];
}

bool endsTheRun(Fault fault) {
    switch (fault) {
        case Fault::PowerLoss:
        case Fault::PowerCycle:
        case Fault::AmplifierFault:
        case Fault::CablePulled:
        case Fault::ChipSilent:
        case Fault::Terminate:
            return true;
        default:
            return false;
    }
}

std::string_view programFileName(PartProgram program) {
    return kProgramFiles[static_cast<std::size_t>(program)];
}

std::string_view programText(PartProgram program) {
    switch (program) {
        case PartProgram::Stream:
            return kStream;
        case PartProgram::Points:
            return kPoints;
        case PartProgram::ToolChange:
            return kToolChange;
        case PartProgram::Pause:
            return kPause;
        case PartProgram::Flat:
            return kFlat;
    }
    return kStream;
}

WorkPoint programEnd(PartProgram program) {
    switch (program) {
        case PartProgram::Stream:
            return {0.5, 0.5, 0};
        case PartProgram::Points:
            return {0.5, 2, 0};
        case PartProgram::ToolChange:
            return {2.5, 1.5, std::nan("")};
        case PartProgram::Pause:
            return {2, 1, 0};
        case PartProgram::Flat:
            return {0.5, 1.5, 0};
    }
    return {};
}

SoakCase drawCase(std::uint64_t seed, int index) {
    // Each run has its own generator, so one run can be repeated without the ones before it.
    std::seed_seq sequence{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                           static_cast<std::uint32_t>(index)};
    std::mt19937_64 random(sequence);
    auto pick = [&random](int count) {
        return std::uniform_int_distribution<int>(0, count - 1)(random);
    };
    SoakCase c;
    c.seed = seed;
    c.index = index;
    c.program = static_cast<PartProgram>(pick(kPartPrograms));
    c.fault = static_cast<Fault>(pick(kFaultKinds));
    const double span = kSessionSeconds[static_cast<std::size_t>(c.program)];
    // Two runs in three strike during the part program, the rest anywhere (the homing among
    // them); rounded to milliseconds, so the printed moment is the moment.
    const double from = pick(3) == 0 ? 0 : kRunStartSeconds;
    c.moment = from + static_cast<double>(pick(static_cast<int>((span - from) * 1000))) / 1000.0;
    c.axis = pick(3);
    const bool serialFault = c.fault == Fault::ToolchangerSilent ||
                             c.fault == Fault::IoControllerSilent || c.fault == Fault::CarouselJam;
    c.serialMachine = serialFault || pick(3) == 0;
    c.followUp = static_cast<PauseFollowUp>(pick(3));
    c.idleStopFirst = pick(4) == 0;
    c.returnToStart = pick(3) == 0;
    c.moveToOrigin = pick(3) == 0;
    const int answers = pick(4);
    for (int i = 0; i < answers; ++i)
        c.answers.push_back(pick(3));
    return c;
}

std::string describeCase(const SoakCase& c) {
    std::ostringstream line;
    line << "seed=" << c.seed << " run=" << c.index << " program=" << programFileName(c.program)
         << " fault=" << faultName(c.fault) << " moment=" << c.moment << " axis=" << c.axis
         << " machine=" << (c.serialMachine ? "serial" : "card")
         << (c.idleStopFirst ? " idle-stop" : "") << (c.returnToStart ? " return-to-start" : "")
         << (c.moveToOrigin ? " move-to-origin" : "");
    return line.str();
}

}  // namespace vantor::soak
