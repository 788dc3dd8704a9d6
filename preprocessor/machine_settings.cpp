#include "preprocessor/machine_settings.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "core/number_format.h"
#include "platform/small_file.h"
#include "preprocessor/preprocess_errors.h"
#include "program_files/text_fields.h"
#include "program_files/ziridiv_format.h"

namespace vantor {

namespace {

// What any machine this program drives can have. Beyond these a value is a typo or a damaged
// file: a cut acceleration of 1e-300 would have the preprocessor write gigabytes for minutes
// before the G-code got the blame, and an axis with 1e-30 counts per unit would never move.
struct Range {
    double least;
    double most;
    const char* unit;
    const char* beyond;
};
constexpr Range kScaleRange{1, 1e7, "counts per unit, or 0 for no axis", "any encoder"};
constexpr Range kSpeedRange{0.01, 1e6, "units per minute", "any machine"};
constexpr Range kAccelerationRange{0.01, 1e6, "units per second squared", "any machine"};

// The file is some 170 short lines; anything much larger is not one.
constexpr std::size_t kLargestSettingsFile = 1 << 16;

std::string lineError(int line, const std::string& what) {
    return std::string(ziridiv::kFileName) + " line " + std::to_string(line) + ": " + what;
}

// The values of the lines (element 0 is line 1), marker removed.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> values;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const int number = static_cast<int>(values.size()) + 1;
        if (line.empty() || static_cast<unsigned char>(line.front()) != ziridiv::kMarker)
            throw SettingsError(lineError(number, "does not start with the marker byte 0xFE"));
        line.remove_prefix(1);
        values.push_back(line);
    }
    return values;
}

class Lines {
  public:
    explicit Lines(std::vector<std::string_view> values) : values_(std::move(values)) {}

    bool has(int line) const { return line <= static_cast<int>(values_.size()); }

    double real(int line) const {
        const std::string_view text = trimmedField(values_[static_cast<std::size_t>(line - 1)]);
        double value = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || result.ec != std::errc{} || result.ptr != text.data() + text.size() ||
            !std::isfinite(value))
            throw SettingsError(lineError(line, "\"" + std::string(text) + "\" is not a number"));
        return value;
    }

    int integer(int line) const {
        const double value = real(line);
        if (value != std::floor(value) || std::fabs(value) > 1e9)
            throw SettingsError(lineError(line, "expected a whole number"));
        return static_cast<int>(value);
    }

    double positive(int line, const char* what) const {
        const double value = real(line);
        if (value <= 0)
            throw SettingsError(lineError(line, std::string(what) + " must be above 0"));
        return value;
    }

    // A value above 0 that lies within what any machine can have.
    double rate(int line, const char* what, const Range& range) const {
        const double value = positive(line, what);
        checkRange(line, what, value, range);
        return value;
    }

    // A value that may also be 0 (unused), and otherwise lies within the range.
    double rateOrZero(int line, const char* what, const Range& range) const {
        const double value = real(line);
        if (value != 0) checkRange(line, what, value, range);
        return value;
    }

    // `eitherSign`: the range bounds the magnitude (a scale carries the encoder's direction).
    static void checkRange(int line, const char* what, double value, const Range& range,
                           bool eitherSign = false) {
        const double size = eitherSign ? std::fabs(value) : value;
        if (size >= range.least && size <= range.most) return;
        throw SettingsError(
            lineError(line, std::string(what) + " " + formatGeneralNumber(value) + " is beyond " +
                                range.beyond + " (" + formatGeneralNumber(range.least) + " to " +
                                formatGeneralNumber(range.most) + " " + range.unit + ")"));
    }

  private:
    std::vector<std::string_view> values_;
};

}  // namespace

MachineSettings parseMachineSettings(std::string_view text) {
    const Lines lines(splitLines(text));
    if (!lines.has(ziridiv::kLineCount))
        throw SettingsError(std::string(ziridiv::kFileName) + " is incomplete: it needs " +
                            std::to_string(ziridiv::kLineCount) + " lines");
    using namespace ziridiv;
    MachineSettings s;
    // The scales are single-precision values of the configuration written in their shortest
    // form; narrowing back to float recovers them bit for bit, so that streamed positions round
    // to exactly the counts the run loop computes from the configuration for the same point.
    auto scale = [&](int line) {
        const double value = lines.real(line);
        if (value != 0) Lines::checkRange(line, "the scale", value, kScaleRange, true);
        return static_cast<double>(static_cast<float>(value));
    };
    s.programAxisScale = {scale(kScaleProgramX), scale(kScaleProgramY), -scale(kScaleZInverted),
                          scale(kScaleA)};
    if (!s.axisPresent(kAxisX) && !s.axisPresent(kAxisY) && !s.axisPresent(kAxisZ))
        throw SettingsError(lineError(kScaleProgramX, "no X, Y or Z axis has a scale"));
    s.swapXY = lines.integer(kSwapXY) != 0;
    s.rapidSpeed = lines.rate(kRapidSpeed, "the rapid speed", kSpeedRange);
    s.cutSpeed = lines.rate(kCutSpeed, "the cut speed", kSpeedRange);
    s.plungeSpeed = s.axisPresent(kAxisZ)
                        ? lines.rate(kPlungeSpeed, "the plunge speed", kSpeedRange)
                        : lines.rateOrZero(kPlungeSpeed, "the plunge speed", kSpeedRange);
    s.cutAccel = lines.rate(kCutAccel, "the cut acceleration", kAccelerationRange);
    s.rapidAccel = lines.rateOrZero(kRapidAccel, "the rapid acceleration", kAccelerationRange);
    // The run loop's; checked so that a damaged file is noticed.
    lines.rateOrZero(kRapidSpeedZ, "the Z rapid speed", kSpeedRange);
    const int flags = lines.integer(kRunFlags);
    s.overrideSpeeds = (flags & kOverrideSpeedsFlag) != 0;
    s.moveToOriginBeforeRun = (flags & kMoveToOriginBeforeRunFlag) != 0;
    s.rotaryA = (lines.integer(kRotaryAxes) & 8) != 0;
    if (lines.has(kMetricUnits)) s.metricUnits = lines.integer(kMetricUnits) != 0;
    return s;
}

MachineSettings readMachineSettings(const std::filesystem::path& programFolder) {
    const std::filesystem::path path = programFolder / ziridiv::kFileName;
    std::string text;
    const Outcome read = readSmallFile(path, kLargestSettingsFile, text);
    if (read.failed()) throw SettingsError("Cannot read " + path.string() + ": " + read.reason());
    return parseMachineSettings(text);
}

std::array<ChipAxis, kAxisCount> chipAxesOf(const MachineSettings& s) {
    const auto& scale = s.programAxisScale;
    std::array<ChipAxis, kAxisCount> chips{};
    if (s.swapXY) {
        chips[0] = {kAxisY, -scale[kAxisY]};
        chips[1] = {kAxisX, scale[kAxisX]};
    } else {
        chips[0] = {kAxisX, scale[kAxisX]};
        chips[1] = {kAxisY, scale[kAxisY]};
    }
    chips[2] = {kAxisZ, scale[kAxisZ]};
    chips[3] = {kAxisA, scale[kAxisA]};
    return chips;
}

}  // namespace vantor
