// Message line layouts, the UDXF line and the date texts.

#include "AleTestSupport.h"
#include "ale/MessageFormats.h"

#include <gtest/gtest.h>

namespace ale {
namespace {

// 2026-03-14 09:05:07 UTC
const FwDate kDate = FwDate::fromUnix(1773479107.0);
// The layouts treat the part before the blank as the frequency and the part after it as the mode,
// which the UDXF line prints as ALE/USB.
const QString kFreq = QStringLiteral("7100.0 USB");
const QString kMessage = QStringLiteral("TO ABC | TIS XYZ");

// Each test gets a fresh Settings, and each format call sets the layout and the neat flag again,
// so cases within a test do not depend on their order. The QTH is the one text that stays until a
// test changes it.
class MessageFormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings_.prefsNeatFormatting = false;
        settings_.prefsLoggingQTH = QStringLiteral("Lakeside");
    }
    QString format(int64_t layout, bool neat, const QString &message, int64_t ber = 3,
                   const QString &freq = kFreq) {
        settings_.prefsMsgDisplayFormat = layout;
        settings_.prefsNeatFormatting = neat;
        return OurFormatMessageString(settings_, freq, kDate, ber, message);
    }
    Settings settings_;
};

// "⇥" in the expected texts stands for a TAB.
QString tabs(const char *text) {
    // The mark is a multi-byte UTF-8 character, so the text must be decoded as UTF-8 before the
    // search; decoded as Latin-1 it would become three characters that never match.
    return QString::fromUtf8(text).replace(QStringLiteral("⇥"), QStringLiteral("\t"));
}

// Layout 0 pads the BER to two digits (3 gives 03, 126 stays), while the tab layouts print it bare
// and the UDXF line leaves it out. Numbers outside 0 to 4 share one fallback line with no blank
// between frequency and date.
TEST_F(MessageFormatTest, Layouts) {
    const QString annotated = QStringLiteral("TO ABC { Coast Guard Port A }  | TIS XYZ");
    // Layout 4 turns the opening and closing braces with their blanks into tabs. The closing brace
    // uses up one of the two blanks before the bar, and the bar with its own blanks becomes a tab
    // too, hence the two tabs in a row before TIS.
    const QString annotatedTab3 = tabs("TO⇥ABC { Coast Guard⇥Port A }  | TIS XYZ");
    const struct {
        int64_t layout;
        // Neat formatting has no effect on the UDXF line, and in layout 4 it also puts the mode in
        // a column of its own.
        bool neat;
        // Layout 4 replaces plain text without looking for whole words. In "TO AUTO | TIS XYZ" the
        // "TO " at the end of AUTO takes the blank before the bar, so the bar is no longer found
        // and stays; "Photo unit" becomes PhoTO, a tab and unit. Line breaks inside a message are
        // removed by layouts 2 and 4 but kept by layout 1.
        QString message;
        int64_t ber;
        const char *line;
    } cases[] = {
        {0, false, kMessage, 3, "[7100.0 USB 2026-03-14 09:05:07 03] TO ABC | TIS XYZ"},
        {1, false, kMessage, 3, "7100.0 USB⇥2026-03-14⇥09:05:07⇥3⇥TO ABC | TIS XYZ"},
        {2, false, kMessage, 3, "7100.0 USB⇥2026-03-14⇥09:05:07⇥3⇥TO ABC⇥TIS XYZ"},
        {3, false, kMessage, 3, "07100.0 XYZ: TO ABC TIS ALE/USB (14MAR26 0905) (Lakeside)"},
        {4, false, kMessage, 3, "7100.0 USB⇥2026-03-14⇥09:05:07⇥3⇥TO⇥ABC⇥TIS⇥XYZ"},
        {5, false, kMessage, 3, "[7100.0 USB2026-03-14 09:05:07 3] TO ABC | TIS XYZ"},
        {4294967295LL, false, kMessage, 3, "[7100.0 USB2026-03-14 09:05:07 3] TO ABC | TIS XYZ"},
        {-1, false, kMessage, 3, "[7100.0 USB2026-03-14 09:05:07 3] TO ABC | TIS XYZ"},
        {0, true, kMessage, 3, "[ 7100.0 USB 2026-03-14 09:05:07 03] TO ABC | TIS XYZ"},
        {4, true, kMessage, 3, " 7100.0⇥USB⇥2026-03-14⇥09:05:07⇥3⇥TO⇥ABC⇥TIS⇥XYZ"},
        {3, true, kMessage, 3, "07100.0 XYZ: TO ABC TIS ALE/USB (14MAR26 0905) (Lakeside)"},
        {2, false, annotated, 3, "7100.0 USB⇥2026-03-14⇥09:05:07⇥3⇥TO ABC { Coast Guard Port A } ⇥TIS XYZ"},
        {4, false, annotatedTab3, 3, "7100.0 USB⇥2026-03-14⇥09:05:07⇥3⇥TO⇥ABC⇥Coast Guard⇥Port A⇥⇥TIS⇥XYZ"},
        {0, false, kMessage, 0, "[7100.0 USB 2026-03-14 09:05:07 00] TO ABC | TIS XYZ"},
        {1, false, kMessage, 0, "7100.0 USB⇥2026-03-14⇥09:05:07⇥0⇥TO ABC | TIS XYZ"},
        {0, false, kMessage, 126, "[7100.0 USB 2026-03-14 09:05:07 126] TO ABC | TIS XYZ"},
        {4, false, QStringLiteral("TO AUTO | TIS XYZ"), 3,
         "7100.0 USB⇥2026-03-14⇥09:05:07⇥3⇥TO⇥AUTO⇥| TIS⇥XYZ"},
        {4, false, QStringLiteral("TO ABC { Photo unit } "), 3,
         "7100.0 USB⇥2026-03-14⇥09:05:07⇥3⇥TO⇥ABC⇥PhoTO⇥unit⇥"},
        {2, false, QStringLiteral("TO A\r\nB | TIS C"), 3, "7100.0 USB⇥2026-03-14⇥09:05:07⇥3⇥TO AB⇥TIS C"},
        {4, false, QStringLiteral("TO A\nB"), 3, "7100.0 USB⇥2026-03-14⇥09:05:07⇥3⇥TO⇥AB"},
        {1, false, QStringLiteral("TO A\nB"), 3, "7100.0 USB⇥2026-03-14⇥09:05:07⇥3⇥TO A\nB"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(format(c.layout, c.neat, c.message, c.ber), tabs(c.line));
    }
}

// The number is filled with blanks on the left to seven characters: 500.0 gets two, 7100.0 one and
// 10000.0 none. This needs a second word, so a lone number stays as it is.
TEST_F(MessageFormatTest, NeatFormattingAlignsTheFrequency) {
    const struct {
        const char *freq;
        const char *line;
    } cases[] = {
        {"500.0 LSB", "[  500.0 LSB "},        {"7100.0 USB", "[ 7100.0 USB "},
        {"10000.0 USB", "[10000.0 USB "},      {"14109.5 USB", "[14109.5 USB "},
        {"7100.0 USB extra", "[ 7100.0 USB "}, {"7100.0", "[7100.0 "}, // one word: left unchanged
    };
    for (const auto &c : cases)
        EXPECT_TRUE(
            format(0, true, kMessage, 3, QString::fromLatin1(c.freq)).startsWith(QString::fromLatin1(c.line)))
            << c.freq;
}

TEST_F(MessageFormatTest, UdxfLineFields) {
    settings_.prefsMsgDisplayFormat = kLayoutUdxf;
    // The BER of 9 is passed to show that it does not appear in the UDXF line.
    const auto udxf = [this](const char *freq, const FwDate &date) {
        return OurFormatMessageString(settings_, QString::fromLatin1(freq), date, 9,
                                      QStringLiteral("TIS XYZ"));
    };
    EXPECT_EQ(udxf("7100.0 USB", kDate), "07100.0 XYZ: TIS ALE/USB (14MAR26 0905) (Lakeside)");
    // The frequency is filled with zeros to seven characters, so 7100.0 becomes 07100.0, while the
    // eight characters of 123456.5 are kept whole.
    EXPECT_EQ(udxf("123456.5 LSB", FwDate::fromFields(2009, 12, 1, 23, 59, 59)),
              "123456.5 XYZ: TIS ALE/LSB (01DEC09 2359) (Lakeside)");
    settings_.prefsLoggingQTH.clear();
    EXPECT_EQ(udxf("7100.0 USB", kDate), "07100.0 XYZ: TIS ALE/USB (14MAR26 0905) ()");
    // Without a mode word the number is not taken over either: the frequency reads 00000.0 and
    // nothing follows the slash.
    EXPECT_EQ(udxf("7100.0", kDate), "00000.0 XYZ: TIS ALE/ (14MAR26 0905) ()");
    // Without a date the date fields are empty.
    EXPECT_EQ(OurFormatMessageString(settings_, kFreq, std::nullopt, 9, QStringLiteral("TIS XYZ")),
              "07100.0 XYZ: TIS ALE/USB ( ) ()");
    // The tab layout keeps its empty date and time columns, so the BER stays in the fourth column.
    settings_.prefsMsgDisplayFormat = kLayoutTab1;
    EXPECT_EQ(OurFormatMessageString(settings_, kFreq, std::nullopt, 9, QStringLiteral("TIS XYZ")),
              "7100.0 USB\t\t\t9\tTIS XYZ");
}

// The station after TIS or TWAS goes to the front with a colon and its keyword to the end; with
// neither present, the address after TO is used. The start of the message matters: "TIS XYZ | TWAS
// KLM" is split at TIS, but "TO ABC | TIS XYZ | TWAS QRS" at TWAS. A leading tis in small letters
// counts as the keyword, a later one is plain text.
TEST(UDXFFix, PutsTheIdentifiedStationFirst) {
    const struct {
        const char *message;
        const char *result;
    } cases[] = {
        {"TO ABC | TIS XYZ", "XYZ: TO ABC TIS"},
        {"TIS XYZ", "XYZ: TIS"},
        {"TWAS KLM", "KLM: TWAS"},
        {"TO ABC", "ABC: TO"},
        {"TO ABC | TWAS XYZ", "XYZ: TO ABC TWAS"},
        {"TO ABC { Coast Guard Port A }  | TIS XYZ { Air Force Base B } ",
         "XYZ: TO ABC Coast Guard Port A Air Force Base B TIS"},
        {"TIS XYZ { Air Force Base B }  | TO ABC { Coast Guard Port A } ",
         "XYZ: Air Force Base B TO ABC TIS"},
        {"TO ABC { Ambiguous - multiple entries }  | TIS XYZ", "XYZ: TO ABC  TIS"},
        {"TIS XYZ | TWAS KLM", "XYZ TWAS KLM: TIS"},
        {"TO ABC | TIS XYZ | TWAS QRS", "QRS: TO ABC TIS XYZ TWAS"},
        {"tis XYZ", "XYZ: TIS"},
        {"TO ABC | tis XYZ", "ABC tis XYZ: TO"},
        {"TO ABC { Ambiguous - multiple entries  } ", "ABC: Ambiguous - multiple entries  TO"},
        {"TO ABC | KA=0 MP=3 SINAD=20 BER=5 | TIS XYZ", "XYZ: TO ABC KA=0 MP=3 SINAD=20 BER=5 TIS"},
        {" DEF |  ___ABC", " DEF ___ABC"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UDXFFix(QString::fromLatin1(c.message)), QString::fromLatin1(c.result)) << c.message;
}

TEST(UDXFFix, MonthAbbreviations) {
    const char *months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                            "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (int64_t m = 1; m <= 12; ++m)
        EXPECT_EQ(GetMonthAbbreviation(m), QString::fromLatin1(months[m - 1]));
    // Months count from 1, so 0 and 13 are the nearest values outside the table, and both give a
    // text of the usual three characters.
    EXPECT_EQ(GetMonthAbbreviation(0), "???");
    EXPECT_EQ(GetMonthAbbreviation(13), "???");
}

TEST(DateTexts, PrintTheCountWithoutZoneShift) {
    EXPECT_EQ(OurFormatDate(kDate), "2026-03-14 09:05:07");
    EXPECT_EQ(OurFormatDateOnly(kDate), "2026-03-14");
    EXPECT_EQ(OurFormatTimeOnly(kDate), "09:05:07");
    // The count runs in seconds from the start of 1904; 2082844800 of them reach the start of
    // 1970, which is what fromUnix has to add.
    EXPECT_EQ(OurFormatDate(FwDate(2082844800.0)), "1970-01-01 00:00:00");
    // The fraction is cut, not rounded: 20.9 seconds print as 20.
    EXPECT_EQ(OurFormatDate(FwDate::fromUnix(1700000000.9)), "2023-11-14 22:13:20");
    EXPECT_EQ(OurFormatDate(std::nullopt), "");
    EXPECT_EQ(OurFormatDateOnly(std::nullopt), "");
    EXPECT_EQ(OurFormatTimeOnly(std::nullopt), "");
}

TEST(ReplaceAllNoCase, OnePassWithoutOverlap) {
    // The first two of the three blanks become one and the third is left, giving two; the result
    // is not searched again.
    EXPECT_EQ(replaceAllNoCase(QStringLiteral("a   b"), QStringLiteral("  "), QStringLiteral(" ")), "a  b");
    EXPECT_EQ(replaceAllNoCase(QStringLiteral("to To tO"), QStringLiteral("TO "), QStringLiteral("TO\t")),
              "TO\tTO\ttO");
    // Inserted text must not be searched, or replacing a by aa would never end. Three letters give
    // exactly six.
    EXPECT_EQ(replaceAllNoCase(QStringLiteral("aaa"), QStringLiteral("a"), QStringLiteral("aa")), "aaaaaa");
}

} // namespace
} // namespace ale
