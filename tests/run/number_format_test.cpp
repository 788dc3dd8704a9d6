/*
 * Checks two number formatters against tables of values and expected texts. formatGeneralNumber
 * gives the shortest decimal, and switches to exponent form for very large or very small
 * magnitudes. formatFourDecimals always keeps four decimals.
 */
#include "run/number_format.h"

#include <gtest/gtest.h>

namespace vantor {
namespace {

TEST(FormatGeneralNumber, ShortestPlainDecimalForOrdinaryValues) {
    struct Case {
        double value;
        const char* text;
    };
    // -0.0 prints as "0". 1e20 and 1e-7 print in exponent form, with a sign and at least two
    // exponent digits.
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

TEST(FormatGeneralNumber, FloatsShowTheirOwnShortestForm) {
    // 0.1f widened to double is 0.100000001490116…, so "0.1" means the float's own shortest form
    // is used, not the double's digits.
    EXPECT_EQ(formatGeneralNumber(0.1f), "0.1");
    EXPECT_EQ(formatGeneralNumber(-20320.0f), "-20320");
    EXPECT_EQ(formatGeneralNumber(0.375f), "0.375");
}

TEST(FormatFourDecimals, RoundsToFourDecimalsWithOneIntegerDigit) {
    struct Case {
        double value;
        const char* text;
    };
    // -0.00001 rounds to zero and loses its minus sign. 0.00005001 lies just above halfway, so it
    // rounds up to 0.0001.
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
