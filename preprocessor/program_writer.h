#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "preprocessor/byte_sink.h"
#include "preprocessor/machine_settings.h"
#include "preprocessor/motion_data_writer.h"
#include "preprocessor/motion_sink.h"
#include "preprocessor/path_builder.h"
#include "preprocessor/tick_sampler.h"
#include "preprocessor/velocity_planner.h"
#include "program_files/op_file.h"

namespace vantor {

struct ProgramTotals {
    long ops = 0;
    long blocks = 0;
    long eventLines = 0;
    std::uint64_t ticks = 0;
    std::uint64_t motionBytes = 0;
    double motionSeconds = 0;  // continuous motion at 100 % feed
    double dwellSeconds = 0;   // as the run loop waits them
    double rapidSeconds = 0;   // point-to-point moves, estimated
};

// Writes the op, motion data and event files from the interpreted program:
//  - G0 becomes a point-to-point op of the axes named, at the rapid speed; G28 and G53 one marked
//    as a move to a machine position, carrying its G-code line (op_file.h).
//  - Runs of feed moves become continuous blocks; any other op ends the running block (the
//    motion comes to rest first).
//  - Before the first block, axes the program has not yet placed get a point-to-point move to
//    where the program believes them, so the run loop never sends them to the origin on its own
//    (a rotary A may start anywhere). With "move to origin before run" every axis goes to the
//    work origin first.
//  - M3/M4 switch the spindle on, M5 off; S takes effect at once while it runs and is kept for
//    the next M3 otherwise, so an S word never starts the spindle. M7/M8 set bit 0 of the tool
//    outputs, M9 clears it. M62/M63 switch their output at the first sample of the next feed
//    motion (an event mark); when a rapid or the end comes first, as an outputs op there.
//  - G4 becomes dwell ops of at most 5 s each (whole seconds, or hundredths when fractional).
//  - The end of the program (M2, M30, "%" or the end of the file) switches the spindle and
//    coolant off when the program left them on.
class ProgramWriter final : public MotionSink {
  public:
    ProgramWriter(const MachineSettings& settings, std::uint8_t axisMask, ByteSink& opFile,
                  ByteSink& motionData, ByteSink& events);

    void rapid(const AxisVector& from, const AxisVector& to, std::uint8_t namedAxes,
               long line) override;
    void machineMove(std::uint8_t namedAxes, const AxisVector& machinePosition, long line) override;
    void feedLine(const AxisVector& from, const AxisVector& to, const FeedStyle& style,
                  long line) override;
    void feedArc(const ArcPath& arc, const FeedStyle& style, long line) override;
    void spindle(bool on, long line) override;
    void spindleSpeed(double rpm, long line) override;
    void coolant(bool on, long line) override;
    void toolChange(int tool, long line) override;
    void pause(long line) override;
    void dwell(double seconds, long line) override;
    void synchronizedOutput(int output, bool on, long line) override;
    void endOfProgram(long line) override;

    // Writes the op file's header; call once the program has ended.
    void finish();
    const ProgramTotals& totals() const { return totals_; }

  private:
    struct SyncedOutput {
        int output;
        bool on;
        long line;
    };

    void writeOp(const Op& op);
    void closeBlock();
    void ensureBlock(const AxisVector& start, long line);
    std::vector<std::string> takeSynchronizedEvents();
    void flushSynchronizedOutputs();
    void setOutputBit(int output, bool on);
    void sendSpindleRpm();
    double rapidSpeedPerSecond() const { return settings_.rapidSpeed / 60; }

    const MachineSettings& settings_;
    std::uint8_t axisMask_;
    ByteSink& opFile_;
    MotionLimits limits_;
    MotionDataWriter motionWriter_;
    TickSampler sampler_;
    VelocityPlanner planner_;
    PathBuilder pathBuilder_;

    bool blockOpen_ = false;
    std::uint8_t knownAxes_ = 0;  // axes given a position by a point-to-point op
    std::uint8_t outputs_ = 0;    // the tool output byte as the program leaves it
    std::vector<SyncedOutput> synced_;
    bool spindleOn_ = false;
    std::optional<std::int32_t> programRpm_;  // the last S
    std::optional<std::int32_t> sentRpm_;     // the last speed written as an op
    ProgramTotals totals_;
    std::vector<std::uint8_t> opBytes_;
};

}  // namespace vantor
