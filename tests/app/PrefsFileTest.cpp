/*
 * Checks how the settings are laid out as a byte record, read back, held to their ranges and kept
 * as a file. encodePrefs and decodePrefs convert between Settings and bytes; writePrefs and
 * readPrefs do so through a path. The byte-level tests mostly encode a record with empty texts,
 * which puts each entry at a fixed offset, then patch single entries and decode again. The file
 * tests work in a temporary folder, apart from the checks of the program's own paths.
 */
#include "app/PrefsFile.h"

#include "app/BinaryRecord.h"
#include "core/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace ale {
namespace {

const QString kFolder = QStringLiteral("/home/user/Documents/ale_callsigns");
constexpr qsizetype kFixedSize = 4593; // the record with every string empty

// A record of first-run values with every string empty, so that every entry
// sits at its offset as laid out with empty strings.
Settings emptyTextSettings() { return firstRunSettings(QString()); }

// A read past the end gives a value that no test here expects, so a record that is too short fails
// instead of passing as 0.
int32_t i32At(const QByteArray &bytes, qsizetype offset) {
    return BinaryReader(bytes.mid(offset, 4)).i32().value_or(0x7EEEEEEE);
}

// Replaces four bytes by exactly four, so the entries behind the patched one keep their offsets.
void putI32(QByteArray &bytes, qsizetype offset, int32_t value) {
    BinaryWriter w;
    w.low32(value);
    bytes.replace(offset, 4, w.bytes());
}

void putF64(QByteArray &bytes, qsizetype offset, double value) {
    BinaryWriter w;
    w.f64(value);
    bytes.replace(offset, 8, w.bytes());
}

// A missing file and an empty one both give an empty array; tests that need the difference ask
// whether the file exists.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns nothing because the ASSERT macros need a void function. A failure here ends the helper
// but not the test that called it. The folder must exist already.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A record that differs from the first-run values everywhere and obeys
// every read rule, so it must come back unchanged.
Settings fullSettings() {
    Settings s;
    s.debugSavedHeight = 11;
    s.debugSavedWidth = 12;
    s.debugSavedXPos = -13;
    s.debugSavedYPos = 14;
    s.savedHeight = 600;
    s.savedWidth = 800;
    s.savedXPos = -20;
    s.savedYPos = 40;
    s.lastUpdateCheckVersion = 1200;
    s.noUpdateCheck = true;
    s.prefsInvertScrollWheelPolarity = true;
    s.prefsHideTooltips = true;
    s.prefsFileType = 11;
    s.prefsFftWindowType = 6;
    s.prefsUtcOffset = -5;
    // Even elements get 3 * k and odd ones the negative, so element 4 is 12 and element 5 is -15,
    // and a shift or a lost sign shows up. Element 0 would come out as 0 and is set by hand below.
    for (int k = 0; k < Settings::kDataOffsetCount; ++k)
        s.prefsDataOffsets[k] = (k % 2 ? -1 : 1) * k * 3;
    s.prefsDataOffsets[0] = 24;
    s.prefsNumThreads = 20;
    s.prefsThreadPriority = -1;
    s.prefsFreqResolution = -3;
    // The letter ü takes two bytes in UTF-8, so sizes must come from toUtf8 and not from the
    // number of characters.
    s.prefsDefaultParametersFile = QStringLiteral("/data/params/ALE Grün.txt");
    s.searchParamSavedXPos = 1;
    s.searchParamSavedYPos = 2;
    s.searchParamSavedWidth = 3;
    s.searchParamSavedHeight = 4;
    s.fileListSavedXPos = 5;
    s.fileListSavedYPos = 6;
    s.fileListSavedWidth = 7;
    s.fileListSavedHeight = 8;
    s.prefsDataFeedDelay = 2147483647; // the most the settings window takes
    s.prefsAutoLog = true;
    s.prefsAutoLoggingFilePath = QStringLiteral("/var/log/ale.log");
    s.prefsAutoScrollMessagesWindows = true;
    s.prefsTextColor = Rgb{10, 20, 30};
    s.prefsTextFont = QStringLiteral("DejaVu Sans Mono");
    s.prefsTextSize = 6;
    // Differs from the text colour by one step of blue, the least that is needed: equal colours
    // would be reset on reading.
    s.prefsBackgroundColor = Rgb{10, 20, 31};
    s.prefsDebugDecodes = true;
    s.prefsEndOfTxDeadTime = 10;
    s.prefsReqMinNumberOfWords = 100;
    s.prefsPrintDupes = true;
    s.prefsNeatFormatting = true;
    s.prefsMsgDisplayFormat = 4;
    // 255 bytes is the most a length byte can describe. The test of cut records counts on this
    // length.
    s.prefsLoggingQTH = QString(255, QLatin1Char('Q'));
    s.prefsParseAleWordsOnly = false;
    s.prefsLookupCallsigns = 2;
    s.prefsFftToneType = 5;
    s.prefsIqMonitorDirectory = QStringLiteral("/srv/iq");
    s.prefsFileWaitTime = 10;
    s.prefsDeleteAfterProcessing = true;
    s.prefsDoLsb = true;
    s.prefsDoUsb = false;
    s.prefsDo0kHz = false;
    s.prefsDo5kHz = false;
    s.prefsCallsignsDirectory = QStringLiteral("/srv/callsigns");
    s.prefsDefaultCallsignFile = QStringLiteral("Load All");
    s.prefsBandwidthPercent = 37.5;
    s.prefsRejectIncompleteMessages = true;
    s.prefsDisplayInfoInDecodeArea = true;
    return s;
}

// ---- layout -------------------------------------------------------------

TEST(PrefsLayout, FirstRunRecordSizeAndValues) {
    const QByteArray bytes = encodePrefs(firstRunSettings(kFolder));
    const qsizetype n = kFolder.toUtf8().size();
    ASSERT_EQ(bytes.size(), kFixedSize + n);
    EXPECT_EQ(bytes.left(4002), QByteArray(4002, '\0')); // reserved block and strings
    struct Case {
        // The folder is the only text in this record and its bytes begin at 4575. Offsets before
        // that are fixed, and those behind it move by n: with the 34 bytes of kFolder the last
        // entry goes from 4592 to 4626.
        qsizetype offset;
        int32_t value;
    } const ints[] = {
        {4453, 4}, {4457, 0},   {4461, 0},   {4505, 14},  {4510, 0}, {4514, 0},
        {4518, 0}, {4522, 255}, {4526, 255}, {4530, 255}, {4536, 4}, {4560, 3},
    };
    for (const auto &c : ints)
        EXPECT_EQ(i32At(bytes, c.offset), c.value) << "offset " << c.offset;
    struct ByteCase {
        qsizetype offset;
        char value;
    } const single[] = {
        {4550, 1},     {4569, 0}, {4570, 1}, {4571, 1}, {4572, 1}, {4573, 0}, {4574, static_cast<char>(n)},
        {4592 + n, 1},
    };
    for (const auto &c : single)
        EXPECT_EQ(bytes.at(c.offset), c.value) << "offset " << c.offset;
    EXPECT_EQ(bytes.mid(4575, n), kFolder.toUtf8());
}

TEST(PrefsLayout, EachIntegerEntryAtItsOffsetLittleEndian) {
    struct Case {
        qsizetype offset;
        // A pointer to the member lets one loop both fill the fields and compare them with the
        // bytes.
        int64_t Settings::*field;
    } const cases[] = {
        {4009, &Settings::lastUpdateCheckVersion},
        {4017, &Settings::savedWidth},
        {4021, &Settings::savedHeight},
        {4025, &Settings::savedXPos},
        {4029, &Settings::savedYPos},
        {4033, &Settings::debugSavedWidth},
        {4037, &Settings::debugSavedHeight},
        {4041, &Settings::debugSavedXPos},
        {4045, &Settings::debugSavedYPos},
        {4049, &Settings::prefsFileType},
        {4453, &Settings::prefsNumThreads},
        {4457, &Settings::prefsThreadPriority},
        {4461, &Settings::prefsFreqResolution},
        {4466, &Settings::searchParamSavedXPos},
        {4470, &Settings::searchParamSavedYPos},
        {4474, &Settings::searchParamSavedWidth},
        {4478, &Settings::searchParamSavedHeight},
        {4482, &Settings::fileListSavedXPos},
        {4486, &Settings::fileListSavedYPos},
        {4490, &Settings::fileListSavedWidth},
        {4494, &Settings::fileListSavedHeight},
        {4498, &Settings::prefsDataFeedDelay},
        {4505, &Settings::prefsTextSize},
        {4536, &Settings::prefsEndOfTxDeadTime},
        {4540, &Settings::prefsReqMinNumberOfWords},
        {4545, &Settings::prefsMsgDisplayFormat},
        {4551, &Settings::prefsLookupCallsigns},
        {4555, &Settings::prefsFftToneType},
        {4560, &Settings::prefsFileWaitTime},
        {4584, &Settings::prefsUtcOffset},
    };
    Settings s = emptyTextSettings();
    // Each field gets a value of its own, from 0x01020301 upwards, so two exchanged entries or a
    // reversed byte order would show.
    int32_t value = 0x01020300;
    for (const auto &c : cases)
        s.*c.field = ++value;
    s.prefsFftWindowType = 0x0A0B0C0D;
    s.prefsDataOffsets[0] = -77;
    // Elements 1 to 100 follow each other from 4053, which puts element 100 at 4053 + 4 * 99 =
    // 4449. Element 0 is stored apart from them.
    s.prefsDataOffsets[1] = 0x11223344;
    s.prefsDataOffsets[100] = -3;
    s.prefsBandwidthPercent = 37.5;
    // Many of these values lie outside the ranges used for reading, yet they appear in the bytes
    // unchanged: the limits are applied by decodePrefs, not here.
    const QByteArray bytes = encodePrefs(s);
    ASSERT_EQ(bytes.size(), kFixedSize);
    for (const auto &c : cases)
        EXPECT_EQ(i32At(bytes, c.offset), s.*c.field) << "offset " << c.offset;
    EXPECT_EQ(bytes.mid(4053, 4), QByteArray("\x44\x33\x22\x11", 4)); // element 1, little-endian
    EXPECT_EQ(i32At(bytes, 4449), -3);                                // element 100
    EXPECT_EQ(i32At(bytes, 4013), 0x0A0B0C0D);                        // both window-type copies
    EXPECT_EQ(i32At(bytes, 4565), 0x0A0B0C0D);
    EXPECT_EQ(i32At(bytes, 4588), -77); // element 0
    EXPECT_EQ(BinaryReader(bytes.mid(4575, 8)).f64(), 37.5);
}

TEST(PrefsLayout, BooleansAndInvertedLastEntry) {
    // All three flags are set to true. Two are stored as 1 and the last as 0, which shows that
    // only the last is inverted.
    Settings s = emptyTextSettings();
    s.prefsDisplayInfoInDecodeArea = true;
    s.noUpdateCheck = true;
    s.prefsRejectIncompleteMessages = true;
    const QByteArray bytes = encodePrefs(s);
    EXPECT_EQ(bytes.at(4008), 1);
    EXPECT_EQ(bytes.at(4583), 1);
    EXPECT_EQ(bytes.at(4592), 0); // shown info is stored as 0
    EXPECT_EQ(i32At(bytes, 4004), 0);
}

// ---- round trip ---------------------------------------------------------

TEST(PrefsRoundTrip, FullRecordComesBackEqual) {
    const Settings s = fullSettings();
    const QByteArray bytes = encodePrefs(s);
    // The record names its own callsign folder, so the default passed here must not appear in the
    // result.
    EXPECT_EQ(decodePrefs(bytes, kFolder), s);
    // Comparing bytes as well catches a value that would be written differently after it has been
    // read once.
    EXPECT_EQ(encodePrefs(decodePrefs(bytes, kFolder)), bytes);
}

TEST(PrefsRoundTrip, FirstRunRecordComesBackEqual) {
    const Settings s = firstRunSettings(kFolder);
    EXPECT_EQ(decodePrefs(encodePrefs(s), kFolder), s);
}

// ---- read rules ---------------------------------------------------------

struct IntRule {
    qsizetype offset;
    // Holds the 32-bit pattern as it lies in the file; whether it counts as signed depends on the
    // entry that reads it.
    int32_t stored;
    int64_t Settings::*field;
    int64_t expected;
};

// Two kinds of rule are checked. Thread count, priority and frequency resolution move to the
// nearer end of their range, so 25 threads become 20 and a priority of -9 becomes -1. Text size,
// wait time, feed delay and dead time go back to a first-run value instead, so a text size of 5
// becomes 14 and not 6.
TEST(PrefsReadRules, IntegerEntries) {
    const IntRule cases[] = {
        {4505, 5, &Settings::prefsTextSize, 14},
        {4505, 0, &Settings::prefsTextSize, 14},
        {4505, -3, &Settings::prefsTextSize, 14},
        {4505, 6, &Settings::prefsTextSize, 6},
        {4453, 0, &Settings::prefsNumThreads, 1},
        {4453, -5, &Settings::prefsNumThreads, 1},
        {4453, 25, &Settings::prefsNumThreads, 20},
        {4453, 7, &Settings::prefsNumThreads, 7},
        {4457, 7, &Settings::prefsThreadPriority, 1},
        {4457, -9, &Settings::prefsThreadPriority, -1},
        {4461, -8, &Settings::prefsFreqResolution, -3},
        {4461, 4, &Settings::prefsFreqResolution, 2},
        // The file-watch popup offers 1 to 10: each is kept; 0 (no control
        // sets it) takes the first-run value.
        {4560, 0, &Settings::prefsFileWaitTime, 3},
        {4560, 1, &Settings::prefsFileWaitTime, 1},
        {4560, 2, &Settings::prefsFileWaitTime, 2},
        {4560, 3, &Settings::prefsFileWaitTime, 3},
        // The same four bytes, signed and unsigned: an unsigned entry reads
        // 4294967291, which no control offers, so it takes its first-run value.
        {4584, -5, &Settings::prefsUtcOffset, -5},
        {4009, -5, &Settings::lastUpdateCheckVersion, -5},
        {4560, -1, &Settings::prefsFileWaitTime, 3},
        {4498, -5, &Settings::prefsDataFeedDelay, 0},
        {4536, -5, &Settings::prefsEndOfTxDeadTime, 4},
    };
    const QByteArray base = encodePrefs(emptyTextSettings());
    for (const auto &c : cases) {
        // Each case patches a fresh copy, so no earlier patch can affect the result.
        QByteArray bytes = base;
        putI32(bytes, c.offset, c.stored);
        EXPECT_EQ(decodePrefs(bytes, kFolder).*c.field, c.expected)
            << "offset " << c.offset << " stored " << c.stored;
    }
}

// Components are first held to 0 to 255 and only then are the two colours compared; an equal pair
// becomes black on white. In the last case 256, 999 and 70000 all become 255, which equals the
// text colour and so triggers the reset.
TEST(PrefsReadRules, Colours) {
    struct Case {
        int32_t text[3];
        int32_t back[3];
        Rgb textOut;
        Rgb backOut;
    } const cases[] = {
        {{10, 20, 30}, {10, 20, 30}, {0, 0, 0}, {255, 255, 255}},
        {{10, 20, 30}, {10, 20, 31}, {10, 20, 30}, {10, 20, 31}},
        {{-7, 300, 128}, {0, 0, 0}, {0, 255, 128}, {0, 0, 0}},            // clamped components
        {{255, 255, 255}, {256, 999, 70000}, {0, 0, 0}, {255, 255, 255}}, // equal once clamped
    };
    const QByteArray base = encodePrefs(emptyTextSettings());
    for (const auto &c : cases) {
        QByteArray bytes = base;
        for (int i = 0; i < 3; ++i) {
            // The three text components lie at 4510, 4514 and 4518, and the background follows
            // from 4522.
            putI32(bytes, 4510 + 4 * i, c.text[i]);
            putI32(bytes, 4522 + 4 * i, c.back[i]);
        }
        const Settings s = decodePrefs(bytes, kFolder);
        EXPECT_EQ(s.prefsTextColor, c.textOut) << c.text[0];
        EXPECT_EQ(s.prefsBackgroundColor, c.backOut) << c.back[0];
    }
}

// Values outside 0 to 100 move to the nearer end, infinities included. NaN compares false with
// both limits, so it needs a rule of its own and becomes 0.
TEST(PrefsReadRules, BandwidthPercent) {
    struct Case {
        double stored;
        double expected;
    } const cases[] = {
        {-12.5, 0.0},
        {250.0, 100.0},
        {37.5, 37.5},
        {std::numeric_limits<double>::quiet_NaN(), 0.0},
        {std::numeric_limits<double>::infinity(), 100.0},
        {-std::numeric_limits<double>::infinity(), 0.0},
    };
    const QByteArray base = encodePrefs(emptyTextSettings());
    for (const auto &c : cases) {
        QByteArray bytes = base;
        putF64(bytes, 4575, c.stored);
        EXPECT_EQ(decodePrefs(bytes, kFolder).prefsBandwidthPercent, c.expected) << c.stored;
    }
}

TEST(PrefsReadRules, SecondWindowTypeCopyWinsAndLastEntryIsInverted) {
    QByteArray bytes = encodePrefs(emptyTextSettings());
    // The window type is stored twice, and the writer puts the same value in both places.
    // Different values here show that the reader goes by the later one.
    putI32(bytes, 4013, 2);
    putI32(bytes, 4565, 5);
    struct Case {
        char stored;
        bool shown;
    } const cases[] = {{0, true}, {1, false}, {7, false}};
    // Any byte other than 0 counts as set, so 7 gives the same result as 1.
    for (const auto &c : cases) {
        bytes[4592] = c.stored;
        const Settings s = decodePrefs(bytes, kFolder);
        EXPECT_EQ(s.prefsFftWindowType, 5);
        EXPECT_EQ(s.prefsDisplayInfoInDecodeArea, c.shown) << int(c.stored);
    }
}

TEST(PrefsReadRules, CallsignFolderDefaultOnlyWhenEmpty) {
    Settings s = emptyTextSettings();
    EXPECT_EQ(decodePrefs(encodePrefs(s), kFolder).prefsCallsignsDirectory, kFolder);
    // A folder that is named but may not exist is kept as stored; the default replaces an empty
    // text only.
    s.prefsCallsignsDirectory = QStringLiteral("/no/such/folder");
    EXPECT_EQ(decodePrefs(encodePrefs(s), kFolder).prefsCallsignsDirectory, s.prefsCallsignsDirectory);
}

TEST(PrefsReadRules, DataOffsetElementZeroLivesInFormerReservedEntry) {
    Settings s = emptyTextSettings();
    s.prefsDataOffsets[0] = 24;
    s.prefsDataOffsets[1] = 7;
    s.prefsDataOffsets[100] = -3;
    QByteArray bytes = encodePrefs(s);
    // Element 0 uses space the record already had, so neither the size nor any other offset
    // changes.
    ASSERT_EQ(bytes.size(), kFixedSize);
    Settings back = decodePrefs(bytes, kFolder);
    EXPECT_EQ(back.prefsDataOffsets[0], 24);
    EXPECT_EQ(back.prefsDataOffsets[1], 7);
    EXPECT_EQ(back.prefsDataOffsets[100], -3);
    putI32(bytes, 4588, 0); // a file from before: zeros there
    EXPECT_EQ(decodePrefs(bytes, kFolder).prefsDataOffsets[0], 0);
}

TEST(PrefsReadRules, ReservedStringsWithTextAreSkipped) {
    const Settings s = fullSettings();
    QByteArray bytes = encodePrefs(s);
    // Replaces two zero length bytes by strings of 3 and 2 characters. Two bytes become seven, so
    // everything behind moves by 5, and the reader must follow the length bytes rather than fixed
    // offsets.
    bytes.replace(4000, 2,
                  QByteArray("\x03"
                             "abc"
                             "\x02"
                             "xy",
                             7));
    EXPECT_EQ(decodePrefs(bytes, kFolder), s);
    // The text of these strings is not kept in Settings, so the next write leaves them empty and
    // the record is 5 bytes shorter.
    EXPECT_EQ(encodePrefs(decodePrefs(bytes, kFolder)).size(), bytes.size() - 5);
}

TEST(PrefsSkippedVersion, TextFollowsTheRecordOnlyWhenThereIsOne) {
    Settings s = emptyTextSettings();
    s.lastUpdateCheckVersion = 120;
    EXPECT_EQ(encodePrefs(s).size(), kFixedSize); // no text: the record as before
    s.lastUpdateCheckVersionText = QStringLiteral("12.0");
    const QByteArray bytes = encodePrefs(s);
    // One length byte and four characters come after the last fixed entry, so no earlier offset
    // moves.
    ASSERT_EQ(bytes.size(), kFixedSize + 1 + 4);
    EXPECT_EQ(bytes.mid(kFixedSize), QByteArray("\x04"
                                                "12.0",
                                                5));
    EXPECT_EQ(i32At(bytes, 4009), 120); // the number stays where it was
    const Settings back = decodePrefs(bytes, kFolder);
    EXPECT_EQ(back.lastUpdateCheckVersion, 120);
    EXPECT_EQ(back.lastUpdateCheckVersionText, QStringLiteral("12.0"));
    EXPECT_EQ(back.prefsDisplayInfoInDecodeArea, s.prefsDisplayInfoInDecodeArea); // entry 68 still read
    // A file from before the text was kept reads the number alone.
    const Settings old = decodePrefs(bytes.left(kFixedSize), kFolder);
    EXPECT_EQ(old.lastUpdateCheckVersion, 120);
    EXPECT_TRUE(old.lastUpdateCheckVersionText.isEmpty());
    // A text too long to store is left out rather than cut into another version.
    s.lastUpdateCheckVersionText = QStringLiteral("1.2") + QString(300, QLatin1Char('0'));
    // The text has 303 characters, more than the 255 that fit, so nothing is added to the record.
    EXPECT_EQ(encodePrefs(s).size(), kFixedSize);
}

// ---- over-long texts ----------------------------------------------------

TEST(PrefsLongTexts, PathsWrittenEmptyOtherTextsCutAtCharacterBoundary) {
    Settings s = emptyTextSettings();
    s.prefsIqMonitorDirectory = QStringLiteral("/") + QString(300, QLatin1Char('d'));
    s.prefsDefaultCallsignFile = QString(256, QLatin1Char('f'));
    s.prefsLoggingQTH = QString(200, QChar(0x00E9)); // two UTF-8 bytes each
    s.prefsTextFont = QString(100, QChar(0x20AC));   // three UTF-8 bytes each
    const QByteArray bytes = encodePrefs(s);
    // The 200 two-byte letters are cut to 127, which is 254 bytes, because a 128th would need 256.
    // The 100 three-byte signs are cut to 85, exactly 255 bytes. The two paths add nothing, since
    // a shortened path would name a different place.
    ASSERT_EQ(bytes.size(), kFixedSize + 254 + 255);
    const Settings back = decodePrefs(bytes, kFolder);
    EXPECT_EQ(back.prefsIqMonitorDirectory, QString());
    EXPECT_EQ(back.prefsDefaultCallsignFile, QString());
    EXPECT_EQ(back.prefsLoggingQTH, QString(127, QChar(0x00E9)));
    EXPECT_EQ(back.prefsTextFont, QString(85, QChar(0x20AC)));
    // These entries stay correct only if each length byte matches the text really written,
    // otherwise the reader would lose its place.
    EXPECT_EQ(back.prefsNumThreads, s.prefsNumThreads);
    EXPECT_EQ(back.prefsDisplayInfoInDecodeArea, s.prefsDisplayInfoInDecodeArea);
    EXPECT_EQ(back.prefsFileWaitTime, s.prefsFileWaitTime);
}

// ---- texts of any bytes -------------------------------------------------

TEST(PrefsTexts, StoredBytesThatAreNotUtf8ComeBackByteForByte) {
    // Each text goes in through a marker of its own length, so every entry
    // keeps its place; the record is then read and written again unchanged.
    const QByteArray latin1Path("/home/j\xF6rg/r\xE9\x63ordings");
    const QByteArray grows(250, '\xE9'); // 750 bytes if each were replaced by U+FFFD
    const QByteArray mixed("ok \xC3\xA9 cut \xE2\x82 surrogate \xED\xA0\x80 overlong \xC0\xAF end \xF0\x9F");
    const QByteArray font("Gr\xFCn \xF0\x9F\x98\x80"); // Latin-1 then a valid four-byte character
    Settings s = firstRunSettings(kFolder);
    s.prefsIqMonitorDirectory = QString(latin1Path.size(), QLatin1Char('A'));
    s.prefsAutoLoggingFilePath = QString(grows.size(), QLatin1Char('B'));
    s.prefsLoggingQTH = QString(mixed.size(), QLatin1Char('C'));
    s.prefsTextFont = QString(font.size(), QLatin1Char('D'));
    QByteArray bytes = encodePrefs(s);
    // The replacement searches by content: each marker is a long run of one letter that occurs
    // only in its own text. Marker and new bytes have the same length, so the length bytes stay
    // right.
    bytes.replace(QByteArray(latin1Path.size(), 'A'), latin1Path);
    bytes.replace(QByteArray(grows.size(), 'B'), grows);
    bytes.replace(QByteArray(mixed.size(), 'C'), mixed);
    bytes.replace(QByteArray(font.size(), 'D'), font);

    const Settings back = decodePrefs(bytes, kFolder);
    // Bytes that are not valid UTF-8 must be held in the QString in a form that can be turned
    // back; replacing them with a substitute character would lose them and make the text longer.
    EXPECT_EQ(encodePrefs(back), bytes);
    // Valid sequences between the bad ones are still decoded to their normal characters: C3 A9
    // gives é.
    EXPECT_TRUE(back.prefsLoggingQTH.startsWith(QStringLiteral("ok \u00E9 cut ")));
    EXPECT_TRUE(back.prefsTextFont.endsWith(QString::fromUtf8("\xF0\x9F\x98\x80")));
}

// ---- damaged records ----------------------------------------------------

TEST(PrefsDamaged, CutRecordKeepsWhatWasReadAndFirstRunForTheRest) {
    const Settings full = fullSettings();
    const Settings first = firstRunSettings(kFolder);
    const QByteArray bytes = encodePrefs(full);
    // Entry 50 with its 255 bytes of text, after the texts of entries 23, 34 and 37.
    const qsizetype earlierText = full.prefsDefaultParametersFile.toUtf8().size() +
                                  full.prefsAutoLoggingFilePath.toUtf8().size() +
                                  full.prefsTextFont.toUtf8().size();
    // 4549 is where entry 50 starts when all texts are empty. The texts before it push it back by
    // earlierText, and then come its length byte and 255 characters.
    const qsizetype qthEnd = 4549 + earlierText + 1 + 255;
    struct Case {
        // The number of bytes left of the record. Several cases sit on both sides of an entry's
        // end: the saved width fills bytes 4017 to 4020, so 4020 bytes lack its last one and 4021
        // hold it whole.
        qsizetype keep;
        bool savedWidthRead; // entry 10
        bool threadsRead;    // entry 20
        bool qthRead;        // entry 50
        bool utcRead;        // entry 66
        bool lastRead;       // entry 68
    } const cases[] = {
        {0, false, false, false, false, false},        {10, false, false, false, false, false},
        {4020, false, false, false, false, false},     {4021, true, false, false, false, false},
        {4455, true, false, false, false, false},      {4457, true, true, false, false, false},
        {qthEnd - 1, true, true, false, false, false}, // cut inside the text
        {qthEnd, true, true, true, false, false},      {bytes.size() - 1, true, true, true, true, false},
        {bytes.size(), true, true, true, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keep);
        // An entry that is not whole takes its first-run value, and so does everything after it;
        // entries before the cut keep what was stored.
        const Settings s = decodePrefs(bytes.left(c.keep), kFolder);
        EXPECT_EQ(s.savedWidth, (c.savedWidthRead ? full : first).savedWidth);
        EXPECT_EQ(s.prefsNumThreads, (c.threadsRead ? full : first).prefsNumThreads);
        EXPECT_EQ(s.prefsLoggingQTH, (c.qthRead ? full : first).prefsLoggingQTH);
        EXPECT_EQ(s.prefsUtcOffset, (c.utcRead ? full : first).prefsUtcOffset);
        EXPECT_EQ(s.prefsDisplayInfoInDecodeArea, (c.lastRead ? full : first).prefsDisplayInfoInDecodeArea);
        // The folder entry lies between the QTH and the UTC offset. No case cuts between the
        // folder and the UTC offset, so one flag serves for both.
        EXPECT_EQ(s.prefsCallsignsDirectory, (c.utcRead ? full : first).prefsCallsignsDirectory);
        EXPECT_NE(s.prefsTextColor, s.prefsBackgroundColor);
        EXPECT_GE(s.prefsTextSize, 6);
    }
}

TEST(PrefsDamaged, RandomBytesStillObeyEveryReadRule) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(1234);
    for (int round = 0; round < 20; ++round) {
        // Lengths run from 0 to 6999, which covers records both shorter and longer than the 4593
        // bytes of one with empty texts.
        QByteArray bytes(static_cast<qsizetype>(rng() % 7000), '\0');
        for (auto &b : bytes)
            b = static_cast<char>(rng());
        const Settings s = decodePrefs(bytes, kFolder);
        EXPECT_GE(s.prefsNumThreads, 1);
        EXPECT_LE(s.prefsNumThreads, 20);
        EXPECT_GE(s.prefsThreadPriority, -1);
        EXPECT_LE(s.prefsThreadPriority, 1);
        EXPECT_GE(s.prefsFreqResolution, -3);
        EXPECT_LE(s.prefsFreqResolution, 2);
        EXPECT_GT(s.prefsTextSize, 5);
        EXPECT_GE(s.prefsFileWaitTime, 1);
        EXPECT_LE(s.prefsFileWaitTime, 10);
        // The lower limit is 0 and not 1, because the first-run value 0 stands when the record
        // ends before this entry or when it holds 0.
        EXPECT_GE(s.prefsReqMinNumberOfWords, 0);
        EXPECT_LE(s.prefsReqMinNumberOfWords, 100);
        EXPECT_LE(s.prefsTextSize, 30);
        EXPECT_LE(s.prefsFileType, 11);
        EXPECT_LE(s.prefsFftWindowType, 6);
        EXPECT_LE(s.prefsEndOfTxDeadTime, 10);
        EXPECT_LE(s.prefsMsgDisplayFormat, 4);
        EXPECT_GE(s.prefsBandwidthPercent, 0.0);
        EXPECT_LE(s.prefsBandwidthPercent, 100.0);
        EXPECT_NE(s.prefsTextColor, s.prefsBackgroundColor);
        EXPECT_FALSE(s.prefsCallsignsDirectory.isEmpty());
    }
}

// Every setting whose control offers a range: a value outside it takes its
// first-run value, held to that range, with one line naming the setting, the
// range and the value taken; the ends of the range and the first-run value
// stay as they are, without a line.
TEST(PrefsRanges, AValueNoControlOffersTakesItsFirstRunValue) {
    struct Case {
        int64_t Settings::*setting;
        const char *caption;
        // The outside value must fit the 32 bits of the entry; 4294967295 is the largest an
        // unsigned entry can hold.
        int64_t low, high, outside;
        // Kept apart from the first-run value because the two differ for the minimum word count:
        // its first-run 0 lies below the range, so a stored 101 becomes 1.
        int64_t reset; // what the setting takes: inside low to high
    };
    const Case cases[] = {
        {&Settings::prefsFileType, "I/Q File Format", 0, 11, 12, 0},
        {&Settings::prefsFftWindowType, "Smoothing (FFT window)", 0, 6, 4294967295, 0},
        {&Settings::prefsDataFeedDelay, "Data feed delay", 0, 2147483647, 4294967295, 0},
        {&Settings::prefsTextSize, "Set Text Size", 6, 30, 31, 14},
        {&Settings::prefsEndOfTxDeadTime, "End of Tx Dead Time", 1, 10, 4294967295, 4},
        // First run holds 0, which no row offers: the window shows it as 1.
        {&Settings::prefsReqMinNumberOfWords, "Minimum Rx Words", 1, 100, 101, 1},
        {&Settings::prefsMsgDisplayFormat, "Message Format", 0, 4, 5, 0},
        {&Settings::prefsLookupCallsigns, "Callsign information", 0, 2, 3, 0},
        {&Settings::prefsFftToneType, "Demodulation", 0, 5, 6, 0},
        {&Settings::prefsFileWaitTime, "File watch delay", 1, 10, 4294967295, 3},
        {&Settings::prefsFileWaitTime, "File watch delay", 1, 10, 0, 3},
    };
    const Settings first = firstRunSettings(kFolder);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        // The first-run value is tried along with both ends since it need not lie between them: a
        // stored word count of 0 is read back as 0 without a line.
        for (const int64_t kept : {c.low, c.high, first.*c.setting}) {
            Settings stored = first;
            stored.*c.setting = kept;
            QStringList resets;
            EXPECT_EQ(decodePrefs(encodePrefs(stored), kFolder, &resets).*c.setting, kept);
            EXPECT_TRUE(resets.isEmpty()) << resets.join(QLatin1Char('\n')).toStdString();
        }
        Settings stored = first;
        stored.*c.setting = c.outside;
        QStringList resets;
        const Settings read = decodePrefs(encodePrefs(stored), kFolder, &resets);
        EXPECT_EQ(read.*c.setting, c.reset);
        // Exactly one line is expected. For a text size of 31 it says that "Set Text Size" held
        // 31, outside 6 to 30, and is reset to 14.
        EXPECT_EQ(resets,
                  QStringList{QStringLiteral("Preferences: the setting \"%1\" held %2, outside %3 to %4; "
                                             "it is reset to %5")
                                  .arg(QString::fromLatin1(c.caption))
                                  .arg(c.outside)
                                  .arg(c.low)
                                  .arg(c.high)
                                  .arg(c.reset)});
        // Putting the refused value back into the decoded record must make it equal to the stored
        // one, which proves that the reset touched just this setting.
        Settings others = read;
        others.*c.setting = stored.*c.setting;
        EXPECT_EQ(others, stored); // nothing else changed
    }
}

// ---- the file -----------------------------------------------------------

class PrefsFileTest : public ::testing::Test {
protected:
    // The folder in this path does not exist when a test starts, so tests can check that it gets
    // made, and those that use writeFile must create it first.
    QString path() const { return dir.filePath(QStringLiteral("QVX ALE Harrower/QVX ALE Harrower Prefs")); }
    // Made anew for each test and deleted with its contents when the fixture goes, so no file
    // passes from one test to the next.
    QTemporaryDir dir;
};

TEST_F(PrefsFileTest, ProgramFileAndCallsignFolderPlaces) {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    EXPECT_EQ(prefsFilePath(), config + "/QVX ALE Harrower/QVX ALE Harrower Prefs");
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(callsignFolderDefault(), documents + "/ale_callsigns");
    // Asking for the default place only builds a path. The check needs an account where that
    // folder has not been made by other means.
    EXPECT_FALSE(QFileInfo::exists(callsignFolderDefault())); // not created
}

TEST_F(PrefsFileTest, FirstStartReadsDefaultsThenWritesFirstRunFile) {
    // Starting from values that differ from first run shows whether readPrefs sets every field;
    // one it missed would keep its old value.
    Settings s = fullSettings();
    readPrefs(s, path());
    EXPECT_TRUE(QFileInfo(path()).absoluteDir().exists()); // folder made, file not
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_EQ(s, firstRunSettings(callsignFolderDefault()));

    writePrefs(s, path());
    const QByteArray bytes = readFile(path());
    const qsizetype n = callsignFolderDefault().toUtf8().size();
    ASSERT_EQ(bytes.size(), kFixedSize + n);
    EXPECT_EQ(bytes.at(4592 + n), 1);
    EXPECT_EQ(i32At(bytes, 4522), 255);
    EXPECT_EQ(i32At(bytes, 4526), 255);
    EXPECT_EQ(i32At(bytes, 4530), 255);
}

TEST_F(PrefsFileTest, WriteThenReadGivesTheRecordBack) {
    const Settings s = fullSettings();
    writePrefs(s, path());
    Settings back;
    readPrefs(back, path());
    EXPECT_EQ(back, s);
    // The new record is shorter than the one in place, so leftover bytes of the old file would
    // show if it were written over without being cut.
    writePrefs(firstRunSettings(kFolder), path()); // replaces, shorter
    readPrefs(back, path());
    EXPECT_EQ(back, firstRunSettings(kFolder));
}

TEST_F(PrefsFileTest, DamagedFilesReadAsFirstRunAndNextWriteRepairs) {
    const QByteArray good = encodePrefs(fullSettings());
    struct Case {
        QByteArray content;
        // The threads entry ends at 4457, so 4500 bytes still give the stored 20, while 3 bytes or
        // none give the first-run 4.
        int64_t threads;
    } const cases[] = {
        {QByteArray(), 4},
        {good.left(3), 4},
        {good.left(4500), 20},
        {QByteArray(20000, '\xFF'), 4}, // not a preferences file: set aside, first-start values
    };
    for (const auto &[content, threads] : cases) {
        SCOPED_TRACE(content.size());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path()).absolutePath()));
        writeFile(path(), content);
        Settings s;
        readPrefs(s, path());
        EXPECT_EQ(s.prefsNumThreads, threads);
        EXPECT_FALSE(s.prefsCallsignsDirectory.isEmpty());
        // The next write leaves a whole record; from then on the file is stable.
        writePrefs(s, path());
        // After one write the file equals a full encoding of the settings in memory, whatever was
        // there before.
        EXPECT_EQ(readFile(path()), encodePrefs(s));
        Settings again;
        readPrefs(again, path());
        EXPECT_EQ(again.prefsNumThreads, threads);
        writePrefs(again, path());
        Settings third;
        readPrefs(third, path());
        // The repaired settings must survive another write and read unchanged, so the repair is
        // complete after one pass.
        EXPECT_EQ(third, again);
    }
}

// A file that is not a preferences file at all is renamed beside it, never
// overwritten, and the program starts with first-run settings.
TEST_F(PrefsFileTest, AFileThatIsNotAPreferencesFileIsSetAside) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path()).absolutePath()));
    const QByteArray foreign[] = {QByteArray("<?xml version=\"1.0\"?>\n<settings/>\n"),
                                  QByteArray(20000, '\xFF')};
    // The second file gets a number in its name because the first name is taken, so the file set
    // aside earlier is not lost.
    const QString asides[] = {path() + ".not-preferences", path() + ".not-preferences-2"};
    for (int k = 0; k < 2; ++k) {
        writeFile(path(), foreign[k]);
        Settings s = fullSettings();
        // The returned lines are the only notice the caller gets that the file was moved, so their
        // wording is checked in full.
        const QStringList lines = readPrefs(s, path());
        EXPECT_EQ(s, firstRunSettings(callsignFolderDefault()));
        EXPECT_FALSE(QFileInfo::exists(path()));
        EXPECT_EQ(readFile(asides[k]), foreign[k]);
        EXPECT_EQ(lines, QStringList{QStringLiteral("Preferences: ") + path() +
                                     " is not a preferences file; it was set aside as " + asides[k] +
                                     " and the program starts with first-start settings"});
    }
    EXPECT_EQ(readFile(asides[0]), foreign[0]); // an earlier one is kept

    // A damaged or short preferences file is read, not set aside.
    Settings damaged = firstRunSettings(callsignFolderDefault());
    damaged.prefsUtcOffset = 3;
    // Only the last byte is missing. The UTC offset lies before it and must still be read, and no
    // line is returned.
    writeFile(path(), encodePrefs(damaged).chopped(1));
    Settings s;
    EXPECT_TRUE(readPrefs(s, path()).isEmpty());
    EXPECT_EQ(s.prefsUtcOffset, 3);
    EXPECT_TRUE(QFileInfo::exists(path()));
}

TEST_F(PrefsFileTest, DirectoryInPlaceOfTheFile) {
    // Makes a directory at the very path of the file, so it can neither be read as a file nor
    // replaced by one.
    ASSERT_TRUE(QDir().mkpath(path()));
    Settings s = fullSettings();
    readPrefs(s, path());
    EXPECT_EQ(s, firstRunSettings(callsignFolderDefault()));
    // Reading falls back to first-run values without an exception, but a failed write must be
    // reported, since the settings would otherwise be lost unnoticed.
    EXPECT_THROW(writePrefs(s, path()), IoError);
    EXPECT_TRUE(QFileInfo(path()).isDir()); // nothing removed
}

TEST_F(PrefsFileTest, FailedWriteLeavesTheOldFile) {
    writePrefs(fullSettings(), path());
    const QByteArray before = readFile(path());
    // A file where the folder of the new file must go: the write cannot start.
    const QString blocked = dir.filePath(QStringLiteral("blocker"));
    // An ordinary file stands where a folder is needed, so the folder for the new file cannot be
    // made.
    writeFile(blocked, "x");
    EXPECT_THROW(writePrefs(fullSettings(), blocked + "/Prefs"), IoError);
    EXPECT_EQ(readFile(path()), before);
    EXPECT_EQ(readFile(blocked), QByteArray("x"));
    Settings s = fullSettings();
    readPrefs(s, blocked + "/Prefs"); // reading there just finds no file
    EXPECT_EQ(s, firstRunSettings(callsignFolderDefault()));
}

// Goes through the program's own path instead of the temporary folder, and removes the file at the
// end so that none is left for later runs.
TEST_F(PrefsFileTest, ProgramRecordThroughProgramFile) {
    writePrefs(fullSettings(), prefsFilePath());
    Settings read;
    readPrefs(read, prefsFilePath());
    EXPECT_EQ(read, fullSettings());
    QFile::remove(prefsFilePath());
}

// The longest record this program writes, every text at its longest and the
// skipped version's text after them, is read back whole from the file.
TEST_F(PrefsFileTest, LongestRecordWithSkippedVersionThroughProgramFile) {
    Settings s = fullSettings();
    // Sets all seven texts to 255 characters, the most one length byte allows.
    for (QString *text :
         {&s.prefsDefaultParametersFile, &s.prefsAutoLoggingFilePath, &s.prefsTextFont, &s.prefsLoggingQTH,
          &s.prefsIqMonitorDirectory, &s.prefsCallsignsDirectory, &s.prefsDefaultCallsignFile})
        *text = QString(255, QLatin1Char('t'));
    // One digit and 127 pairs make 255 characters; one more and the text would be left out. The
    // whole record then has 4593 + 7 * 255 + 256 = 6634 bytes, and the reader must take all of it.
    s.lastUpdateCheckVersionText = QStringLiteral("1") + QStringLiteral(".2").repeated(127);
    writePrefs(s, path());
    Settings back;
    readPrefs(back, path());
    EXPECT_EQ(back, s);
}

} // namespace
} // namespace ale
