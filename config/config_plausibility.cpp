/*
 * Checks a machine configuration for values no machine can have and returns each offender with its
 * field path, its value as text and the requirement it breaks. It runs in two passes:
 * NonFiniteFinder walks every field of the record through record::visitFields and collects each
 * float that is NaN or infinite, and only when none turns up does the rule table kRules run. Each
 * Rule reads one value per entry of its scope, tests it and names any failure. Rules on axis
 * speeds, accelerations and lengths first convert the value into the motion chip's units through
 * that axis' scale. An empty result means every check passed.
 */
#include "config/config_plausibility.h"

#include <charconv>
#include <cmath>

#include "config/config_record_fields.h"

namespace vantor {

namespace {

// What a motion chip takes: velocities and accelerations up to 2^30 - 1 in its own units
// (counts per sample, and per sample squared, times 65536, with a 341 us sample), positions
// within 2^30 counts (beyond, its counter wraps), filter gains of 15 bits.
constexpr double kChipLimit = 1073741823.0;
// One count per second is 0.000341 counts per sample, and times 65536 that gives 22.347776 chip
// velocity units.
constexpr double kVelocityUnit = 22.347776;
// One count per second squared is 0.000341 squared counts per sample squared, and times 65536 that
// gives 0.007620591616 chip acceleration units.
constexpr double kAccelerationUnit = 0.007620591616;
// This is 2^30 counts; a length whose count magnitude goes past it would wrap the chip's position
// counter.
constexpr double kPositionLimit = 1073741824.0;
// This is the largest 15-bit gain; gainFits also requires the gain to be 0 or more.
constexpr double kGainLimit = 32767;
// No encoder gives more counts per inch or millimetre than this.
constexpr double kScaleLimit = 16777216.0;

// The value is narrowed to float before formatting, so the text is the shortest form that reads
// back as the same float: 0.1 prints as "0.1".
std::string formatValue(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, static_cast<float>(value));
    return std::string(text, result.ptr);
}

// This is true only for integral values: 3.0 passes and 2.5 fails.
bool whole(double v) {
    return std::nearbyint(v) == v;
}

// An axis with scale 0 counts as absent, so PresentAxes rules skip it.
bool present(const MachineConfig& c, std::size_t axis) {
    return c.axisScale[axis] != 0;
}

// Units per minute are divided by 60 and multiplied by counts per unit to give counts per second,
// then converted to chip units. The sign is dropped, so a reversed axis with a negative scale is
// judged by magnitude. Example: 100 in/min at 20320 counts per inch is about 33867 counts/s, or
// about 756845 chip units, far below kChipLimit.
double chipVelocity(const MachineConfig& c, std::size_t axis, double unitsPerMinute) {
    return std::fabs(unitsPerMinute / 60 * c.axisScale[axis] * kVelocityUnit);
}

// This is the same conversion for accelerations given per second squared. Example: 10 in/s² at
// 20320 counts per inch is 203200 counts/s², or about 1548.5 chip units.
double chipAcceleration(const MachineConfig& c, std::size_t axis, double unitsPerSecond2) {
    return std::fabs(unitsPerSecond2 * c.axisScale[axis] * kAccelerationUnit);
}

// Only the magnitude in counts is kept, so a negative soft limit or backoff is compared just like
// a positive one.
double counts(const MachineConfig& c, std::size_t axis, double length) {
    return std::fabs(length * c.axisScale[axis]);
}

// Which entries a rule looks at: the record once, X, Y and Z (0..2), each present axis (0..3),
// or tools 1..100.
enum class Scope { Record, GantryAxes, PresentAxes, Tools };

// One rule: a field (with the index added for axes and tools, unless `indexed` is false) must
// hold `holds` while `applies` says the field is in use.
struct Rule {
    // This is the base name of the reported field, before any index or member suffix.
    const char* field;
    const char* member;  // follows the index: ".kp" for servoGains[1].kp
    // The scope decides which indexes are passed to value and holds.
    Scope scope;
    // When this is false, the index is still passed to value and holds but is left out of the
    // name. jogSpeed under PresentAxes is therefore tested against each present axis' scale and
    // reported as plain "jogSpeed", once for each axis that rejects it.
    bool indexed;
    // This gates the whole rule on the record. When it returns false, no index is tested; for
    // example, the COM port rules run only with their serial device switched on.
    bool (*applies)(const MachineConfig&);
    // This reads the tested value from the record as a double at the given index.
    double (*value)(const MachineConfig&, std::size_t index);
    // This returns true when the value is acceptable. It gets the record and index too, so limits
    // can depend on that axis' scale.
    bool (*holds)(const MachineConfig&, std::size_t index, double value);
    // This text follows "must be" in describe().
    const char* requirement;
};

// This gate is used by rules that apply to every record.
constexpr auto always = [](const MachineConfig&) { return true; };
// The test is strict, so 0 fails just as a negative value does.
constexpr auto positive = [](const MachineConfig&, std::size_t, double v) { return v > 0; };
// Velocity limits are checked only after converting to chip units, so whether the same speed fits
// depends on the axis' scale.
constexpr auto velocityFits = [](const MachineConfig& c, std::size_t axis, double v) {
    return chipVelocity(c, axis, v) <= kChipLimit;
};
constexpr auto accelerationFits = [](const MachineConfig& c, std::size_t axis, double v) {
    return chipAcceleration(c, axis, v) <= kChipLimit;
};
// Lengths are checked in counts, so whether a length fits depends on that axis' scale.
constexpr auto positionFits = [](const MachineConfig& c, std::size_t axis, double v) {
    return counts(c, axis, v) <= kPositionLimit;
};
// Both bounds are inclusive, so 0 and 32767 pass.
constexpr auto gainFits = [](const MachineConfig&, std::size_t, double v) {
    return v >= 0 && v <= kGainLimit;
};
// The link opens the port the setting rounds to.
constexpr auto comPort = [](const MachineConfig&, std::size_t, double v) {
    // Example: 2.4 rounds to 2 and passes, while 0.4 rounds to 0 and 255.6 rounds to 256, and both
    // of those fail.
    const double port = std::nearbyint(v);
    return port >= 1 && port <= 255;
};

// These requirement texts are shared by several rules, so the same limit reads the same in every
// report.
constexpr const char* kVelocityRange = "within the velocity range of the axis' motion chip";
constexpr const char* kAccelerationRange = "within the acceleration range of the axis' motion chip";
constexpr const char* kPositionRange = "within the position range of the axis' motion chip";
constexpr const char* kPositiveOnAxis = "above 0 on a present axis";
constexpr const char* kGainRange = "0 to 32767 on a present axis";

// The plausibility rules, beside the field list (config_record_fields.h). A rule names only what
// no machine can have; everything a machine may be set to passes.
const Rule kRules[] = {
    // ---- axes
    {"axisScale", "", Scope::GantryAxes, true, always,
     [](const MachineConfig& c, std::size_t i) -> double { return c.axisScale[i]; },
     [](const MachineConfig&, std::size_t, double v) { return v != 0; },
     "not 0: every machine has an X, a Y and a Z axis"},
    {"axisScale", "", Scope::PresentAxes, true, always,
     [](const MachineConfig& c, std::size_t i) -> double { return c.axisScale[i]; },
     [](const MachineConfig&, std::size_t, double v) { return std::fabs(v) <= kScaleLimit; },
     "at most 16777216 counts per unit"},
    {"rapidSpeed", "", Scope::PresentAxes, true, always,
     [](const MachineConfig& c, std::size_t i) -> double { return c.rapidSpeed[i]; }, positive,
     kPositiveOnAxis},
    {"rapidSpeed", "", Scope::PresentAxes, true, always,
     [](const MachineConfig& c, std::size_t i) -> double { return c.rapidSpeed[i]; }, velocityFits,
     kVelocityRange},
    {"cutSpeed", "", Scope::PresentAxes, true, always,
     [](const MachineConfig& c, std::size_t i) -> double { return c.cutSpeed[i]; }, positive,
     kPositiveOnAxis},
    {"cutSpeed", "", Scope::PresentAxes, true, always,
     [](const MachineConfig& c, std::size_t i) -> double { return c.cutSpeed[i]; }, velocityFits,
     kVelocityRange},
    {"homeSpeed", "", Scope::PresentAxes, true, always,
     [](const MachineConfig& c, std::size_t i) -> double { return c.homeSpeed[i]; }, positive,
     kPositiveOnAxis},
    {"homeSpeed", "", Scope::PresentAxes, true, always,
     [](const MachineConfig& c, std::size_t i) -> double { return c.homeSpeed[i]; }, velocityFits,
     kVelocityRange},
    {"rapidAccel", "", Scope::PresentAxes, true, always,
     [](const MachineConfig& c, std::size_t i) -> double { return c.rapidAccel[i]; }, positive,
     kPositiveOnAxis},
    {"rapidAccel", "", Scope::PresentAxes, true, always,
     [](const MachineConfig& c, std::size_t i) -> double { return c.rapidAccel[i]; },
     accelerationFits, kAccelerationRange},
    {"cutAccel", "", Scope::PresentAxes, true, always,
     [](const MachineConfig& c, std::size_t i) -> double { return c.cutAccel[i]; }, positive,
     kPositiveOnAxis},
    {"cutAccel", "", Scope::PresentAxes, true, always,
     [](const MachineConfig& c, std::size_t i) -> double { return c.cutAccel[i]; },
     accelerationFits, kAccelerationRange},
    {"homeAccel", "", Scope::PresentAxes, true, always,
     [](const MachineConfig& c, std::size_t i) -> double { return c.homeAccel[i]; }, positive,
     kPositiveOnAxis},
    {"homeAccel", "", Scope::PresentAxes, true, always,
     [](const MachineConfig& c, std::size_t i) -> double { return c.homeAccel[i]; },
     accelerationFits, kAccelerationRange},
    {"jogSpeed", "", Scope::PresentAxes, false, always,
     [](const MachineConfig& c, std::size_t) -> double { return c.jogSpeed; }, velocityFits,
     kVelocityRange},
    {"jogAccel", "", Scope::PresentAxes, false, always,
     [](const MachineConfig& c, std::size_t) -> double { return c.jogAccel; }, accelerationFits,
     kAccelerationRange},
    {"homeBackoff", "", Scope::PresentAxes, true, always,
     [](const MachineConfig& c, std::size_t i) -> double { return c.homeBackoff[i]; }, positionFits,
     kPositionRange},
    {"softLimit", "", Scope::PresentAxes, true, always,
     [](const MachineConfig& c, std::size_t i) -> double { return c.softLimit[i]; }, positionFits,
     kPositionRange},
    {"servoGains", ".kp", Scope::PresentAxes, true, always,
     [](const MachineConfig& c, std::size_t i) -> double { return c.servoGains[i].kp; }, gainFits,
     kGainRange},
    {"servoGains", ".ki", Scope::PresentAxes, true, always,
     [](const MachineConfig& c, std::size_t i) -> double { return c.servoGains[i].ki; }, gainFits,
     kGainRange},
    {"servoGains", ".kd", Scope::PresentAxes, true, always,
     [](const MachineConfig& c, std::size_t i) -> double { return c.servoGains[i].kd; }, gainFits,
     kGainRange},
    {"servoGains", ".il", Scope::PresentAxes, true, always,
     [](const MachineConfig& c, std::size_t i) -> double { return c.servoGains[i].il; }, gainFits,
     kGainRange},

    // ---- jogging
    {"jogSpeed", "", Scope::Record, false, always,
     [](const MachineConfig& c, std::size_t) -> double { return c.jogSpeed; }, positive, "above 0"},
    {"jogAccel", "", Scope::Record, false, always,
     [](const MachineConfig& c, std::size_t) -> double { return c.jogAccel; }, positive, "above 0"},
    {"defaultJogStep", "", Scope::Record, false, always,
     [](const MachineConfig& c, std::size_t) -> double { return c.defaultJogStep; },
     [](const MachineConfig&, std::size_t, double v) { return v > 0 && v <= 1000; },
     "above 0 and at most 1000"},

    // ---- spindle
    {"spindle.mode", "", Scope::Record, false, always,
     [](const MachineConfig& c, std::size_t) -> double { return c.spindle.mode; },
     [](const MachineConfig&, std::size_t, double v) { return v <= 2; }, "0, 1 or 2"},
    {"spindle.control", "", Scope::Record, false, always,
     [](const MachineConfig& c, std::size_t) -> double { return c.spindle.control; },
     [](const MachineConfig&, std::size_t, double v) { return v <= 3; }, "0 to 3"},
    {"spindle.minRpm", "", Scope::Record, false, always,
     [](const MachineConfig& c, std::size_t) -> double { return c.spindle.minRpm; },
     [](const MachineConfig&, std::size_t, double v) { return v >= 0; }, "0 or more"},
    {"spindle.rpm", "", Scope::Record, false, always,
     [](const MachineConfig& c, std::size_t) -> double { return c.spindle.rpm; },
     [](const MachineConfig&, std::size_t, double v) { return v >= 0; }, "0 or more"},
    {"spindle.delay", "", Scope::Record, false, always,
     [](const MachineConfig& c, std::size_t) -> double { return c.spindle.delay; },
     [](const MachineConfig&, std::size_t, double v) { return v >= 0 && v <= 60; },
     "0 to 60 seconds"},

    // ---- serial devices
    {"toolchangerComPort", "", Scope::Record, false,
     [](const MachineConfig& c) { return c.serialToolchanger; },
     [](const MachineConfig& c, std::size_t) -> double { return c.toolchangerComPort; }, comPort,
     "a COM port number from 1 to 255"},
    {"ioControllerComPort", "", Scope::Record, false,
     [](const MachineConfig& c) { return c.serialIoController; },
     [](const MachineConfig& c, std::size_t) -> double { return c.ioControllerComPort; }, comPort,
     "a COM port number from 1 to 255"},
    {"carouselSpeed", "", Scope::Record, false,
     [](const MachineConfig& c) { return c.serialToolchanger; },
     [](const MachineConfig& c, std::size_t) -> double { return c.carouselSpeed; }, positive,
     "above 0"},
    {"carouselAccel", "", Scope::Record, false,
     [](const MachineConfig& c) { return c.serialToolchanger; },
     [](const MachineConfig& c, std::size_t) -> double { return c.carouselAccel; }, positive,
     "above 0"},
    {"tools", ".carouselSlot", Scope::Tools, true, always,
     [](const MachineConfig& c, std::size_t i) -> double { return c.tools[i].carouselSlot; },
     [](const MachineConfig&, std::size_t, double v) { return v >= 0 && v <= 100; }, "0 to 100"},

    // ---- the rest
    {"remoteBoxMode", "", Scope::Record, false, always,
     [](const MachineConfig& c, std::size_t) -> double { return c.remoteBoxMode; },
     [](const MachineConfig&, std::size_t, double v) { return whole(v) && v >= 0 && v <= 4; },
     "0, 1, 2, 3 or 4"},
    {"probeReleaseTimeout", "", Scope::Record, false, always,
     [](const MachineConfig& c, std::size_t) -> double { return c.probeReleaseTimeout; },
     [](const MachineConfig&, std::size_t, double v) { return v >= 1 && v <= 200; },
     "1 to 200 seconds"},
    {"touchPadThickness", "", Scope::Record, false, always,
     [](const MachineConfig& c, std::size_t) -> double { return c.touchPadThickness; },
     [](const MachineConfig&, std::size_t, double v) { return std::fabs(v) <= 500; },
     "-500 to 500"},
    {"arrayCountX", "", Scope::Record, false, [](const MachineConfig& c) { return c.arrayEnabled; },
     [](const MachineConfig& c, std::size_t) -> double { return c.arrayCountX; },
     [](const MachineConfig&, std::size_t, double v) { return whole(v) && v >= 0 && v <= 10000; },
     "a whole number from 0 to 10000 with the linear array on"},
    {"arrayCountY", "", Scope::Record, false, [](const MachineConfig& c) { return c.arrayEnabled; },
     [](const MachineConfig& c, std::size_t) -> double { return c.arrayCountY; },
     [](const MachineConfig&, std::size_t, double v) { return whole(v) && v >= 0 && v <= 10000; },
     "a whole number from 0 to 10000 with the linear array on"},
    {"backlashM1", "", Scope::Record, false, always,
     [](const MachineConfig& c, std::size_t) -> double { return c.backlashM1; },
     [](const MachineConfig&, std::size_t, double v) { return std::fabs(v) <= 32767; },
     "-32767 to 32767 pulses"},
    {"backlashM2", "", Scope::Record, false, always,
     [](const MachineConfig& c, std::size_t) -> double { return c.backlashM2; },
     [](const MachineConfig&, std::size_t, double v) { return std::fabs(v) <= 32767; },
     "-32767 to 32767 pulses"},
    {"backlashM4", "", Scope::Record, false, always,
     [](const MachineConfig& c, std::size_t) -> double { return c.backlashM4; },
     [](const MachineConfig&, std::size_t, double v) { return std::fabs(v) <= 32767; },
     "-32767 to 32767 pulses"},
};

// Walks the field list and names every real that is not a number or is infinite.
class NonFiniteFinder {
  public:
    // The prefix is put in front of each field name. The top-level finder starts with an empty
    // prefix, and each sub-record adds its own path and a dot.
    NonFiniteFinder(std::string prefix, std::vector<ImplausibleValue>& found)
        : prefix_(std::move(prefix)), found_(found) {}

    // This receives each member's name and value and dispatches it by type to the matching check
    // overload.
    template <typename T>
    void field(const char* name, const T& value) {
        check(prefix_ + name, value);
    }

  private:
    // Only floats are tested. Their value is formatted so the report shows "nan" or "inf".
    void check(const std::string& path, float value) {
        if (!std::isfinite(value)) found_.push_back({path, formatValue(value), "a finite number"});
    }
    // Flags, short integers, single bytes and fixed texts cannot be non-finite, so they are
    // ignored.
    void check(const std::string&, bool) {}
    void check(const std::string&, std::int16_t) {}
    void check(const std::string&, std::uint8_t) {}
    template <std::size_t N>
    void check(const std::string&, const FixedText<N>&) {}
    // Arrays are walked element by element with "[i]" appended to the path. For example,
    // servoGains becomes "servoGains[1]", and its sub-record then yields "servoGains[1].kp".
    template <typename E, std::size_t N>
    void check(const std::string& path, const std::array<E, N>& values) {
        if constexpr (!std::is_same_v<E, std::uint8_t>)  // reserved bytes mean nothing
            for (std::size_t i = 0; i < N; ++i)
                check(path + "[" + std::to_string(i) + "]", values[i]);
    }
    // Any other class-type member is treated as a nested record. A new finder with the longer
    // prefix walks it and appends to the same list.
    template <typename R>
    requires std::is_class_v<R>
    void check(const std::string& path, const R& subRecord) {
        NonFiniteFinder inner(path + ".", found_);
        record::visitFields(inner, subRecord);
    }

    // This holds the record path so far, for example "servoGains[1]." inside a gain record.
    std::string prefix_;
    // This refers to the caller's vector, so the finder must not outlive it.
    std::vector<ImplausibleValue>& found_;
};

}  // namespace

// Example output: "cutSpeed[2] = 0 (must be above 0 on a present axis)".
std::string ImplausibleValue::describe() const {
    return field + " = " + value + " (must be " + requirement + ")";
}

// A record with any non-finite float yields only those findings. Otherwise it yields the failures
// of kRules, in table order and by ascending index within each rule.
std::vector<ImplausibleValue> findImplausibleValues(const MachineConfig& config) {
    std::vector<ImplausibleValue> found;
    NonFiniteFinder finder("", found);
    record::visitFields(finder, config);
    // A NaN fails every comparison, so without this return each rule reading it would list it
    // again under its own requirement.
    if (!found.empty()) return found;  // the rules below compare numbers

    for (const Rule& rule : kRules) {
        // A gate that returns false skips every index of the rule, even values that would fail.
        if (!rule.applies(config)) continue;
        // The test builds the reported name from the field, then "[index]" when the rule is
        // indexed, then the member, for example "servoGains[1].kp".
        auto test = [&](std::size_t index) {
            const double value = rule.value(config, index);
            if (rule.holds(config, index, value)) return;
            std::string name = rule.field;
            if (rule.indexed) name += "[" + std::to_string(index) + "]";
            // The value text is produced by formatValue at float precision, not from the double
            // that was tested.
            found.push_back({name + rule.member, formatValue(value), rule.requirement});
        };
        switch (rule.scope) {
            case Scope::Record:
                test(0);
                break;
            // X, Y and Z are tested even when their scale is 0. This is how a missing gantry axis
            // is caught, since PresentAxes would skip such an axis.
            case Scope::GantryAxes:
                for (std::size_t axis = 0; axis < 3; ++axis)
                    test(axis);
                break;
            case Scope::PresentAxes:
                // Only axes 0 to 3 are tested, so axis entries past the fourth are never checked
                // by these rules.
                for (std::size_t axis = 0; axis < 4; ++axis)
                    if (present(config, axis)) test(axis);
                break;
            case Scope::Tools:
                // Tool entry 0 is never tested, since the loop starts at 1.
                for (std::size_t tool = 1; tool < kToolEntries; ++tool)
                    test(tool);
                break;
        }
    }
    return found;
}

}  // namespace vantor
