/*
 * Decodes one 3050-byte legacy record into a MachineConfig. A LegacyReader holds a position in the
 * bytes, and each call takes the next little-endian value and moves that position on, so the order
 * of the calls in applyLegacyRecord is itself the byte layout. The reader is rebuilt at absolute
 * offsets to step over gaps, and tools 11..100, which the old layout lacks, are cleared before any
 * reading.
 */
#include "config/legacy_config.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace vantor {

namespace {

// Reads little-endian values from the legacy record starting at a given offset.
class LegacyReader {
  public:
    LegacyReader(std::span<const std::uint8_t, kLegacyRecordSize> bytes, std::size_t at)
        : bytes_(bytes), at_(at) {}

    // Reinterprets the four bytes as a float: bytes 00 00 80 3F make 0x3F800000, which is 1.0f.
    float f32() { return std::bit_cast<float>(get(4)); }
    // Goes through uint16 so the sign comes from bit 15: bytes FF FF give 0xFFFF and then -1.
    std::int16_t i16() { return static_cast<std::int16_t>(static_cast<std::uint16_t>(get(2))); }
    bool bool16() { return get(2) != 0; }
    std::uint8_t u8() { return bytes_[at_++]; }
    template <std::size_t N>
    void f32s(std::array<float, N>& out) {
        for (float& x : out)
            x = f32();
    }
    template <std::size_t N>
    void bools(std::array<bool, N>& out) {
        for (auto&& b : out)
            b = bool16();
    }
    template <std::size_t N>
    void chars(std::array<char, N>& out) {
        // Copies the text raw, blanks and NULs included, so FixedText keeps the bytes exactly as
        // read.
        std::memcpy(out.data(), bytes_.data() + at_, N);
        at_ += N;
    }

  private:
    // Assembles n bytes lowest first: for n = 2, the bytes 34 12 give 0x1234.
    std::uint32_t get(int n) {
        std::uint32_t value = 0;
        for (int i = 0; i < n; ++i)
            value |= std::uint32_t{bytes_[at_++]} << (8 * i);
        return value;
    }

    std::span<const std::uint8_t, kLegacyRecordSize> bytes_;
    std::size_t at_;
};

constexpr std::size_t kLegacyTools = 11;
constexpr std::size_t kLegacyWorkOffsets = 11;

void clearTool(MachineConfig& config, std::size_t tool) {
    ToolEntry& t = config.tools[tool];
    t.autoChange = false;
    t.lengthOffset = 0;
    t.name.clear();
    t.standPosition = {};
    t.carouselSlot = 0;
    config.toolXYOffsets[tool] = {};
}

}  // namespace

void applyLegacyRecord(std::span<const std::uint8_t, kLegacyRecordSize> legacy, MachineConfig& c) {
    c.toolXYOffsets[0] = {};
    c.tools[0].lengthOffset = 0;
    for (std::size_t tool = kLegacyTools; tool < kToolEntries; ++tool)
        clearTool(c, tool);

    LegacyReader r(legacy, 0);
    r.f32s(c.rapidSpeed);
    r.f32s(c.cutSpeed);
    r.f32s(c.rapidAccel);
    r.f32s(c.cutAccel);
    c.overrideSpeeds = r.bool16();  // 128
    c.jogSpeed = r.f32();           // 130
    c.jogAccel = r.f32();
    c.swapXY = r.bool16();  // 138
    c.metricUnits = r.bool16();
    r.f32s(c.axisScale);  // 142
    r.f32s(c.homeBackoff);
    r.bools(c.homeOnIndex);  // 206
    r.bools(c.rotaryAxis);
    r.f32s(c.homeSpeed);  // 238
    r.f32s(c.homeAccel);

    // 20 name bytes, four position floats, the length offset, the flag and a two-byte slot make 44
    // bytes, so eleven tools end at 786.
    for (std::size_t tool = 0; tool < kLegacyTools; ++tool) {  // 302, 44 bytes each
        ToolEntry& t = c.tools[tool];
        r.chars(t.name.bytes);
        r.f32s(t.standPosition);
        t.lengthOffset = r.f32();
        t.autoChange = r.bool16();
        r.i16();  // the old carousel slot is not carried over
        t.carouselSlot = 0;
    }
    for (ServoGains& g : c.servoGains) {  // 786
        g.kp = r.f32();
        g.ki = r.f32();
        g.kd = r.f32();
        g.il = r.f32();
    }
    c.moveToOriginBeforeRun = r.bool16();  // 914
    c.defaultJogStep = r.f32();
    c.defaultJogContinuous = r.bool16();
    r.chars(c.lastProgramFolder.bytes);

    // The folder text ends at 1122, so restarting at 1128 skips bytes 1122..1127, which no field
    // here takes.
    r = LegacyReader(legacy, 1128);
    c.baseAddress = r.i16();
    c.plugAndPlay = r.bool16();
    c.toolchangerPresent = r.bool16();
    c.pauseForManualChange = r.bool16();
    r.f32s(c.approachClearance);  // 1136
    r.f32s(c.exitDistance);
    for (std::size_t offset = 0; offset < kLegacyWorkOffsets; ++offset) {  // 1168, 30 bytes each
        WorkOffset& w = c.workOffsets[offset];
        r.f32s(w.position);
        w.active = r.bool16();
        w.name.clear();
    }
    c.workOffsetAuto = r.bool16();  // 1498
    c.spindle.rpm = r.f32();        // 1500
    // Mode and control are one byte each, so delay, maxRpm and minRpm start at the odd offsets
    // 1505, 1509 and 1513; the byte-wise reader needs no alignment.
    c.spindle.mode = r.u8();
    c.spindle.delay = r.f32();
    c.spindle.maxRpm = r.f32();
    c.spindle.minRpm = r.f32();
    c.spindle.control = r.u8();
    c.ignoreToolSensor = r.bool16();  // 1518
    c.touchPadThickness = r.f32();
    c.pauseRetractRelative = r.bool16();
    c.pauseRetractDistance = r.f32();
    c.touchpadOnAccessory = r.bool16();
    for (std::size_t tool = 0; tool < kLegacyTools; ++tool) {  // 1532
        c.toolXYOffsets[tool].x = r.f32();
        c.toolXYOffsets[tool].y = r.f32();
    }

    r = LegacyReader(legacy, 1620);
    c.jogPresetHigh = r.f32();
    c.jogPresetLow = r.f32();
    c.restoreOriginOnStart = r.bool16();
    r.chars(c.setupPassword.bytes);
    c.allowFeedOverride = r.bool16();  // 1650
    c.hskToolchanger = r.bool16();
    c.touchTestPassed = r.bool16();
    c.plotsEnabled = r.bool16();
    c.kernelPriorityForJog = r.bool16();
    c.disableLogging = r.bool16();
    c.autoHomeSoftLimits = r.bool16();
    c.returnToStartAfterRun = r.bool16();
    c.kernelPriorityNT = r.bool16();

    // The nine flags end at 1668, so bytes 1668..1681 are skipped.
    r = LegacyReader(legacy, 1682);
    c.backlashM1 = r.f32();
    c.backlashM2 = r.f32();
    c.remoteBoxMode = r.f32();
    c.backlashM4 = 0;

    r = LegacyReader(legacy, 1782);
    r.f32s(c.softLimit);

    // A touch-pad thickness whose magnitude is above 500 is replaced with 0.375, the same value
    // fillMachinePreset sets.
    if (std::fabs(c.touchPadThickness) > 500) c.touchPadThickness = 0.375f;
}

}  // namespace vantor
