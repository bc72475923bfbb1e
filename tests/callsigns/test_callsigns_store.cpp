/*
 * Checks how callsign files become a lookup table and how that table annotates messages. A test
 * writes a file, loads it with ReadFromFile and then looks at the entries, the information line in
 * the decode area, the recorded dialog messages or the described text. ClearCallsigns comes before
 * the first load, and before it there is no table and messages pass through unchanged. Later loads
 * add to the same table until it is cleared again. The store follows changes to the fixture's
 * settings made after it was constructed.
 */
#include "CallsignTestFiles.h"
#include "callsigns/CallsignsClass.h"
#include "config/Settings.h"
#include "core/DecodeArea.h"
#include "core/FakeDialogs.h"
#include "core/TextFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ale;

namespace {

class CallsignStore : public ::testing::Test {
protected:
    void SetUp() override {
        // Switched on so that the counts of each load reach area_, where the tests read them.
        settings_.prefsDisplayInfoInDecodeArea = true;
        // This value adds the details after the organisation. With empty details the separator
        // remains, which is why many expected texts have two blanks before the closing brace.
        settings_.prefsLookupCallsigns = 2;
        settings_.prefsMsgDisplayFormat = 0;
    }

    QString file(const QString &name, const QByteArray &bytes) {
        return writeFile(dir_.filePath(name), bytes);
    }

    QTemporaryDir dir_;
    Settings settings_;
    FakeDialogs dialogs_;
    RecordingDecodeArea area_;
};

// The worked example: marker line, mixed-case callsign, leading and doubled
// TABs, a repeated key, an empty line, a callsign alone.
const QByteArray kNet = "CALLSIGN_FILE\tsample list\n"
                        "ab1\tCoast Net\tHF\tday only\n"
                        "\tCD2\t\tHarbour Control\n"
                        "AB1\tOther Net\n"
                        "\n"
                        "EF3";

} // namespace

TEST_F(CallsignStore, ReadsTheFileFormat) {
    CallsignsClass store{settings_, dialogs_, area_};
    store.ClearCallsigns();
    store.ReadFromFile(file(QStringLiteral("net.txt"), kNet));
    // Each line counts as loaded, the marker and the empty one included: 6 in all. The keys ab1
    // and AB1 are the same, which leaves 5 unique.
    EXPECT_EQ(area_.text, QStringLiteral("6 callsigns loaded from net.txt with a new total of 5 unique\n"));
    EXPECT_EQ(store.count(), 5);
    EXPECT_EQ(store.find(QStringLiteral("CALLSIGN_FILE"))->organisation, QStringLiteral("sample list"));
    // Lookup ignores case, and a leading or doubled TAB makes no empty field: the organisation is
    // still the second piece of text on the line.
    EXPECT_EQ(store.find(QStringLiteral("cd2"))->organisation, QStringLiteral("Harbour Control"));
    // A repeated key keeps one entry, whose organisation is replaced by this mark; describing the
    // address later turns it into the readable text.
    EXPECT_EQ(store.find(QStringLiteral("AB1"))->organisation, QStringLiteral("DUPLICATE"));
    // The empty line was stored under an empty key.
    EXPECT_TRUE(store.find(QString()).has_value());
    EXPECT_TRUE(store.find(QStringLiteral("EF3"))->details.isEmpty());
}

TEST_F(CallsignStore, ExtraFieldsJoinTheDetailsAndAnyLineEndWorks) {
    CallsignsClass store{settings_, dialogs_, area_};
    store.ClearCallsigns();
    store.ReadFromFile(file(QStringLiteral("a.txt"),
                            "\xEF\xBB\xBF"
                            "CALLSIGN_FILE\r\nXY1\tOrg\tHF\tday\tonly\rZZ2 \tBlank\r\n"));
    // The first two fields are callsign and organisation; the rest, HF, day and only, are joined
    // with blanks.
    EXPECT_EQ(store.find(QStringLiteral("XY1"))->details, QStringLiteral("HF day only"));
    // Blanks are not trimmed from a key, so "ZZ2" and "ZZ2 " are different callsigns.
    EXPECT_FALSE(store.find(QStringLiteral("ZZ2")).has_value());
    EXPECT_TRUE(store.find(QStringLiteral("ZZ2 ")).has_value());
    // Found only if neither the byte order mark nor the carriage return became part of the key.
    EXPECT_TRUE(store.find(QStringLiteral("CALLSIGN_FILE")).has_value());
}

TEST_F(CallsignStore, MissingFileIsReportedAndLeavesTheTable) {
    CallsignsClass store{settings_, dialogs_, area_};
    store.ClearCallsigns();
    store.ReadFromFile(file(QStringLiteral("a.txt"), "CALLSIGN_FILE\nAB1\tOrg\n"));
    store.ReadFromFile(dir_.filePath(QStringLiteral("gone.txt")));
    store.ReadFromFile(QString());
    store.ReadFromFile(dir_.path()); // a folder cannot be read as a file
    EXPECT_EQ(dialogs_.messages, QStringList(3, QStringLiteral("Could not find/open callsign file")));
    // The marker line and AB1 from the one load that succeeded.
    EXPECT_EQ(store.count(), 2);
}

TEST_F(CallsignStore, NoInformationLineWhenSwitchedOff) {
    settings_.prefsDisplayInfoInDecodeArea = false;
    CallsignsClass store{settings_, dialogs_, area_};
    store.ClearCallsigns();
    // A file of no bytes has no lines, so it adds nothing, unlike an empty line within a file,
    // which counts as an entry.
    store.ReadFromFile(file(QStringLiteral("empty.txt"), ""));
    EXPECT_TRUE(area_.text.isEmpty());
    settings_.prefsDisplayInfoInDecodeArea = true;
    store.ReadFromFile(file(QStringLiteral("empty.txt"), ""));
    EXPECT_EQ(area_.text, QStringLiteral("0 callsigns loaded from empty.txt with a new total of 0 unique\n"));
}

TEST_F(CallsignStore, DescribesAddressesInEveryLayout) {
    CallsignsClass store{settings_, dialogs_, area_};
    const QString message = QStringLiteral("TO CD2 | TIS AB1 | TWAS ZZ9");
    EXPECT_EQ(store.DescribeCallsigns(message), message); // no table yet
    store.ClearCallsigns();
    store.ReadFromFile(file(QStringLiteral("net.txt"), kNet));
    // CD2 has no details, hence the two blanks inside its braces; the blank that ends a
    // description and the one before the bar make two outside. ZZ9 is not in the table and stays
    // bare. The repeated AB1 no longer shows the details of its first line.
    EXPECT_EQ(store.DescribeCallsigns(message),
              QStringLiteral(
                  "TO CD2 { Harbour Control  }  | TIS AB1 { Ambiguous - multiple entries  }  | TWAS ZZ9"));
    // The duplicate was rewritten in the table itself.
    EXPECT_EQ(store.find(QStringLiteral("AB1"))->organisation,
              QStringLiteral("Ambiguous - multiple entries"));

    struct Case {
        int lookup;
        int format;
        const char *part;
        const char *expected;
    };
    // Lookup 1 gives the organisation, 2 adds separator and details, and 0 still describes, here
    // with an organisation that is empty. Format 4 puts a TAB after the leading word and before
    // the details, but leaves an unknown address such as QQQ untouched. THRU is not a word whose
    // address is looked up. A lower-case "to" comes out in capitals while the address keeps its
    // spelling.
    const Case cases[] = {
        {1, 0, "TO CD2", "TO CD2 { Harbour Control } "},
        {2, 0, "TO CD2", "TO CD2 { Harbour Control  } "},
        {1, 4, "TO CD2", "TO\tCD2 { Harbour Control } "},
        {2, 4, "TO CD2", "TO\tCD2 { Harbour Control\t } "},
        {2, 4, "TO QQQ", "TO QQQ"},
        {2, 0, "THRU CD2", "THRU CD2"},
        {2, 0, "to cd2", "TO cd2 { Harbour Control  } "},
        {0, 0, "TIS EF3", "TIS EF3 {  } "},
    };
    for (const Case &c : cases) {
        settings_.prefsLookupCallsigns = c.lookup;
        settings_.prefsMsgDisplayFormat = c.format;
        EXPECT_EQ(store.DescribeCallsigns(QString::fromUtf8(c.part)), QString::fromUtf8(c.expected))
            << c.part << " lookup " << c.lookup << " format " << c.format;
    }
    EXPECT_EQ(store.DescribeCallsigns(QString()), QString());
}

TEST_F(CallsignStore, RepeatsAcrossFilesAndDuplicateOrganisationAreAmbiguous) {
    CallsignsClass store{settings_, dialogs_, area_};
    store.ClearCallsigns();
    // XX1 occurs once, but its organisation reads like the mark for a repeated key, in any case,
    // and so it is described as ambiguous.
    store.ReadFromFile(file(QStringLiteral("a.txt"), "CALLSIGN_FILE\nAB1\tOne\nXX1\tduplicate\tx\n"));
    store.ReadFromFile(file(QStringLiteral("b.txt"), "CALLSIGN_FILE\nAB1\tTwo\n"));
    // The second file brings two lines, marker and AB1, and both keys exist already: the total
    // stays at marker, AB1 and XX1.
    EXPECT_TRUE(
        area_.text.endsWith(QStringLiteral("2 callsigns loaded from b.txt with a new total of 3 unique\n")));
    EXPECT_EQ(store.DescribeCallsigns(QStringLiteral("TO AB1")),
              QStringLiteral("TO AB1 { Ambiguous - multiple entries  } "));
    EXPECT_EQ(store.DescribeCallsigns(QStringLiteral("TIS XX1")),
              QStringLiteral("TIS XX1 { Ambiguous - multiple entries  } "));
    // Clearing also forgets that AB1 was repeated, so b.txt loaded alone gives its own
    // organisation.
    store.ClearCallsigns();
    store.ReadFromFile(dir_.filePath(QStringLiteral("b.txt")));
    EXPECT_EQ(store.DescribeCallsigns(QStringLiteral("TO AB1")), QStringLiteral("TO AB1 { Two  } "));
}

namespace {

// Puts the mark FF FE first and then each 16-bit unit with its low byte first: 'A', 0x0041,
// becomes 41 00. The zero bytes are kept because QByteArray stores its length.
QByteArray utf16le(const QString &text) {
    QByteArray bytes("\xFF\xFE");
    for (QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

} // namespace

// Files that are not callsign lists: each is refused with a message naming
// it and adds nothing; UTF-16 with its mark, Latin-1 and Windows-1252 (also
// in a file marked as UTF-8) are read as text.
TEST_F(CallsignStore, RefusesWhatIsNotATextFileAndReadsUtf16AndLatin1) {
    QByteArray binary(200'000, '\0');
    // A fixed pattern gives the same bytes on each run. The largest product, 199,999 * 7919 =
    // 1,583,792,081, still fits a 32-bit int.
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 7919) >> 3);
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *why; // nullptr: read
        // The organisation AB1 must have after a successful read; a row that expects a refusal
        // does not use it.
        const char *organisation = "Coast Net";
    };
    // Some literals are split after a hex escape because the escape takes in all hex digits that
    // follow: in "\x92Brien" the B would become part of the number.
    const Case cases[] = {
        {"binary.txt", binary, "it is not a text file"},
        // Marked as UTF-8 (as Windows editors save it), one line typed in
        // Windows-1252: read line by line like an unmarked file.
        {"mark.txt",
         "\xEF\xBB\xBF"
         "CALLSIGN_FILE\tR\xC3\xA9seau\nAB1\tO\x92"
         "Brien\n",
         nullptr, "O\u2019Brien"},
        {"utf16.txt", utf16le(QStringLiteral("CALLSIGN_FILE\r\nAB1\tCoast Net\r\n")), nullptr},
        {"latin1.txt",
         "CALLSIGN_FILE\nAB1\tC\xF4te S\xFC"
         "d\n",
         nullptr, "C\u00F4te S\u00FCd"},
        // One stray Latin-1 byte leaves the other lines' UTF-8 as written.
        {"mixed.txt", "CALLSIGN_FILE\tcaf\xE9\nAB1\tR\xC3\xA9seau \xC3\x89t\xC3\xA9\n", nullptr,
         "R\u00E9seau \u00C9t\u00E9"},
        {"windows1252.txt",
         "CALLSIGN_FILE\nAB1\tO\x92"
         "Brien \x93Net\x94 \x80\n",
         nullptr, "O\u2019Brien \u201CNet\u201D \u20AC"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's recorders are shared by all rows, so they are emptied for each; the store
        // is built anew.
        dialogs_.messages.clear();
        area_.text.clear();
        CallsignsClass store{settings_, dialogs_, area_};
        store.ClearCallsigns();
        const QString path = file(QString::fromLatin1(c.name), c.bytes);
        store.ReadFromFile(path);
        if (!c.why) {
            EXPECT_TRUE(dialogs_.messages.isEmpty());
            // The marker line and AB1.
            EXPECT_EQ(store.count(), 2);
            ASSERT_TRUE(store.find(QStringLiteral("AB1")));
            EXPECT_EQ(store.find(QStringLiteral("AB1"))->organisation, QString::fromUtf8(c.organisation));
            continue;
        }
        EXPECT_EQ(dialogs_.messages, QStringList{callsignFileRefusedText(path, QString::fromLatin1(c.why))});
        // The expected text above comes from the same function that words the refusal, so the file
        // name is checked separately.
        EXPECT_TRUE(dialogs_.messages.value(0).contains(QString::fromLatin1(c.name)));
        EXPECT_EQ(store.count(), 0);
        EXPECT_TRUE(area_.text.isEmpty());
    }
}

TEST_F(CallsignStore, SkipsLongLinesAndRefusesAHugeFile) {
    CallsignsClass store{settings_, dialogs_, area_};
    store.ClearCallsigns();
    // 4 + 5000 characters, past the limit of 4096. The line is used twice, before AB1 and at the
    // end, to show that reading resumes after a skipped line.
    const QByteArray longLine = "XX9\t" + QByteArray(5000, 'x') + "\n";
    store.ReadFromFile(
        file(QStringLiteral("long.txt"), "CALLSIGN_FILE\n" + longLine + "AB1\tOne\n" + longLine));
    // Skipped lines are left out of the loaded count, which covers the marker and AB1, and are
    // reported on a line of their own.
    EXPECT_EQ(area_.text, QStringLiteral("2 callsigns loaded from long.txt with a new total of 2 unique\n"
                                         "2 lines longer than 4096 characters skipped in long.txt\n"));
    EXPECT_FALSE(store.find(QStringLiteral("XX9")));

    // Beyond the size limit: refused without being read (a sparse file).
    const QString huge = dir_.filePath(QStringLiteral("huge.txt"));
    QFile hugeFile(huge);
    ASSERT_TRUE(hugeFile.open(QIODevice::WriteOnly));
    // One byte over the default limit, the smallest size that must be refused.
    ASSERT_TRUE(hugeFile.resize(TextFileLimits{}.maxBytes + 1));
    hugeFile.close();
    store.ReadFromFile(huge);
    EXPECT_EQ(dialogs_.messages,
              QStringList{callsignFileRefusedText(huge, QStringLiteral("it is larger than 8 MB"))});
    // The refusal leaves the two entries from long.txt in place.
    EXPECT_EQ(store.count(), 2);
}
