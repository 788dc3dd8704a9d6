/*
 * Tests the number-to-text helpers: digit pictures, shortest forms for floats and doubles, the
 * leading number of typed text, general decimal form and four-decimal form. Each table-driven test
 * prints the input value when a case fails.
 */
#include "core/number_format.h"

#include <gtest/gtest.h>

namespace vantor {
namespace {

TEST(FormatPicture, DigitsRoundingAndOptionalPlaces) {
    struct Case {
        double value;
        const char* picture;
        const char* text;
    };
    const Case cases[] = {
        {1.23456, "###0.0000", "1.2346"},
        {-20.5, "###0.000", "-20.500"},
        {0.00004, "###0.0000", "0.0000"},
        {-0.00004, "###0.0000", "0.0000"},
        {12345.6, "###0.000", "12345.600"},
        {0.1, "0.0##", "0.1"},
        {0.0005, "0.0###", "0.0005"},
        {10, "0.0##", "10.0"},
        {12.3456, "0.0##", "12.346"},
        {150, "0", "150"},
        {99.5, "0", "100"},
        {2.25, "0.0", "2.3"},
        {3.14159, "#0.0###", "3.1416"},
        {0.5, "#0.00", "0.50"},
        {5, "#0", "5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatPicture(c.value, c.picture), c.text) << c.value << " " << c.picture;
}

TEST(FormatShortest, SingleAndDoublePrecision) {
    EXPECT_EQ(formatShortest(200000.0f), "200000");
    EXPECT_EQ(formatShortest(75.0f), "75");
    EXPECT_EQ(formatShortest(0.1f), "0.1");
    EXPECT_EQ(formatShortest(1.5499996f), "1.55");
    EXPECT_EQ(formatShortest(-0.375), "-0.375");
    EXPECT_EQ(formatShortest(1e20), "1E+20");
    EXPECT_EQ(formatShortest(0.00001), "1E-05");
    EXPECT_EQ(numberInText(2.0), " 2");
    EXPECT_EQ(numberInText(-2.0), "-2");
}

// Leading blanks are skipped and parsing stops at the first character that cannot extend the
// number. A bare "e" with no exponent digits is left out, so "7e" reads as 7. Text with no leading
// number, empty text included, reads as 0.
TEST(LeadingNumber, TypedTextReadsAsItsLeadingNumber) {
    EXPECT_EQ(leadingNumber("12.5mm"), 12.5);
    EXPECT_EQ(leadingNumber("  -3"), -3);
    EXPECT_EQ(leadingNumber("abc"), 0);
    EXPECT_EQ(leadingNumber(""), 0);
    EXPECT_EQ(leadingNumber(".5"), 0.5);
    EXPECT_EQ(leadingNumber("1e3x"), 1000);
    EXPECT_EQ(leadingNumber("7e"), 7);
}

// Unlike formatShortest, the exponent form uses a lowercase e. Negative zero prints as "0", and
// 1/3 shows sixteen significant digits.
TEST(FormatGeneralNumber, ShortestPlainDecimalForOrdinaryValues) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},           {-0.0, "0"},
        {1, "1"},           {-150, "-150"},
        {2.5, "2.5"},       {0.1, "0.1"},
        {-1.25, "-1.25"},   {1.0 / 3, "0.3333333333333333"},
        {0.0001, "0.0001"}, {123456789, "123456789"},
        {1e20, "1e+20"},    {1e-7, "1e-07"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatGeneralNumber(c.value), c.text) << c.value;
}

// The float overload formats the float's own shortest form instead of its widened double value, so
// 0.1f does not show extra digits.
TEST(FormatGeneralNumber, FloatsShowTheirOwnShortestForm) {
    EXPECT_EQ(formatGeneralNumber(0.1f), "0.1");
    EXPECT_EQ(formatGeneralNumber(-20320.0f), "-20320");
    EXPECT_EQ(formatGeneralNumber(0.375f), "0.375");
}

// Half of the fourth decimal rounds up, so 0.00005001 gives "0.0001". A negative value that rounds
// to zero prints without a sign, so -0.00001 gives "0.0000".
TEST(FormatFourDecimals, RoundsToFourDecimalsWithOneIntegerDigit) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0.0000"},          {0.5, "0.5000"},      {-0.5, "-0.5000"},
        {12.34567, "12.3457"},  {-0.00001, "0.0000"}, {1234.00004, "1234.0000"},
        {0.00005001, "0.0001"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatFourDecimals(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace vantor
