/*
 * Lists the fields of each record type in file order, and sends each value to a visitor according
 * to its type. A visitor supplies f32, bool16, i16, u8, chars, raw, field, enter and leave.
 * visitRecord brackets a record's fields with enter and leave, and visitFields names each field.
 * visitValue turns a field into one primitive call, or recurses into arrays and sub-records.
 * Moving a line here moves that field in the file for every visitor at once, and the
 * static_asserts at the end hold each sub-record to its on-disk width.
 */
#pragma once

// The field list of the configuration record, written once and walked by every visitor: the
// encoder, the decoder, the size check and the layout table. The order here is the file order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "config/machine_config.h"

namespace vantor::record {

// Lets visitValue recognise std::array members, which are either copied as a byte block or walked
// element by element.
template <typename T>
struct IsStdArray : std::false_type {};
template <typename E, std::size_t N>
struct IsStdArray<std::array<E, N>> : std::true_type {};

// Matches FixedText of any length. It is tested before IsStdArray, so text goes whole to chars()
// through its `bytes` array.
template <typename T>
struct IsFixedText : std::false_type {};
template <std::size_t N>
struct IsFixedText<FixedText<N>> : std::true_type {};

// Declared ahead because visitValue recurses into sub-records through visitRecord, and visitRecord
// comes back to visitValue through the visitor's field().
template <typename V, typename R>
constexpr void visitRecord(V& v, R& r);

// Visits one value: primitives go to the visitor, arrays and sub-records are walked.
template <typename V, typename T>
constexpr void visitValue(V& v, T& value) {
    using U = std::remove_const_t<T>;
    // Only these four scalar types map directly to primitives. Any other type that is not an array
    // falls through to visitRecord, which compiles only if a visitFields overload exists for it.
    if constexpr (std::is_same_v<U, float>) {
        v.f32(value);
    } else if constexpr (std::is_same_v<U, bool>) {
        v.bool16(value);
    } else if constexpr (std::is_same_v<U, std::int16_t>) {
        v.i16(value);
    } else if constexpr (std::is_same_v<U, std::uint8_t>) {
        v.u8(value);
    } else if constexpr (IsFixedText<U>::value) {
        v.chars(value.bytes);
    } else if constexpr (IsStdArray<U>::value) {
        // An array of uint8_t is an opaque area. It is passed to raw() as one block rather than as
        // N u8 calls, so reserved bytes round-trip unchanged through decode and encode. Any other
        // array recurses per element: an array of three sub-records visits each one's fields in
        // turn.
        if constexpr (std::is_same_v<typename U::value_type, std::uint8_t>) {
            v.raw(value);
        } else {
            for (auto& element : value)
                visitValue(v, element);
        }
    } else {
        visitRecord(v, value);
    }
}

// The requires clause picks the overload by record type while accepting a const record (encoder,
// size counter) or a mutable one (decoder). These five fields must total 44 bytes, as checked at
// the end of the file.
template <typename V, typename R>
requires std::is_same_v<std::remove_const_t<R>, ToolEntry>
constexpr void visitFields(V& v, R& t) {
    v.field("name", t.name);
    v.field("standPosition", t.standPosition);
    v.field("lengthOffset", t.lengthOffset);
    v.field("autoChange", t.autoChange);
    v.field("carouselSlot", t.carouselSlot);
}

// The four gains must total 16 bytes, as checked below.
template <typename V, typename R>
requires std::is_same_v<std::remove_const_t<R>, ServoGains>
constexpr void visitFields(V& v, R& g) {
    v.field("kp", g.kp);
    v.field("ki", g.ki);
    v.field("kd", g.kd);
    v.field("il", g.il);
}

// These three fields must total 50 bytes, as checked below.
template <typename V, typename R>
requires std::is_same_v<std::remove_const_t<R>, WorkOffset>
constexpr void visitFields(V& v, R& w) {
    v.field("position", w.position);
    v.field("active", w.active);
    v.field("name", w.name);
}

template <typename V, typename R>
requires std::is_same_v<std::remove_const_t<R>, SpindleSettings>
constexpr void visitFields(V& v, R& s) {
    v.field("rpm", s.rpm);
    v.field("mode", s.mode);
    v.field("delay", s.delay);
    v.field("maxRpm", s.maxRpm);
    v.field("minRpm", s.minRpm);
    v.field("control", s.control);
}

// Two fields, 8 bytes in all.
template <typename V, typename R>
requires std::is_same_v<std::remove_const_t<R>, ToolXYOffset>
constexpr void visitFields(V& v, R& o) {
    v.field("x", o.x);
    v.field("y", o.y);
}

template <typename V, typename R>
requires std::is_same_v<std::remove_const_t<R>, MachineConfig>
constexpr void visitFields(V& v, R& c) {
    v.field("rapidSpeed", c.rapidSpeed);
    v.field("cutSpeed", c.cutSpeed);
    v.field("rapidAccel", c.rapidAccel);
    v.field("cutAccel", c.cutAccel);
    v.field("overrideSpeeds", c.overrideSpeeds);
    v.field("jogSpeed", c.jogSpeed);
    v.field("jogAccel", c.jogAccel);
    v.field("swapXY", c.swapXY);
    v.field("metricUnits", c.metricUnits);
    v.field("axisScale", c.axisScale);
    v.field("homeBackoff", c.homeBackoff);
    v.field("homeOnIndex", c.homeOnIndex);
    v.field("rotaryAxis", c.rotaryAxis);
    v.field("homeSpeed", c.homeSpeed);
    v.field("homeAccel", c.homeAccel);
    v.field("tools", c.tools);
    v.field("servoGains", c.servoGains);
    v.field("moveToOriginBeforeRun", c.moveToOriginBeforeRun);
    v.field("defaultJogStep", c.defaultJogStep);
    v.field("defaultJogContinuous", c.defaultJogContinuous);
    v.field("lastProgramFolder", c.lastProgramFolder);
    v.field("reserved5082", c.reserved5082);
    v.field("baseAddress", c.baseAddress);
    v.field("plugAndPlay", c.plugAndPlay);
    v.field("toolchangerPresent", c.toolchangerPresent);
    v.field("pauseForManualChange", c.pauseForManualChange);
    v.field("approachClearance", c.approachClearance);
    v.field("exitDistance", c.exitDistance);
    v.field("workOffsets", c.workOffsets);
    v.field("workOffsetAuto", c.workOffsetAuto);
    v.field("spindle", c.spindle);
    v.field("ignoreToolSensor", c.ignoreToolSensor);
    v.field("touchPadThickness", c.touchPadThickness);
    v.field("pauseRetractRelative", c.pauseRetractRelative);
    v.field("pauseRetractDistance", c.pauseRetractDistance);
    v.field("touchpadOnAccessory", c.touchpadOnAccessory);
    v.field("toolXYOffsets", c.toolXYOffsets);
    v.field("jogPresetHigh", c.jogPresetHigh);
    v.field("jogPresetLow", c.jogPresetLow);
    v.field("restoreOriginOnStart", c.restoreOriginOnStart);
    v.field("setupPassword", c.setupPassword);
    v.field("allowFeedOverride", c.allowFeedOverride);
    v.field("hskToolchanger", c.hskToolchanger);
    v.field("touchTestPassed", c.touchTestPassed);
    v.field("plotsEnabled", c.plotsEnabled);
    v.field("kernelPriorityForJog", c.kernelPriorityForJog);
    v.field("disableLogging", c.disableLogging);
    v.field("autoHomeSoftLimits", c.autoHomeSoftLimits);
    v.field("returnToStartAfterRun", c.returnToStartAfterRun);
    v.field("kernelPriorityNT", c.kernelPriorityNT);
    v.field("returnZToStart", c.returnZToStart);
    v.field("reverseXYHomeOrder", c.reverseXYHomeOrder);
    v.field("useDoorInterlock", c.useDoorInterlock);
    v.field("cycleCoolantOnPause", c.cycleCoolantOnPause);
    v.field("linearGotoInJog", c.linearGotoInJog);
    v.field("arrayEnabled", c.arrayEnabled);
    v.field("serialToolchanger", c.serialToolchanger);
    v.field("backlashM1", c.backlashM1);
    v.field("backlashM2", c.backlashM2);
    v.field("remoteBoxMode", c.remoteBoxMode);
    v.field("backlashM4", c.backlashM4);
    v.field("toolchangerComPort", c.toolchangerComPort);
    v.field("carouselAccel", c.carouselAccel);
    v.field("carouselSpeed", c.carouselSpeed);
    v.field("arrayStepoverX", c.arrayStepoverX);
    v.field("arrayStepoverY", c.arrayStepoverY);
    v.field("arrayCountX", c.arrayCountX);
    v.field("arrayCountY", c.arrayCountY);
    v.field("ioControllerComPort", c.ioControllerComPort);
    v.field("probeReleaseTimeout", c.probeReleaseTimeout);
    v.field("reserved11132", c.reserved11132);
    v.field("softLimit", c.softLimit);
    v.field("reserved11224", c.reserved11224);
    v.field("reserved11488", c.reserved11488);
    v.field("reserved12038", c.reserved12038);
    v.field("serialIoController", c.serialIoController);
    v.field("auxOutputLabel", c.auxOutputLabel);
    v.field("reserved12146", c.reserved12146);
    v.field("reserved12206", c.reserved12206);
}

// Through enter and leave a visitor can follow nesting; Writer, Reader and SizeCounter ignore
// them.
template <typename V, typename R>
constexpr void visitRecord(V& v, R& r) {
    v.enter();
    visitFields(v, r);
    v.leave();
}

// Counts bytes; used at compile time to hold the record sizes to the file format.
struct SizeCounter {
    // The widths match Writer and Reader: bools and i16 take 2 bytes, floats take 4, and text and
    // raw areas take their full N.
    std::size_t size = 0;
    constexpr void f32(const float&) { size += 4; }
    constexpr void bool16(const bool&) { size += 2; }
    constexpr void i16(const std::int16_t&) { size += 2; }
    constexpr void u8(const std::uint8_t&) { size += 1; }
    template <std::size_t N>
    constexpr void chars(const std::array<char, N>&) {
        size += N;
    }
    template <std::size_t N>
    constexpr void raw(const std::array<std::uint8_t, N>&) {
        size += N;
    }
    template <typename T>
    constexpr void field(const char*, const T& value) {
        visitValue(*this, value);
    }
    constexpr void enter() {}
    constexpr void leave() {}
};

// Constexpr, so the record sizes can be checked by static_assert when building.
template <typename R>
constexpr std::size_t encodedSize() {
    SizeCounter counter;
    const R record{};
    visitRecord(counter, record);
    return counter.size;
}

// The sub-record widths of the file format. Changing one of the visitFields lists above breaks the
// build here.
static_assert(encodedSize<ToolEntry>() == 44);
static_assert(encodedSize<ServoGains>() == 16);
static_assert(encodedSize<WorkOffset>() == 50);
static_assert(encodedSize<SpindleSettings>() == 18);
static_assert(encodedSize<ToolXYOffset>() == 8);

}  // namespace vantor::record
