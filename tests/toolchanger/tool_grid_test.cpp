// The tool grid's editing rules, as sequences of keys typed into one cell.
#include <gtest/gtest.h>

#include "toolchanger/tool_grid.h"

namespace vantor {
namespace {

// One row of the key table: `column` is the grid column being edited on row 7. `before` is put
// into that cell first. `keys` are pressed in order. `after` is what the cell must then hold.
struct KeyCase {
    const char* name;
    int column;
    std::string before;  // the cell's text when the keys start
    std::string keys;    // '\b' Backspace, '\x1b' Escape
    std::string after;
};

// Lets gtest print a failing case by its name alone, instead of dumping the struct's bytes.
void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}

class GridKeys : public ::testing::TestWithParam<KeyCase> {};

// Each case shows one rule. A name holds at most twenty characters, and Backspace still works at
// the limit. Each carousel digit replaces the one before, so "0" then "1", "2" leaves "2". An
// offset cell stops at seven characters, as "-12.345" shows. In "e5" the letter is refused but the
// digit is taken, so "1.0" becomes "1.05". The tool number cannot be typed over.
INSTANTIATE_TEST_SUITE_P(
    Rules, GridKeys,
    ::testing::Values(KeyCase{"NameAppends", kGridName, "End", " mill", "End mill"},
                      KeyCase{"NameStopsAtTwenty", kGridName, "12345678901234567890", "x",
                              "12345678901234567890"},
                      KeyCase{"NameBackspaceAtTwenty", kGridName, "12345678901234567890", "\b",
                              "1234567890123456789"},
                      KeyCase{"BackspaceOnEmptyCell", kGridName, "", "\b\b", ""},
                      KeyCase{"EscapeIgnored", kGridName, "drill", "\x1b", "drill"},
                      KeyCase{"AutoTakesYesUpperCase", kGridAuto, "N", "y", "Y"},
                      KeyCase{"AutoTakesNo", kGridAuto, "Y", "n", "N"},
                      KeyCase{"AutoRefusesOtherLetters", kGridAuto, "N", "x1", "N"},
                      KeyCase{"CarouselKeepsOneDigit", kGridCarousel, "0", "12", "2"},
                      KeyCase{"CarouselRefusesLetters", kGridCarousel, "3", "a-", "3"},
                      KeyCase{"OffsetTakesANumber", kGridLength, "", "-1.25", "-1.25"},
                      KeyCase{"OffsetRefusesAnEighthCharacter", kGridXOffset, "-12.345", "6",
                              "-12.345"},
                      KeyCase{"OffsetRefusesLetters", kGridM3, "1.0", "e5", "1.05"},
                      KeyCase{"ToolNumberFixed", kGridTool, "7", "9", "7"}));

// Every case edits row 7, so the tool column starts as "7" after fill, which is what
// ToolNumberFixed expects as its starting text.
TEST_P(GridKeys, EditTheCell) {
    const KeyCase& c = GetParam();
    MachineConfig config;
    ToolGrid grid;
    grid.fill(config);
    grid.select(7, c.column);
    // The cell as the operator found it.
    while (!grid.cell(7, c.column).empty() && c.column != kGridTool && c.column != kGridAuto &&
           c.column != kGridCarousel)
        grid.press(GridKey::Backspace);
    // Free-text columns are emptied by the Backspace loop above and then typed one character at a
    // time. The tool, Auto and carousel columns skip this: the tool cell cannot be edited, and the
    // other two take a single key that replaces their value.
    for (char ch : c.before) {
        if (c.column == kGridTool || c.column == kGridAuto || c.column == kGridCarousel) break;
        grid.press(GridKey::Character, ch);
    }
    // Every Auto and carousel case starts from one character, so pressing `before[0]` sets the
    // whole starting value.
    if (c.column == kGridAuto) grid.press(GridKey::Character, c.before[0]);
    if (c.column == kGridCarousel) grid.press(GridKey::Character, c.before[0]);
    // ASSERT rather than EXPECT: if the starting text could not be set up, the result of the keys
    // would mean nothing.
    ASSERT_EQ(grid.cell(7, c.column), c.before);

    for (char ch : c.keys) {
        if (ch == '\b')
            grid.press(GridKey::Backspace);
        else if (ch == '\x1b')
            grid.press(GridKey::Escape);
        else
            grid.press(GridKey::Character, ch);
    }
    EXPECT_EQ(grid.cell(7, c.column), c.after);
}

// Row 0 holds the headings and rows 1 to 100 the tools, giving 101 rows. Leading spaces of the
// name are dropped. Numbers show three decimals, so -1.5f becomes "-1.500". The last three cells
// are the first three stand coordinates; the fourth, 1, has no column.
TEST(ToolGrid, FillsTheHeadingsAndEveryTool) {
    MachineConfig config;
    config.tools[5].name.assign("  Ball 6mm");
    config.tools[5].autoChange = true;
    config.tools[5].carouselSlot = 4;
    config.tools[5].lengthOffset = -1.5f;
    config.toolXYOffsets[5] = {0.25f, -0.125f};
    config.tools[5].standPosition = {10, 17.25f, -2.7f, 1};
    ToolGrid grid;
    grid.fill(config);
    ASSERT_EQ(grid.rowCount(), 101);
    for (int column = 0; column < kGridColumns; ++column)
        EXPECT_EQ(grid.cell(0, column), kToolGridHeadings[static_cast<std::size_t>(column)]);
    const std::vector<std::string> row5{"5",     "Ball 6mm", "Y",      "4",      "-1.500",
                                        "0.250", "-0.125",   "10.000", "17.250", "-2.700"};
    for (int column = 0; column < kGridColumns; ++column)
        EXPECT_EQ(grid.cell(5, column), row5[static_cast<std::size_t>(column)]);
    // A tool that was never set up shows "N" for Auto.
    EXPECT_EQ(grid.cell(100, kGridAuto), "N");
}

// Enter on the last column of the last row appends row 101 and moves to its name cell. Typing
// there does not change what writeBack produces, because only rows 1 to 100 are stored.
TEST(ToolGrid, EnterMovesRightThenAddsARowAtTheEnd) {
    MachineConfig config;
    ToolGrid grid;
    grid.fill(config);
    grid.select(100, kGridM2);
    grid.press(GridKey::Enter);
    EXPECT_EQ(grid.currentColumn(), kGridM3);
    grid.press(GridKey::Enter);
    EXPECT_EQ(grid.rowCount(), 102);
    EXPECT_EQ(grid.currentRow(), 101);
    EXPECT_EQ(grid.currentColumn(), kGridName);
    grid.press(GridKey::Character, 'x');
    MachineConfig written = config;
    grid.writeBack(written);
    EXPECT_EQ(written, config) << "the added row is not stored";
}

// The length cell starts as "0.000", so five Backspaces empty it. The 'x' after "2.5" is refused.
// In the first stand column, '5' is appended to "0.000", giving "0.0005".
TEST(ToolGrid, WritesBackWhatWasTypedAndKeepsStandA) {
    MachineConfig config;
    config.tools[3].standPosition[3] = 42;
    ToolGrid grid;
    grid.fill(config);
    grid.select(3, kGridName);
    for (char ch : std::string("Drill"))
        grid.press(GridKey::Character, ch);
    grid.select(3, kGridAuto);
    grid.press(GridKey::Character, 'y');
    grid.select(3, kGridCarousel);
    grid.press(GridKey::Character, '7');
    grid.select(3, kGridLength);
    grid.press(GridKey::Backspace);
    grid.press(GridKey::Backspace);
    grid.press(GridKey::Backspace);
    grid.press(GridKey::Backspace);
    grid.press(GridKey::Backspace);
    for (char ch : std::string("2.5x"))
        grid.press(GridKey::Character, ch);
    grid.select(3, kGridM1);
    grid.press(GridKey::Character, '5');  // "0.0005"
    grid.writeBack(config);
    EXPECT_EQ(config.tools[3].name.text(), "Drill");
    EXPECT_TRUE(config.tools[3].autoChange);
    EXPECT_EQ(config.tools[3].carouselSlot, 7);
    EXPECT_FLOAT_EQ(config.tools[3].lengthOffset, 2.5f);
    EXPECT_FLOAT_EQ(config.tools[3].standPosition[0], 0.0005f);
    EXPECT_EQ(config.tools[3].standPosition[3], 42) << "A is only learned, never typed";
}

// setEveryAuto rewrites the Auto cell of all 100 tool rows, in both directions.
TEST(ToolGrid, EveryAutoFollowsTheToolchangerBox) {
    MachineConfig config;
    ToolGrid grid;
    grid.fill(config);
    grid.setEveryAuto(true);
    for (int row = 1; row <= 100; ++row)
        ASSERT_EQ(grid.cell(row, kGridAuto), "Y");
    grid.setEveryAuto(false);
    EXPECT_EQ(grid.cell(42, kGridAuto), "N");
}

}  // namespace
}  // namespace vantor
