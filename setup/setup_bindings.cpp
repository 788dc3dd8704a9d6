/*
 * Ties each setup-window control, by name, to the configuration fields it edits and to a
 * conversion between the control's caption or check state and those fields. Fields are reached
 * through typed accessor lambdas held in FieldRef variants. numberOf and setNumber read and write
 * any of them as a double, so most conversions need no per-type code. The table is built once on
 * first use. showField fills a control from its row's fields, and takeField writes the control
 * back to every target. The scan controls have their own fixed list.
 */
#include "setup/setup_bindings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/number_format.h"
#include "setup/setup_window.h"

namespace vantor {

namespace {

using Text20 = FixedText<20>;

// Builds the table row by row.
class Table {
  public:
    std::vector<FieldBinding> rows;

    // Appends a row and returns it so the caller can set its flags; the reference holds only until
    // the next add, since push_back may move the rows.
    FieldBinding& add(std::string control, std::string field, Conversion conversion,
                      std::vector<FieldRef> targets, double value = 0) {
        rows.push_back(
            {std::move(control), std::move(field), conversion, std::move(targets), value});
        return rows.back();
    }
    // number, check and text each bind one field of their type with the matching conversion.
    FieldBinding& number(std::string control, std::string field, FieldAccess<float> access) {
        return add(std::move(control), std::move(field), Conversion::Number, {std::move(access)});
    }
    FieldBinding& check(std::string control, std::string field, FieldAccess<bool> access) {
        return add(std::move(control), std::move(field), Conversion::Check, {std::move(access)});
    }
    FieldBinding& text(std::string control, std::string field, FieldAccess<Text20> access) {
        return add(std::move(control), std::move(field), Conversion::Text, {std::move(access)});
    }
    // Every entry of an axis array but those listed (which other controls own).
    FieldBinding& spread(std::string control, std::string field,
                         std::array<float, kAxisEntries> MachineConfig::*array,
                         std::vector<std::size_t> except,
                         Conversion conversion = Conversion::Number) {
        // Targets every index not in except, in order: cutSpeed with except {2} binds entries 0,
        // 1, 3 and on, one FieldRef each.
        std::vector<FieldRef> targets;
        for (std::size_t i = 0; i < kAxisEntries; ++i)
            if (std::find(except.begin(), except.end(), i) == except.end())
                targets.emplace_back(FieldAccess<float>(
                    [array, i](MachineConfig& c) -> float& { return (c.*array)[i]; }));
        return add(std::move(control), std::move(field), conversion, std::move(targets));
    }
    FieldBinding& entry(std::string control, std::string field,
                        std::array<float, kAxisEntries> MachineConfig::*array, std::size_t i) {
        // The field name takes the index, so entry 2 of cutSpeed is named "cutSpeed[2]".
        return number(std::move(control), std::move(field) + "[" + std::to_string(i) + "]",
                      [array, i](MachineConfig& c) -> float& { return (c.*array)[i]; });
    }
};

std::vector<FieldBinding> buildBindings() {
    using namespace setupctl;
    using MC = MachineConfig;
    Table t;

    // ---- options (the speeds and spindle settings are kept hidden on the page)
    t.number("JogSpeed", "jogSpeed", [](MC& c) -> float& { return c.jogSpeed; });
    t.number("JogAccel", "jogAccel", [](MC& c) -> float& { return c.jogAccel; });
    // The two option buttons share overrideSpeeds. Each shows checked when the field equals its
    // value, 1 or 0, and only a checked one writes it.
    t.add("OverrideSpeeds", "overrideSpeeds", Conversion::Option,
          {FieldAccess<bool>([](MC& c) -> bool& { return c.overrideSpeeds; })}, 1);
    t.add("ProgrammedSpeeds", "overrideSpeeds", Conversion::Option,
          {FieldAccess<bool>([](MC& c) -> bool& { return c.overrideSpeeds; })}, 0);
    // The plunge speed box owns entry 2 of cutSpeed, so the cut speed box writes every other
    // entry.
    t.spread("CutSpeed", "cutSpeed", &MC::cutSpeed, {2});
    t.entry("PlungeSpeed", "cutSpeed", &MC::cutSpeed, 2);
    const std::string_view modes[] = {kSpindleOff, kSpindleOn, kSpindleAuto};
    // The button named modes[mode] stands for the value mode, that is 0, 1 or 2.
    for (int mode = 0; mode < 3; ++mode)
        t.add(std::string(modes[mode]), "spindle.mode", Conversion::Option,
              {FieldAccess<std::uint8_t>([](MC& c) -> std::uint8_t& { return c.spindle.mode; })},
              mode);
    // Shown and taken through SpindleRpm: a field of 0 shows the minimum rpm, and a typed value of
    // 0 or less stores the minimum from before the edit.
    t.add(std::string(kSpindleRpm), "spindle.rpm", Conversion::SpindleRpm,
          {FieldAccess<float>([](MC& c) -> float& { return c.spindle.rpm; })});
    t.number("SpindleDelay", "spindle.delay", [](MC& c) -> float& { return c.spindle.delay; });

    // ---- work offsets 1..10
    const char* letters[] = {"X", "Y", "Z", "A"};
    // Rows 1..10 only, so workOffsets[0] has no boxes here; row 3's X box is "OffsetX_3", bound to
    // workOffsets[3].position[0].
    for (std::size_t row = 1; row <= 10; ++row) {
        const std::string n = std::to_string(row);
        const std::string field = "workOffsets[" + n + "].";
        for (std::size_t axis = 0; axis < 4; ++axis)
            t.number(std::string("Offset") + letters[axis] + "_" + n,
                     field + "position[" + std::to_string(axis) + "]",
                     [row, axis](MC& c) -> float& { return c.workOffsets[row].position[axis]; });
        // kOffsetActive is indexed by the row number itself.
        t.check(kOffsetActive[static_cast<int>(row)], field + "active",
                [row](MC& c) -> bool& { return c.workOffsets[row].active; });
        t.text("OffsetName_" + n, field + "name",
               [row](MC& c) -> Text20& { return c.workOffsets[row].name; });
    }
    t.add("OffsetAuto", "workOffsetAuto", Conversion::Option,
          {FieldAccess<bool>([](MC& c) -> bool& { return c.workOffsetAuto; })}, 1);
    t.add("OffsetManual", "workOffsetAuto", Conversion::Option,
          {FieldAccess<bool>([](MC& c) -> bool& { return c.workOffsetAuto; })}, 0);

    // ---- advanced options
    t.number("RemoteBoxMode", "remoteBoxMode", [](MC& c) -> float& { return c.remoteBoxMode; });
    // Through the Timeout conversion, a typed value is held within 1..200.
    t.add(std::string(kProbeTimeout), "probeReleaseTimeout", Conversion::Timeout,
          {FieldAccess<float>([](MC& c) -> float& { return c.probeReleaseTimeout; })});
    t.check(std::string(kReturnToStart), "returnToStartAfterRun",
            [](MC& c) -> bool& { return c.returnToStartAfterRun; });
    t.check(std::string(kReturnZToStart), "returnZToStart",
            [](MC& c) -> bool& { return c.returnZToStart; });
    t.check("DefaultJogContinuous", "defaultJogContinuous",
            [](MC& c) -> bool& { return c.defaultJogContinuous; });
    t.number("DefaultJogStep", "defaultJogStep", [](MC& c) -> float& { return c.defaultJogStep; });
    t.check(std::string(kAutoHomeSoftLimits), "autoHomeSoftLimits",
            [](MC& c) -> bool& { return c.autoHomeSoftLimits; });
    t.check(std::string(kRestoreOrigin), "restoreOriginOnStart",
            [](MC& c) -> bool& { return c.restoreOriginOnStart; });
    // Control names count motors from 1, field indices from 0.
    for (std::size_t motor = 0; motor < 4; ++motor)
        t.number("SoftLimit_" + std::to_string(motor + 1),
                 "softLimit[" + std::to_string(motor) + "]",
                 [motor](MC& c) -> float& { return c.softLimit[motor]; });
    // Backlash is bound for motors 1, 2 and 4 only.
    t.number("BacklashM1", "backlashM1", [](MC& c) -> float& { return c.backlashM1; });
    t.number("BacklashM2", "backlashM2", [](MC& c) -> float& { return c.backlashM2; });
    t.number("BacklashM4", "backlashM4", [](MC& c) -> float& { return c.backlashM4; });

    // ---- tools (the tool grid's rows are the toolchanger's)
    t.check("PauseManual", "pauseForManualChange",
            [](MC& c) -> bool& { return c.pauseForManualChange; });

    // ---- system
    t.add(std::string(kUnitsInches), "metricUnits", Conversion::Option,
          {FieldAccess<bool>([](MC& c) -> bool& { return c.metricUnits; })}, 0);
    t.add(std::string(kUnitsMillimeters), "metricUnits", Conversion::Option,
          {FieldAccess<bool>([](MC& c) -> bool& { return c.metricUnits; })}, 1);
    // Shown as "-1" when swapXY is set and "+1" otherwise; typing 0 or less sets it.
    t.add("XYOrientation", "swapXY", Conversion::Orientation,
          {FieldAccess<bool>([](MC& c) -> bool& { return c.swapXY; })})
        .editRestarts = true;
    for (std::size_t motor = 0; motor < 4; ++motor) {
        // kScale and kRotary are indexed from 1 for motor 0. Every scale and rotary box sets
        // editRestarts; clearsTouchTest is set by every rotary box but only by the fourth motor's
        // scale box.
        FieldBinding& scale =
            t.entry(kScale[static_cast<int>(motor) + 1], "axisScale", &MC::axisScale, motor);
        scale.editRestarts = true;
        scale.clearsTouchTest = motor == 3;
        FieldBinding& rotary = t.check(kRotary[static_cast<int>(motor) + 1],
                                       "rotaryAxis[" + std::to_string(motor) + "]",
                                       [motor](MC& c) -> bool& { return c.rotaryAxis[motor]; });
        rotary.editRestarts = true;
        rotary.clearsTouchTest = true;
    }

    // ---- hardware
    FieldBinding& present =
        t.add(std::string(kToolchangerPresent), "toolchangerPresent", Conversion::Check,
              {FieldAccess<bool>([](MC& c) -> bool& { return c.toolchangerPresent; }),
               FieldAccess<bool>([](MC& c) -> bool& { return c.tools[0].autoChange; })});
    present.restartOnly = present.editRestarts = true;
    t.check("SerialToolchanger", "serialToolchanger",
            [](MC& c) -> bool& { return c.serialToolchanger; });
    t.number("ToolchangerComPort", "toolchangerComPort",
             [](MC& c) -> float& { return c.toolchangerComPort; });
    t.check("SerialIo", "serialIoController", [](MC& c) -> bool& { return c.serialIoController; });
    t.number("IoComPort", "ioControllerComPort",
             [](MC& c) -> float& { return c.ioControllerComPort; });
    FieldBinding& hsk = t.check(std::string(kHskToolchanger), "hskToolchanger",
                                [](MC& c) -> bool& { return c.hskToolchanger; });
    hsk.restartOnly = hsk.editRestarts = true;
    FieldBinding& sensor = t.check(std::string(kIgnoreToolSensor), "ignoreToolSensor",
                                   [](MC& c) -> bool& { return c.ignoreToolSensor; });
    sensor.restartOnly = sensor.editRestarts = true;
    t.check("KernelPriorityNT", "kernelPriorityNT",
            [](MC& c) -> bool& { return c.kernelPriorityNT; });
    t.check("KernelPriorityJog", "kernelPriorityForJog",
            [](MC& c) -> bool& { return c.kernelPriorityForJog; });
    // Shown as up to four hex digits, and taken from the caption's leading hex digits into the
    // int16 field.
    FieldBinding& base =
        t.add("BaseAddress", "baseAddress", Conversion::Hexadecimal,
              {FieldAccess<std::int16_t>([](MC& c) -> std::int16_t& { return c.baseAddress; })});
    base.restartOnly = base.editRestarts = true;
    // This row sets restartOnly alone, without editRestarts.
    t.check("PlugAndPlay", "plugAndPlay", [](MC& c) -> bool& {
         return c.plugAndPlay;
     }).restartOnly = true;

    // ---- software (the password boxes are taken by their own rule)
    t.check("AllowFeedOverride", "allowFeedOverride",
            [](MC& c) -> bool& { return c.allowFeedOverride; });
    t.check("PauseRetractRelative", "pauseRetractRelative",
            [](MC& c) -> bool& { return c.pauseRetractRelative; });
    t.number("PauseRetractDistance", "pauseRetractDistance",
             [](MC& c) -> float& { return c.pauseRetractDistance; });
    t.check("Plots", "plotsEnabled", [](MC& c) -> bool& { return c.plotsEnabled; });
    t.check("DisableLogging", "disableLogging", [](MC& c) -> bool& { return c.disableLogging; });
    t.text("AuxLabel", "auxOutputLabel", [](MC& c) -> Text20& { return c.auxOutputLabel; });
    t.check("DoorInterlock", "useDoorInterlock", [](MC& c) -> bool& { return c.useDoorInterlock; });
    t.check("MoveToOrigin", "moveToOriginBeforeRun",
            [](MC& c) -> bool& { return c.moveToOriginBeforeRun; });
    t.check("CycleCoolant", "cycleCoolantOnPause",
            [](MC& c) -> bool& { return c.cycleCoolantOnPause; });
    t.check("LinearGoto", "linearGotoInJog", [](MC& c) -> bool& { return c.linearGotoInJog; });

    // ---- toolchanger
    for (std::size_t motor = 0; motor < 3; ++motor) {
        const std::string n = std::to_string(motor + 1);
        const std::string i = "[" + std::to_string(motor) + "]";
        t.number("ExitDistance_" + n, "exitDistance" + i,
                 [motor](MC& c) -> float& { return c.exitDistance[motor]; });
        t.number("Approach_" + n, "approachClearance" + i,
                 [motor](MC& c) -> float& { return c.approachClearance[motor]; });
    }
    t.number("CarouselAccel", "carouselAccel", [](MC& c) -> float& { return c.carouselAccel; });
    t.number("CarouselSpeed", "carouselSpeed", [](MC& c) -> float& { return c.carouselSpeed; });

    // ---- servo gains
    for (std::size_t motor = 0; motor < 4; ++motor) {
        const std::string field = "servoGains[" + std::to_string(motor) + "].";
        // Member pointers let one loop bind all four gains; box names come from gainBox, with the
        // motor counted from 1 and k from 0.
        float ServoGains::*gains[] = {&ServoGains::kp, &ServoGains::ki, &ServoGains::kd,
                                      &ServoGains::il};
        const char* names[] = {"kp", "ki", "kd", "il"};
        for (std::size_t k = 0; k < 4; ++k) {
            FieldBinding& gain =
                t.number(gainBox(static_cast<int>(motor) + 1, static_cast<int>(k)),
                         field + names[k], [motor, member = gains[k]](MC& c) -> float& {
                             return c.servoGains[motor].*member;
                         });
            gain.restartOnly = gain.editRestarts = true;
        }
    }

    // ---- spindle
    t.number("MinRpm", "spindle.minRpm", [](MC& c) -> float& { return c.spindle.minRpm; });
    t.number("MaxRpm", "spindle.maxRpm", [](MC& c) -> float& { return c.spindle.maxRpm; });
    // Three exclusive boxes share spindle.control with values 1..3; unchecking the box whose value
    // is stored writes 0.
    for (int control = 0; control < 3; ++control)
        t.add(std::string(kSpindleControls[static_cast<std::size_t>(control)]), "spindle.control",
              Conversion::ExclusiveCheck,
              {FieldAccess<std::uint8_t>([](MC& c) -> std::uint8_t& { return c.spindle.control; })},
              control + 1);

    // ---- homing (after the rotary boxes, whose axes it tells apart)
    t.check("ReverseXYHome", "reverseXYHomeOrder",
            [](MC& c) -> bool& { return c.reverseXYHomeOrder; });
    // The linear and rotary boxes bind every homeSpeed and homeAccel entry alike. shownEntry picks
    // the entry shown, and takeField writes only the entries whose context.rotary flag matches the
    // box's kind.
    t.spread("HomeSpeed", "homeSpeed", &MC::homeSpeed, {}, Conversion::LinearHome);
    t.spread("HomeAccel", "homeAccel", &MC::homeAccel, {}, Conversion::LinearHome);
    t.spread("RotaryHomeSpeed", "homeSpeed", &MC::homeSpeed, {}, Conversion::RotaryHome);
    t.spread("RotaryHomeAccel", "homeAccel", &MC::homeAccel, {}, Conversion::RotaryHome);
    for (std::size_t motor = 0; motor < 4; ++motor) {
        const std::string n = std::to_string(motor + 1);
        const std::string i = "[" + std::to_string(motor) + "]";
        // The plus and minus boxes share one accessor. A backoff above 0 checks plus, one below 0
        // checks minus, and 0 checks neither; the checked box writes its value, 1 or -1.
        FieldAccess<float> backoff = [motor](MC& c) -> float& { return c.homeBackoff[motor]; };
        t.add("BackoffPlus_" + n, "homeBackoff" + i, Conversion::Sign, {backoff}, 1);
        t.add("BackoffMinus_" + n, "homeBackoff" + i, Conversion::Sign, {backoff}, -1);
        t.check("Index_" + n, "homeOnIndex" + i,
                [motor](MC& c) -> bool& { return c.homeOnIndex[motor]; });
    }

    // ---- accel and speeds
    t.spread("RapidSpeed", "rapidSpeed", &MC::rapidSpeed, {2, 3});
    t.entry("RapidZ", "rapidSpeed", &MC::rapidSpeed, 2);
    t.entry("RapidA", "rapidSpeed", &MC::rapidSpeed, 3);
    t.spread("CutAccel", "cutAccel", &MC::cutAccel, {});
    t.spread("RapidAccel", "rapidAccel", &MC::rapidAccel, {});

    // ---- touchpad
    t.number("TouchPadThickness", "touchPadThickness",
             [](MC& c) -> float& { return c.touchPadThickness; });
    // The box is checked when touchpadOnAccessory is false.
    FieldBinding& encoder4 =
        t.add(std::string(kEncoder4Touchpad), "touchpadOnAccessory", Conversion::InverseCheck,
              {FieldAccess<bool>([](MC& c) -> bool& { return c.touchpadOnAccessory; })});
    encoder4.editRestarts = encoder4.clearsTouchTest = true;

    // ---- misc
    t.check("LinearArray", "arrayEnabled", [](MC& c) -> bool& { return c.arrayEnabled; });
    t.number("ArrayStepoverX", "arrayStepoverX", [](MC& c) -> float& { return c.arrayStepoverX; });
    t.number("ArrayStepoverY", "arrayStepoverY", [](MC& c) -> float& { return c.arrayStepoverY; });
    t.number("ArrayCountX", "arrayCountX", [](MC& c) -> float& { return c.arrayCountX; });
    t.number("ArrayCountY", "arrayCountY", [](MC& c) -> float& { return c.arrayCountY; });
    return t.rows;
}

// The value of a field as a number, whatever its type (texts read as 0).
double numberOf(const FieldRef& ref, MachineConfig& c) {
    // std::visit picks the accessor's type, and T is the field type taken from what the accessor
    // returns; a bool gives 1 or 0, and any other arithmetic field converts.
    return std::visit(
        [&c](const auto& access) -> double {
            using T = std::remove_reference_t<decltype(access(c))>;
            if constexpr (std::is_same_v<T, Text20>) {
                return 0;
            } else if constexpr (std::is_same_v<T, bool>) {
                return access(c) ? 1 : 0;
            } else {
                return static_cast<double>(access(c));
            }
        },
        ref);
}

// Writes a number into a field of any type. A text field is left as it is, a bool becomes value !=
// 0, and a float takes the value. An integer field is rounded with lround, halves away from zero:
// 2.5 gives 3 and -1.5 gives -2.
void setNumber(const FieldRef& ref, MachineConfig& c, double value) {
    std::visit(
        [&c, value](const auto& access) {
            using T = std::remove_reference_t<decltype(access(c))>;
            if constexpr (std::is_same_v<T, Text20>) {
                // a text field takes no number
            } else if constexpr (std::is_same_v<T, bool>) {
                access(c) = value != 0;
            } else if constexpr (std::is_same_v<T, float>) {
                access(c) = static_cast<float>(value);
            } else {
                access(c) = static_cast<T>(std::lround(value));
            }
        },
        ref);
}

Text20& textOf(const FieldRef& ref, MachineConfig& c) {
    // For Text bindings only: std::get throws std::bad_variant_access when the accessor holds
    // another type.
    return std::get<FieldAccess<Text20>>(ref)(c);
}

// The typed text read as a hexadecimal number: its leading hexadecimal digits.
long leadingHexadecimal(std::string_view text) {
    // Trimmed first, so leading spaces do not end the number.
    const std::string t = trimmed(text);
    long value = 0;
    for (char ch : t) {
        int digit = -1;
        if (ch >= '0' && ch <= '9') digit = ch - '0';
        if (ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
        // The first character that is not a hex digit ends the number: "3F8h" gives 0x3F8, and
        // "0x300" gives 0.
        if (digit < 0) break;
        // Only the low 16 bits stay: "12345" gives 0x2345.
        value = (value * 16 + digit) & 0xFFFF;
    }
    return value;
}

// Which entry an axis-group box shows: the first axis of its kind among M1..M4 (the last rotary
// one for the rotary boxes), M1 when there is none.
std::size_t shownEntry(Conversion conversion, const MachineConfig& c) {
    if (conversion == Conversion::RotaryHome) {
        // Counts down from 3 to 0, since the test sees 4 and then decrements. With only M4 rotary,
        // the rotary boxes show entry 3 and the linear ones entry 0.
        for (std::size_t axis = 4; axis-- > 0;)
            if (c.rotaryAxis[axis]) return axis;
        return 0;
    }
    for (std::size_t axis = 0; axis < 4; ++axis)
        if (!c.rotaryAxis[axis]) return axis;
    return 0;
}

}  // namespace

const std::vector<FieldBinding>& configBindings() {
    // Built on the first call as a function-local static, whose initialisation C++ runs once; the
    // reference returned stays valid for the rest of the program.
    static const std::vector<FieldBinding> bindings = buildBindings();
    return bindings;
}

const FieldBinding* bindingOf(std::string_view control) {
    // A linear search that returns the first row with that control name, or nullptr when there is
    // none.
    for (const FieldBinding& b : configBindings())
        if (b.control == control) return &b;
    return nullptr;
}

void showField(const FieldBinding& b, MachineConfig& c, ControlState& control) {
    // Every conversion except the two home ones reads only the first target.
    const FieldRef& first = b.targets.front();
    switch (b.conversion) {
        case Conversion::Number:
        case Conversion::Timeout:
            control.caption = formatShortest(static_cast<float>(numberOf(first, c)));
            break;
        case Conversion::Check:
            control.checked = numberOf(first, c) != 0;
            break;
        case Conversion::InverseCheck:
            control.checked = numberOf(first, c) == 0;
            break;
        case Conversion::Option:
        case Conversion::ExclusiveCheck:
            // Option and ExclusiveCheck boxes are checked when the field equals the row's value
            // exactly.
            control.checked = numberOf(first, c) == b.value;
            break;
        case Conversion::Sign:
            // The product is positive only when field and value have the same sign, so a field of
            // 0 checks neither box.
            control.checked = numberOf(first, c) * b.value > 0;
            break;
        case Conversion::Text:
            control.caption = textOf(first, c).text();
            break;
        case Conversion::Hexadecimal: {
            char text[8];
            std::snprintf(text, sizeof(text), "%X",
                          static_cast<unsigned>(static_cast<long>(numberOf(first, c)) & 0xFFFF));
            control.caption = text;
            break;
        }
        case Conversion::Orientation:
            control.caption = numberOf(first, c) != 0 ? "-1" : "+1";
            break;
        case Conversion::SpindleRpm:
            // A stored rpm of 0 or less shows the minimum rpm instead.
            control.caption = formatShortest(c.spindle.rpm > 0 ? c.spindle.rpm : c.spindle.minRpm);
            break;
        case Conversion::LinearHome:
        case Conversion::RotaryHome:
            control.caption = formatShortest(
                static_cast<float>(numberOf(b.targets[shownEntry(b.conversion, c)], c)));
            break;
    }
}

void takeField(const FieldBinding& b, ControlState& control, MachineConfig& c,
               const TakeContext& context) {
    // The caption is read as a number once, though check boxes do not use it.
    const double typed = leadingNumber(control.caption);
    auto setAll = [&](double value) {
        for (const FieldRef& ref : b.targets)
            setNumber(ref, c, value);
    };
    switch (b.conversion) {
        case Conversion::Number:
            setAll(typed);
            break;
        case Conversion::Timeout: {
            // The caption is rewritten only when clamping changed the value: a typed 500 shows and
            // stores 200.
            const double held = std::clamp(typed, 1.0, 200.0);
            if (held != typed) control.caption = formatShortest(held);
            setAll(held);
            break;
        }
        case Conversion::Check:
            setAll(control.checked ? 1 : 0);
            break;
        case Conversion::InverseCheck:
            setAll(control.checked ? 0 : 1);
            break;
        case Conversion::Option:
        case Conversion::Sign:
            // An unchecked option or sign box writes nothing, and the checked partner writes its
            // value.
            if (control.checked) setAll(b.value);
            break;
        case Conversion::ExclusiveCheck:
            if (control.checked) {
                setAll(b.value);
            } else if (numberOf(b.targets.front(), c) == b.value) {
                setAll(0);
            }
            break;
        case Conversion::Text: {
            std::string text = trimmed(control.caption);
            // The text is cut to maxLength characters when the control has a positive limit.
            if (control.maxLength > 0 && text.size() > static_cast<std::size_t>(control.maxLength))
                text.resize(static_cast<std::size_t>(control.maxLength));
            for (const FieldRef& ref : b.targets)
                textOf(ref, c).assign(text);
            break;
        }
        case Conversion::Hexadecimal:
            // Goes through uint16 and then int16, so 0xFFFF is stored as -1 and 0x300 as 768.
            setAll(static_cast<std::int16_t>(
                static_cast<std::uint16_t>(leadingHexadecimal(control.caption))));
            break;
        case Conversion::Orientation:
            // Typing -1 or 0 sets swapXY; a positive value clears it.
            setAll(typed <= 0 ? 1 : 0);
            break;
        case Conversion::SpindleRpm:
            // A typed 0 or less stores the context's minRpmBefore.
            setAll(typed > 0 ? typed : context.minRpmBefore);
            break;
        case Conversion::LinearHome:
        case Conversion::RotaryHome:
            // Writes each target whose axis kind matches the box. With only M4 rotary, typing 20
            // in RotaryHomeSpeed sets homeSpeed[3] and leaves entries 0..2 to the linear box.
            for (std::size_t axis = 0; axis < b.targets.size(); ++axis)
                if (context.rotary[axis] == (b.conversion == Conversion::RotaryHome))
                    setNumber(b.targets[axis], c, typed);
            break;
    }
}

const std::vector<ScanBinding>& scanBindings() {
    using S = ScanSettings;
    // Each scan control is paired with the ScanSettings member it edits; the list is built once.
    static const std::vector<ScanBinding> bindings{
        {"ScanAxis1Size", &S::axis1Size},     {"ScanAxis2Size", &S::axis2Size},
        {"ScanAxis3Limit", &S::axis3Limit},   {"ScanAxis1Step", &S::axis1Step},
        {"ScanAxis2Step", &S::axis2Step},     {"ScanSpeed", &S::scanSpeed},
        {"ScanAccel", &S::scanAccel},         {"ScanAxis1", &S::scanAxis1},
        {"ScanAxis2", &S::scanAxis2},         {"ScanAxis3", &S::scanAxis3},
        {"ProbeDiam", &S::probeDiameter},     {"CutterDiam", &S::cutterDiameter},
        {"TraceStepover", &S::traceStepover}, {"TraceSpeed", &S::traceSpeed},
        {"TraceAccel", &S::traceAccel},
    };
    return bindings;
}

}  // namespace vantor
