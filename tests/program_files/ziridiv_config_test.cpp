/*
 * Tests the export of a MachineConfig to ziridiv.cfg. ziridivConfigText builds the whole file as
 * numbered lines, each a 0xFE marker, a value and CR LF, and writeZiridivConfig writes that text
 * into a folder. lineValues splits the text back into values indexed by line number while checking
 * each marker and line end, so each test can check single lines by number.
 */
#include "program_files/ziridiv_config.h"

#include <gtest/gtest.h>

#include "program_files/ziridiv_format.h"
#include "tests/support/temp_folder.h"

namespace vantor {
namespace {

// The value of each line (1-based; element 0 unused), after checking marker and line end.
std::vector<std::string> lineValues(const std::string& text) {
    std::vector<std::string> values{""};
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
        // Stops at text with no final CR LF once that is reported, since the rest cannot be split.
        if (end == std::string::npos) break;
        EXPECT_EQ(static_cast<unsigned char>(text[start]), 0xFE) << "line " << values.size();
        // Drops the marker and the CR LF but keeps any spaces around the value.
        values.push_back(text.substr(start + 1, end - start - 1));
        start = end + 2;
    }
    return values;
}

// The scales mix signs and rapidAccel X has a fraction, so the sign handling and decimal printing
// both show in the output.
MachineConfig sampleConfig() {
    MachineConfig c;
    c.axisScale = {-10160, 5080, -20320, 0};
    c.rapidSpeed = {200, 200, 100, 0};
    c.cutSpeed = {100, 100, 50, 0};
    c.cutAccel = {10, 10, 10, 0};
    c.rapidAccel = {20.5f, 20, 20, 0};
    return c;
}

TEST(ZiridivConfig, LinesCarryTheConfigurationValues) {
    // Numbers print with a space before non-negative values in place of a sign and a space after;
    // plain flag lines such as 1 and 2 have no spaces.
    const auto v = lineValues(ziridivConfigText(sampleConfig()));
    ASSERT_EQ(v.size(), 168u);  // 166 lines plus the units line
    EXPECT_EQ(v[1], "0");
    EXPECT_EQ(v[2], "0");
    EXPECT_EQ(v[3], "-10160 ");
    EXPECT_EQ(v[4], " 5080 ");
    EXPECT_EQ(v[5], " 20320 ");  // Z with its sign inverted
    EXPECT_EQ(v[6], " 0 ");
    EXPECT_EQ(v[7], " 200 ");
    EXPECT_EQ(v[8], " 100 ");
    EXPECT_EQ(v[9], " 100 ");
    EXPECT_EQ(v[10], " 50 ");
    EXPECT_EQ(v[11], " 10 ");
    EXPECT_EQ(v[18], "0");
    EXPECT_EQ(v[19], "0");
    EXPECT_EQ(v[31], "0");
    EXPECT_EQ(v[166], " 20.5 ");
    EXPECT_EQ(v[167], "0");
    const char* constants[] = {"1000", "2000", "3000", "4000", "5000",
                               "6000", "7000", "5",    "6",    "7"};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(v[static_cast<std::size_t>(123 + i)], constants[i]);
    // A sample of lines that stay 0 for this config.
    for (int line : {12, 17, 20, 30, 32, 122, 133, 165})
        EXPECT_EQ(v[static_cast<std::size_t>(line)], "0");
}

TEST(ZiridivConfig, SwapXYExchangesTheScalesAndFlagsIt) {
    MachineConfig c = sampleConfig();
    c.swapXY = true;
    const auto v = lineValues(ziridivConfigText(c));
    EXPECT_EQ(v[3], " 5080 ");
    EXPECT_EQ(v[4], "-10160 ");
    EXPECT_EQ(v[18], "1");
}

TEST(ZiridivConfig, FlagSums) {
    MachineConfig c = sampleConfig();
    c.overrideSpeeds = true;
    c.moveToOriginBeforeRun = true;
    c.rotaryAxis[0] = true;
    c.rotaryAxis[3] = true;
    c.metricUnits = true;
    const auto v = lineValues(ziridivConfigText(c));
    EXPECT_EQ(v[19], "33");
    EXPECT_EQ(v[31], "9");
    EXPECT_EQ(v[167], "1");
    c.overrideSpeeds = false;
    EXPECT_EQ(lineValues(ziridivConfigText(c))[19], "32");
}

TEST(ZiridivConfig, WrittenWholeIntoTheProgramFolder) {
    test::TempFolder folder;
    // The file is named ziridiv.cfg in the given folder and matches the built text byte for byte.
    EXPECT_TRUE(writeZiridivConfig(folder.path(), sampleConfig()).succeeded());
    EXPECT_EQ(test::readText(folder / "ziridiv.cfg"), ziridivConfigText(sampleConfig()));
}

}  // namespace
}  // namespace vantor
