#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "execution/run_environment.h"
#include "execution/run_loop_machine.h"
#include "execution/stream_block.h"
#include "program_files/op_file.h"
#include "program_files/plot_file.h"
#include "program_files/run_time_estimate.h"

namespace vantor {

// How the stream kept time with the card's interval timer in the last run: ticks sent, those
// that came more than half a period after the one expected (the card then waited a whole tick
// longer), and the worst such lateness.
struct StreamTiming {
    long ticks = 0;
    long lateTicks = 0;
    double worstLatenessSeconds = 0;
    // The paint-only passes between ticks: how many, and the longest (by the card's clock).
    long paints = 0;
    double worstPaintSeconds = 0;
    // With the plot trace on (which reads X's and Y's actual positions every tick): the largest
    // distance, in counts on either axis, between where a tick sent the axis and where the next
    // tick found it, the following error at the tick.
    std::int64_t worstFollowingErrorCounts = 0;
};

// The run loop: reads the op file op by op, carries out the point-to-point moves, spindle,
// output, tool-change, pause and dwell ops, and streams each continuous block tick by tick to the
// card (setupchips once per block, dopts once per tick, paced by the card's interval timer).
// An operator interrupt inside a block ramps the stream down along its path, raises Z and pauses;
// Resume returns to the stream's targets and ramps it up again.
//
// Everything runs on the user-interface thread but a block's ticks where the environment hands a
// StreamThread (the program): they run on that thread, which owns the card and the stream's
// state meanwhile, while the window's thread polls the operator's gestures every
// kGesturePollSeconds and, every kPaintInterval, shows the positions and the progress the stream
// published and repaints the window without taking any input. Whatever ends the ticks (the
// block's end, a gesture, a fault, a change of the feed override at rest) is then dealt with on
// the window's thread. Without a StreamThread (tests, where the order must be exact, and a skip)
// the ticks run on the window's thread, with the same paint pass right after a tick.
class ProgramRun {
  public:
    ProgramRun(RunEnvironment env, RunLoopMachine& machine) : env_(env), machine_(&machine) {}

    // The root binds homing and the tool change here (tests bind a recorder).
    void attachMachine(RunLoopMachine& machine) { machine_ = &machine; }

    // Runs the program named in the title label; returns when it ended. The outcome is in the
    // run state (stopRequested, resetRequested, lastRunPercent) and the log.
    void runProgram();

    // The operator's polled gestures: a mouse button or Escape held; the pointer off the window.
    bool operatorInterrupt();
    bool pointerOutsideMainWindow();
    // Drops mouse clicks queued for the window (they were the interrupt, not commands).
    void flushMouseMessages();
    // Waits (painting only) until the operator lets go of the mouse and Escape.
    void waitForInterruptReleased();

    void setIdleButtons();
    void setRunningButtons();
    void setPausedButtons();

    void applyFeedOverride();
    void applyFeedOverrideIfChanged();

    const StreamTiming& streamTiming() const { return timing_; }
    // Whether the last runProgram ran the program to its end ("END" logged): false for a run
    // stopped, reset, or refused before it moved (the controller not enabled, files unreadable).
    bool finishedLastRun() const { return finishedLastRun_; }
    // The paint pass's spacing in the card's time.
    static constexpr double kPaintInterval = 0.1;
    // How often the window's thread looks at the operator's gestures while the stream's thread
    // streams (the stream ramps down from the tick after).
    static constexpr double kGesturePollSeconds = 0.005;
    static constexpr int kRampSteps = 150;
    static constexpr std::uint32_t kStatusMask = 0xB2B2B2B2u;

  private:
    bool finishedLastRun_ = false;
    // ---- ops (program_run.cpp)
    bool readHeaderAndOpen(const std::string& programPath);
    void showNextEventTime();
    // The op file ended without its end op: the run stops and says so.
    void opFileCutShort();
    void carryOut(const Op& op);
    void spindleOp(int value);
    void outputsOp(int value);
    void toolChangeOp(int tool);
    void dwellOp(int value);
    void spindleRpmOp(int value);
    void nonContinuousMoveOp(const NonContinuousMove& move);
    // A move to a machine position on an axis that is not homed stops the run and says so.
    bool machinePositionReachable(const NonContinuousMove& move);
    void endRun();
    void returnToStart();

    // ---- positioning (run_positioning.cpp)
    // Machine position (units) of a program position of `axis`: counts rounded once for the
    // program position and once for the work origin, the rounding the stream's increments carry.
    double machineUnits(int axis, double programPosition) const;
    std::int32_t machineCounts(int axis, double programPosition) const;
    // The program position at which machineCounts gives exactly the counts of the home
    // reference plus `fromHome` (units).
    double workPositionOfHomeDistance(int axis, double fromHome) const;
    // One straight X, Y, Z move. An axis given as kHere stays where it is when the leg starts,
    // read after the leg's interrupt check: the operator may have jogged it in that pause.
    static constexpr std::optional<double> kHere = std::nullopt;
    void leg(double acceleration, double speed, std::optional<double> x, std::optional<double> y,
             std::optional<double> z, bool checked = true);
    void legA(double target, bool checked = true);
    void rapidToProgramPosition();
    void feedToProgramPosition(double vel);
    void originPattern();
    void returnToStreamTarget();
    // The rest of the streamed block follows a work origin that moved while it was paused.
    void followOriginMovedInPause(const std::array<double, 4>& before);
    void raiseZ(bool relative);
    bool stopped() const { return env_.run.stopRequested || env_.run.resetRequested; }
    // A stop skips every further leg; a run rewound in a pause goes no further either, except
    // on its way back to the start point.
    bool legSkipped() const {
        return env_.run.stopRequested || (env_.run.resetRequested && !returningToStart_);
    }

    // ---- the continuous block (block_stream.cpp)
    void continuousBlock(std::int32_t size);
    bool readBlock(std::int32_t size);
    void streamTicks();
    bool oneTick();
    // dopts with the block's targets, the tick's time and the plot trace; the chips' status.
    std::uint32_t sendTick();
    void traceTick();
    // What the ticks found at rest: a feed override to apply, a pause to take.
    void afterTickAtRest();
    // ---- the ticks on the stream's thread
    enum class TickRunEnd { BlockEnd, Interrupt, AtRest, Fault, Stopped };
    // Streams until the block ends or something must be dealt with on the window's thread; false
    // when the stream must end (stopped or reset), as oneTick.
    bool ticksOnStreamThread();
    // On the stream's thread: the ticks, until one of TickRunEnd.
    TickRunEnd tickRun();
    // On the window's thread meanwhile: the gestures, and at the paint interval the paint pass.
    void betweenTicksOnWindowThread(double& lastPaint);
    void decelerateAndRetract();
    void rampStream(bool down);
    void onEventMark();
    void checkStreamStatus(std::uint32_t status);
    bool streamFaulted(std::uint32_t status);
    // The card or a chip reported a fault: the operator is told and the run stops.
    void reportStreamFault();
    // A present axis the program does not stream (outside its axes) that shows a fault or
    // stopped answering; looked at every kUnstreamedCheckTicks ticks.
    bool unstreamedAxisFaulted();
    void prepareChipsForStreaming();
    double progress() const;
    double progressAt(std::size_t blockIndex) const;
    // At most every kPaintInterval, right after a tick: positions and progress into the window
    // model and the window repainted, no input taken.
    void paintPass();
    // The positions of the stream's targets, and of the axes standing outside it.
    void showStreamPositions(const std::array<std::int32_t, 4>& targets);
    void noteStandingAxes();
    void noteTickTime();

    // ---- pauses (run_pauses.cpp)
    void checkInterrupt();
    void waitWhilePaused();
    void pauseBeforeBlock();
    void pauseInBlock();
    void pauseAfterOp();
    // The wait every pause shares; true when it ended in a resume, false after a confirmed
    // reset (or a stop, where `endOnStop`).
    [[nodiscard]] bool waitForResume(int pause, bool endOnStop);
    std::uint8_t protectionMask() const;

    RunEnvironment env_;
    RunLoopMachine* machine_;

    // Per run.
    std::string programPath_;
    std::string programName_;
    std::ifstream opFile_;
    std::ifstream motionFile_;
    std::uint8_t axisMask_ = 0;
    // The status line's next tool change and end time, from one scan of the op file.
    RemainingRunTime remaining_;
    std::int64_t motionFileLength_ = 0;
    std::vector<std::string> events_;
    std::size_t eventsConsumed_ = 0;
    std::array<double, 4> startPosition_{};
    std::array<double, 4> programPosition_{};
    std::array<bool, 4> positionKnown_{};
    StreamBlock block_;
    std::int64_t blockOffset_ = 0;  // of the current block in the motion data file
    bool atRest_ = true;
    std::unique_ptr<PlotTrace> trace_;
    std::optional<PlotTracePoint> lastTraced_;  // the previous tick's, within one stream
    BacklashCounts backlash_{};
    double lastPaint_ = -1e9;
    // The machine positions of the axes the block does not stream.
    std::array<double, 4> standingPositions_{};
    // What the stream's thread publishes for the window's thread, and what that thread saw.
    struct PublishedTick {
        std::array<std::int32_t, 4> targets{};
        std::size_t index = 0;
    };
    std::mutex publishedMutex_;
    PublishedTick published_;
    std::atomic<bool> interruptSeen_{false};
    std::atomic<bool> feedChangeSeen_{false};
    static constexpr int kUnstreamedCheckTicks = 60;  // 0.1 s at 600 ticks a second
    int ticksSinceUnstreamedCheck_ = 0;
    double lastTick_ = -1;
    double tickPeriod_ = 1.0 / 600;
    StreamTiming timing_;
    bool returningToStart_ = false;

    // Kept for the whole process: where between two ticks the last ramp ended.
    double rampPhase_ = 0;
};

}  // namespace vantor
