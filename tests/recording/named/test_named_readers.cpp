// The readers of recordings described by their file names, on recordings
// written by the generator's writers.
#include "NamedRecordingWriters.h"
#include "core/FakeDialogs.h"
#include "recording/RecorderTypes.h"
#include "recording/RecordingFileClass.h"
#include "tests/recording/GeneratedRecordings.h"
#include "tests/recording/RecordingTestSupport.h"

#include <QDateTime>
#include <QFileInfo>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace ale {
namespace {

using alerec::SampleFormat;
using test::qPath;

// Its time of day, kStart % 86400 = 80000 seconds or 22:13:20, is used alone where a file name
// carries no date.
constexpr int64_t kStart = 1700000000; // 2023-11-14 22:13:20 UTC
constexpr double kRate = 8000;
constexpr uint64_t kSamples = 80000; // ten seconds

// Sets TZ for the lifetime of a test scope.
class TimeZoneGuard {
public:
    // The old value is saved before it is overwritten. had_ is kept as well because qgetenv
    // returns an empty array both for an unset variable and for an empty one. tzset makes the C
    // library take up the new zone.
    explicit TimeZoneGuard(const char *zone) : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    // Puts back exactly what was there: a variable that was not set is removed rather than set to
    // empty, which the C library may treat as a zone of its own. The second tzset is needed so
    // that later tests do not keep this scope's zone.
    ~TimeZoneGuard() {
        if (had_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool had_;
    QByteArray old_;
};

using Writer =
    std::function<std::filesystem::path(const alerec::RecordingSpec &, const alerec::SampleSource &)>;

// One row per recorder and sample format: how to write the file, then the values the reader has to
// report for ten seconds of it. The rows are aggregates, so the order of the fields must match the
// order of the values in kCases.
struct ReaderCase {
    const char *what;
    Writer write;
    SampleFormat format;
    int64_t bits;
    uint64_t bytesPerSecond;
    // The rows differ in what they count. The SDR# rows hold the file's size less 8, as a RIFF
    // size does: 46 - 8 = 38 or 44 - 8 = 36 bytes on top of the samples. The Gqrx and SDR++ rows
    // hold the whole file.
    uint64_t fileLength; // filelength as the reader takes it
    // Sample bytes alone, except in the Gqrx WAV row, which includes the 46 header bytes. The
    // duration is still 10 there, since 640046 / 64000 is cut to whole seconds.
    uint64_t dataLen;
    int64_t firstSample;
    // Set where the start's day is taken from the file's creation time and only the time of day
    // comes from the recording. It is last and has a default, so the other rows can leave it out.
    bool dayFromCreation = false;
};

// GoogleTest finds this overload by the argument's type and prints the row's label; without it a
// failing case would be shown as the raw bytes of the struct.
void PrintTo(const ReaderCase &c, std::ostream *os) { *os << c.what; }

// Ten seconds of 8,000 samples per second: 320,000 bytes at 16 bits,
// 480,000 at 24, 640,000 at 32.
const ReaderCase kCases[] = {
    {"SDR# 16-bit", alerec::writeSdrSharpWav, SampleFormat::Int16, 16, 32000, 320000 + 38, 320000, 46},
    {"SDR# 24-bit", alerec::writeSdrSharpWav, SampleFormat::Int24, 24, 48000, 480000 + 38, 480000, 46},
    {"SDR# baseband 16-bit", alerec::writeSdrSharpBasebandWav, SampleFormat::Int16, 16, 32000, 320000 + 36,
     320000, 44, true},
    {"Gqrx raw", alerec::writeGqrxRaw, SampleFormat::Float32, 32, 64000, 640000, 640000, 0},
    {"Gqrx WAV", alerec::writeGqrxWav, SampleFormat::Float32, 32, 64000, 640000 + 46, 640000 + 46, 46},
    {"SDR++ 16-bit", alerec::writeSdrppWav, SampleFormat::Int16, 16, 32000, 320000 + 44, 320000, 44},
    {"SDR++ 32-bit float", alerec::writeSdrppWav, SampleFormat::Float32, 32, 64000, 640000 + 44, 640000, 44},
    {"SDR++ 24-bit", alerec::writeSdrppWav, SampleFormat::Int24, 24, 48000, 480000 + 44, 480000, 44},
};

// The UTC start a reader gives, before the UTC offset.
int64_t expectedStart(const ReaderCase &c, const QString &path) {
    if (!c.dayFromCreation)
        return kStart;
    // Some file systems keep no birth time, and the modification time then stands in for it. The
    // day is taken in UTC, and the time of day is added to its midnight: 80000 seconds for kStart.
    const QFileInfo info(path);
    const QDateTime created = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
    const QDateTime midnight(created.toUTC().date(), QTime(0, 0), Qt::UTC);
    return midnight.toSecsSinceEpoch() + (kStart % 86400);
}

// GoogleTest builds a new fixture for each row, so neither settings nor files carry over from one
// recorder to the next.
class NamedReader : public ::testing::TestWithParam<ReaderCase> {
protected:
    Settings settings;
    test::TempFolder folder;
    FakeDialogs dialogs;
    RecordingDecodeArea area;
};

// Writes the recording once, then opens it under four pairs of UTC offset and system time zone.
// The expected start moves with the offset alone, so a reader that lets the machine's zone into
// its arithmetic fails here.
TEST_P(NamedReader, DescribesTheRecording) {
    const ReaderCase &c = GetParam();
    alerec::RecordingSpec setup;
    setup.folder = test::fsPath(folder.path({}));
    setup.startUnix = kStart;
    setup.centreHz = 7100000;
    setup.sampleRate = kRate;
    setup.format = c.format;
    // Silence is enough, because only the header, the name and the sizes are checked, not the
    // sample values.
    const QString path = qPath(c.write(setup, test::silence(kSamples)));

    struct Setting {
        int64_t utcOffset;
        const char *zone;
    };
    for (const Setting s : {Setting{0, "UTC"}, Setting{-5, "UTC"}, Setting{0, "America/New_York"},
                            Setting{-5, "Asia/Kolkata"}}) {
        SCOPED_TRACE(testing::Message() << "offset " << s.utcOffset << " TZ " << s.zone);
        // Declared inside the loop body, so the zone is in force while the file is opened and is
        // put back before the next pair is tried.
        TimeZoneGuard zone(s.zone);
        settings.prefsUtcOffset = s.utcOffset;
        RecordingFileClass rec{settings, dialogs, area};
        rec.OpenFile(path);
        // The offset is in hours: -5 turns 1700000000 into 1700000000 - 18000 = 1699982000.
        const int64_t start = expectedStart(c, path) + s.utcOffset * 3600;
        EXPECT_TRUE(rec.isAcceptable());
        EXPECT_EQ(rec.CenterFreq, 7100000.0);
        EXPECT_EQ(rec.samples_per_sec, kRate);
        EXPECT_EQ(rec.Bandwidth, 8000);
        EXPECT_EQ(rec.bits_per_sample, c.bits);
        EXPECT_EQ(rec.avg_bytes_per_sec, c.bytesPerSecond);
        EXPECT_EQ(rec.filelength, c.fileLength);
        EXPECT_EQ(rec.data_len, c.dataLen);
        EXPECT_EQ(rec.numberSeconds, 10);
        EXPECT_EQ(rec.startTimestamp, static_cast<uint64_t>(start));
        EXPECT_EQ(rec.endTimestamp, static_cast<uint32_t>(start + 10));
        // An ASSERT rather than an EXPECT, because the next lines dereference both values.
        ASSERT_TRUE(rec.dt1 && rec.dt2);
        EXPECT_EQ(rec.dt1->toUnix(), static_cast<double>(start));
        EXPECT_EQ(rec.dt2->toUnix(), static_cast<double>(start + 10));
        EXPECT_EQ(rec.ReadStream->pos(), c.firstSample);
        EXPECT_EQ(rec.dataStartPositon, 0u); // these readers do not record it
    }
}

// Runs the test body once for each row, so a new row in kCases is all it takes to cover another
// writer or format.
INSTANTIATE_TEST_SUITE_P(Generated, NamedReader, ::testing::ValuesIn(kCases));

class NamedReaderEdges : public ::testing::Test {
protected:
    QString write(const QString &name, const QByteArray &bytes) { return folder.write(name, bytes); }
    // A 46-byte SDR#-style header: rate, byte rate, bits, RIFF size and data size.
    static QByteArray sdrSharpHeader(uint32_t rate, uint32_t bytesPerSecond, uint32_t riffSize,
                                     int size = 4000) {
        // The data size follows from the block size, while the RIFF size is the caller's, so a
        // test can make the two disagree. Fields not written here, such as the format tag at 20
        // and the channel count at 22, stay zero.
        return test::HeaderBlock(size)
            .text(0, "RIFF")
            .u32(4, riffSize)
            .text(8, "WAVEfmt ")
            .u32(16, 18)
            .u32(24, rate)
            .u32(28, bytesPerSecond)
            .u16(34, 16)
            .text(38, "data")
            .u32(42, size - 46)
            .bytes();
    }
    // Each call starts from a new object, so nothing of a file opened earlier can show in the
    // result. Settings have to be changed before the call, since the file is read within it.
    RecordingFileClass open(const QString &path) {
        RecordingFileClass rec{settings, dialogs, area};
        rec.OpenFile(path);
        return rec;
    }

    Settings settings;
    test::TempFolder folder;
    FakeDialogs dialogs;
    RecordingDecodeArea area;
};

// Common WAV layouts under the three names whose readers take the first
// sample from the header: the 44-byte header, the recorders' own 46-byte
// one, an extra chunk before "data", and chunks that run past the header
// block (no "data" chunk to be found: the fixed position stays).
TEST_F(NamedReaderEdges, FirstSampleIsTheDataChunksWhereTheHeaderLeadsToOne) {
    constexpr int kSize = 20000;
    // Writes what the layouts have in common and leaves the chunks after "fmt " to the caller. The
    // next chunk starts at 20 + fmtBody: 36 for a body of 16 bytes, 38 for one of 18.
    const auto format = [](int fmtBody) {
        return test::HeaderBlock(kSize)
            .text(0, "RIFF")
            .u32(4, kSize - 8)
            .text(8, "WAVEfmt ")
            .u32(16, static_cast<uint32_t>(fmtBody))
            .u16(20, 1)
            .u16(22, 2)
            .u32(24, 4000) // a second of samples fits in the file
            .u32(28, 16000)
            .u16(32, 4)
            .u16(34, 16);
    };
    struct Layout {
        const char *what;
        QByteArray bytes;
        int64_t dataStart; // 0: no "data" chunk within the block
    };
    // The LIST body has an odd size, so a pad byte follows it: 44 + 25 = 69, "data" starts at 70
    // and its samples at 78. A reader that skips the padding looks for the chunk one byte early.
    // The JUNK chunk would end at 44 + 5000 = 5044, beyond the header block.
    const Layout layouts[] = {
        {"44-byte", format(16).text(36, "data").u32(40, kSize - 44).bytes(), 44},
        {"46-byte", format(18).text(38, "data").u32(42, kSize - 46).bytes(), 46},
        {"LIST before data",
         format(16)
             .text(36, "LIST")
             .u32(40, 25)
             .text(44, "INFOISFT")
             .text(70, "data")
             .u32(74, kSize - 78)
             .bytes(),
         78},
        {"chunk past the block", format(16).text(36, "JUNK").u32(40, 5000).bytes(), 0},
    };
    struct Reader {
        const char *name;
        int64_t fixedPosition;
        int64_t offset; // the recorder's data offset, where it has one
    };
    const Reader readers[] = {{"SDRSharp_20211225_134512Z_7100000Hz_IQ.wav", 46, 0},
                              {"13-45-12_7100000Hz.wav", 44, 0},
                              {"baseband_7100000Hz_13-45-12_25-12-2021.wav", 44, 8}};
    // Stays set for all three names, so the test also shows that the SDR++ offset leaves the other
    // two readers alone.
    settings.prefsDataOffsets[kOffsetSdrpp] = 8;
    for (const Layout &layout : layouts) {
        for (const Reader &reader : readers) {
            SCOPED_TRACE(testing::Message() << layout.what << ", " << reader.name);
            const RecordingFileClass rec = open(write(QString::fromLatin1(reader.name), layout.bytes));
            ASSERT_TRUE(rec.ReadStream);
            // Without a "data" chunk SDR# takes its data size from bytes 42-45: zero here, so
            // what the file holds from its first sample on.
            EXPECT_TRUE(rec.isAcceptable());
            // The offset is added to whichever start applies. For the SDR++ name that gives 78 + 8
            // = 86 with the LIST chunk, and 44 + 8 = 52 when no "data" chunk is found.
            const int64_t first = layout.dataStart ? layout.dataStart : reader.fixedPosition;
            EXPECT_EQ(rec.ReadStream->pos(), first + reader.offset);
        }
        const RecordingFileClass sdrSharp = open(write(QString::fromLatin1(readers[0].name), layout.bytes));
        if (layout.dataStart) {
            // In these layouts the data chunk runs to the end of the file, so its stated size
            // equals what is left after the header: 20000 - 78 = 19922 with the LIST chunk.
            EXPECT_EQ(sdrSharp.data_len, static_cast<uint64_t>(kSize - layout.dataStart)) << layout.what;
        }
    }
}

// The 44-byte layout of SDR++ and the SDR# baseband recorder states its data
// size: a file cut short keeps the size its header promised, so the pipeline
// sees it as cut short; a header whose size was never written (or cannot
// count the data) leaves what the file holds behind the header as the data.
TEST_F(NamedReaderEdges, DataSizeComesFromTheHeaderWhereItGivesOne) {
    constexpr uint32_t kPromised = 10 * 32000; // ten seconds at 8,000 samples per second
    constexpr int kPresent = 4 * 32000;
    // The file holds kPresent = 128000 sample bytes in each case, and its RIFF size always speaks
    // of kPromised = 320000. Only the data size varies, so a reader that went by the RIFF size
    // would fail the last three rows.
    const auto file = [](uint32_t dataSize) {
        return test::HeaderBlock(44 + kPresent)
            .text(0, "RIFF")
            .u32(4, 36 + kPromised)
            .text(8, "WAVEfmt ")
            .u32(16, 16)
            .u16(20, 1)
            .u16(22, 2)
            .u32(24, 8000)
            .u32(28, 32000)
            .u16(32, 4)
            .u16(34, 16)
            .text(36, "data")
            .u32(40, dataSize)
            .bytes();
    };
    const struct {
        const char *what;
        uint32_t dataSize;
        uint64_t dataLen;
    } layouts[] = {
        {"cut short", kPromised, kPromised},
        {"whole", kPresent, kPresent},
        {"size not written", 0, kPresent},
        {"size unknown", 0xFFFFFFFF, kPresent},
    };
    for (const char *name : {"baseband_7100000Hz_13-45-12_25-12-2021.wav", "13-45-12_7100000Hz.wav"}) {
        for (const auto &layout : layouts) {
            SCOPED_TRACE(testing::Message() << name << ", " << layout.what);
            const RecordingFileClass rec = open(write(QString::fromLatin1(name), file(layout.dataSize)));
            EXPECT_EQ(rec.data_len, layout.dataLen);
            EXPECT_TRUE(rec.isAcceptable());
            EXPECT_EQ(rec.ReadStream->pos(), 44);
        }
    }
}

// A 16-bit WAV recording renamed as Gqrx would be read as float samples,
// half its length and nothing decoded: refused, with the reason, and no message box.
TEST_F(NamedReaderEdges, WavUnderAGqrxNameIsRefusedNeverReadAsRaw) {
    // The name has all the fields of a Gqrx recording, so only the RIFF header at the start of the
    // content can give the mismatch away.
    const QString name = QStringLiteral("gqrx_20231114_221320_7100000_8000_fc.raw");
    const RecordingFileClass rec = open(write(name, sdrSharpHeader(8000, 32000, 320038)));
    EXPECT_FALSE(rec.isAcceptable());
    EXPECT_EQ(rec.data_len, 0u);
    EXPECT_EQ(rec.recognisedReader, RecorderReader::WavNamedAsRaw);
    EXPECT_EQ(rec.unacceptableReason(), QStringLiteral("not a recording this program reads (it holds a WAV "
                                                       "recording, but its name marks a headerless Gqrx "
                                                       "recording)"));
    // The reason is left for the caller to fetch; opening the file neither raises a dialog nor
    // writes to the decode area.
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_TRUE(area.text.isEmpty());
}

TEST_F(NamedReaderEdges, NamesWithTheWrongNumberOfFieldsSetNothing) {
    const QByteArray bytes = sdrSharpHeader(8000, 32000, 320038);
    // Each pattern is tried with one field too few and one too many. The content is a valid header
    // throughout, so the refusal comes from the name alone.
    for (const char *name :
         {"gqrx_20231114_221320_7100000_8000.raw", "gqrx_20231114_221320_7100000_8000_fc_2.raw",
          "baseband_7100000Hz_13-45-12.wav", "baseband_7100000Hz_13-45-12_25-12-2021_x.wav"}) {
        const RecordingFileClass rec = open(write(QString::fromLatin1(name), bytes));
        EXPECT_EQ(rec.data_len, 0u) << name;
        EXPECT_EQ(rec.startTimestamp, 0u) << name;
        EXPECT_FALSE(rec.dt1.has_value()) << name;
    }
}

// The duration counts the data size, whatever the RIFF size says.
TEST_F(NamedReaderEdges, SdrSharpNameKeepsAFractionalFrequencyAndCountsTheDataSize) {
    // 20 * 32000 data bytes at 32000 bytes per second make 20 seconds, although the RIFF size of
    // 1000 would not fill one.
    const RecordingFileClass rec = open(write(QStringLiteral("SDRSharp_20211225_134512Z_7100000.5Hz_IQ.wav"),
                                              sdrSharpHeader(8000, 32000, 1000, 20 * 32000 + 46)));
    EXPECT_EQ(rec.CenterFreq, 7100000.5);
    EXPECT_EQ(rec.numberSeconds, 20);
    EXPECT_EQ(rec.startTimestamp, 1640439912u); // 2021-12-25 13:45:12 UTC
    EXPECT_EQ(rec.endTimestamp, 1640439912u + 20);
    // The reverse case: the RIFF size promises 20 seconds, but 31999 data bytes are one short of a
    // second, and the duration is cut to 0 rather than rounded.
    EXPECT_EQ(open(write(QStringLiteral("SDRSharp_20211225_134512Z_7100000Hz_IQ.wav"),
                         sdrSharpHeader(8000, 32000, 20 * 32000 + 38, 31999 + 46)))
                  .numberSeconds,
              0);
}

// The byte rate divides the data size, so a zero must be caught before the division. SDR# takes it
// from the header; for Gqrx it follows from the rate in the name, where 0.1 * 8 = 0.8 is cut to 0.
TEST_F(NamedReaderEdges, ZeroByteRateGivesNoDuration) {
    const RecordingFileClass rec = open(
        write(QStringLiteral("SDRSharp_20211225_134512Z_7100000Hz_IQ.wav"), sdrSharpHeader(8000, 0, 320038)));
    EXPECT_EQ(rec.numberSeconds, 0);
    EXPECT_FALSE(rec.isAcceptable());
    const RecordingFileClass gqrx =
        open(write(QStringLiteral("gqrx_20211225_134512_7100000_0.1_fc.raw"), QByteArray(4000, 0)));
    EXPECT_EQ(gqrx.avg_bytes_per_sec, 0u);
    EXPECT_EQ(gqrx.numberSeconds, 0);
    EXPECT_FALSE(gqrx.isAcceptable());
}

// At 100 samples per second and 8 bytes each, 8000 bytes last 10 seconds. The early file starts at
// -10 and ends at 0. The late one starts at 4294967290, which still fits 32 bits, but its end,
// 4294967300, does not.
TEST_F(NamedReaderEdges, TimesOutsideTheirFieldsGiveZero) {
    // Before 1970: no start time. Past 2106-02-07 06:28:15: no 32-bit end time.
    const RecordingFileClass early =
        open(write(QStringLiteral("gqrx_19691231_235950_7100000_100_fc.raw"), QByteArray(8000, 0)));
    EXPECT_EQ(early.startTimestamp, 0u);
    EXPECT_EQ(early.endTimestamp, 0u); // ends at 1970-01-01 00:00:00
    const RecordingFileClass late =
        open(write(QStringLiteral("gqrx_21060207_062810_7100000_100_fc.raw"), QByteArray(8000, 0)));
    EXPECT_EQ(late.numberSeconds, 10);
    EXPECT_EQ(late.startTimestamp, 4294967290u);
    EXPECT_EQ(late.endTimestamp, 0u);
    EXPECT_FALSE(late.isAcceptable());
}

// The date counts by its first eight characters and the time by its first six, so the trailing 99s
// change nothing. The rate keeps its fraction until it is multiplied: 8000.5 * 8 = 64004, where a
// rate cut first would give 64000. The bandwidth is cut to 8000.
TEST_F(NamedReaderEdges, GqrxHalfRateAndFieldsReadByTheirFirstCharacters) {
    const RecordingFileClass rec = open(
        write(QStringLiteral("gqrx_2021122599_13451299_7100000_8000.5_fc.sigmf-data"), QByteArray(4000, 0)));
    EXPECT_EQ(rec.avg_bytes_per_sec, 64004u);
    EXPECT_EQ(rec.Bandwidth, 8000);
    EXPECT_EQ(rec.startTimestamp, 1640439912u);
    EXPECT_EQ(rec.ReadStream->pos(), 0);
}

TEST_F(NamedReaderEdges, SdrppOffsetMovesTheFirstSampleAndABadOneIsRefused) {
    const QByteArray bytes = test::HeaderBlock(4 * 8000 + 44).text(0, "RIFF").u32(24, 8000).bytes();
    const QString path = write(QStringLiteral("baseband_7100000Hz_13-45-12_25-12-2021"), bytes);
    struct OffsetCase {
        int64_t offset;
        int64_t position; // -1: refused
    };
    // Tries both ends of the allowed range. The file has 32044 bytes, so 44 + 32000 lands on its
    // very end and is accepted, while one byte more, or one before byte 0, is refused. INT64_MAX
    // would overflow if it were added to 44 before being checked.
    for (const OffsetCase c : {OffsetCase{0, 44}, OffsetCase{12, 56}, OffsetCase{-44, 0}, OffsetCase{-45, -1},
                               OffsetCase{bytes.size() - 44, bytes.size()}, OffsetCase{bytes.size() - 43, -1},
                               OffsetCase{INT64_MAX, -1}}) {
        settings.prefsDataOffsets[kOffsetSdrpp] = c.offset;
        const RecordingFileClass rec = open(path);
        if (c.position < 0) {
            EXPECT_EQ(rec.data_len, 0u) << c.offset;
            EXPECT_FALSE(rec.isAcceptable()) << c.offset;
        } else {
            EXPECT_EQ(rec.ReadStream->pos(), c.position) << c.offset;
            // The duration does not shrink as the offset grows: it stays 1 even when the first
            // sample is at the end of the file.
            EXPECT_EQ(rec.numberSeconds, 1) << c.offset;
            EXPECT_EQ(rec.startTimestamp, 1640439912u) << c.offset;
        }
    }
}

TEST_F(NamedReaderEdges, WinRadioIsRecognisedAndNeverRead) {
    const QString good =
        write(QStringLiteral("gqrx_20211225_134512_7100000_8000_fc.raw"), QByteArray(64000, 0));
    alerec::RecordingSpec setup{test::fsPath(folder.path({})), kStart, 7100000, kRate, SampleFormat::Int16};
    const QString ddc = qPath(alerec::writeWinRadioDdc(setup, test::silence(kSamples)));
    ASSERT_TRUE(ddc.endsWith(QStringLiteral(".ddc")));
    // One object opens both files on purpose: the good recording fills the fields first, so the
    // zeros checked after the second OpenFile show that they were reset and not merely never set.
    RecordingFileClass rec{settings, dialogs, area};
    rec.OpenFile(good);
    ASSERT_TRUE(rec.isAcceptable());
    rec.OpenFile(ddc);
    EXPECT_EQ(rec.data_len, 0u);
    EXPECT_EQ(rec.CenterFreq, 0.0); // nothing of the previous recording remains
    EXPECT_EQ(rec.startTimestamp, 0u);
    EXPECT_EQ(rec.ReadStream->pos(), 3000);
}

// Forcing a type picks the reader without regard to the name, but these readers still need what
// the name should hold, so "x.wav" is refused under each of them.
TEST_F(NamedReaderEdges, ForcedTypesReadFilesWhoseNamesDoNotFit) {
    const QString path = write(QStringLiteral("x.wav"), sdrSharpHeader(8000, 32000, 320038));
    for (int64_t type : {kRecorderGqrx, kRecorderSdrSharp, kRecorderSdrSharpBaseband, kRecorderWinRadio}) {
        settings.prefsFileType = type;
        const RecordingFileClass rec = open(path);
        EXPECT_FALSE(rec.isAcceptable()) << type;
    }
}

// The reader takes 8000 from the name's sample rate, and the percentage then scales it: 8000 * 50
// / 100 = 4000.
TEST_F(NamedReaderEdges, BandwidthPercentAppliesAfterTheReader) {
    settings.prefsBandwidthPercent = 50;
    const RecordingFileClass rec =
        open(write(QStringLiteral("gqrx_20211225_134512_7100000_8000_fc.raw"), QByteArray(64000, 0)));
    EXPECT_EQ(rec.Bandwidth, 4000);
}

} // namespace
} // namespace ale
