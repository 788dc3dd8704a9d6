#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "config/fixed_text.h"

namespace vantor {

// Every machine parameter, as one fixed-layout record. The file "default.cfg" holds it twice
// (config_record.h has the byte layout): record 1 in the operator's unit system, record 2 the
// same values converted to the other one. Lengths are in the record's units (inch or mm),
// accelerations in units per second squared. Axis arrays have 8
// entries; 0..3 are X, Y, Z, A (motors M1..M4) and 4..7 are carried but unused.
// Speeds are kept in units per minute (as the operator types them and as F words read); the
// motion operations take units per second.

inline constexpr std::size_t kAxisEntries = 8;
inline constexpr std::size_t kToolEntries = 101;  // tool numbers 0..100; 0 means "no tool"
inline constexpr std::size_t kWorkOffsetEntries = 101;

template <std::size_t N>
using ReservedBytes = std::array<std::uint8_t, N>;  // carried byte for byte, never interpreted

struct ToolEntry {
    FixedText<20> name;
    std::array<float, 4> standPosition{};  // machine position of the tool's stand, M1..M4
    float lengthOffset = 0;
    bool autoChange = false;
    std::int16_t carouselSlot = 0;

    friend bool operator==(const ToolEntry&, const ToolEntry&) = default;
};

struct ServoGains {
    float kp = 0;
    float ki = 0;
    float kd = 0;
    float il = 0;

    friend bool operator==(const ServoGains&, const ServoGains&) = default;
};

struct WorkOffset {
    std::array<float, 7> position{};  // X, Y, Z, A and three unused entries
    bool active = false;
    FixedText<20> name;

    friend bool operator==(const WorkOffset&, const WorkOffset&) = default;
};

// Spindle control forms of SpindleSettings::control.
enum SpindleControl : std::uint8_t {
    kSpindleControlNone = 0,
    kSpindleControlAnalog = 1,
    kSpindleControlDigital3Bit = 2,
    kSpindleControlAnalogRiser = 3,
};

struct SpindleSettings {
    float rpm = 0;          // speed set by the operator
    std::uint8_t mode = 0;  // 0 Off, 1 On, 2 Auto
    float delay = 0;        // seconds to wait after switching the spindle
    float maxRpm = 0;
    float minRpm = 0;
    std::uint8_t control = kSpindleControlNone;

    friend bool operator==(const SpindleSettings&, const SpindleSettings&) = default;
};

struct ToolXYOffset {
    float x = 0;
    float y = 0;

    friend bool operator==(const ToolXYOffset&, const ToolXYOffset&) = default;
};

struct MachineConfig {
    std::array<float, kAxisEntries> rapidSpeed{};
    std::array<float, kAxisEntries> cutSpeed{};  // Z entry: plunge speed
    std::array<float, kAxisEntries> rapidAccel{};
    std::array<float, kAxisEntries> cutAccel{};
    bool overrideSpeeds = false;
    float jogSpeed = 0;
    float jogAccel = 0;
    bool swapXY = false;
    bool metricUnits = false;
    std::array<float, kAxisEntries> axisScale{};  // encoder counts per unit, signed; 0 = absent
    std::array<float, kAxisEntries> homeBackoff{};
    std::array<bool, kAxisEntries> homeOnIndex{};
    std::array<bool, kAxisEntries> rotaryAxis{};
    std::array<float, kAxisEntries> homeSpeed{};
    std::array<float, kAxisEntries> homeAccel{};
    std::array<ToolEntry, kToolEntries> tools{};
    std::array<ServoGains, kAxisEntries> servoGains{};
    bool moveToOriginBeforeRun = false;
    float defaultJogStep = 0;
    bool defaultJogContinuous = false;
    FixedText<200> lastProgramFolder;
    ReservedBytes<4> reserved5082{};
    std::int16_t baseAddress = 0;
    bool plugAndPlay = false;
    bool toolchangerPresent = false;
    bool pauseForManualChange = false;
    std::array<float, 4> approachClearance{};
    std::array<float, 4> exitDistance{};
    std::array<WorkOffset, kWorkOffsetEntries> workOffsets{};
    bool workOffsetAuto = false;
    SpindleSettings spindle{};
    bool ignoreToolSensor = false;
    float touchPadThickness = 0;
    bool pauseRetractRelative = false;
    float pauseRetractDistance = 0;
    bool touchpadOnAccessory = false;
    std::array<ToolXYOffset, kToolEntries> toolXYOffsets{};
    float jogPresetHigh = 0;
    float jogPresetLow = 0;
    bool restoreOriginOnStart = false;
    FixedText<20> setupPassword;  // lower case; blank means no password
    bool allowFeedOverride = false;
    bool hskToolchanger = false;
    bool touchTestPassed = false;
    bool plotsEnabled = false;
    bool kernelPriorityForJog = false;
    bool disableLogging = false;
    bool autoHomeSoftLimits = false;
    bool returnToStartAfterRun = false;
    bool kernelPriorityNT = false;
    bool returnZToStart = false;
    bool reverseXYHomeOrder = false;
    bool useDoorInterlock = false;
    bool cycleCoolantOnPause = false;
    bool linearGotoInJog = false;
    bool arrayEnabled = false;
    bool serialToolchanger = false;
    float backlashM1 = 0;  // encoder pulses
    float backlashM2 = 0;
    float remoteBoxMode = 0;  // 0..4
    float backlashM4 = 0;
    float toolchangerComPort = 0;
    float carouselAccel = 0;
    float carouselSpeed = 0;
    float arrayStepoverX = 0;
    float arrayStepoverY = 0;
    float arrayCountX = 0;
    float arrayCountY = 0;
    float ioControllerComPort = 0;
    float probeReleaseTimeout = 0;  // seconds, 1..200
    ReservedBytes<48> reserved11132{};
    std::array<float, 11> softLimit{};  // entries 0..3 for M1..M4
    ReservedBytes<264> reserved11224{};
    ReservedBytes<550> reserved11488{};  // eleven unused work-offset records
    ReservedBytes<86> reserved12038{};
    bool serialIoController = false;
    FixedText<20> auxOutputLabel;
    ReservedBytes<60> reserved12146{};
    ReservedBytes<220> reserved12206{};

    friend bool operator==(const MachineConfig&, const MachineConfig&) = default;
};

}  // namespace vantor
