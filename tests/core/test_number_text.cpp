/*
 * Checks the conversions between numbers and text. Reading takes the leading number of a field and
 * gives 0 when there is none, the integer conversions clamp instead of overflowing, and formatting
 * follows a pattern of # and 0. Most cases are tables run through parameterized tests, and the
 * decimal point must not depend on the locale.
 */
#include "core/NumberText.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace ale;

struct ReadCase {
    const char *text;
    double expected;
};

class ReadNumberTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadNumberTest, ReadsLikeTheProgramsFields) {
    const ReadCase c = GetParam();
    // The byte and the QString overloads must agree on every text.
    EXPECT_DOUBLE_EQ(readNumber(std::string_view(c.text)), c.expected) << c.text;
    EXPECT_DOUBLE_EQ(readNumber(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// Leading spaces are skipped and reading stops at the first character that does not fit, so
// "1.2.3" gives 1.2 and "7,5" gives 7. Exponents are not understood: "1e5" stops at the e and
// gives 1. After &h, in either case, the digits are hexadecimal: 4a is 4 * 16 + 10 = 74.
INSTANTIATE_TEST_SUITE_P(Fields, ReadNumberTest,
                         ::testing::Values(ReadCase{"1700000000.5", 1700000000.5}, ReadCase{"     3", 3},
                                           ReadCase{"000003", 3}, ReadCase{" 0", 0}, ReadCase{"00", 0},
                                           ReadCase{"  3.9 ", 3.9}, ReadCase{"abcdefghijkl", 0},
                                           ReadCase{"", 0}, ReadCase{"   ", 0}, ReadCase{"-12.5x", -12.5},
                                           ReadCase{"+7", 7}, ReadCase{".5", 0.5}, ReadCase{"5.", 5},
                                           ReadCase{"1.2.3", 1.2}, ReadCase{"12 34", 12}, ReadCase{"-", 0},
                                           ReadCase{"&h41", 65}, ReadCase{"&h4a", 74}, ReadCase{"&H4A", 74},
                                           ReadCase{"&hzz", 0}, ReadCase{"  &hff", 255}, ReadCase{"1e5", 1},
                                           ReadCase{"7,5", 7}, ReadCase{"\xc3\xa9", 0}));

TEST(ReadNumber, PointIsDecimalSeparatorWhateverTheLocale) {
    const char *old = std::setlocale(LC_ALL, nullptr);
    // Copied, because later setlocale calls may overwrite the string returned. The locale belongs
    // to the whole process and is restored at the end for the tests that follow.
    const std::string saved = old ? old : "C";
    // Both locales write a decimal comma. The checks run only where one of them is installed.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        EXPECT_DOUBLE_EQ(readNumber(std::string_view("3.25")), 3.25);
        EXPECT_EQ(formatNumber(7100, "#####.0"), QStringLiteral("7100.0"));
    }
    std::setlocale(LC_ALL, saved.c_str());
}

// Converting a double outside an integer type's range is undefined in C++, so these functions
// clamp first. Fractions are cut toward zero, and NaN becomes 0. 9.3e18 lies just above the
// largest int64_t, about 9.22e18.
TEST(Saturation, NeverUndefined) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(toInt64(3.9), 3);
    EXPECT_EQ(toInt64(-3.9), -3);
    EXPECT_EQ(toInt64(std::nan("")), 0);
    EXPECT_EQ(toInt64(inf), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(toInt64(-inf), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(toInt64(9.3e18), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(toInt32(3e9), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(toInt32(-3e9), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(toUInt32(-1), 0u);
    EXPECT_EQ(toUInt32(5e9), std::numeric_limits<uint32_t>::max());
    EXPECT_EQ(toUInt32(4294967295.0), 4294967295u);
}

struct FormatCase {
    double value;
    const char *pattern;
    const char *expected;
};

class FormatNumberTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatNumberTest, FollowsThePattern) {
    const FormatCase c = GetParam();
    EXPECT_EQ(formatNumber(c.value, c.pattern), QString::fromLatin1(c.expected))
        << c.value << " with " << c.pattern;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, FormatNumberTest,
    ::testing::Values(FormatCase{7100000.0 / 1000, "#####.0", "7100.0"},
                      FormatCase{14109.5, "#####.0", "14109.5"}, FormatCase{7102.5, "#####.0", "7102.5"},
                      FormatCase{123456.7, "#####.0", "123456.7"}, FormatCase{7000.94, "#####.0", "7000.9"},
                      FormatCase{7000.96, "#####.0", "7001.0"}, FormatCase{-7100, "#####.0", "-7100.0"},
                      FormatCase{0, "#####.0", "0.0"}, FormatCase{0.5, "#####.0", "0.5"},
                      FormatCase{-0.01, "#####.0", "0.0"}, FormatCase{7100, "00000.0", "07100.0"},
                      FormatCase{9, "##.00", "9.00"}, FormatCase{9.004, "##.00", "9.00"},
                      FormatCase{123.456, "##.00", "123.46"}, FormatCase{2026, "0000", "2026"},
                      FormatCase{26, "0000", "0026"}, FormatCase{7, "00", "07"}, FormatCase{126, "00", "126"},
                      FormatCase{0, "00", "00"}, FormatCase{3, "##", "3"}, FormatCase{12, "##", "12"},
                      FormatCase{0, "##", "0"}, FormatCase{0, "#####", "0"},
                      FormatCase{1920.4, "#####", "1920"}, FormatCase{1234567, "#####", "1234567"},
                      FormatCase{45.25, "###.0", "45.2"}, FormatCase{100, "###.0", "100.0"},
                      FormatCase{3.0, "0", "3"}));

TEST(FormatNumber, NonFiniteValuesHaveFixedTexts) {
    EXPECT_EQ(formatNumber(std::nan(""), "##.00"), QStringLiteral("NaN"));
    EXPECT_EQ(formatNumber(std::numeric_limits<double>::infinity(), "##.00"), QStringLiteral("INF"));
    // 1e300 has 301 digits before the point; they are written out in full, with no exponent and no
    // cut.
    EXPECT_EQ(formatNumber(1e300, "#").size(), 301);
}

TEST(IntegerTexts, DecimalHexAndDefault) {
    EXPECT_EQ(decimalText(-42), QStringLiteral("-42"));
    EXPECT_EQ(hexText(255), QStringLiteral("FF"));
    EXPECT_EQ(hexText(0x1d), QStringLiteral("1D"));
    EXPECT_EQ(defaultNumberText(400), QStringLiteral("400"));
    EXPECT_EQ(defaultNumberText(2.5), QStringLiteral("2.5"));
    // The default text keeps seven digits of a third, and adds no trailing zeros to values such as
    // 2.5.
    EXPECT_EQ(defaultNumberText(1.0 / 3), QStringLiteral("0.3333333"));
}
