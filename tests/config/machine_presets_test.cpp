/*
 * Tests fillMachinePreset, which writes a numbered preset's axis scales, servo gains, speeds,
 * accelerations and other defaults into a MachineConfig. It returns false and changes nothing for
 * numbers outside 1..5. The tests check which fields each preset writes and that fields it does
 * not name keep their values. They also tie the kMachineModels captions to presets and check the
 * per-motor servo gain presets.
 */
#include "config/machine_presets.h"

#include <gtest/gtest.h>

#include "config/config_record.h"

namespace vantor {
namespace {

// Each row holds what differs between presets. Everything checked outside the row is shared by all
// five presets.
TEST(MachinePresets, ScalesGainsAndSpeedsFollowThePreset) {
    struct Case {
        int preset;
        std::array<float, 3> scale;
        float kp, kd, rapidXY, rapidZ, rapidAccel, cutAccel;
    };
    const Case cases[] = {
        {1, {-10160, 5080, -20320}, 600, 2000, 800, 200, 40, 15},
        {2, {-20320, -20320, -20320}, 125, 600, 200, 100, 20, 10},
        {3, {-12192, -7620, 20320}, 125, 600, 200, 100, 20, 10},
        {4, {20320, 20320, -20320}, 125, 600, 200, 100, 20, 10},
        {5, {20320, 20320, 20320}, 0, 0, 200, 100, 20, 10},  // gains untouched: zero at first start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        MachineConfig config;
        // The third argument becomes lastProgramFolder, as checked below.
        ASSERT_TRUE(fillMachinePreset(config, c.preset, "/opt/vantor"));
        for (std::size_t axis = 0; axis < 3; ++axis)
            EXPECT_EQ(config.axisScale[axis], c.scale[axis]);
        // Speeds and gains are checked for all eight axes. Index 2 (Z) takes its own rapid and cut
        // speeds and a negative home backoff.
        for (std::size_t axis = 0; axis < 8; ++axis) {
            EXPECT_EQ(config.servoGains[axis].kp, c.kp);
            EXPECT_EQ(config.servoGains[axis].kd, c.kd);
            EXPECT_EQ(config.servoGains[axis].ki, 15.0f);
            EXPECT_EQ(config.servoGains[axis].il, 15.0f);
            EXPECT_EQ(config.rapidSpeed[axis], axis == 2 ? c.rapidZ : c.rapidXY);
            EXPECT_EQ(config.cutSpeed[axis], axis == 2 ? 50.0f : 100.0f);
            EXPECT_EQ(config.homeBackoff[axis], axis == 2 ? -0.1f : 0.1f);
            EXPECT_EQ(config.rapidAccel[axis], c.rapidAccel);
            EXPECT_EQ(config.cutAccel[axis], c.cutAccel);
        }
        // Presets set only the first three scales.
        EXPECT_EQ(config.axisScale[3], 0.0f);  // the A axis stays absent
        EXPECT_TRUE(config.swapXY);
        EXPECT_FALSE(config.metricUnits);
        EXPECT_TRUE(config.plugAndPlay);
        EXPECT_EQ(config.lastProgramFolder.text(), "/opt/vantor");
        EXPECT_EQ(config.approachClearance, (std::array<float, 4>{0, 5, 0, 0}));
        EXPECT_EQ(config.exitDistance, (std::array<float, 4>{0, 2, 0.3f, 0}));
        EXPECT_EQ(config.carouselSpeed, 200000.0f);
        EXPECT_EQ(config.spindle.rpm, 6000.0f);
        EXPECT_EQ(config.spindle.mode, 2);
    }
}

TEST(MachinePresets, FieldsThePresetDoesNotNameKeepTheirValues) {
    MachineConfig config;
    config.axisScale[3] = 5000;
    config.servoGains[0] = {1, 2, 3, 4};
    config.probeReleaseTimeout = 30;
    config.useDoorInterlock = true;
    config.workOffsets[11].active = true;
    ASSERT_TRUE(fillMachinePreset(config, 5, "/x"));
    EXPECT_EQ(config.axisScale[3], 5000.0f);
    // Preset 5 replaces only the second and fourth gains with 15, so 1 and 3 stay as they were.
    EXPECT_EQ(config.servoGains[0], (ServoGains{1, 15, 3, 15}));
    EXPECT_EQ(config.probeReleaseTimeout, 30.0f);
    EXPECT_TRUE(config.useDoorInterlock);
    EXPECT_TRUE(config.workOffsets[11].active);

    const MachineConfig before = config;
    // Both refusals are checked against the same snapshot, so neither call may change anything.
    EXPECT_FALSE(fillMachinePreset(config, 0, "/x"));
    EXPECT_FALSE(fillMachinePreset(config, 6, "/x"));
    EXPECT_EQ(config, before);
}

// The first-time setup's models in their order, each with the machine its preset describes (the
// scales tell the presets apart): "KR Plus / KRX" and "High Power Servo Marlow" are one machine.
TEST(MachinePresets, EachModelGetsItsMachine) {
    struct Case {
        std::string_view caption;
        std::array<float, 3> scale;
    };
    const Case cases[] = {
        {"Halden Class", {-10160, 5080, -20320}},
        {"KR Series", {-20320, -20320, -20320}},
        {"KR Plus / KRX", {-12192, -7620, 20320}},
        {"Servo RVT / KR Tabletop", {20320, 20320, -20320}},
        {"High Power Servo Marlow", {-12192, -7620, 20320}},
        {"Low Power Servo Marlow", {20320, 20320, 20320}},
    };
    // Requiring equal sizes makes an added or removed model fail the test instead of going
    // unchecked.
    ASSERT_EQ(std::size(cases), kMachineModels.size());
    std::vector<ConfigRecordBytes> records;
    for (std::size_t i = 0; i < kMachineModels.size(); ++i) {
        SCOPED_TRACE(cases[i].caption);
        EXPECT_EQ(kMachineModels[i].caption, cases[i].caption);
        MachineConfig config;
        ASSERT_TRUE(fillMachinePreset(config, kMachineModels[i].preset, "/f"));
        EXPECT_EQ(
            (std::array<float, 3>{config.axisScale[0], config.axisScale[1], config.axisScale[2]}),
            cases[i].scale);
        records.push_back(encodeConfigRecord(config));
    }
    // Only the two that share a machine give the same configuration.
    for (std::size_t a = 0; a < records.size(); ++a)
        for (std::size_t b = a + 1; b < records.size(); ++b)
            EXPECT_EQ(records[a] == records[b], a == 2 && b == 4) << a << " " << b;
}

// servoGainsOf expands one preset into gains for each motor. In the first preset, motors 2 and 3
// differ only in their first gain.
TEST(ServoGainPresets, FillTheFourMotorsGains) {
    const auto gantry = servoGainsOf(kServoGainPresets[0]);
    EXPECT_EQ(gantry[2], (ServoGains{200, 15, 1000, 15}));
    EXPECT_EQ(gantry[3], (ServoGains{300, 15, 1000, 15}));
    EXPECT_EQ(servoGainsOf(kServoGainPresets[1])[0], (ServoGains{125, 15, 600, 15}));
    EXPECT_EQ(servoGainsOf(kServoGainPresets[2])[1], (ServoGains{600, 15, 2000, 15}));
}

}  // namespace
}  // namespace vantor
