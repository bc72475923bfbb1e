// Reading decode lines and building raw word lines.

#include "ale/DecodeLine.h"
#include "core/LineEnd.h"

#include <gtest/gtest.h>

namespace ale {
namespace {

// A decode line from its five fields, each already of its column width.
QString line(const char *time, const char *channel, const char *preamble, const char *codes,
             const char *ber) {
    // The fields are joined without padding or checks, so callers must supply widths of 12, 6, 1,
    // 6 and 2, which add up to 27.
    return QString::fromLatin1(time) + QString::fromLatin1(channel) + QString::fromLatin1(preamble) +
           QString::fromLatin1(codes) + QString::fromLatin1(ber);
}

TEST(DecodeLine, ReadsEveryFieldPaddedWithBlanksOrZeros) {
    for (const QString &text : {line("1700000000.5", "     3", "2", "414243", " 0"),
                                line("1700000000.5", "000003", "2", "414243", "00")}) {
        // Stops at a wrongly padded test line before its fields are blamed on the reader.
        ASSERT_EQ(text.size(), 27);
        const auto f = readDecodeLine(text);
        ASSERT_TRUE(f.has_value());
        // The offset from 1970 to 1904 is written out here, so a wrong kUnixTo1904 would show.
        EXPECT_EQ(f->time, 1700000000.5 + 2082844800.0);
        EXPECT_EQ(f->channel, 3);
        EXPECT_EQ(f->preamble, 2);
        EXPECT_EQ(wordTypeName(f->preamble), "TO");
        EXPECT_EQ(f->word, "ABC");
        EXPECT_EQ(f->codes, (std::array<int, 3>{0x41, 0x42, 0x43}));
        EXPECT_EQ(f->ber, 0);
    }
}

TEST(DecodeLine, FieldRules) {
    // Unreadable fields become 0 instead of rejecting the line: "zz4142" gives the codes 0, 41 and
    // 42. A channel of " 3.9  " is cut to 3, while channel -2 and preamble 8 come through
    // unchanged, since range checks are left to the caller. NUL is added as a QChar because a C
    // string would end at it.
    const struct {
        QString text;
        double unixTime;
        int64_t channel;
        int64_t preamble;
        QString word;
        int64_t ber;
    } cases[] = {
        {line("1700000000  ", " 3.9  ", "6", "4a4A00", "12"), 1700000000, 3, 6,
         QStringLiteral("JJ") + QChar(0), 12},
        {line("garbage text", "      ", "x", "zz4142", "  "), 0, 0, 0, QString(QChar(0)) + "AB", 0},
        {line("         0.0", "    -2", "8", "0AFF7F", " 7"), 0, -2, 8,
         QString(QChar(10)) + QChar(255) + QChar(127), 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ASSERT_EQ(c.text.size(), 27);
        const auto f = readDecodeLine(c.text);
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(f->time, c.unixTime + kUnixTo1904);
        EXPECT_EQ(f->channel, c.channel);
        EXPECT_EQ(f->preamble, c.preamble);
        EXPECT_EQ(f->word, c.word);
        EXPECT_EQ(f->ber, c.ber);
    }
}

// Nothing is stripped before the length is checked, so a line still carrying its line feed, at
// either end, is refused.
TEST(DecodeLine, OnlyTwentySevenCharactersAreALine) {
    const QString good = line("1700000000.5", "     3", "2", "414243", " 0");
    EXPECT_FALSE(readDecodeLine(good.left(26)));
    EXPECT_FALSE(readDecodeLine(good + QLatin1Char('\n')));
    EXPECT_FALSE(readDecodeLine(QLatin1Char('\n') + good));
    EXPECT_FALSE(readDecodeLine(QString()));
}

// Channels count from 0, so a list of 5 accepts 0 to 4 and an empty list accepts none.
TEST(DecodeLine, ChannelValidity) {
    EXPECT_TRUE(isValidChannel(4, 5));
    EXPECT_TRUE(isValidChannel(0, 5));
    EXPECT_FALSE(isValidChannel(5, 5));
    EXPECT_FALSE(isValidChannel(0, 0));
    EXPECT_FALSE(isValidChannel(-1, 5));
    EXPECT_FALSE(isValidChannel(INT64_MIN, 5));
}

TEST(DecodeLine, WordTypeNames) {
    const char *names[] = {"DATA", "THRU", "TO", "TWAS", "FROM", "TIS", "CMD", "REP"};
    for (int64_t p = 0; p < 8; ++p)
        EXPECT_EQ(wordTypeName(p), QString::fromLatin1(names[p]));
    // A preamble outside 0 to 7 has an empty name, which leaves two blanks after "USB:" in a raw
    // word line.
    EXPECT_EQ(wordTypeName(8), "");
    EXPECT_EQ(wordTypeName(-1), "");
}

TEST(RawWordLine, Layout) {
    // 2023-11-05 14:03:27 UTC
    const char *time = "1699193007.9";
    // CMD words print as hex codes and the others as text. The frequency's sign becomes the
    // sideband and its size is given in kHz with one decimal, so -14109500 shows as "14109.5 LSB";
    // zero counts as USB.
    const struct {
        QString decode;
        double freqHz;
        const char *text;
    } cases[] = {
        {line(time, "     0", "2", "414243", " 0"), 7100000.0, "2023-11-05-14:03:27 7100.0 USB: TO ABC"},
        {line(time, "     0", "6", "61023F", " 0"), -14109500.0,
         "2023-11-05-14:03:27 14109.5 LSB: CMD 61 02 3F"},
        {line(time, "     0", "6", "0A00FF", " 0"), 7100300.0,
         "2023-11-05-14:03:27 7100.3 USB: CMD 0A 00 FF"},
        {line(time, "     0", "1", "414243", " 0"), -7100300.0, "2023-11-05-14:03:27 7100.3 LSB: THRU ABC"},
        {line(time, "     0", "8", "414243", " 0"), 100000000.0, "2023-11-05-14:03:27 100000.0 USB:  ABC"},
        {line("           0", "     0", "5", "414243", " 0"), 0.0, "1970-01-01-00:00:00 0.0 USB: TIS ABC"},
    };
    for (const auto &c : cases) {
        // The frequency is handed over directly, so the channel field plays no part in these rows.
        const auto f = readDecodeLine(c.decode);
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(rawWordLine(*f, c.freqHz), QString::fromLatin1(c.text) + lineEnd());
    }
    // Fractions of a second are cut, not rounded: 1700000000.9 stays at 22:13:20.
    EXPECT_EQ(rawDateText(FwDate::fromUnix(1700000000.9)), "2023-11-14-22:13:20");
}

} // namespace
} // namespace ale
