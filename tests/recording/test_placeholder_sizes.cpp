// Sizes a recorder leaves unfinished: a RIFF or data size still 0 or
// 0xFFFFFFFF (the recorder crashed, or has not closed its file yet), or one
// that wrapped past 4 GiB. Every reader that reads such a size reads the
// recording as it reads the finished file: the length, the end time and the
// amount of sample data come from what the file holds, so the recording is
// read whole; where the header gives a stop after the start, that stop is
// what the data must reach. Each recording is written by the generator's
// writer of its recorder, then its size fields are overwritten.
#include "NamedRecordingWriters.h"
#include "SdrConsoleWriters.h"
#include "VendorChunkWriters.h"
#include "core/ByteView.h"
#include "core/FakeDialogs.h"
#include "recording/RecordingFileClass.h"
#include "tests/recording/GeneratedRecordings.h"
#include "tests/recording/RecordingTestSupport.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace ale {
namespace {

using alerec::SampleFormat;

constexpr int64_t kStart = 1700000000; // 2023-11-14 22:13:20 UTC
constexpr int64_t kSeconds = 6;
constexpr uint64_t kBeyond4GiB = 0x100000000ull + 123456; // bytes of sample data of a wrapped size

using Writer = std::function<std::filesystem::path(const alerec::RecordingSpec &)>;

struct ReaderRow {
    const char *what;
    Writer write;
    int64_t riffAt;        // where the RIFF size stands; -1: not read
    int64_t dataAt;        // where the data size stands; -1: not read
    int dataWidth;         // bytes of the data size field
    int64_t sizeFrom;      // the byte the data size counts from
    bool durationFromData; // false: from the SYSTEMTIME start and stop records
};

Writer with(
    SampleFormat format, double rate,
    std::function<std::filesystem::path(const alerec::RecordingSpec &, const alerec::SampleSource &)> write) {
    return [format, rate, write](const alerec::RecordingSpec &base) {
        alerec::RecordingSpec setup = base;
        setup.format = format;
        setup.sampleRate = rate;
        return write(setup, test::silence(static_cast<uint64_t>(rate) * kSeconds));
    };
}

Writer vendor(alerec::VendorChunkLayout layout, SampleFormat format, double rate = 8000) {
    return with(format, rate, [layout](const alerec::RecordingSpec &s, const alerec::SampleSource &src) {
        return alerec::writeVendorChunkWav(s, src, layout);
    });
}

// SDR Console's "data" chunk follows its "auxi" chunk, whose size stands at 42.
constexpr int64_t kAfterAuxi = -2;

const ReaderRow kReaders[] = {
    {"SDR#", with(SampleFormat::Int16, 8000, alerec::writeSdrSharpWav), 4, 42, 4, 46, true},
    {"SDR# baseband", with(SampleFormat::Int16, 8000, alerec::writeSdrSharpBasebandWav), 4, 40, 4, 44, true},
    {"SDR++", with(SampleFormat::Int16, 8000, alerec::writeSdrppWav), -1, 40, 4, 44, true},
    {"SDRconnect",
     with(SampleFormat::Int16, 8000,
          [](const alerec::RecordingSpec &s, const alerec::SampleSource &src) {
              return alerec::writeSdrConnectWav(s, src, alerec::SdrConnectLayout::Riff);
          }),
     -1, 76, 4, 80, true},
    {"SDRconnect RF64",
     with(SampleFormat::Int16, 8000,
          [](const alerec::RecordingSpec &s, const alerec::SampleSource &src) {
              return alerec::writeSdrConnectWav(s, src, alerec::SdrConnectLayout::Rf64);
          }),
     -1, 28, 8, 80, true},
    {"SDR Console",
     with(SampleFormat::Int16, 8000,
          [](const alerec::RecordingSpec &s, const alerec::SampleSource &src) {
              return alerec::writeSdrConsoleWav(s, src, alerec::SdrConsoleLayout::Wav);
          }),
     -1, kAfterAuxi, 4, kAfterAuxi, true},
    {"RF Space", vendor(alerec::VendorChunkLayout::RfSpace, SampleFormat::Int16), 4, 122, 4, 126, false},
    {"RF Space, data chunk first", vendor(alerec::VendorChunkLayout::RfSpaceData, SampleFormat::Int16), 4, 40,
     4, 44, false},
    {"Perseus", vendor(alerec::VendorChunkLayout::Perseus, SampleFormat::Int16, 125000), 4, 82, 4, 86, true},
    {"ELAD", vendor(alerec::VendorChunkLayout::Elad, SampleFormat::Int16), 4, 184, 4, 188, false},
    {"Studio1", vendor(alerec::VendorChunkLayout::Studio1, SampleFormat::Int16), 4, 86, 4, 90, true},
    {"Studio1 Format 2", vendor(alerec::VendorChunkLayout::Studio1Format2, SampleFormat::Int16), 4, 212, 4,
     216, false},
};

struct Variant {
    const char *what;
    bool riff;      // overwrite the RIFF size
    bool data;      // overwrite the data size
    uint64_t value; // with this value (all ones: the field's largest)
};

const Variant kPlaceholders[] = {
    {"RIFF size 0", true, false, 0}, {"RIFF size unknown", true, false, ~uint64_t{0}},
    {"data size 0", false, true, 0}, {"data size unknown", false, true, ~uint64_t{0}},
    {"both sizes 0", true, true, 0}, {"both sizes unknown", true, true, ~uint64_t{0}},
};

void putLittleEndian(QFile &file, int64_t at, uint64_t value, int width) {
    QByteArray bytes;
    for (int i = 0; i < width; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    ASSERT_TRUE(file.seek(at));
    ASSERT_EQ(file.write(bytes), width);
}

class PlaceholderSizes : public ::testing::Test {
protected:
    QString write(const ReaderRow &row) {
        alerec::RecordingSpec setup;
        setup.folder = test::fsPath(folder.path({}));
        setup.startUnix = kStart;
        setup.centreHz = 7100000;
        return test::qPath(row.write(setup));
    }
    RecordingFileClass open(const QString &path) {
        RecordingFileClass rec{settings, dialogs, area};
        rec.OpenFile(path);
        return rec;
    }
    // Where the data size stands and what it counts from, in the file at path.
    static std::pair<int64_t, int64_t> dataSizeField(const ReaderRow &row, const QString &path) {
        if (row.dataAt != kAfterAuxi)
            return {row.dataAt, row.sizeFrom};
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const int64_t auxiSize = ByteView(file.read(64)).u32(42);
        return {auxiSize + 50, auxiSize + 54};
    }
    static void overwrite(const ReaderRow &row, const QString &path, const Variant &v) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const int64_t dataAt = dataSizeField(row, path).first;
        if (v.riff && row.riffAt >= 0)
            putLittleEndian(file, row.riffAt, v.value, 4);
        if (v.data && dataAt >= 0)
            putLittleEndian(file, dataAt, v.value, row.dataWidth);
    }

    Settings settings;
    test::TempFolder folder;
    FakeDialogs dialogs;
    RecordingDecodeArea area;
};

TEST_F(PlaceholderSizes, ReadLikeTheFinishedRecording) {
    for (const ReaderRow &row : kReaders) {
        const QString path = write(row);
        QFile::copy(path, path + QStringLiteral(".finished"));
        const RecordingFileClass finished = open(path);
        ASSERT_TRUE(finished.isAcceptable()) << row.what;
        ASSERT_EQ(finished.numberSeconds, kSeconds) << row.what;
        for (const Variant &v : kPlaceholders) {
            SCOPED_TRACE(testing::Message() << row.what << ", " << v.what);
            QFile::remove(path);
            ASSERT_TRUE(QFile::copy(path + QStringLiteral(".finished"), path));
            overwrite(row, path, v);
            const RecordingFileClass rec = open(path);
            EXPECT_EQ(rec.unacceptableReason(), std::nullopt);
            EXPECT_EQ(rec.filelength, finished.filelength);
            EXPECT_EQ(rec.data_len, finished.data_len);
            EXPECT_EQ(rec.numberSeconds, kSeconds);
            EXPECT_EQ(rec.endTimestamp, finished.endTimestamp);
            EXPECT_EQ(rec.ReadStream->pos(), finished.ReadStream->pos());
            // Where the start and stop give the duration, the stop is what
            // the data must reach once the data size is a placeholder.
            EXPECT_EQ(rec.promisedSeconds, !row.durationFromData && v.data ? kSeconds : 0);
        }
        QFile::remove(path + QStringLiteral(".finished"));
        QFile::remove(path);
    }
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(QLatin1Char('\n')).toStdString();
}

// A recording of more than 4 GiB: its 32-bit sizes have wrapped, so the
// file's length gives the data and, where the data gives it, the duration.
// The files are sparse: only their headers take room on disk.
TEST_F(PlaceholderSizes, SizesWrappedPast4GiBGiveWayToTheFileLength) {
    for (const ReaderRow &row : kReaders) {
        if (row.dataWidth != 4 || row.dataAt == -1)
            continue; // no 32-bit data size to wrap
        SCOPED_TRACE(row.what);
        const QString path = write(row);
        const RecordingFileClass finished = open(path);
        const auto [dataAt, sizeFrom] = dataSizeField(row, path);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            const auto length = static_cast<qint64>(static_cast<uint64_t>(sizeFrom) + kBeyond4GiB);
            ASSERT_TRUE(file.resize(length));
            putLittleEndian(file, dataAt, kBeyond4GiB & 0xFFFFFFFFu, 4);
            if (row.riffAt >= 0)
                putLittleEndian(file, row.riffAt, (static_cast<uint64_t>(length) - 8) & 0xFFFFFFFFu, 4);
        }
        const RecordingFileClass rec = open(path);
        EXPECT_EQ(rec.data_len, kBeyond4GiB);
        if (row.riffAt >= 0) {
            EXPECT_EQ(rec.filelength, static_cast<uint64_t>(sizeFrom) + kBeyond4GiB - 8);
        }
        if (row.durationFromData) {
            EXPECT_EQ(rec.numberSeconds, static_cast<int64_t>(kBeyond4GiB / finished.avg_bytes_per_sec));
            EXPECT_EQ(rec.endTimestamp, rec.startTimestamp + static_cast<uint64_t>(rec.numberSeconds));
        }
        QFile::remove(path);
    }
}

} // namespace
} // namespace ale
