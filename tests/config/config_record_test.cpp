/*
 * Tests the fixed binary layout of one machine configuration record and the codec that turns a
 * MachineConfig into record bytes and back. The layout functions return field placements in file
 * order, and expectLayout checks them row by row against hand-written offset tables. The codec
 * tests encode a config and read raw bytes at known offsets. They also check that decoding accepts
 * loose booleans and untrimmed text, and that reserved bytes survive a decode and encode round
 * trip. A last test checks the axis letter and sign tables that swapXY selects.
 */
#include "config/config_record.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>

#include "config/axis_letters.h"

namespace vantor {
namespace {

// One row of an expected layout: a field's name, its byte offset within the record and its size in
// bytes.
struct Expected {
    const char* name;
    std::size_t offset;
    std::size_t size;
};

// Compares placements position by position, so the order of the table matters as well as its
// contents.
void expectLayout(const std::vector<FieldPlacement>& actual,
                  const std::vector<Expected>& expected) {
    // ASSERT rather than EXPECT stops the test on a length mismatch, before the loop indexes past
    // the end of actual.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].name, expected[i].name);
        // The field name is streamed into each failure so a wrong offset names its field and not
        // only its index.
        EXPECT_EQ(actual[i].offset, expected[i].offset) << expected[i].name;
        EXPECT_EQ(actual[i].size, expected[i].size) << expected[i].name;
    }
}

// The file format of "default.cfg": every field at its byte offset within a record.
TEST(ConfigRecordLayout, EveryFieldSitsAtItsFileOffset) {
    // Each offset is the previous offset plus the previous size: rapidSpeed 0+32 gives cutSpeed at
    // 32. The 32-byte tables are eight 4-byte floats. tools is 101 entries of 44 bytes (4444),
    // workOffsets 101 of 50 (5050) and toolXYOffsets 101 of 8 (808). The last field ends at
    // 12206+220 = 12426, the size of a whole record.
    expectLayout(machineConfigLayout(), {{"rapidSpeed", 0, 32},
                                         {"cutSpeed", 32, 32},
                                         {"rapidAccel", 64, 32},
                                         {"cutAccel", 96, 32},
                                         {"overrideSpeeds", 128, 2},
                                         {"jogSpeed", 130, 4},
                                         {"jogAccel", 134, 4},
                                         {"swapXY", 138, 2},
                                         {"metricUnits", 140, 2},
                                         {"axisScale", 142, 32},
                                         {"homeBackoff", 174, 32},
                                         {"homeOnIndex", 206, 16},
                                         {"rotaryAxis", 222, 16},
                                         {"homeSpeed", 238, 32},
                                         {"homeAccel", 270, 32},
                                         {"tools", 302, 4444},
                                         {"servoGains", 4746, 128},
                                         {"moveToOriginBeforeRun", 4874, 2},
                                         {"defaultJogStep", 4876, 4},
                                         {"defaultJogContinuous", 4880, 2},
                                         {"lastProgramFolder", 4882, 200},
                                         {"reserved5082", 5082, 4},
                                         {"baseAddress", 5086, 2},
                                         {"plugAndPlay", 5088, 2},
                                         {"toolchangerPresent", 5090, 2},
                                         {"pauseForManualChange", 5092, 2},
                                         {"approachClearance", 5094, 16},
                                         {"exitDistance", 5110, 16},
                                         {"workOffsets", 5126, 5050},
                                         {"workOffsetAuto", 10176, 2},
                                         {"spindle", 10178, 18},
                                         {"ignoreToolSensor", 10196, 2},
                                         {"touchPadThickness", 10198, 4},
                                         {"pauseRetractRelative", 10202, 2},
                                         {"pauseRetractDistance", 10204, 4},
                                         {"touchpadOnAccessory", 10208, 2},
                                         {"toolXYOffsets", 10210, 808},
                                         {"jogPresetHigh", 11018, 4},
                                         {"jogPresetLow", 11022, 4},
                                         {"restoreOriginOnStart", 11026, 2},
                                         {"setupPassword", 11028, 20},
                                         {"allowFeedOverride", 11048, 2},
                                         {"hskToolchanger", 11050, 2},
                                         {"touchTestPassed", 11052, 2},
                                         {"plotsEnabled", 11054, 2},
                                         {"kernelPriorityForJog", 11056, 2},
                                         {"disableLogging", 11058, 2},
                                         {"autoHomeSoftLimits", 11060, 2},
                                         {"returnToStartAfterRun", 11062, 2},
                                         {"kernelPriorityNT", 11064, 2},
                                         {"returnZToStart", 11066, 2},
                                         {"reverseXYHomeOrder", 11068, 2},
                                         {"useDoorInterlock", 11070, 2},
                                         {"cycleCoolantOnPause", 11072, 2},
                                         {"linearGotoInJog", 11074, 2},
                                         {"arrayEnabled", 11076, 2},
                                         {"serialToolchanger", 11078, 2},
                                         {"backlashM1", 11080, 4},
                                         {"backlashM2", 11084, 4},
                                         {"remoteBoxMode", 11088, 4},
                                         {"backlashM4", 11092, 4},
                                         {"toolchangerComPort", 11096, 4},
                                         {"carouselAccel", 11100, 4},
                                         {"carouselSpeed", 11104, 4},
                                         {"arrayStepoverX", 11108, 4},
                                         {"arrayStepoverY", 11112, 4},
                                         {"arrayCountX", 11116, 4},
                                         {"arrayCountY", 11120, 4},
                                         {"ioControllerComPort", 11124, 4},
                                         {"probeReleaseTimeout", 11128, 4},
                                         {"reserved11132", 11132, 48},
                                         {"softLimit", 11180, 44},
                                         {"reserved11224", 11224, 264},
                                         {"reserved11488", 11488, 550},
                                         {"reserved12038", 12038, 86},
                                         {"serialIoController", 12124, 2},
                                         {"auxOutputLabel", 12126, 20},
                                         {"reserved12146", 12146, 60},
                                         {"reserved12206", 12206, 220}});
}

// Sub-record sizes are 42+2 = 44, 30+20 = 50 and 17+1 = 18, which match the strides and sizes
// above. The spindle record has no padding, so its floats sit at unaligned offsets 5, 9 and 13.
TEST(ConfigRecordLayout, SubRecordsSitAtTheirOffsets) {
    expectLayout(toolEntryLayout(), {{"name", 0, 20},
                                     {"standPosition", 20, 16},
                                     {"lengthOffset", 36, 4},
                                     {"autoChange", 40, 2},
                                     {"carouselSlot", 42, 2}});
    expectLayout(workOffsetLayout(), {{"position", 0, 28}, {"active", 28, 2}, {"name", 30, 20}});
    expectLayout(spindleSettingsLayout(), {{"rpm", 0, 4},
                                           {"mode", 4, 1},
                                           {"delay", 5, 4},
                                           {"maxRpm", 9, 4},
                                           {"minRpm", 13, 4},
                                           {"control", 17, 1}});
}

// Assembles a little-endian 32-bit value. The top byte is widened before the shift by 24 because a
// promoted int byte of 0x80 or more would overflow. The lower bytes shift at most 16, so int is
// wide enough for them.
std::uint32_t u32At(const ConfigRecordBytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}
// The cast keeps the low 16 bits of the two assembled bytes.
std::uint16_t u16At(const ConfigRecordBytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

TEST(ConfigRecordCodec, EncodesLittleEndianWithSixteenBitBooleansAndBlankPaddedText) {
    MachineConfig c;
    c.rapidSpeed[0] = 200.0f;
    c.swapXY = true;
    // A negative 16-bit field is stored in two's complement, so -2 reads back as 0xFFFE.
    c.baseAddress = -2;
    c.tools[3].name.assign("DRILL");
    c.tools[3].carouselSlot = 0x1234;
    c.spindle.mode = 2;
    c.spindle.delay = 1.5f;
    c.serialIoController = true;
    const ConfigRecordBytes b = encodeConfigRecord(c);

    EXPECT_EQ(u32At(b, 0), std::bit_cast<std::uint32_t>(200.0f));
    EXPECT_EQ(u16At(b, 138), 0xFFFF);   // swapXY true = -1
    EXPECT_EQ(u16At(b, 140), 0x0000);   // metricUnits false
    EXPECT_EQ(u16At(b, 5086), 0xFFFE);  // baseAddress -2
    // Tool 3 starts at 302 + 3*44 = 434. Its name fills bytes 434..453 and its carousel slot sits
    // 42 bytes in.
    const std::size_t tool3 = 302 + 3 * 44;
    // Text is padded with blanks to the full field width: "DRILL" plus 15 spaces.
    EXPECT_EQ(std::string(b.begin() + tool3, b.begin() + tool3 + 20), "DRILL               ");
    EXPECT_EQ(u16At(b, tool3 + 42), 0x1234);
    // The spindle record starts at 10178. mode is its single byte at +4, and delay is a float
    // straight after it at +5.
    EXPECT_EQ(b[10178 + 4], 2);
    EXPECT_EQ(u32At(b, 10178 + 5), std::bit_cast<std::uint32_t>(1.5f));
    EXPECT_EQ(u16At(b, 12124), 0xFFFF);
}

// Starts from an encoded default record and patches raw bytes, so only the patched fields differ
// from their defaults.
TEST(ConfigRecordCodec, AnyNonZeroBooleanReadsTrueAndTextIsTrimmedWhenUsed) {
    ConfigRecordBytes b = encodeConfigRecord(MachineConfig{});
    b[138] = 0x01;        // swapXY = 1 (not -1)
    b[11058 + 1] = 0x80;  // disableLogging = 0x8000
    const char name[] = "  MILL 6MM          ";
    // Tool 1's name field starts at 302 + 44 = 346. The text has two leading blanks that text()
    // must strip.
    std::copy(name, name + 20, b.begin() + 302 + 44);
    const MachineConfig c = decodeConfigRecord(b);
    EXPECT_TRUE(c.swapXY);
    EXPECT_TRUE(c.disableLogging);
    EXPECT_FALSE(c.metricUnits);
    EXPECT_EQ(c.tools[1].name.text(), "MILL 6MM");
}

TEST(ConfigRecordCodec, ReservedBytesAndEveryOtherByteRoundTrip) {
    // A record with distinct bytes everywhere except the booleans, which are normalised to -1/0.
    ConfigRecordBytes b{};
    // Because 31 is odd, i*31+7 mod 256 takes all 256 byte values in each run of 256 positions:
    // i=0 gives 7 and i=1 gives 38.
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<std::uint8_t>(i * 31 + 7);
    const MachineConfig once = decodeConfigRecord(b);
    const ConfigRecordBytes again = encodeConfigRecord(once);
    // Decoded structs are compared rather than bytes, because booleans do not re-encode as read:
    // bytes such as 0x07 0x26 decode true and encode as 0xFFFF.
    EXPECT_EQ(decodeConfigRecord(again), once);
    // These are the first bytes of the reserved areas, plus 12425, the last byte of the record.
    for (std::size_t at : {5082u, 11132u, 11224u, 11488u, 12038u, 12146u, 12206u, 12425u}) {
        EXPECT_EQ(again[at], b[at]) << at;
    }
    // 11224..12123 spans three reserved areas back to back (11224+264 = 11488, 11488+550 = 12038,
    // 12038+86 = 12124), up to serialIoController.
    EXPECT_TRUE(std::equal(b.begin() + 11224, b.begin() + 12124, again.begin() + 11224));
}

// The tables are built by axisTablesFor alone, with no config record involved.
TEST(AxisTables, SwapXYExchangesTheFirstTwoLettersAndFlipsTheFirstSign) {
    const AxisTables plain = axisTablesFor(false);
    const AxisTables swapped = axisTablesFor(true);
    EXPECT_EQ(std::string(plain.axisLetters.begin(), plain.axisLetters.end()), "XYZABCDE");
    EXPECT_EQ(std::string(swapped.axisLetters.begin(), swapped.axisLetters.end()), "YXZABCDE");
    EXPECT_EQ(plain.axisSigns, (std::array<int, 8>{1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(swapped.axisSigns, (std::array<int, 8>{-1, 1, 1, 1, 1, 1, 1, 1}));
}

}  // namespace
}  // namespace vantor
