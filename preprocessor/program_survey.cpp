#include "preprocessor/program_survey.h"

namespace vantor {

void ProgramSurvey::feedLine(const AxisVector& from, const AxisVector& to, const FeedStyle&, long) {
    for (int axis = 0; axis < kAxisCount; ++axis)
        if (from[axis] != to[axis]) feedAxes |= static_cast<std::uint8_t>(1u << axis);
}

void ProgramSurvey::feedArc(const ArcPath& arc, const FeedStyle&, long) {
    for (int axis = 0; axis < 3; ++axis)
        if (arc.e1[axis] != 0 || arc.e2[axis] != 0 || (arc.n[axis] != 0 && arc.rise != 0))
            feedAxes |= static_cast<std::uint8_t>(1u << axis);
}

std::uint8_t chipMaskFor(const MachineSettings& settings, std::uint8_t feedAxes) {
    const auto chips = chipAxesOf(settings);
    std::uint8_t present = 0;
    std::uint8_t used = 0;
    for (int chip = 0; chip < kAxisCount; ++chip) {
        const ChipAxis& c = chips[static_cast<std::size_t>(chip)];
        if (c.countsPerUnit == 0) continue;
        present |= static_cast<std::uint8_t>(1u << chip);
        if (feedAxes & (1u << c.programAxis)) used |= static_cast<std::uint8_t>(1u << chip);
    }
    return used != 0 ? used : present;
}

}  // namespace vantor
