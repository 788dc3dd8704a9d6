/*
 * Records, during the first pass, which program axes the feed moves use and the least time the
 * current unbroken run of feeds takes. A run whose least motion data would exceed the int32 byte
 * count is refused. chipMaskFor then turns the used axes into the mask of chips sampled in every
 * tick.
 */
#include "preprocessor/program_survey.h"

#include <bit>
#include <limits>

#include "preprocessor/preprocess_errors.h"
#include "program_files/motion_data.h"

namespace vantor {

void ProgramSurvey::addToRun(double length, double speed, long line) {
    runSeconds_ += length / speed;
    // At least one byte per tick for each used axis: with X, Y and Z used, each second of run
    // needs 3 × kTicksPerSecond bytes.
    const double leastBytes = runSeconds_ * kTicksPerSecond * std::popcount(feedAxes);
    if (leastBytes > std::numeric_limits<std::int32_t>::max())
        throw ProgramError(line,
                           "the continuous motion up to here needs more than the 2 GB one block of "
                           "motion data can hold; is the feed rate right?");
}

void ProgramSurvey::feedLine(const AxisVector& from, const AxisVector& to, const FeedStyle& style,
                             long line) {
    const double length = PathPiece::line(from, to, settings_.rotaryA).length();
    // A negligible move marks no axis and adds no time.
    if (length <= kNegligiblePathLength) return;
    for (int axis = 0; axis < kAxisCount; ++axis)
        if (from[axis] != to[axis]) feedAxes |= static_cast<std::uint8_t>(1u << axis);
    addToRun(length, style.speed, line);
}

void ProgramSurvey::feedArc(const ArcPath& arc, const FeedStyle& style, long line) {
    // An arc uses an axis when its plane vectors move it, or along the normal when the arc rises
    // as a helix; only X, Y and Z are checked.
    for (int axis = 0; axis < 3; ++axis)
        if (arc.e1[axis] != 0 || arc.e2[axis] != 0 || (arc.n[axis] != 0 && arc.rise != 0))
            feedAxes |= static_cast<std::uint8_t>(1u << axis);
    addToRun(PathPiece::arc(arc).length(), style.speed, line);
}

std::uint8_t chipMaskFor(const MachineSettings& settings, std::uint8_t feedAxes) {
    const auto chips = chipAxesOf(settings);
    std::uint8_t present = 0;
    std::uint8_t used = 0;
    for (int chip = 0; chip < kAxisCount; ++chip) {
        const ChipAxis& c = chips[static_cast<std::size_t>(chip)];
        // A chip with countsPerUnit 0 is absent.
        if (c.countsPerUnit == 0) continue;
        present |= static_cast<std::uint8_t>(1u << chip);
        if (feedAxes & (1u << c.programAxis)) used |= static_cast<std::uint8_t>(1u << chip);
    }
    return used != 0 ? used : present;
}

}  // namespace vantor
