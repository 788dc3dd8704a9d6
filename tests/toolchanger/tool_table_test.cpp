// The offsets rule: the work origin always includes the offsets of the tool in the chuck.
#include <gtest/gtest.h>

#include "testing/scripted_operator.h"
#include "testing/virtual_clock.h"
#include "tests/support/temp_folder.h"
#include "toolchanger/tool_table.h"

namespace vantor {
namespace {

// Each test gets a fresh fixture. Members are built in declaration order: `op` needs `clock`,
// `store` needs `folder` and `op`, and `tools` needs `store` and `coordinates`. Reordering them
// would hand references to members that are not built yet.
class ToolTableRules : public ::testing::Test {
  protected:
    test::TempFolder folder;
    VirtualClock clock{CalendarTime{2003, 3, 5, 14, 7, 9}, 0.001};
    ScriptedOperator op{clock};
    ConfigStore store{folder.path(), op};
    MachineCoordinates coordinates;
    ToolTable tools{store, coordinates};

    // Gives tools 3, 5 and 7 distinct length and XY offsets. The fourth origin axis (40) is
    // touched by no tool, so it must come out unchanged.
    void SetUp() override {
        MachineConfig& c = store.config;
        c.tools[3].lengthOffset = -1.5f;
        c.toolXYOffsets[3] = {0.25f, -0.5f};
        c.tools[5].lengthOffset = 2.0f;
        c.toolXYOffsets[5] = {1.0f, 0.125f};
        c.tools[7].lengthOffset = -3.25f;
        c.toolXYOffsets[7] = {4.0f, 4.0f};
        coordinates.workOrigin = {10, 20, 30, 40};
    }
};

// The expected work origin, per orientation, after tool 3's offsets are removed and tool 5's
// applied.
struct OffsetCase {
    bool swapXY;
    std::array<double, 4> afterThreeToFive;
};

class OffsetRule : public ToolTableRules, public ::testing::WithParamInterface<OffsetCase> {};

// Worked numbers as wired: X 10.75, Y 20.625, Z 33.5. Swapped: X 9.375, Y 20.75, Z 33.5. The name
// generator makes the instances read AsWired and Swapped.
INSTANTIATE_TEST_SUITE_P(
    Orientations, OffsetRule,
    ::testing::Values(
        // X += -x3 + x5, Y += -y3 + y5
        OffsetCase{false, {10 - 0.25 + 1.0, 20 + 0.5 + 0.125, 30 + 1.5 + 2.0, 40}},
        // Y += -x3 + x5, X -= -y3 + y5
        OffsetCase{true, {10 - 0.5 - 0.125, 20 - 0.25 + 1.0, 30 + 1.5 + 2.0, 40}}),
    [](const auto& p) { return std::string(p.param.swapXY ? "Swapped" : "AsWired"); });

TEST_P(OffsetRule, ChangeFromThreeToFiveShiftsTheOrigin) {
    store.config.swapXY = GetParam().swapXY;
    // SetUp never applied tool 3, yet removing it still subtracts its offsets. The expectations
    // therefore count from the bare origin.
    tools.removeToolOffsets(3);
    tools.applyToolOffsets(5);
    for (std::size_t a = 0; a < 4; ++a)
        EXPECT_NEAR(coordinates.workOrigin[a], GetParam().afterThreeToFive[a], 1e-6) << a;
}

// Applying and removing the same tool must cancel exactly in both orientations, so the tolerance
// is far tighter than the other test's.
TEST_P(OffsetRule, ApplyingAndRemovingTheSameToolRestoresTheOrigin) {
    store.config.swapXY = GetParam().swapXY;
    const auto before = coordinates.workOrigin;
    tools.applyToolOffsets(7);
    tools.removeToolOffsets(7);
    for (std::size_t a = 0; a < 4; ++a)
        EXPECT_NEAR(coordinates.workOrigin[a], before[a], 1e-9);
}

// Z becomes 30 + (-3.25) = 26.75 for tool 7. Switching to tool 5 then gives 32, not 26.75 + 2, so
// the previous tool's length is taken out first.
TEST_F(ToolTableRules, SwitchToolLengthMovesOnlyZ) {
    tools.switchToolLength(7);
    EXPECT_EQ(tools.currentTool(), 7);
    EXPECT_DOUBLE_EQ(coordinates.workOrigin[0], 10);
    EXPECT_DOUBLE_EQ(coordinates.workOrigin[1], 20);
    EXPECT_DOUBLE_EQ(coordinates.workOrigin[2], 30 - 3.25);
    tools.switchToolLength(5);
    EXPECT_DOUBLE_EQ(coordinates.workOrigin[2], 30 + 2.0);
}

// Tool 101 and tool -1 both fall outside the table; the origin must stay bit-for-bit equal.
TEST_F(ToolTableRules, ANumberOutsideTheTableChangesNothing) {
    const auto before = coordinates.workOrigin;
    tools.applyToolOffsets(101);
    tools.removeToolOffsets(-1);
    EXPECT_EQ(coordinates.workOrigin, before);
}

}  // namespace
}  // namespace vantor
