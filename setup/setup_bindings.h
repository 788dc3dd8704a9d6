#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "config/machine_config.h"
#include "core/window_model.h"
#include "scan/scan_settings.h"

namespace vantor {

// One field of the configuration record, reached from the record.
template <typename T>
using FieldAccess = std::function<T&(MachineConfig&)>;
using FieldRef = std::variant<FieldAccess<float>, FieldAccess<bool>, FieldAccess<std::uint8_t>,
                              FieldAccess<std::int16_t>, FieldAccess<FixedText<20>>>;

// How a control shows its field and how the field is taken back from it at OK.
enum class Conversion {
    Number,          // shortest general form; the leading number typed (0 when there is none)
    Check,           // ticked = true
    InverseCheck,    // ticked = false
    Option,          // one option button of a group: ticked when the field holds `value`
    Sign,            // a "+" or "-" option: ticked when the field's sign is `value`'s
    ExclusiveCheck,  // one of boxes that exclude each other: none ticked stores 0
    Text,            // the trimmed stored text; at most the box's length is kept
    Hexadecimal,     // typed and shown in hexadecimal (the ISA base address)
    Orientation,     // "-1" for true, "+1" for false; true when the number typed is 0 or less
    Timeout,         // a number held to 1..200 seconds, in the box as well
    SpindleRpm,      // rpm, or the minimum rpm while rpm is 0
    LinearHome,      // home speed or accel of the axes not marked rotary
    RotaryHome,      // the same of the rotary axes
};

// One control of the setup dialog and the field(s) it edits: the one table that fills every
// control when the dialog loads and takes every field back at OK.
struct FieldBinding {
    std::string control;
    std::string field;  // the field as the record names it, for messages
    Conversion conversion = Conversion::Number;
    std::vector<FieldRef> targets;  // usually one; "Cut Speed" sets every entry but the plunge
    double value = 0;               // Option, Sign, ExclusiveCheck: what the control stands for
    bool restartOnly = false;       // taken only when the operator agrees to end the program
    bool editRestarts = false;      // typing or clicking here needs a restart (MUST_RESTART_FLAG)
    bool clearsTouchTest = false;   // the probe and touchpad tests must be passed again
};

// Every binding, in the order OK takes them.
const std::vector<FieldBinding>& configBindings();
// The binding of a control, or nullptr.
const FieldBinding* bindingOf(std::string_view control);

// What taking a field back needs beyond its control.
struct TakeContext {
    float minRpmBefore = 0;                   // spindle.minRpm before this OK
    std::array<bool, kAxisEntries> rotary{};  // the axes marked rotary in the dialog
};

// Fills `control` from the record.
void showField(const FieldBinding& binding, MachineConfig& config, ControlState& control);
// Takes the field back from `control` into the record (the timeout's box shows the value held
// to its range).
void takeField(const FieldBinding& binding, ControlState& control, MachineConfig& config,
               const TakeContext& context);

// The scan settings' boxes ("zephrinax.txt").
struct ScanBinding {
    std::string control;
    std::variant<double ScanSettings::*, std::string ScanSettings::*> field;
};
const std::vector<ScanBinding>& scanBindings();

}  // namespace vantor
