#pragma once

#include <cstdint>

#include "preprocessor/machine_settings.h"
#include "preprocessor/motion_sink.h"

namespace vantor {

// The first pass over a program: interpretation without output, noting which program axes the
// feed moves use. It also refuses at once a run of feed moves that could never fit one block of
// motion data (2 GB, over 300 hours at the feed), which the second pass would only find after
// writing gigabytes: each tick takes at least a byte per axis, each move at least length/feed.
class ProgramSurvey final : public MotionSink {
  public:
    explicit ProgramSurvey(const MachineSettings& settings) : settings_(settings) {}

    std::uint8_t feedAxes = 0;

    void rapid(const AxisVector&, const AxisVector&, std::uint8_t, long) override { endRun(); }
    void machineMove(std::uint8_t, const AxisVector&, long) override { endRun(); }
    void feedLine(const AxisVector& from, const AxisVector& to, const FeedStyle& style,
                  long line) override;
    void feedArc(const ArcPath& arc, const FeedStyle& style, long line) override;
    void spindle(bool, long) override { endRun(); }
    void spindleSpeed(double, long) override { endRun(); }
    void coolant(bool, long) override { endRun(); }
    void toolChange(int, long) override { endRun(); }
    void pause(long) override { endRun(); }
    void dwell(double, long) override { endRun(); }
    void synchronizedOutput(int, bool, long) override {}
    void endOfProgram(long) override { endRun(); }

  private:
    void addToRun(double length, double speed, long line);
    void endRun() { runSeconds_ = 0; }

    const MachineSettings& settings_;
    double runSeconds_ = 0;  // the least time the current run of feed moves takes
};

// The chips that carry a sample in every tick: those driven by a program axis that feed moves
// use (every present chip when there is no feed move at all).
std::uint8_t chipMaskFor(const MachineSettings& settings, std::uint8_t feedAxes);

}  // namespace vantor
