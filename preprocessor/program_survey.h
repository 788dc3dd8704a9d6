#pragma once

#include <cstdint>

#include "preprocessor/machine_settings.h"
#include "preprocessor/motion_sink.h"

namespace vantor {

// The first pass over a program: interpretation without output, noting which program axes the
// feed moves use.
class ProgramSurvey final : public MotionSink {
  public:
    std::uint8_t feedAxes = 0;

    void rapid(const AxisVector&, const AxisVector&, std::uint8_t, long) override {}
    void feedLine(const AxisVector& from, const AxisVector& to, const FeedStyle&, long) override;
    void feedArc(const ArcPath& arc, const FeedStyle&, long) override;
    void spindle(bool, long) override {}
    void spindleSpeed(double, long) override {}
    void coolant(bool, long) override {}
    void toolChange(int, long) override {}
    void pause(long) override {}
    void dwell(double, long) override {}
    void synchronizedOutput(int, bool, long) override {}
    void endOfProgram(long) override {}
};

// The chips that carry a sample in every tick: those driven by a program axis that feed moves
// use (every present chip when there is no feed move at all).
std::uint8_t chipMaskFor(const MachineSettings& settings, std::uint8_t feedAxes);

}  // namespace vantor
