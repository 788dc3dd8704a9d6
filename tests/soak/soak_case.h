#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::soak {

// What strikes the machine once in a run: a fault of the card or machine, or a gesture of the
// operator.
enum class Fault {
    PowerLoss,
    PowerCycle,
    AmplifierFault,
    HomeSwitchStuck,
    HomeSwitchBouncing,
    AxisJam,
    CablePulled,
    ChipSilent,
    ToolchangerSilent,
    IoControllerSilent,
    CarouselJam,
    ProbeStuck,
    DoorOpened,
    RemoteStop,
    Stop,
    Escape,
    Reset,
    CloseWindow,
    Terminate,
};
inline constexpr int kFaultKinds = 19;

std::string_view faultName(Fault fault);

// A fault that, landing inside a run, must end it as stopped or reset: the machine cannot go on
// (no torque, no counters, a chip that does not answer) or the desktop ends the program
// (SIGTERM). Stop is not among them: in a streamed block it ramps down into a pause, where the
// operator may still resume.
bool endsTheRun(Fault fault);

// The part programs the runs choose from.
enum class PartProgram { Stream, Points, ToolChange, Pause, Flat };
inline constexpr int kPartPrograms = 5;

std::string_view programFileName(PartProgram program);
std::string_view programText(PartProgram program);

// Where a program that ran to its end leaves the tool, in work units (X, Y, Z); NaN where it
// depends on more than the program (Z after a tool change of another length).
struct WorkPoint {
    double x = 0;
    double y = 0;
    double z = 0;
};
WorkPoint programEnd(PartProgram program);

// What the operator does when the run waits in a pause that the fault (Escape) brought about.
enum class PauseFollowUp { Resume, Reset, CloseWindow };

// One run, all of it drawn from the campaign's seed and the run's index.
struct SoakCase {
    std::uint64_t seed = 0;
    int index = 0;
    PartProgram program = PartProgram::Stream;
    Fault fault = Fault::Stop;
    double moment = 0;           // seconds of virtual time after the homing begins
    int axis = 0;                // the chip a per-axis fault strikes
    bool serialMachine = false;  // the serial toolchanger, carousel and I/O controller
    PauseFollowUp followUp = PauseFollowUp::Resume;
    bool idleStopFirst = false;  // the operator pressed Stop while idle before homing
    bool returnToStart = false;  // the setup's return to the start point after a run
    bool moveToOrigin = false;   // the setup's move to the origin before a run
    std::vector<int> answers;    // the operator's message box answers, in order (MessageAnswer)
};

SoakCase drawCase(std::uint64_t seed, int index);

// "seed=S run=I program=P fault=F moment=T axis=A machine=M": enough to run it again.
std::string describeCase(const SoakCase& c);

}  // namespace vantor::soak
