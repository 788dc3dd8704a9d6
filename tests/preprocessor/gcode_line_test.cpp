/*
 * Tests parseGCodeLine and checkWordLetters on single lines of text. Parsing fills a GCodeLine
 * with lettered word values (read through has and get), G and M codes in line order with their
 * counts, and a line kind. Malformed text makes the parser throw std::invalid_argument. Words of
 * unknown letters still parse, and only checkWordLetters throws for them. The third test reuses
 * one GCodeLine, so each parse must reset what the previous one left.
 */
#include "preprocessor/gcode_line.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace vantor {
namespace {

TEST(GCodeLine, WordsCommentsBlanksAndCase) {
    GCodeLine line;
    // Lowercase letters read as uppercase and blanks inside a number are skipped, so "1 . 5" is
    // 1.5. A parenthesized comment is dropped mid-line, and the semicolon ends the words, so Z9 is
    // never read.
    parseGCodeLine("n10 g1 x 1 . 5 (go left) y-.25 ; rest is comment Z9", line);
    EXPECT_TRUE(line.has('N'));
    EXPECT_TRUE(line.has('X'));
    EXPECT_TRUE(line.has('Y'));
    EXPECT_DOUBLE_EQ(line.get('Y'), -0.25);
    EXPECT_FALSE(line.has('Z'));
    EXPECT_DOUBLE_EQ(line.get('X'), 1.5);
    // N10 is a word, not a code, so G1 is the only code. It is stored in tenths: 1 becomes 10.
    ASSERT_EQ(line.gCount, 1);
    EXPECT_EQ(line.gCodes[0], 10);
}

TEST(GCodeLine, CodesCarryTheirDecimalInTenths) {
    GCodeLine line;
    // G codes are kept in tenths: G90.1 becomes 901 and G0 stays 0. M3 and M62 go to mCodes in
    // order, and P2 is a word. "X+3." takes a leading plus and a trailing point and reads 3.
    parseGCodeLine("G90.1 G91.1 G92.1 G0 M3 M62 P2 X+3.", line);
    ASSERT_EQ(line.gCount, 4);
    EXPECT_EQ(line.gCodes[0], 901);
    EXPECT_EQ(line.gCodes[1], 911);
    EXPECT_EQ(line.gCodes[2], 921);
    EXPECT_EQ(line.gCodes[3], 0);
    ASSERT_EQ(line.mCount, 2);
    EXPECT_EQ(line.mCodes[1], 62);
    EXPECT_DOUBLE_EQ(line.get('X'), 3);
}

TEST(GCodeLine, BlockDeletePercentAndProgramNumberLines) {
    GCodeLine line;
    // A bare program number followed only by a comment is accepted as a line without words. The
    // malformed cases below show that an O-word with anything else is refused.
    parseGCodeLine("O1001 (BRACKET)", line);
    EXPECT_EQ(line.kind, GCodeLine::Kind::Words);
    EXPECT_TRUE(line.empty());
    // A slash as the first non-blank character marks the whole line deleted, so the text after it
    // ("whatever") is never checked.
    parseGCodeLine("  /G1 X5 whatever", line);
    EXPECT_EQ(line.kind, GCodeLine::Kind::BlockDeleted);
    parseGCodeLine("% (tape start)", line);
    EXPECT_EQ(line.kind, GCodeLine::Kind::Percent);
    parseGCodeLine("(only a comment)", line);
    EXPECT_EQ(line.kind, GCodeLine::Kind::Words);
    EXPECT_TRUE(line.empty());
}

// A word of an unknown letter is noted, not refused at once: the code it came with may be the
// real culprit, which only the interpreter knows. The letter check names the first one.
TEST(GCodeLine, WordsOfUnknownLettersAreNotedForTheLetterCheck) {
    // Pairs a line of text with the message checkWordLetters is expected to throw for it.
    struct Case {
        const char* text;
        const char* says;  // nullptr: every letter is known
    };
    const Case cases[] = {
        {"G1 X1 B2", "unsupported word \"B2\""},
        {"G41 D1 B7", "unsupported word \"D1\""},
        {"b1", "unsupported word \"B1\""},
        {"G1 X1 E 5", "unsupported word \"E5\""},  // a word E, apart from the number
        {"G1 X1 Y2 F10", nullptr},
    };
    for (const Case& c : cases) {
        GCodeLine line;
        parseGCodeLine(c.text, line);
        // The unknown word is kept, so the line is not empty even when it holds only "b1".
        EXPECT_FALSE(line.empty()) << c.text;
        if (c.says == nullptr) {
            EXPECT_NO_THROW(checkWordLetters(line)) << c.text;
            continue;
        }
        // The message names the first unknown word in line order: in "G41 D1 B7", D1 is named, not
        // B7.
        try {
            checkWordLetters(line);
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), c.says) << c.text;
        }
    }
}

TEST(GCodeLine, MalformedLinesSayWhatIsWrong) {
    struct Case {
        const char* text;
        const char* says;
    };
    // Messages are matched as substrings, so several cases give only the start of the message. An
    // exponent is quoted exactly as written, blanks included.
    const Case cases[] = {
        {"G1 X1E5", "the number after X is written with an exponent (\"1E5\")"},
        {"G1 X-1.5e-3", "the number after X is written with an exponent (\"-1.5e-3\")"},
        {"G1 Y 2 . 5 e+1", "the number after Y is written with an exponent (\"2 . 5 e+1\")"},
        {"G1 X", "a number must follow the word letter X"},
        {"G1 X-", "a number must follow the word letter X"},
        {"G1 X1 X2", "the word X appears twice"},
        {"G1 (open comment", "comment is not closed"},
        {"G1 (a (nested) one)", "comments cannot be nested"},
        {"G1 X1 #1=2", "parameters and expressions (\"#\", \"[ ]\") are not supported"},
        {"G1 X[1+2]", "parameters and expressions"},
        {"G1 X-#3", "parameters and expressions"},
        {"O100 SUB", "O-words (subroutines, loops and conditions"},
        {"o<drill> call", "O-words"},
        {"G0 O1001", "O-words"},
        {"O12.5", "O-words"},
        {"G1.23", "unknown code \"G1.23\""},
        {"M6.5", "unknown code \"M6.5\""},
        {"G1 X1..2", "unexpected \".\""},
        {"% G1", "nothing but a comment may follow \"%\""},
        {"G1 X\x01", "a number must follow the word letter X"},
        {"\x7f", "unexpected byte 127"},
    };
    for (const Case& c : cases) {
        GCodeLine line;
        try {
            parseGCodeLine(c.text, line);
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const std::invalid_argument& error) {
            // The whole message is printed on a mismatch, so a changed wording shows in the
            // failure output.
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos)
                << c.text << ": " << error.what();
        }
    }
}

}  // namespace
}  // namespace vantor
