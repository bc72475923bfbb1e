// The SDRconnect reader on small (RIFF/JUNK) and large (RF64/ds64) files.
#include "NamedRecordingWriters.h"
#include "core/FakeDialogs.h"
#include "recording/RecorderTypes.h"
#include "recording/RecordingFileClass.h"
#include "tests/recording/GeneratedRecordings.h"
#include "tests/recording/RecordingTestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <ostream>

namespace ale {
namespace {

using alerec::SampleFormat;
using alerec::SdrConnectLayout;

constexpr int64_t kStart = 1700000000; // 2023-11-14 22:13:20 UTC
constexpr uint64_t kSamples = 80000;   // ten seconds at 8,000 samples per second

// Fixture for the reader tests. The object under test reads settings anew at every OpenFile, so a
// test sets its preferences before it calls open, or changes them and opens again with the same
// object.
class SdrConnectTest : public ::testing::Test {
protected:
    // Writes ten seconds of silence into the temporary folder and returns the file's path. Only
    // sample format and header layout vary, so the expected sizes follow from the format alone.
    QString generate(SampleFormat format, SdrConnectLayout layout) {
        alerec::RecordingSpec setup;
        setup.folder = test::fsPath(folder.path({}));
        setup.startUnix = kStart;
        setup.centreHz = 7100000;
        setup.sampleRate = 8000;
        setup.format = format;
        return test::qPath(alerec::writeSdrConnectWav(setup, test::silence(kSamples), layout));
    }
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

struct FormatCase {
    SampleFormat format;
    SdrConnectLayout layout;
    int64_t bits;
    // Rate times two values per sample times bytes per value: 8,000 x 2 x 2 = 32,000 for 16 bits,
    // 48,000 for 24 and 64,000 for 32.
    uint64_t bytesPerSecond;
};

TEST_F(SdrConnectTest, SmallAndLargeFilesOfEveryWidth) {
    for (const FormatCase c : {FormatCase{SampleFormat::Int16, SdrConnectLayout::Riff, 16, 32000},
                               FormatCase{SampleFormat::Int16, SdrConnectLayout::Rf64, 16, 32000},
                               FormatCase{SampleFormat::Int24, SdrConnectLayout::Riff, 24, 48000},
                               FormatCase{SampleFormat::Int32, SdrConnectLayout::Rf64, 32, 64000}}) {
        SCOPED_TRACE(testing::Message()
                     << "bits " << c.bits << " RF64 " << (c.layout == SdrConnectLayout::Rf64));
        const QString path = generate(c.format, c.layout);
        // The offset counts whole hours and shifts the start time: -5 turns 1700000000 into
        // 1699982000.
        for (const int64_t utcOffset : {0, -5}) {
            settings.prefsUtcOffset = utcOffset;
            settings.prefsBandwidthPercent = 50; // never applied to SDRconnect recordings
            const RecordingFileClass rec = open(path);
            const uint64_t start = static_cast<uint64_t>(kStart + utcOffset * 3600);
            EXPECT_TRUE(rec.isAcceptable());
            EXPECT_EQ(rec.CenterFreq, 7100000.0);
            EXPECT_EQ(rec.samples_per_sec, 8000.0);
            // The full sample rate; with the 50 percent preference applied this would be 4000.
            EXPECT_EQ(rec.Bandwidth, 8000);
            EXPECT_EQ(rec.bits_per_sample, c.bits);
            EXPECT_EQ(rec.avg_bytes_per_sec, c.bytesPerSecond);
            EXPECT_EQ(rec.data_len, c.bytesPerSecond * 10);
            // The file length includes the 80-byte header in both layouts: 320,000 + 80 = 320,080
            // for 16 bits.
            EXPECT_EQ(rec.filelength, c.bytesPerSecond * 10 + 80);
            EXPECT_EQ(rec.numberSeconds, 10);
            EXPECT_EQ(rec.startTimestamp, start);
            EXPECT_EQ(rec.endTimestamp, start + 10);
            EXPECT_EQ(rec.dt1->toUnix(), static_cast<double>(start));
            // Opening leaves the stream on the first sample, so that sequential reads start with
            // sample data.
            EXPECT_EQ(rec.ReadStream->pos(), 80);
            EXPECT_EQ(rec.dataStartPositon, 80u);
        }
    }
}

TEST_F(SdrConnectTest, LargeFileTakesItsSizeFromTheWideField) {
    // A sparse recording of more than 4 GiB: its header's 32-bit size says
    // nothing, the ds64 chunk holds the real size, and 64-bit positions reach
    // its last bytes.
    const uint64_t dataBytes = 5'000'000'000ull;
    const QByteArray header = QByteArray::fromStdString(
        alerec::sdrConnectHeader(SampleFormat::Int16, 8000, dataBytes, SdrConnectLayout::Rf64));
    const QString path = folder.write(QStringLiteral("SDRconnect_IQ_20231114_221320_7100000Hz.wav"), header);
    {
        // The inner scope closes this handle before the reader opens the path. resize extends the
        // file to 5,000,000,080 bytes without writing sample data.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(static_cast<qint64>(80 + dataBytes)));
    }
    RecordingFileClass rec = open(path);
    EXPECT_EQ(rec.data_len, dataBytes);
    EXPECT_EQ(rec.filelength, 80 + dataBytes);
    // 5,000,000,000 / 32,000 = 156,250 seconds, at 8,000 samples of four bytes each.
    EXPECT_EQ(rec.numberSeconds, static_cast<int64_t>(dataBytes / 32000));
    EXPECT_TRUE(rec.isAcceptable());
    // The request starts 100 bytes before the end, so only 100 of the 1,000 bytes asked for come
    // back.
    EXPECT_EQ(rec.ReadBytesAtPosition(1000, static_cast<int64_t>(80 + dataBytes - 100)).size(), 100);
    // Relies on the previous read having moved the stream to the end. The result still holds a
    // value there, an empty array.
    EXPECT_TRUE(rec.ReadBytes(32000)->isEmpty());
}

TEST_F(SdrConnectTest, OffsetMovesTheFirstSampleAndABadOneIsRefused) {
    const QString path = generate(SampleFormat::Int16, SdrConnectLayout::Riff);
    settings.prefsDataOffsets[kOffsetSdrConnect] = 4;
    RecordingFileClass rec = open(path);
    EXPECT_EQ(rec.ReadStream->pos(), 84);
    EXPECT_EQ(rec.dataStartPositon, 84u);
    // 80 - 81 = -1 lies before the start of the file. The same object is opened again, so the size
    // from the first opening must be cleared as well.
    settings.prefsDataOffsets[kOffsetSdrConnect] = -81;
    rec.OpenFile(path);
    EXPECT_EQ(rec.data_len, 0u);
    EXPECT_FALSE(rec.isAcceptable());
}

TEST_F(SdrConnectTest, OtherWidthsAreRejectedNeverFedAStaleRate) {
    const QByteArray header = QByteArray::fromStdString(
        alerec::sdrConnectHeader(SampleFormat::Int16, 8000, 320000, SdrConnectLayout::Riff));
    QByteArray bytes = header + QByteArray(320000, '\0');
    bytes[70] = 8; // 8 bits per value
    // One second later than kStart, so the name differs from the start time of the recording
    // generated below.
    const QString eightBit =
        folder.write(QStringLiteral("SDRconnect_IQ_20231114_221321_7100000Hz.wav"), bytes);
    RecordingFileClass rec{settings, dialogs, area};
    // The 16-bit recording is opened first to leave a rate of 32,000 in the object. If it survived
    // the next opening, 320,000 bytes would count as ten seconds instead of zero.
    rec.OpenFile(generate(SampleFormat::Int16, SdrConnectLayout::Riff));
    ASSERT_TRUE(rec.isAcceptable());
    rec.OpenFile(eightBit);
    EXPECT_EQ(rec.bits_per_sample, 8);
    EXPECT_EQ(rec.avg_bytes_per_sec, 0u);
    EXPECT_EQ(rec.numberSeconds, 0);
    EXPECT_FALSE(rec.isAcceptable());
}

TEST_F(SdrConnectTest, PlainWaveHeaderKeepsOnlyTheNameValues) {
    // A rate of 8,000 stands at byte 24, where a plain format chunk keeps it, but no JUNK or ds64
    // chunk precedes it. The expected rate of zero shows that the value is not picked up.
    const QByteArray bytes =
        test::HeaderBlock(4000).text(0, "RIFF").text(8, "WAVEfmt ").u32(24, 8000).bytes();
    const RecordingFileClass rec =
        open(folder.write(QStringLiteral("SDRconnect_IQ_20231114_221320_7100000Hz.wav"), bytes));
    EXPECT_EQ(rec.samples_per_sec, 0.0);
    EXPECT_EQ(rec.Bandwidth, 0);
    EXPECT_EQ(rec.data_len, 0u);
    // Start and centre frequency come from the file name, so they survive a header the reader
    // cannot use.
    EXPECT_EQ(rec.startTimestamp, static_cast<uint64_t>(kStart));
    EXPECT_EQ(rec.CenterFreq, 7100000.0);
    EXPECT_EQ(rec.ReadStream->pos(), 80);
    EXPECT_FALSE(rec.isAcceptable());
}

TEST_F(SdrConnectTest, NamesOfAnotherShapeSetNothing) {
    // The content is a complete 16-bit recording, so whatever is refused below is refused for its
    // name alone.
    const QByteArray bytes = QByteArray::fromStdString(alerec::sdrConnectHeader(
                                 SampleFormat::Int16, 8000, 320000, SdrConnectLayout::Riff)) +
                             QByteArray(320000, '\0');
    for (const char *name : {"SDRconnect_IQ_20231114_221320_7100000Hz_2.wav", "SDRconnect_IQ_20231114.wav"}) {
        const RecordingFileClass rec = open(folder.write(QString::fromLatin1(name), bytes));
        EXPECT_EQ(rec.data_len, 0u) << name;
        EXPECT_EQ(rec.startTimestamp, 0u) << name;
        EXPECT_FALSE(rec.dt1.has_value()) << name;
    }
    settings.prefsFileType = 10; // a forced type never applies to these names
    // Counterpart to the loop: the same bytes are accepted once the name has date, time and
    // frequency and nothing after them.
    EXPECT_TRUE(open(folder.write(QStringLiteral("SDRconnect_IQ_20231114_221320_7100000Hz.wav"), bytes))
                    .isAcceptable());
}

} // namespace
} // namespace ale
