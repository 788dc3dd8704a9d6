#include "config/legacy_config.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "config/config_record.h"
#include "config/config_store.h"
#include "testing/scripted_operator.h"
#include "testing/virtual_clock.h"
#include "tests/support/temp_folder.h"

namespace vantor {
namespace {

using test::TempFolder;

// Builds a file of the previous 6100-byte layout with recognisable values.
class LegacyFile {
  public:
    LegacyFile() : bytes_(kLegacyFileSize, 0) {}

    void f32(std::size_t at, float value) { put(at, std::bit_cast<std::uint32_t>(value), 4); }
    void i16(std::size_t at, std::int16_t value) { put(at, static_cast<std::uint16_t>(value), 2); }
    void text(std::size_t at, const std::string& value, std::size_t size) {
        std::memset(bytes_.data() + at, ' ', size);
        std::memcpy(bytes_.data() + at, value.data(), value.size());
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  private:
    void put(std::size_t at, std::uint32_t value, int n) {
        for (int i = 0; i < n; ++i)
            bytes_[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    std::vector<std::uint8_t> bytes_;
};

TEST(LegacyConfig, SixThousandHundredByteFileIsConvertedToTheCurrentLayout) {
    LegacyFile legacy;
    // A machine's axes, speeds and jogging, so that the converted record can be driven.
    for (int axis = 0; axis < 3; ++axis) {
        for (int speedTable : {0, 32, 64, 96, 238, 270})  // rapid, cut, accelerations, homing
            legacy.f32(speedTable + 4 * axis, 10);
        legacy.f32(142 + 4 * axis, -20320);  // axisScale
    }
    legacy.f32(130, 100);                      // jogSpeed
    legacy.f32(134, 10);                       // jogAccel
    legacy.f32(914 + 2, 0.1f);                 // defaultJogStep
    legacy.f32(0, 250);                        // rapidSpeed[0]
    legacy.i16(138, -1);                       // swapXY
    legacy.f32(142, -20320);                   // axisScale[0]
    legacy.text(302 + 2 * 44, "ENDMILL", 20);  // tool 2 name
    legacy.f32(302 + 2 * 44 + 36, 1.25f);      // tool 2 length offset
    legacy.i16(302 + 2 * 44 + 42, 7);          // tool 2 carousel slot: not carried
    legacy.f32(786 + 16 * 1, 125);             // servoGains[1].kp
    legacy.text(914 + 8, "/home/op/parts", 200);
    legacy.i16(1128 + 2, -1);              // plugAndPlay
    legacy.f32(1168 + 3 * 30 + 4, 4.5f);   // work offset 3, Y
    legacy.i16(1168 + 3 * 30 + 28, -1);    // work offset 3 active
    legacy.f32(1500 + 9, 18000);           // spindle.maxRpm
    legacy.f32(1518 + 2, 900);             // touchPadThickness out of range
    legacy.f32(1532 + 8 * 4, 0.5f);        // toolXYOffsets[4].x
    legacy.text(1620 + 10, "secret", 20);  // setupPassword
    legacy.i16(1650 + 2 * 5, -1);          // disableLogging
    legacy.f32(1682 + 8, 3);               // remoteBoxMode
    legacy.f32(1782 + 4 * 2, -7.5f);       // softLimit[2]

    TempFolder folder;
    VirtualClock clock;
    ScriptedOperator op(clock);
    ConfigStore store(folder.path(), op);
    test::writeBytes(store.filePath(), legacy.bytes());
    // What the tools that work without the program read from it (vantor-pp --settings-from).
    const MachineConfig readAlone = readConfigFile(store.filePath());
    // Leftovers in memory from before (at start-up this is all zero) must not survive.
    store.config.tools[50].name.assign("OLD");
    store.config.toolXYOffsets[80] = {1, 2};
    store.config.backlashM4 = 9;

    ASSERT_TRUE(store.convertLegacyConfig());
    EXPECT_EQ(test::readBytes(store.filePath()).size(), kConfigFileSize);

    store.loadConfig();
    const MachineConfig& c = store.config;
    EXPECT_TRUE(op.shown().empty());  // no first-time setup
    EXPECT_TRUE(readAlone == c) << "read alone, the file gives what start-up makes of it";
    EXPECT_TRUE(readConfigFile(store.filePath()) == c);
    EXPECT_EQ(c.rapidSpeed[0], 250.0f);
    EXPECT_TRUE(c.swapXY);
    EXPECT_EQ(c.axisScale[0], -20320.0f);
    EXPECT_EQ(c.tools[2].name.text(), "ENDMILL");
    EXPECT_EQ(c.tools[2].lengthOffset, 1.25f);
    EXPECT_EQ(c.tools[2].carouselSlot, 0);
    EXPECT_EQ(c.servoGains[1].kp, 125.0f);
    EXPECT_EQ(c.lastProgramFolder.text(), "/home/op/parts");
    EXPECT_TRUE(c.plugAndPlay);
    EXPECT_EQ(c.workOffsets[3].position[1], 4.5f);
    EXPECT_TRUE(c.workOffsets[3].active);
    EXPECT_EQ(c.workOffsets[3].name.text(), "");
    EXPECT_EQ(c.spindle.maxRpm, 18000.0f);
    EXPECT_EQ(c.touchPadThickness, 0.375f);
    EXPECT_EQ(c.toolXYOffsets[4].x, 0.5f);
    EXPECT_EQ(c.setupPassword.text(), "secret");
    EXPECT_TRUE(c.disableLogging);
    EXPECT_EQ(c.remoteBoxMode, 3.0f);
    EXPECT_EQ(c.softLimit[2], -7.5f);
    EXPECT_EQ(c.backlashM4, 0.0f);
    for (std::size_t tool = 11; tool <= 100; ++tool) {
        EXPECT_EQ(c.tools[tool], ToolEntry{}) << tool;
        EXPECT_EQ(c.toolXYOffsets[tool], ToolXYOffset{}) << tool;
    }
}

TEST(LegacyConfig, AnyOtherLengthIsLeftUntouched) {
    TempFolder folder;
    VirtualClock clock;
    ScriptedOperator op(clock);
    ConfigStore store(folder.path(), op);
    EXPECT_FALSE(store.convertLegacyConfig());  // no file
    for (std::size_t size : {6099u, 6101u, 24852u}) {
        const std::vector<std::uint8_t> bytes(size, 0x5A);
        test::writeBytes(store.filePath(), bytes);
        EXPECT_FALSE(store.convertLegacyConfig()) << size;
        EXPECT_EQ(test::readBytes(store.filePath()), bytes);
    }
}

}  // namespace
}  // namespace vantor
