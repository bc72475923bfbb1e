// The SDR Console readers: WAV files with the header text in their "auxi"
// chunk and RF64 files with it in their first 6,000 bytes. The fixtures are
// laid out byte by byte here; the generated recordings of tools/gen are
// checked against the same reader separately.
#include "SdrConsoleWriters.h"
#include "core/FakeDialogs.h"
#include "recording/RecorderTypes.h"
#include "recording/RecordingFileClass.h"
#include "recording/sdrconsole/SdrConsoleText.h"
#include "tests/recording/GeneratedRecordings.h"
#include "tests/recording/RecordingTestSupport.h"

#include <QFile>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace ale {
namespace {

using test::HeaderBlock;

constexpr uint64_t kStart = 1700000000; // 2023-11-14 22:13:20 UTC
constexpr uint32_t kRate = 192000;
// 24,000,000 bytes. The factor 125 makes the durations uneven, so rounding shows: 31.25 seconds at
// 16 bits, 20.83 at 24 and 15.625 at 32, all cut to whole seconds.
constexpr uint32_t kDataLen = 125 * kRate;
// The 54 is the text's start at 46 plus the eight bytes of the "data" chunk's id and size, which
// gives 1468.
constexpr int64_t kWavFirstSample = 1414 + 54; // right after the "data" chunk header at 1460

// Writes text as 16-bit little-endian units from offset.
HeaderBlock &putUnits(HeaderBlock &block, int offset, const QString &text) {
    // No terminating zero unit is written. Where the text ends in a zero search depends on what
    // the block already holds behind it.
    for (qsizetype i = 0; i < text.size(); ++i)
        block.u16(offset + 2 * static_cast<int>(i), text.at(i).unicode());
    return block;
}

// The numbers are passed as text so that a case can leave a value empty. The default byte rate is
// 192,000 x 6, which fits 24 bits.
QString entries(const QString &bits, const QString &bytesPerSecond = QStringLiteral("1152000")) {
    return QStringLiteral("<Definition RadioCenterFreq=\"7100000\" SampleRate=\"192000\" BitsPerSample=\"") +
           bits + QStringLiteral("\" BytesPerSecond=\"") + bytesPerSecond +
           QStringLiteral("\" UTCSeconds=\"1700000000\"/>");
}
// 127 characters, so 254 bytes as units: the text ends at 300 in a WAV block and at 334 in an RF64
// block, both well before offset 576.
const QString kEntries24 = entries(QStringLiteral("24"));

// A WAV header as SDR Console lays it out: the format chunk says 16 bits at
// 48,000 samples per second (never read), the "auxi" chunk of size N at 38
// holds the text from byte 46, the "data" chunk id and size follow at N + 46.
HeaderBlock wavBlock(const QString &text, uint32_t auxiSize = 1414, uint32_t dataLen = kDataLen) {
    HeaderBlock block(3000);
    // The format chunk's 18 bytes start at 20, which puts the next chunk at 38.
    block.text(0, "RIFF").u32(4, 2992).text(8, "WAVEfmt ").u32(16, 18).u16(20, 1).u16(22, 2);
    block.u32(24, 48000).u32(28, 192000).u16(32, 4).u16(34, 16).text(38, "auxi").u32(42, auxiSize);
    putUnits(block, 46, text);
    // Leaves out the "data" header if it would cross the end of the block: size 2946 just fits,
    // 2947 does not. The sum is taken in 64 bits, since 0xFFFFFFFF + 54 would wrap to 53 in 32
    // bits and pass the test.
    if (uint64_t{auxiSize} + 54 <= 3000)
        block.text(static_cast<int>(auxiSize) + 46, "data").u32(static_cast<int>(auxiSize) + 50, dataLen);
    return block;
}

// An RF64 header: the text as units from an even (or, as a trap, odd) offset.
HeaderBlock rf64Block(const QString &text, int textAt = 80, int size = 6000) {
    HeaderBlock block(size);
    // The 32-bit size is all ones, the RF64 sign that the real sizes are in the ds64 chunk. Its
    // 64-bit data size at byte 28 stays zero here, and the cases that need one write it
    // themselves.
    block.text(0, "RF64").u32(4, 0xFFFFFFFF).text(8, "WAVEds64").u32(16, 28);
    return putUnits(block, textAt, text);
}

// Nonzero units from `from` to before `to`: no zero unit there.
HeaderBlock &fillUnits(HeaderBlock &block, int from, int to) {
    // Overwrites whatever lies in the range, so text or chunk headers that belong there must be
    // written afterwards.
    for (int offset = from; offset < to; offset += 2)
        block.u16(offset, 0x2020);
    return block;
}

// The fields a reader sets; end, dates and dataStartPositon follow from them.
struct Fields {
    uint64_t dataLen = kDataLen;
    int64_t bits = 24;
    uint64_t bytesPerSecond = 1152000;
    double centre = 7100000;
    double rate = kRate;
    uint64_t start = kStart;
    // 24,000,000 / (192,000 x 6) = 20.83, cut to 20.
    int64_t seconds = 20;
    int64_t position = 654;
};

struct ReaderCase {
    const char *what;
    // Called when the case runs, so each case builds its own bytes.
    std::function<QByteArray()> file;
    Fields expected;
    // Zero forces no file type; a recorder constant makes the reader take the file as that type.
    int64_t fileType = 0;
    int64_t utcOffset = 0;
    int64_t dataOffset = 0;
};

// The fixture is made anew for each test, but inside one test settings and dialog messages carry
// over from one opening to the next.
class SdrConsoleTest : public ::testing::Test {
protected:
    // The default name gives the reader nothing to go by, so type and values have to come from the
    // content.
    RecordingFileClass open(const QByteArray &bytes, const QString &name = QStringLiteral("capture.wav")) {
        RecordingFileClass rec{settings, dialogs, area};
        rec.OpenFile(folder.write(name, bytes));
        return rec;
    }

    void expectFields(const RecordingFileClass &rec, const Fields &f) {
        EXPECT_EQ(rec.data_len, f.dataLen);
        EXPECT_EQ(rec.bits_per_sample, f.bits);
        EXPECT_EQ(rec.avg_bytes_per_sec, f.bytesPerSecond);
        EXPECT_EQ(rec.CenterFreq, f.centre);
        EXPECT_EQ(rec.samples_per_sec, f.rate);
        // 80 percent of the rate, cut to a whole number: 153,600 for 192,000, and 1 for a rate of
        // 2.
        EXPECT_EQ(rec.Bandwidth, static_cast<int64_t>(f.rate * 0.8));
        EXPECT_EQ(rec.startTimestamp, f.start);
        EXPECT_EQ(rec.numberSeconds, f.seconds);
        // Without a start time the end time stays zero too, instead of becoming the bare duration.
        EXPECT_EQ(rec.endTimestamp, f.start == 0 ? 0 : f.start + static_cast<uint64_t>(f.seconds));
        // Leaves this helper if a date is missing, so the lines below do not dereference an empty
        // optional. The calling loop still goes on.
        ASSERT_TRUE(rec.dt1 && rec.dt2);
        // The date counts seconds from another epoch than the Unix time, hence the added constant.
        EXPECT_EQ(rec.dt1->totalSeconds(), static_cast<double>(f.start) + kUnixTo1904);
        EXPECT_EQ(rec.dt2->totalSeconds(), rec.dt1->totalSeconds() + static_cast<double>(f.seconds));
        // These readers leave the file length at zero and report only the size of the samples.
        EXPECT_EQ(rec.filelength, 0u);
        EXPECT_EQ(rec.ReadStream->pos(), f.position);
        EXPECT_EQ(rec.dataStartPositon, static_cast<uint64_t>(f.position));
    }

    // Sets all three preferences for every case, including the zeros, so that no case inherits a
    // forced type or an offset from the one before.
    void runCases(std::initializer_list<ReaderCase> cases) {
        for (const ReaderCase &c : cases) {
            SCOPED_TRACE(c.what);
            Settings &s = settings;
            s.prefsFileType = c.fileType;
            s.prefsUtcOffset = c.utcOffset;
            s.prefsDataOffsets[kOffsetSdrRadio] = c.dataOffset;
            expectFields(open(c.file()), c.expected);
            // The messages are not cleared between cases, so one unexpected message also fails the
            // cases after it.
            EXPECT_TRUE(dialogs.messages.isEmpty());
        }
    }

    Settings settings;
    test::TempFolder folder;
    FakeDialogs dialogs;
    RecordingDecodeArea area;
};

// Starts from the preset values and lets the caller alter single ones, which keeps the case tables
// down to what differs.
Fields with(std::function<void(Fields &)> change) {
    Fields f;
    change(f);
    return f;
}

TEST_F(SdrConsoleTest, WavFieldsComeFromTheHeaderText) {
    const auto plain = [] { return wavBlock(kEntries24).bytes(); };
    // The position is set before the caller's change runs, so a case can still override it, as the
    // data offset case does with 1568.
    const auto wavWith = [](std::function<void(Fields &)> change) {
        return with([&change](Fields &f) {
            f.position = kWavFirstSample;
            change(f);
        });
    };
    const Fields wav = wavWith([](Fields &) {});
    // The numbers after the expected fields are file type, UTC offset and data offset. The files
    // are only 3,000 bytes long, so the expected 24,000,000 bytes can come only from the "data"
    // chunk's size field. Durations follow from rate and width, not from the stated byte rate: at
    // 8 bits the result is 24,000,000 / 192,000 = 125, where 384,000 bytes per second would give
    // 62.
    runCases({
        {"the text, never the format chunk; first zero unit at 576", plain, wav},
        {"data offset", plain, wavWith([](Fields &f) { f.position = kWavFirstSample + 100; }), 0, 0, 100},
        {"UTC offset -5", plain, wavWith([](Fields &f) { f.start = kStart - 5 * 3600; }), 0, -5},
        {"16 bits", [] { return wavBlock(entries(QStringLiteral("16"), QStringLiteral("768000"))).bytes(); },
         wavWith([](Fields &f) { f.bits = 16, f.bytesPerSecond = 768000, f.seconds = 31; })},
        {"32 bits", [] { return wavBlock(entries(QStringLiteral("32"), QStringLiteral("1536000"))).bytes(); },
         wavWith([](Fields &f) { f.bits = 32, f.bytesPerSecond = 1536000, f.seconds = 15; })},
        {"8 bits: no width factor",
         [] { return wavBlock(entries(QStringLiteral("8"), QStringLiteral("384000"))).bytes(); },
         wavWith([](Fields &f) { f.bits = 8, f.bytesPerSecond = 384000, f.seconds = 125; })},
        {"an empty byte rate is derived", [] { return wavBlock(entries(QStringLiteral("24"), {})).bytes(); },
         wav},
        {"a zero byte rate is derived",
         [] { return wavBlock(entries(QStringLiteral("16"), QStringLiteral("0"))).bytes(); },
         wavWith([](Fields &f) { f.bits = 16, f.bytesPerSecond = 768000, f.seconds = 31; })},
        {"XSampleRate before SampleRate: the first occurrence",
         [] { return wavBlock(QStringLiteral("XSampleRate=\"2\" ") + kEntries24).bytes(); },
         wavWith([](Fields &f) { f.rate = 2, f.seconds = kDataLen / 2 / 6; })},
        {"a value of 16 characters is cut to 15",
         [] {
             // A copy, because replace works in place. The new value has 16 characters, and the 15
             // that are read end in ...1234567.
             QString text = kEntries24;
             return wavBlock(
                        text.replace(QStringLiteral("\"7100000\""), QStringLiteral("\"2000000.12345678\"")))
                 .bytes();
         },
         wavWith([](Fields &f) { f.centre = 2000000.1234567; })},
        {"zero unit only at 1200: the first sample is still the data chunk's",
         [] {
             // Stops at 1200 and so leaves the "data" header at 1460 intact. The position stays
             // 1468, which shows that the zero unit has no say in it.
             HeaderBlock block = wavBlock(kEntries24);
             return fillUnits(block, 576, 1200).bytes();
         },
         wav},
        {"no zero unit up to the end of the block",
         [] {
             // The filling runs over the "data" header at 1460, which is therefore written again
             // afterwards.
             HeaderBlock block = wavBlock(kEntries24);
             return fillUnits(block, 576, 3000).text(1460, "data").u32(1464, kDataLen).bytes();
         },
         wav},
        {"forced type with no auxi id, a larger chunk and the file's end far from the data",
         [] {
             // With a size of 2000 the "data" header moves to 2046 and the first sample to 2054.
             // Replacing the id at 38 leaves the size at 42 in place, so the forced type can still
             // find the chunk.
             HeaderBlock block = wavBlock(kEntries24, 2000);
             return block.text(38, "JUNK").bytes() + QByteArray(500, '\0');
         },
         wavWith([](Fields &f) { f.position = 2000 + 54; }), kRecorderSdrConsole},
    });
}

TEST_F(SdrConsoleTest, WavWithoutItsDataChunkIsLeftUnreadWithItsMessage) {
    // With 2946 + 1 the "data" header would end one byte past the 3,000-byte block; 5000 puts it
    // far outside, and the largest value would wrap in 32-bit arithmetic.
    for (const uint32_t auxiSize : {1414u, 2946u + 1, 5000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(auxiSize);
        HeaderBlock block = wavBlock(kEntries24, auxiSize);
        if (auxiSize == 1414)
            block.text(1460, "LIST"); // another chunk where "data" belongs
        settings.prefsFileType = auxiSize == 0xFFFFFFFFu ? kRecorderSdrConsole : kRecorderAuto;
        // The dialogs outlive each round, and the check below expects exactly one message.
        dialogs.messages.clear();
        const RecordingFileClass rec = open(block.bytes());
        EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Bad data chunk ID")});
        EXPECT_EQ(rec.data_len, 0u);
        // The header text is intact in every round, yet nothing of it may be taken over once the
        // "data" chunk fails the check.
        EXPECT_EQ(rec.samples_per_sec, 0.0);
        EXPECT_FALSE(rec.dt1.has_value());
        EXPECT_EQ(rec.ReadStream->pos(), 3000);
    }
}

TEST_F(SdrConsoleTest, Rf64FieldsComeFromTheHeaderText) {
    // 3,456,000 bytes at 192,000 samples of six bytes each per second.
    const qint64 sampleBytes = 3 * 1152000; // three seconds
    // The file: the block, then zeros up to 3,000 + sampleBytes bytes.
    const auto withSamples = [sampleBytes](const HeaderBlock &block) {
        // Pads to the same total length whatever the block's size. The sample size counts from
        // byte 3,000, so a 6,000-byte block already covers 3,000 bytes of it.
        return block.bytes() + QByteArray(3000 + sampleBytes - block.bytes().size(), '\0');
    };
    const auto rf64At = [sampleBytes](int64_t position) {
        Fields f;
        f.dataLen = static_cast<uint64_t>(sampleBytes);
        f.seconds = 3;
        f.position = position;
        return f;
    };
    // The first sample lies 34 bytes after the zero unit found at 576. The units from 334 on are
    // zero as well, so 610 also shows that the search does not begin before 576.
    const Fields rf64 = rf64At(610);
    // Where no data size is given, or it is all ones, the size is what the file holds beyond 3,000
    // bytes. A larger promised size is kept: 11,520,000 bytes count as ten seconds although only
    // three are there.
    runCases({
        {"units from an even offset; the samples after the first 3,000 bytes",
         [&] { return withSamples(rf64Block(kEntries24)); }, rf64},
        {"data offset", [&] { return withSamples(rf64Block(kEntries24)); }, rf64At(710), 0, 0, 100},
        {"a character of code 322 comes out as B, its low byte",
         [&] {
             // 322 is 256 + 66, and 66 is the code of B. The key is whole again once each unit is
             // reduced to its low byte, so the width still reads as 24.
             QString text = kEntries24;
             text[text.indexOf(QStringLiteral("BitsPerSample"))] = QChar(322);
             return withSamples(rf64Block(text));
         },
         rf64},
        {"entries beyond the first 3,000 bytes: the block read again holds 6,000",
         [&] {
             // The filling comes first and the text is laid over it at 4000. No zero unit is found
             // in the searched range, so the fallback 1044 applies and the position is 1044 + 34 =
             // 1078.
             HeaderBlock block = rf64Block({});
             return withSamples(putUnits(fillUnits(block, 576, 5078), 4000, kEntries24));
         },
         rf64At(1044 + 34)},
        {"zero units only at 1200 and 3000",
         [&] {
             // Of the two zero units the first one counts: 1200 + 34 = 1234.
             HeaderBlock block = rf64Block(kEntries24);
             fillUnits(block, 576, 5078).u16(1200, 0).u16(3000, 0);
             return withSamples(block);
         },
         rf64At(1234)},
        {"the ds64 data size as the file holds",
         [&] { return withSamples(rf64Block(kEntries24).u64(28, sampleBytes)); }, rf64},
        {"the ds64 data size all ones: what the file holds",
         [&] { return withSamples(rf64Block(kEntries24).u64(28, ~uint64_t{0})); }, rf64},
        {"the ds64 data size above what the file holds: cut short, the size promised",
         [&] { return withSamples(rf64Block(kEntries24).u64(28, 10 * 1152000)); },
         with([](Fields &f) { f.dataLen = 10 * 1152000, f.seconds = 10, f.position = 610; })},
        {"a RIFF file under the forced RF64 type", [&] { return withSamples(wavBlock(kEntries24)); },
         rf64At(654 - 44), kRecorderSdrConsoleRf64},
        {"a short file: text and search end at its end",
         [] {
             // The text runs from 3600 to 3854 inside a 4,000-byte file, and no zero unit follows,
             // which gives the fallback 1078 again. 1,000 bytes of samples make less than a
             // second, so the duration is zero.
             HeaderBlock block = rf64Block({}, 80, 4000);
             return putUnits(fillUnits(block, 576, 4000), 3600, kEntries24).bytes();
         },
         with([](Fields &f) { f.dataLen = 1000, f.seconds = 0, f.position = 1078; })},
        {"a file of exactly 3,000 bytes",
         [] {
             // Nothing lies beyond the first 3,000 bytes, so the size is zero, but the text is
             // read and the position is set all the same.
             HeaderBlock block = rf64Block(kEntries24, 80, 3000);
             return block.bytes();
         },
         with([](Fields &f) { f.dataLen = 0, f.seconds = 0, f.position = 610; })},
    });
}

TEST_F(SdrConsoleTest, Rf64TextAtAnOddOffsetOrPastTheBlockIsNotFound) {
    // At 81 the units straddle the even offsets at which the reader looks; at 6000 the text starts
    // just behind the part that is read.
    for (const int textAt : {81, 6000}) {
        SCOPED_TRACE(textAt);
        HeaderBlock block = rf64Block({}, 80, 6400);
        const RecordingFileClass rec = open(putUnits(block, textAt, kEntries24).bytes());
        EXPECT_EQ(rec.bits_per_sample, 0);
        EXPECT_EQ(rec.samples_per_sec, 0.0);
        EXPECT_EQ(rec.CenterFreq, 0.0);
        EXPECT_EQ(rec.startTimestamp, 0u);
        // 6,400 - 3,000 bytes: the size needs only the file's length, not the text.
        EXPECT_EQ(rec.data_len, 3400u);
        EXPECT_FALSE(rec.isAcceptable());
    }
}

TEST_F(SdrConsoleTest, Rf64DurationOfALargeFileByWidth) {
    // A sparse file of 3,000 + 8,000 x 192,000 bytes.
    for (const int bits : {16, 24, 32}) {
        SCOPED_TRACE(bits);
        // The byte rate in the text stays 1,152,000 for every width. Dividing by it would give
        // 1333 seconds each time, so the differing results below show that the duration follows
        // from rate and width.
        const QString path =
            folder.write(QStringLiteral("large.wav"), rf64Block(entries(QString::number(bits))).bytes());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(3000 + 8000ll * 192000));
        // Closed before the reader opens the same path.
        file.close();
        RecordingFileClass rec{settings, dialogs, area};
        rec.OpenFile(path);
        EXPECT_EQ(rec.data_len, 8000ull * 192000);
        // 1,536,000,000 bytes / 192,000 = 8,000, divided by 4, 6 or 8 bytes per sample; 1333.3 is
        // cut to 1333.
        EXPECT_EQ(rec.numberSeconds, bits == 16 ? 2000 : bits == 24 ? 1333 : 1000);
        EXPECT_TRUE(rec.isAcceptable());
    }
}

TEST_F(SdrConsoleTest, MissingKeysReadAsZero) {
    // Digits stand where a key's value would be taken from "position 0".
    HeaderBlock block = wavBlock(QStringLiteral("99999 99999 99999 99999 99999 99999 99999 99999"));
    const RecordingFileClass rec = open(block.bytes());
    // The size still comes from the "data" chunk, which does not depend on the keys.
    EXPECT_EQ(rec.data_len, kDataLen);
    EXPECT_EQ(rec.bits_per_sample, 0);
    EXPECT_EQ(rec.avg_bytes_per_sec, 0u);
    EXPECT_EQ(rec.CenterFreq, 0.0);
    EXPECT_EQ(rec.samples_per_sec, 0.0);
    EXPECT_EQ(rec.startTimestamp, 0u);
    // With a rate of zero the duration is zero; there must be no division by it.
    EXPECT_EQ(rec.numberSeconds, 0);
    EXPECT_FALSE(rec.isAcceptable());
}

TEST_F(SdrConsoleTest, ReusedObjectKeepsNothingOfAnEarlierRecording) {
    RecordingFileClass rec{settings, dialogs, area};
    rec.OpenFile(folder.write(QStringLiteral("a.wav"), wavBlock(kEntries24).bytes()));
    ASSERT_TRUE(rec.isAcceptable());
    // The second text has only a sample rate, so a width of 24 or a centre of 7100000 seen
    // afterwards could only be left over from the first file.
    rec.OpenFile(
        folder.write(QStringLiteral("b.wav"), wavBlock(QStringLiteral("SampleRate=\"8000\"")).bytes()));
    EXPECT_EQ(rec.samples_per_sec, 8000.0);
    EXPECT_EQ(rec.bits_per_sample, 0);
    EXPECT_EQ(rec.CenterFreq, 0.0);
    EXPECT_FALSE(rec.isAcceptable());
}

struct ValueCase {
    const char *text;
    const char16_t *name;
    double value;
};

TEST(SdrConsoleText, KeyLookup) {
    // The cases fix the lookup rules. The first place where the name is directly followed by a
    // quote wins, even inside a longer name such as XSampleRate, and an unquoted one is passed
    // over. Case matters. At most 15 characters are read, so 19 digits become 123456789012345, and
    // a missing closing quote does no harm. An absent key, an empty value or one that is not a
    // number gives zero.
    const ValueCase cases[] = {
        {"SampleRate=\"48000\"", u"SampleRate=", 48000},
        {"A=\"1\" SampleRate=\"48000\" SampleRate=\"96000\"", u"SampleRate=", 48000},
        {"XSampleRate=\"2\" SampleRate=\"48000\"", u"SampleRate=", 2},
        {"SampleRate=48000 SampleRate=\"7\"", u"SampleRate=", 7},
        {"UTCSeconds=\"-12.5\"", u"UTCSeconds=", -12.5},
        {"BitsPerSample=\"16\"", u"BitsPerSample=", 16},
        {"BitsPerSample=\"\"", u"BitsPerSample=", 0},
        {"BitsPerSample=\"x16\"", u"BitsPerSample=", 0},
        {"BitsPerSample=\"1", u"BitsPerSample=", 1},
        {"BitsPerSample=\"", u"BitsPerSample=", 0},
        {"RadioCenterFreq=\"1234567890123456789\"", u"RadioCenterFreq=", 123456789012345.0},
        {"samplerate=\"48000\"", u"SampleRate=", 0},
        {"", u"SampleRate=", 0},
    };
    for (const ValueCase &c : cases)
        EXPECT_EQ(sdrConsoleValue(QString::fromLatin1(c.text), QStringView(c.name)), c.value) << c.text;
}

TEST(SdrConsoleText, TextsAndTheZeroSearchStayInsideTheBlock) {
    // The odd length leaves a single byte at offset 3000, which tests the limits of both texts and
    // of the search.
    HeaderBlock block(3001);
    putUnits(block, 44, QStringLiteral("ab"));
    const ByteView view(block.bytes());
    EXPECT_EQ(sdrConsoleWavText(view, 2).size(), 2);
    EXPECT_EQ(sdrConsoleWavText(view, 1).size(), 1);
    // The text has half the chunk size plus one characters: 1414 / 2 + 1 = 708, and 1 / 2 + 1 = 1
    // in the line above.
    EXPECT_EQ(sdrConsoleWavText(view, 1414).size(), 708);
    // An oversized chunk is cut at the 3,000-byte block: the last unit starts at 2998, which makes
    // 1478 characters.
    EXPECT_EQ(sdrConsoleWavText(view, 0xFFFFFFFF).size(), (2998 - 44) / 2 + 1);
    EXPECT_EQ(sdrConsoleRf64Text(view).size(), (3000 - 44) / 2 + 1);
    // Only the first 6,000 bytes count: (6000 - 44) / 2 = 2978. A block that ends before offset 44
    // gives an empty text, as the next line expects.
    EXPECT_EQ(sdrConsoleRf64Text(ByteView(HeaderBlock(6400).bytes())).size(), 2978);
    EXPECT_EQ(sdrConsoleRf64Text(ByteView(HeaderBlock(40).bytes())).size(), 0);
    HeaderBlock full(3001);
    // 1044 is the fallback both when no zero unit exists and when the block is too short to be
    // searched.
    EXPECT_EQ(sdrConsoleZeroOffset(ByteView(fillUnits(full, 0, 3000).bytes())), 1044);
    EXPECT_EQ(sdrConsoleZeroOffset(ByteView(HeaderBlock(100).bytes())), 1044);
}

TEST(SdrConsoleText, DurationByWidth) {
    // 6,000,000 bytes / 48,000 = 125, then divided by 8, 6 or 4 bytes per sample and cut: 15.6,
    // 20.8 and 31.25. Other widths are not divided further.
    EXPECT_EQ(sdrConsoleDuration(125 * 48000, 48000, 32), 15);
    EXPECT_EQ(sdrConsoleDuration(125 * 48000, 48000, 24), 20);
    EXPECT_EQ(sdrConsoleDuration(125 * 48000, 48000, 16), 31);
    EXPECT_EQ(sdrConsoleDuration(125 * 48000, 48000, 8), 125);
    // A zero or negative rate gives a duration of zero.
    EXPECT_EQ(sdrConsoleDuration(125 * 48000, 0, 16), 0);
    EXPECT_EQ(sdrConsoleDuration(125 * 48000, -48000, 16), 0);
}

// ---- recordings written by the generator ----

TEST_F(SdrConsoleTest, GeneratedRecordingsOfEveryWidthAndLayout) {
    constexpr uint64_t kSamples = 80000; // ten seconds at 8,000 samples per second
    for (const auto layout : {alerec::SdrConsoleLayout::Wav, alerec::SdrConsoleLayout::Rf64}) {
        for (const auto format : {alerec::SampleFormat::Int16, alerec::SampleFormat::Int24,
                                  alerec::SampleFormat::Float32, alerec::SampleFormat::Int32}) {
            const alerec::RecordingSpec setup{test::fsPath(folder.path({})), static_cast<int64_t>(kStart),
                                              7100000.5, 8000, format};
            const int perSample = alerec::bytesPerComplex(format);
            SCOPED_TRACE(testing::Message()
                         << "RF64 " << (layout == alerec::SdrConsoleLayout::Rf64) << " bytes " << perSample);
            const QString path =
                test::qPath(alerec::writeSdrConsoleWav(setup, test::silence(kSamples), layout));
            // The header is built a second time, with no samples, just to measure its length.
            const int64_t headerBytes =
                static_cast<int64_t>(alerec::sdrConsoleHeader(setup, 0, layout).size());
            // 1468 equals kWavFirstSample, so the generator and the blocks built by hand agree on
            // the WAV layout.
            EXPECT_EQ(headerBytes, layout == alerec::SdrConsoleLayout::Rf64 ? 3000 : 1468);
            RecordingFileClass rec{settings, dialogs, area};
            rec.OpenFile(path);
            EXPECT_TRUE(rec.isAcceptable());
            Fields expected;
            expected.dataLen = kSamples * static_cast<uint64_t>(perSample);
            expected.bits = alerec::bitsPerValue(format);
            expected.bytesPerSecond = 8000u * static_cast<uint64_t>(perSample);
            // The half hertz checks that the centre frequency keeps its fraction on the way
            // through the text.
            expected.centre = 7100000.5;
            expected.rate = 8000;
            expected.seconds = 10;
            // The samples start right after the header in both layouts, also for RF64, where the
            // position is derived from a zero unit and not from a chunk.
            expected.position = headerBytes;
            expectFields(rec, expected);
        }
    }
}

// The generator's layout with more padding between the text and the "data"
// chunk: the samples still start right after the chunk's header.
TEST_F(SdrConsoleTest, WavFirstSampleFollowsTheDataChunkWhateverThePadding) {
    const alerec::RecordingSpec setup{test::fsPath(folder.path({})), static_cast<int64_t>(kStart), 7100000,
                                      8000, alerec::SampleFormat::Int16};
    const std::string usual = alerec::sdrConsoleHeader(setup, 10 * 32000, alerec::SdrConsoleLayout::Wav);
    // Searched from the end, so that the chunk id is found and not an earlier occurrence of the
    // same letters.
    const auto dataChunk = static_cast<qsizetype>(usual.rfind("data"));
    for (const int extra : {0, 2, 86}) {
        SCOPED_TRACE(extra);
        QByteArray header = QByteArray::fromStdString(usual);
        header.insert(dataChunk, QByteArray(extra, '\0'));
        // The size must grow with the padding, because the reader finds the "data" chunk through
        // it. With the usual 1460 and 86 extra bytes it is 1500, and the samples start at 1554.
        const uint32_t auxiSize = static_cast<uint32_t>(dataChunk - 46 + extra);
        header.replace(42, 4, HeaderBlock(4).u32(0, auxiSize).bytes());
        QByteArray samples(10 * 32000, '\0');
        // The other samples are zero, so reading this byte first shows that the position is exact.
        samples[0] = 'S'; // the first sample's first byte
        RecordingFileClass rec = open(header + samples);
        EXPECT_TRUE(rec.isAcceptable());
        EXPECT_EQ(rec.ReadStream->pos(), header.size());
        EXPECT_EQ(rec.dataStartPositon, static_cast<uint64_t>(header.size()));
        EXPECT_EQ(rec.data_len, 10u * 32000);
        EXPECT_EQ(rec.numberSeconds, 10);
        // Comes after the position checks, since reading moves the stream.
        EXPECT_EQ(rec.ReadBytes(1), QByteArray("S"));
    }
}

// ---- random headers ----

TEST_F(SdrConsoleTest, RandomHeadersWithTextNeverReadOutsideTheBlock) {
    // A fixed seed, so that a failing round can be repeated.
    std::mt19937 rng(11101);
    // The values have no closing quote, and the last key has no value at all, so a reader that
    // looks for the quote may run towards the end of the block.
    const QString keys[] = {QStringLiteral("BitsPerSample=\"16"), QStringLiteral("SampleRate=\"4"),
                            QStringLiteral("RadioCenterFreq=\"7"), QStringLiteral("UTCSeconds=\"17"),
                            QStringLiteral("BytesPerSecond=\"")};
    // Sizes around the limits: 2946 is the largest whose "data" header still fits into 3,000
    // bytes.
    const uint32_t sizes[] = {0, 1, 1413, 1414, 2945, 2946, 2947, 3000, 0xFFFFFFFF};
    // Kept through all rounds, so that state left by one random file meets the next one.
    RecordingFileClass reused{settings, dialogs, area};
    for (int round = 0; round < 300; ++round) {
        const int size = 3000 + static_cast<int>(rng() % 3400);
        HeaderBlock block(size);
        const uint32_t auxiSize = sizes[rng() % std::size(sizes)];
        if (rng() % 2) {
            block.text(0, "RF64");
        } else {
            // The "data" chunk may lie in the file but past the header block.
            block.text(0, "RIFF").text(8, "WAVEfmt ").text(38, "auxi").u32(42, auxiSize);
            // Measured against the file, not against 3,000 bytes as in wavBlock.
            if (uint64_t{auxiSize} + 54 <= static_cast<uint64_t>(size))
                block.text(static_cast<int>(auxiSize) + 46, "data")
                    .u32(static_cast<int>(auxiSize) + 50, rng());
        }
        for (int k = 0; k < 6; ++k) {
            const QString &key = keys[rng() % std::size(keys)];
            // Keys near and across the end of the block, at even and odd offsets.
            const int at =
                rng() % 2 ? size - static_cast<int>(rng() % 40) : 44 + static_cast<int>(rng() % 6000);
            // Writes a unit only if both its bytes lie in the block, so a key near the end is cut
            // off and a start beyond the end writes nothing.
            for (qsizetype i = 0; i < key.size() && at + 2 * i + 1 < size; ++i)
                block.u16(at + 2 * static_cast<int>(i), key.at(i).unicode());
        }
        // Up to three random values at random places, which may also hit chunk ids, sizes or keys.
        for (int k = rng() % 4; k > 0; --k)
            block.u32(static_cast<int>(rng() % static_cast<uint32_t>(size - 4)),
                      static_cast<uint32_t>(rng()));
        settings.prefsFileType =
            std::array<int64_t, 3>{0, kRecorderSdrConsole, kRecorderSdrConsoleRf64}[rng() % 3];
        // -700 takes an RF64 position of 610 below zero, 1 << 20 lies beyond files of at most
        // 6,399 bytes, and the largest value would overflow if simply added.
        settings.prefsDataOffsets[kOffsetSdrRadio] =
            std::array<int64_t, 4>{0, -700, 1 << 20, std::numeric_limits<int64_t>::max()}[rng() % 4];
        const QString path = folder.write(QStringLiteral("random.wav"), block.bytes());
        RecordingFileClass fresh{settings, dialogs, area};
        for (RecordingFileClass *rec : {&fresh, &reused}) {
            rec->OpenFile(path);
            // A size of zero stands for a file that was refused or has no samples, so the position
            // is checked only for the others.
            if (rec->data_len != 0) {
                EXPECT_GE(rec->ReadStream->pos(), 0);
                EXPECT_LE(rec->ReadStream->pos(), rec->ReadStream->size());
            }
            // Closes the file before the next round writes to the same name.
            rec->CloseFile();
        }
    }
}

} // namespace
} // namespace ale
