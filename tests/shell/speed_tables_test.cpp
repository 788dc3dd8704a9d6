/*
 * Checks the speed and jog-step tables for inch and millimetre machines: table size, end values,
 * strict ordering, and the exact single-precision value that a range reaches by repeated addition.
 */
#include "shell/speed_tables.h"

#include <gtest/gtest.h>

namespace vantor {
namespace {

TEST(SpeedTable, NineRangesBuiltInSinglePrecision) {
    const std::vector<float> inches = buildSpeedTable(false);
    ASSERT_EQ(inches.size(), 216u);
    EXPECT_EQ(inches[0], 0.1f);         // entry 1
    // Reached by summing steps in float, this entry lands at 1.5499996 rather than the float
    // nearest 1.55.
    EXPECT_EQ(inches[29], 1.5499996f);  // entry 30: 1.55 as accumulated
    EXPECT_NE(inches[29], 1.55f);
    EXPECT_EQ(inches[30], 1.6f);     // next range starts fresh
    EXPECT_EQ(inches[215], 800.0f);  // entry 216
    for (std::size_t i = 1; i < inches.size(); ++i)
        EXPECT_LT(inches[i - 1], inches[i]) << i;

    const std::vector<float> millimetres = buildSpeedTable(true);
    // Both checked millimetre ends are 25 times the inch ones: 0.1 becomes 2.5 and 800 becomes
    // 20000.
    EXPECT_EQ(millimetres[0], 2.5f);
    EXPECT_EQ(millimetres[215], 20000.0f);
}

TEST(JogStepTable, InchAndMillimetreSteps) {
    EXPECT_EQ(buildJogStepTable(false)[0], 0.0001);
    EXPECT_EQ(buildJogStepTable(false)[15], 10);
    EXPECT_EQ(buildJogStepTable(true)[0], 0.002);
    EXPECT_EQ(buildJogStepTable(true)[15], 200);
}

}  // namespace
}  // namespace vantor
