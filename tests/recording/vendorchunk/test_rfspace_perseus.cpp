// RF Space and Perseus readers on headers built byte by byte.
#include "VendorChunkFixtures.h"

#include <gtest/gtest.h>

namespace ale {
namespace {

using test::HeaderBlock;
using test::kRecordStart;
using test::kStartRecord;
using test::RecordTime;

// A matching RIFF size is 4000 - 8 = 3992. A header may still claim far more data than these bytes
// hold, because the readers take a given data size as it stands.
constexpr int kFileBytes = 4000;

// ---- RF Space ----

struct RfSpaceCase {
    const char *what;
    int kind;
    uint16_t bits;
    uint32_t riffSize;
    uint32_t dataSize; // at 122 for kind 2, at 40 for kind 1
    RecordTime stop;
    int64_t stopAfterStart; // seconds: the end the reader gives
    uint32_t byteRate;
    uint64_t fileLength; // expected
    uint64_t dataLen;
    int64_t seconds;
    int64_t firstSample;
};

constexpr RecordTime kTenMinutesLater{2021, 6, 15, 12, 44, 56};
// None of the three records from here on lies after the start, so the reader must set them aside.
// kBefore1970 is one second short of Unix time zero.
constexpr RecordTime kMinuteEarlier{2021, 6, 15, 12, 33, 56};
constexpr RecordTime kZeroed{0, 0, 0, 0, 0, 0};
constexpr RecordTime kBefore1970{1969, 12, 31, 23, 59, 59};

// A stop after the start wins over the data size: 200000 bytes at 32000 a second last about 6
// seconds, yet the first row expects 600. In kind 2 the first sample lies a whole number of
// complex samples past 126: 158 is 32 bytes on, eight samples of 4 bytes or four of 8, while
// 24-bit samples of 6 bytes need 156, five samples on.
const RfSpaceCase kRfSpaceCases[] = {
    {"kind 2, 16 bits", 2, 16, 3992, 200000, kTenMinutesLater, 600, 32000, 3992, 200000, 600, 158},
    {"kind 2, 24 bits", 2, 24, 3992, 200000, kTenMinutesLater, 600, 48000, 3992, 200000, 600, 156},
    {"kind 2, 32 bits", 2, 32, 3992, 200000, kTenMinutesLater, 600, 64000, 3992, 200000, 600, 158},
    {"kind 1, 24 bits", 1, 24, 3992, 300000, kTenMinutesLater, 600, 48000, 3992, 300000, 600, 158},
    {"kind 1, 16 bits", 1, 16, 3992, 300000, kTenMinutesLater, 600, 32000, 3992, 300000, 600, 158},
    // Sizes left at 0 or 0xFFFFFFFF: the RIFF size is the file's length less 8, the data
    // what the file holds from the chunk's data on (126 for kind 2, 44 for kind 1).
    {"no RIFF size, no data size", 2, 16, 0, 0, kTenMinutesLater, 600, 32000, 3992, 3874, 600, 158},
    {"RIFF and data sizes unknown", 2, 16, 0xFFFFFFFF, 0xFFFFFFFF, kTenMinutesLater, 600, 32000, 3992, 3874,
     600, 158},
    {"kind 1, data size unknown", 1, 16, 3992, 0xFFFFFFFF, kTenMinutesLater, 600, 32000, 3992, 3956, 600,
     158},
    // At or before the start, the duration comes from the data size and the end from the duration.
    {"stop equals start", 2, 16, 3992, 500 * 32000, kStartRecord, 500, 32000, 3992, 500 * 32000, 500, 158},
    {"stop before start", 1, 16, 3992, 500 * 32000, kMinuteEarlier, 500, 32000, 3992, 500 * 32000, 500, 158},
    {"stop record all zeros", 2, 16, 3992, 500 * 32000, kZeroed, 500, 32000, 3992, 500 * 32000, 500, 158},
    {"stop before 1970", 2, 16, 3992, 500 * 32000, kBefore1970, 500, 32000, 3992, 500 * 32000, 500, 158},
    {"RIFF size below the header", 2, 16, 50, 0, kTenMinutesLater, 600, 32000, 50, 3874, 600, 158},
    {"zero byte rate, stop at start", 2, 16, 3992, 1000, kStartRecord, 0, 0, 3992, 1000, 0, 158},
};

// Both kinds keep the two time records, the centre frequency and the bandwidth at the same file
// offsets, so one set of writes at the end serves both.
QByteArray rfSpaceFile(const RfSpaceCase &c) {
    // Kind 2: 18-byte format body, 72-byte "auxi" chunk at 38, "data" at 118.
    // Kind 1: 16-byte format body, "data" at 36 whose first bytes hold the values.
    HeaderBlock block =
        test::riffWave(kFileBytes, c.riffSize, c.kind == 2 ? 18 : 16, 8000, c.byteRate, c.bits);
    if (c.kind == 2)
        block.text(38, "auxi").u32(42, 72).text(118, "data").u32(122, c.dataSize);
    else
        block.text(36, "data").u32(40, c.dataSize).u32(122, 999); // 122 is sample data here
    // A SYSTEMTIME record is 16 bytes long, so the start at 46 runs up to the stop at 62, and the
    // stop up to the centre frequency at 78.
    test::putSystemTime(block, 46, kStartRecord);
    test::putSystemTime(block, 62, c.stop);
    block.u32(78, 7100000).u32(90, 6400);
    return block.bytes();
}

class RfSpaceReader : public test::VendorChunkTest {};

TEST_F(RfSpaceReader, KindsSizesAndDurations) {
    for (const RfSpaceCase &c : kRfSpaceCases) {
        SCOPED_TRACE(c.what);
        const RecordingFileClass rec = open(rfSpaceFile(c));
        // The header's RIFF size is kept even when it is absurd: the row with 50 expects 50, while
        // its missing data size is still worked out from the real length, 4000 - 126 = 3874.
        EXPECT_EQ(rec.filelength, c.fileLength);
        EXPECT_EQ(rec.samples_per_sec, 8000.0);
        EXPECT_EQ(rec.avg_bytes_per_sec, c.byteRate);
        EXPECT_EQ(rec.bits_per_sample, c.bits);
        EXPECT_EQ(rec.data_len, c.dataLen);
        EXPECT_EQ(rec.CenterFreq, 7100000.0);
        EXPECT_EQ(rec.Bandwidth, 6400);
        EXPECT_EQ(rec.numberSeconds, c.seconds);
        test::expectTimes(rec, kRecordStart, c.stopAfterStart);
        test::expectFirstSample(rec, c.firstSample);
        // Data alone is not enough. The row with a zero byte rate has 1000 bytes but no duration,
        // so it must be turned down, and without a message.
        EXPECT_EQ(rec.isAcceptable(), c.dataLen != 0 && c.seconds != 0);
        EXPECT_TRUE(dialogs.messages.isEmpty());
    }
}

// The limit is the header's 8000 samples per second: 8000 passes unchanged and 8001 is cut.
// Cutting the bandwidth does not cost the recording its acceptance.
TEST_F(RfSpaceReader, BandwidthBeyondTheSampleRateIsLimitedToIt) {
    for (const auto &[field, bandwidth] :
         {std::pair<uint32_t, int64_t>{6400, 6400}, {8000, 8000}, {8001, 8000}, {1000000000, 8000}}) {
        QByteArray bytes = rfSpaceFile(kRfSpaceCases[0]);
        bytes.replace(90, 4, test::HeaderBlock(4).u32(0, field).bytes());
        const RecordingFileClass rec = open(bytes);
        EXPECT_EQ(rec.Bandwidth, bandwidth) << field;
        EXPECT_TRUE(rec.isAcceptable()) << field;
    }
}

// Both results tell the layouts apart: read as kind 1, the file would give 200000 bytes and a
// first sample at 158.
TEST_F(RfSpaceReader, ForcedTypeReadsAnyHeaderAsKindTwo) {
    settings.prefsFileType = 3;         // "RF Space"
    settings.prefsDataOffsets[4] = 100; // the "RFSpace:" row moves nothing
    RfSpaceCase c = kRfSpaceCases[0];
    c.kind = 1; // "data" at 36, so kind 2's size at 122 is read: 999
    c.bits = 24;
    const RecordingFileClass rec = open(rfSpaceFile(c));
    EXPECT_EQ(rec.data_len, 999u);
    EXPECT_EQ(rec.dataStartPositon, 156u);
}

// ---- Perseus ----

QByteArray perseusFile(uint32_t rateCode, uint16_t bits, uint32_t dataSize, const char *dataId = "data") {
    // The format chunk's rate and byte rate say nothing: the rate code decides.
    HeaderBlock block = test::riffWave(kFileBytes, kFileBytes - 8, 16, 0, 0, bits);
    // The 34-byte "rcvr" body runs from 44 to 78, where the data chunk's header starts, so the
    // samples begin at 86 for all widths. The start is a Unix time and there is no stop record,
    // which leaves the data size to give the end.
    block.text(36, "rcvr").u32(40, 34).u32(44, 7100000).u32(48, rateCode).u32(52, kRecordStart);
    block.text(78, dataId).u32(82, dataSize);
    return block.bytes();
}

class PerseusReader : public test::VendorChunkTest {};

// Codes above 4 fall back to the rate of code 0, and the bandwidth is 80 percent of the rate. At 4
// bytes per complex sample, code 0 means 500000 bytes a second, so 4e9 bytes last 8000 seconds;
// with code 4 they last 500.
TEST_F(PerseusReader, RateCodesChooseRateAndBandwidth) {
    struct Row {
        uint32_t code;
        double rate;
        int64_t bandwidth;
    };
    for (const Row r : {Row{0, 125000, 100000}, Row{1, 250000, 200000}, Row{2, 500000, 400000},
                        Row{3, 1000000, 800000}, Row{4, 2000000, 1600000}, Row{5, 125000, 100000},
                        Row{255, 125000, 100000}, Row{4294967295u, 125000, 100000}}) {
        SCOPED_TRACE(r.code);
        // This size does not fit a signed 32-bit integer, so reading it as signed would spoil both
        // data_len and the duration.
        const RecordingFileClass rec = open(perseusFile(r.code, 16, 4000000000u));
        EXPECT_EQ(rec.samples_per_sec, r.rate);
        EXPECT_EQ(rec.Bandwidth, r.bandwidth);
        EXPECT_EQ(rec.avg_bytes_per_sec, static_cast<uint64_t>(r.rate * 4));
        EXPECT_EQ(rec.numberSeconds, static_cast<int64_t>(4e9 / (r.rate * 4)));
        EXPECT_EQ(rec.filelength, static_cast<uint64_t>(kFileBytes - 8));
        EXPECT_EQ(rec.CenterFreq, 7100000.0);
        EXPECT_EQ(rec.data_len, 4000000000u);
        test::expectTimes(rec, kRecordStart, rec.numberSeconds);
        EXPECT_EQ(rec.ReadStream->pos(), 86);
        EXPECT_EQ(rec.dataStartPositon, 86u);
        EXPECT_TRUE(rec.isAcceptable());
    }
}

TEST_F(PerseusReader, ByteRateFollowsTheSampleWidth) {
    // 32-bit samples are 8 bytes per complex sample, as the pipeline feeds them.
    struct Row {
        uint16_t bits;
        uint64_t bytesPerSecond;
    };
    // Code 0 gives 125000 samples a second, times 4, 6 or 8 bytes. The odd width of 8 bits is
    // counted like 24, at 6 bytes, although bits_per_sample still reports 8.
    for (const Row r : {Row{16, 500000}, Row{24, 750000}, Row{32, 1000000}, Row{8, 750000}}) {
        SCOPED_TRACE(r.bits);
        const RecordingFileClass rec = open(perseusFile(0, r.bits, 3000000));
        EXPECT_EQ(rec.bits_per_sample, r.bits);
        EXPECT_EQ(rec.avg_bytes_per_sec, r.bytesPerSecond);
        EXPECT_EQ(rec.numberSeconds, static_cast<int64_t>(3000000 / r.bytesPerSecond));
    }
}

// At 500000 bytes a second, 999999 bytes count as 1 second and 499999 as 0, which is rejected. The
// end time is built from the truncated seconds, so it agrees with numberSeconds.
TEST_F(PerseusReader, DurationIsTruncatedAndAShortOneIsRejected) {
    for (const auto &[dataSize, seconds] :
         {std::pair<uint32_t, int64_t>{500000, 1}, {999999, 1}, {499999, 0}, {4294967294u, 8589}}) {
        const RecordingFileClass rec = open(perseusFile(0, 16, dataSize));
        EXPECT_EQ(rec.numberSeconds, seconds) << dataSize;
        EXPECT_EQ(rec.endTimestamp, static_cast<uint64_t>(kRecordStart + seconds));
        EXPECT_EQ(rec.isAcceptable(), seconds != 0);
    }
}

// The offset is in hours and moves both ends alike, so the duration stays 5000000 / 500000 = 10
// seconds.
TEST_F(PerseusReader, UtcOffsetMovesStartAndEnd) {
    settings.prefsUtcOffset = -5;
    settings.prefsDataOffsets[3] = 40; // the "Perseus:" row moves nothing
    const RecordingFileClass rec = open(perseusFile(0, 16, 5000000));
    test::expectTimes(rec, kRecordStart - 5 * 3600, 10);
    test::expectFirstSample(rec, 86);
}

// The chunk id is compared with its case. The check must come before the fields are filled, or a
// rejected header would leave its centre frequency and start date behind.
TEST_F(PerseusReader, WrongDataIdShowsTheMessageAndSetsNothing) {
    const RecordingFileClass rec = open(perseusFile(0, 16, 500000, "DATA"));
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Bad data chunk ID")});
    EXPECT_EQ(rec.data_len, 0u);
    EXPECT_EQ(rec.CenterFreq, 0.0);
    EXPECT_FALSE(rec.dt1.has_value());
    EXPECT_EQ(rec.ReadStream->pos(), 3000);
    EXPECT_FALSE(rec.isAcceptable());
}

// Exactly one second of data, 250000 * 6 bytes, is the smallest amount that still gives an
// acceptable recording at this rate and width.
TEST_F(PerseusReader, ForcedTypeReadsTheLayoutWhateverChunkComesFirst) {
    settings.prefsFileType = 2; // "Perseus"
    QByteArray bytes = perseusFile(1, 24, 1500000);
    bytes.replace(36, 4, "auxi");
    const RecordingFileClass rec = open(bytes);
    EXPECT_EQ(rec.samples_per_sec, 250000.0);
    EXPECT_EQ(rec.numberSeconds, 1);
    EXPECT_TRUE(rec.isAcceptable());
}

} // namespace
} // namespace ale
