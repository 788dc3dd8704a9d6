/*
 * Checks the event file code. readEventLines loads the lines of a base name plus ".EV",
 * parseEventLine turns one line into an EventAction holding an effect and an output number, and
 * formatEventLine writes lines that parse back to the same action. Files are written into a
 * TempFolder so each test controls what exists on disk.
 */
#include "program_files/event_file.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace vantor {
namespace {

TEST(EventFile, LinesAreNumberedFromOneAndLoseTheirLineEnds) {
    test::TempFolder folder;
    const std::string base = (folder / "bracket").string();
    // The reader is given the base name and adds .EV itself; each line ends in CR LF, and the
    // expected strings show both characters removed.
    test::writeText(base + ".EV", "ONAT,12,5\r\nOFFAT,14,5\r\nNOTE\r\n");
    const auto lines = readEventLines(base);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "ONAT,12,5");
    EXPECT_EQ(lines[1], "OFFAT,14,5");
    EXPECT_EQ(lines[2], "NOTE");
}

TEST(EventFile, AMissingOrEmptyFileHasNoLines) {
    test::TempFolder folder;
    const std::string base = (folder / "bracket").string();
    // Nothing has been written yet, so this checks the missing file before the empty one.
    EXPECT_TRUE(readEventLines(base).empty());
    test::writeText(base + ".EV", "");
    EXPECT_TRUE(readEventLines(base).empty());
}

TEST(EventFile, WhatALineDoes) {
    using Effect = EventAction::Effect;
    struct Case {
        const char* line;
        Effect effect;
        int output;
    };
    // Per these cases the keyword must be exactly ONAT or OFFAT in capitals, the output is the
    // third comma field with padding spaces allowed and must lie in 1..8, and the middle field may
    // be empty; anything else gives None with output 0.
    const Case cases[] = {
        {"ONAT,12,5", Effect::SetOutput, 5},
        {"OFFAT,0,1", Effect::ClearOutput, 1},
        {"ONAT, 3 , 8 ", Effect::SetOutput, 8},
        {"ONAT,,2", Effect::SetOutput, 2},
        {"ONAT,1,0", Effect::None, 0},
        {"ONAT,1,9", Effect::None, 0},
        {"ONAT,1,-3", Effect::None, 0},
        {"ONAT,1", Effect::None, 0},
        {"ONATX,1,2", Effect::None, 0},
        {"onat,1,2", Effect::None, 0},
        {"", Effect::None, 0},
    };
    for (const Case& c : cases) {
        const EventAction action = parseEventLine(c.line);
        EXPECT_EQ(action.effect, c.effect) << c.line;
        EXPECT_EQ(action.output, c.output) << c.line;
    }
}

TEST(EventFile, FormattedLinesParseBack) {
    for (int output = 1; output <= 8; ++output) {
        for (bool on : {false, true}) {
            // Round trip over every valid output in both states; the middle value 1234 is not
            // checked after parsing.
            const EventAction action = parseEventLine(formatEventLine(on, 1234, output));
            EXPECT_EQ(action.output, output);
            EXPECT_EQ(action.effect,
                      on ? EventAction::Effect::SetOutput : EventAction::Effect::ClearOutput);
        }
    }
}

}  // namespace
}  // namespace vantor
