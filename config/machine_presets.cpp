/*
 * Puts a machine family's defaults into a MachineConfig and turns a servo gain preset into
 * per-motor gains. fillMachinePreset checks the preset number before writing anything, takes
 * encoder scales from a table indexed by preset - 1, and branches on presets 1 and 5 for gains and
 * speeds; everything else it sets is the same for all five presets.
 */
#include "config/machine_presets.h"

namespace vantor {

namespace {

struct PresetScales {
    float x, y, z;
};

// Signed counts per unit for X, Y and Z, one row per preset 1..5; axisScale entries 3..7 keep
// their values.
constexpr std::array<PresetScales, 5> kPresetScales{{
    {-10160, 5080, -20320},
    {-20320, -20320, -20320},
    {-12192, -7620, 20320},
    {20320, 20320, -20320},
    {20320, 20320, 20320},
}};

constexpr std::size_t kZ = 2;

}  // namespace

bool fillMachinePreset(MachineConfig& c, int preset, std::string_view programFolder) {
    if (preset < kFirstMachinePreset || preset > kLastMachinePreset) return false;
    const bool halden = preset == 1;

    // All 101 tool entries are wiped, so no stand position or offset survives a change of preset.
    for (std::size_t tool = 0; tool < kToolEntries; ++tool) {
        ToolEntry& t = c.tools[tool];
        t.autoChange = false;
        t.lengthOffset = 0;
        t.name.clear();
        t.standPosition = {};
        c.toolXYOffsets[tool] = {};
        t.carouselSlot = 0;
    }

    c.toolchangerPresent = false;
    c.serialToolchanger = false;
    c.toolchangerComPort = 1;
    c.spindle.rpm = 6000;
    c.spindle.mode = 2;
    c.spindle.delay = 1;
    c.spindle.minRpm = 6000;
    c.spindle.maxRpm = 18000;
    c.spindle.control = kSpindleControlNone;

    // The range check above keeps the index at 0..4: preset 3 takes row 2, {-12192, -7620, 20320}.
    const PresetScales& scales = kPresetScales[static_cast<std::size_t>(preset - 1)];
    c.axisScale[0] = scales.x;
    c.axisScale[1] = scales.y;
    c.axisScale[2] = scales.z;

    for (std::size_t axis = 0; axis < kAxisEntries; ++axis) {
        ServoGains& g = c.servoGains[axis];
        // Preset 1 gets kp 600 and kd 2000, presets 2..4 get kp 125 and kd 600; preset 5 keeps its
        // kp and kd and only gets ki and il of 15.
        if (halden) {
            g.kp = 600;
            g.kd = 2000;
        } else if (preset != 5) {
            g.kp = 125;
            g.kd = 600;
        }
        g.ki = 15;
        g.il = 15;
        c.homeSpeed[axis] = 100;
        c.homeAccel[axis] = 40;
        c.rotaryAxis[axis] = false;
        c.homeOnIndex[axis] = false;
        const bool z = axis == kZ;
        c.homeBackoff[axis] = z ? -0.1f : 0.1f;
        // Preset 1 gives Z 200 and the other axes 800; any other preset gives Z 100 and the others
        // 200.
        c.rapidSpeed[axis] = halden ? (z ? 200 : 800) : (z ? 100 : 200);
        c.cutSpeed[axis] = z ? 50 : 100;
        c.rapidAccel[axis] = halden ? 40 : 20;
        c.cutAccel[axis] = halden ? 15 : 10;
    }

    // Only work offsets 0..10 are reset; 11..100 keep their values.
    for (std::size_t offset = 0; offset <= 10; ++offset) {
        WorkOffset& w = c.workOffsets[offset];
        w.position = {};
        w.active = false;
        w.name.clear();
    }
    c.softLimit = {};

    c.overrideSpeeds = true;
    c.jogSpeed = 200;
    c.jogAccel = 20;
    c.swapXY = true;
    // metricUnits is false, so every length and speed set here is an inch value.
    c.metricUnits = false;
    c.moveToOriginBeforeRun = true;
    c.defaultJogStep = 0.1f;
    c.defaultJogContinuous = true;
    c.lastProgramFolder.assign(programFolder);
    c.baseAddress = 0;
    c.plugAndPlay = true;
    c.pauseForManualChange = true;
    c.auxOutputLabel.clear();

    c.approachClearance = {};
    c.approachClearance[1] = 5;
    c.exitDistance = {};
    c.exitDistance[1] = 2;
    c.exitDistance[2] = 0.3f;

    c.workOffsetAuto = false;
    c.ignoreToolSensor = false;
    c.touchPadThickness = 0.375f;
    c.pauseRetractRelative = true;
    c.pauseRetractDistance = 0;
    c.touchpadOnAccessory = false;
    c.jogPresetHigh = 200;
    c.jogPresetLow = 20;
    c.restoreOriginOnStart = false;
    c.setupPassword.clear();
    c.allowFeedOverride = true;
    c.hskToolchanger = false;
    c.touchTestPassed = false;
    c.plotsEnabled = false;
    c.kernelPriorityForJog = false;
    c.disableLogging = false;
    c.autoHomeSoftLimits = false;
    c.returnToStartAfterRun = true;
    c.returnZToStart = true;
    c.kernelPriorityNT = true;
    c.backlashM1 = 0;
    c.backlashM2 = 0;
    c.backlashM4 = 0;
    c.remoteBoxMode = 0;
    c.carouselAccel = 75;
    c.carouselSpeed = 200000;
    return true;
}

// Each motor takes its own kp, while ki, kd and il are shared: the servo gantry preset gives M3 kp
// 200 and the others 300, all with kd 1000.
std::array<ServoGains, 4> servoGainsOf(const ServoGainPreset& preset) {
    std::array<ServoGains, 4> gains{};
    for (std::size_t motor = 0; motor < gains.size(); ++motor)
        gains[motor] = ServoGains{preset.kp[motor], preset.ki, preset.kd, preset.il};
    return gains;
}

}  // namespace vantor
