// ELAD, Studio1 and Studio1 Format 2 readers on headers built byte by byte.
#include "VendorChunkFixtures.h"
#include "recording/RecorderTypes.h"

#include <gtest/gtest.h>

namespace ale {
namespace {

using test::HeaderBlock;
using test::kRecordStart;
using test::kStartRecord;
using test::RecordTime;

// Each test writes a made-up recording to a temporary folder, opens it through RecordingFileClass
// and compares the fields its reader filled in. A layout struct holds the header values that rows
// vary, and a builder beside it turns them into bytes. The stop times here lie around
// kStartRecord: a later one gives the duration directly, while an equal or earlier one makes the
// reader derive it from the data size. Settings and dialogs belong to the fixture and carry over
// between the files opened in one test.
constexpr RecordTime kTenMinutesLater{2021, 6, 15, 12, 44, 56};
constexpr RecordTime kTenMinutesEarlier{2021, 6, 15, 12, 24, 56};
constexpr RecordTime kMinuteEarlier{2021, 6, 15, 12, 33, 56};
constexpr RecordTime kNeverWritten{0, 0, 0, 0, 0, 0}; // a recorder that never closed its file

// ---- ELAD ----

struct EladLayout {
    uint32_t auxiSize = 100;
    uint32_t eladSize = 40;
    int fileBytes = 1000000;
    uint16_t bits = 16;
    RecordTime stop = kTenMinutesLater;
    std::optional<uint32_t> dataSize; // none: what the file holds behind the chunk's head
    const char *dataId = "data";
};

QByteArray eladFile(const EladLayout &l) {
    // The byte rate at 28 is nonsense on purpose: the reader computes its own.
    HeaderBlock block =
        test::riffWave(l.fileBytes, static_cast<uint32_t>(l.fileBytes - 8), 16, 8000, 7, l.bits);
    block.text(36, "auxi").u32(40, l.auxiSize);
    test::putSystemTime(block, 44, kStartRecord);
    test::putSystemTime(block, 60, l.stop);
    // These two fields come back as CenterFreq and Bandwidth, so this format stores its bandwidth
    // instead of having it derived from the rate.
    block.u32(76, 7100000).u32(88, 6000);
    // Each position is the last one plus an 8-byte head and a size, with no padding. By default
    // "elad" is at 144, "data" at 44 + 100 + 8 + 40 + 8 - 8 = 192, and the first sample at 200.
    const int elad = 44 + static_cast<int>(l.auxiSize);
    block.text(elad, "elad").u32(elad + 4, l.eladSize);
    const int data = elad + 8 + static_cast<int>(l.eladSize);
    // The id and the size are tested separately because a file may end between them: with "data"
    // at 2,996 in 3,000 bytes the id just fits and the size does not.
    if (data + 4 <= l.fileBytes)
        block.text(data, l.dataId);
    if (data + 8 <= l.fileBytes)
        block.u32(data + 4, l.dataSize.value_or(static_cast<uint32_t>(l.fileBytes - data - 8)));
    return block.bytes();
}

class EladReader : public test::VendorChunkTest {};

TEST_F(EladReader, ChunkArithmeticAndDataOffset) {
    struct Row {
        const char *what;
        EladLayout layout;
        int64_t offset;
        uint64_t dataLen;
        int64_t firstSample;
    };
    EladLayout odd;
    odd.auxiSize = 101; // no pad byte: the "data" id sits at 193
    EladLayout emptyData;
    // Zero and all ones are placeholders, so both are replaced by what the file holds: 1,000,000 -
    // 200 = 999,800.
    emptyData.dataSize = 0;
    EladLayout unknownData;
    unknownData.dataSize = 0xFFFFFFFF;
    // A recording cut short keeps the size its header promised, so the
    // pipeline sees it as cut short.
    EladLayout cutShort;
    cutShort.dataSize = 1500000;
    EladLayout trailer; // a chunk after the samples
    trailer.dataSize = 900000;
    for (const Row &r :
         {Row{"100 + 40", EladLayout{}, 0, 999800, 200}, Row{"offset 8", EladLayout{}, 8, 999800, 208},
          Row{"odd auxi size", odd, 0, 999799, 201},
          Row{"data chunk says 0 bytes", emptyData, 0, 999800, 200},
          Row{"data chunk size all ones", unknownData, 0, 999800, 200},
          Row{"data chunk says more than the file holds", cutShort, 0, 1500000, 200},
          Row{"data chunk says less than the file holds", trailer, 0, 900000, 200}}) {
        SCOPED_TRACE(r.what);
        // Set for each row because the value outlives the pass. An offset of 8 moves the first
        // sample from 200 to 208 but leaves data_len at 999,800.
        settings.prefsDataOffsets[kOffsetElad] = r.offset;
        const RecordingFileClass rec = open(eladFile(r.layout));
        // This is the RIFF size field, 8 less than the 1,000,000 bytes written.
        EXPECT_EQ(rec.filelength, 999992u);
        EXPECT_EQ(rec.samples_per_sec, 8000.0);
        // 8,000 samples of two 16-bit channels make 32,000 bytes a second, not the 7 in the
        // header.
        EXPECT_EQ(rec.avg_bytes_per_sec, 32000u);
        EXPECT_EQ(rec.bits_per_sample, 16);
        EXPECT_EQ(rec.data_len, r.dataLen);
        EXPECT_EQ(rec.CenterFreq, 7100000.0);
        EXPECT_EQ(rec.Bandwidth, 6000);
        EXPECT_EQ(rec.numberSeconds, 600);
        test::expectTimes(rec, kRecordStart, 600);
        test::expectFirstSample(rec, r.firstSample);
        EXPECT_TRUE(rec.isAcceptable());
    }
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(EladReader, WidthsAndDurations) {
    struct Row {
        uint16_t bits;
        RecordTime stop;
        // The rate times the bytes of one complex sample: 4, 6 or 8 for 16, 24 or 32 bits.
        // Durations are cut to whole seconds, so 999,800 / 48,000 = 20.8 gives 20 and 999,800 /
        // 64,000 = 15.6 gives 15.
        uint64_t bytesPerSecond;
        int64_t seconds;
    };
    // 32-bit samples are 8 bytes per complex sample, as the pipeline feeds them.
    // A stop not after the start gives way to the duration of the 999,800
    // bytes of data.
    for (const Row &r : {Row{16, kTenMinutesLater, 32000, 600}, Row{24, kStartRecord, 48000, 20},
                         Row{32, kMinuteEarlier, 64000, 15}, Row{16, kNeverWritten, 32000, 31}}) {
        SCOPED_TRACE(r.bits);
        EladLayout layout;
        layout.bits = r.bits;
        layout.stop = r.stop;
        const RecordingFileClass rec = open(eladFile(layout));
        EXPECT_EQ(rec.bits_per_sample, r.bits);
        EXPECT_EQ(rec.avg_bytes_per_sec, r.bytesPerSecond);
        EXPECT_EQ(rec.numberSeconds, r.seconds);
        EXPECT_EQ(rec.isAcceptable(), r.seconds > 0) << "no duration, or an end before the start";
    }
}

TEST_F(EladReader, MissingDataIdShowsTheMessageAndSetsNothing) {
    EladLayout zeros;
    zeros.dataId = "\0\0\0\0";
    EladLayout beyond; // the id would lie at 3,052, past the header block
    // Here the id really is in the 3,100-byte file, but the reader looks only within the first
    // 3,000 bytes.
    beyond.auxiSize = 1500;
    beyond.eladSize = 1500;
    beyond.fileBytes = 3100;
    for (const EladLayout &layout : {zeros, beyond}) {
        // Messages pile up in the fixture's dialogs, and the check below expects exactly one for
        // each file.
        dialogs.messages.clear();
        const RecordingFileClass rec = open(eladFile(layout));
        EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Bad data chunk ID")});
        EXPECT_EQ(rec.data_len, 0u);
        EXPECT_FALSE(rec.dt1.has_value());
        // The stream is still where reading the header block left it, as no first sample was
        // sought.
        EXPECT_EQ(rec.ReadStream->pos(), 3000);
    }
}

TEST_F(EladReader, FirstSampleOutsideTheFileLeavesItUnread) {
    // The "data" id fills the block's last four bytes: the first sample would
    // lie beyond the end of the file, and no length is left for the data.
    EladLayout tight;
    tight.auxiSize = 1500;
    tight.eladSize = 1444;
    tight.fileBytes = 3000;
    EXPECT_EQ(open(eladFile(tight)).data_len, 0u);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    // 200 - 1,000 is before the start of the file, so the recording is refused although its header
    // is sound.
    settings.prefsDataOffsets[kOffsetElad] = -1000;
    const RecordingFileClass rec = open(eladFile(EladLayout{}));
    EXPECT_EQ(rec.data_len, 0u);
    EXPECT_FALSE(rec.isAcceptable());
}

TEST_F(EladReader, ForcedTypeWithoutTheChunksLetsTheIdDecide) {
    settings.prefsFileType = kRecorderElad;
    // A plain 44-byte header: the size at 40 is the data size, far beyond 1,500.
    HeaderBlock block = test::riffWave(4000, 3992, 16, 8000, 32000, 16);
    // Taken as an "auxi" size, 3,956 is capped at 1,500, which sends the search for the "data" id
    // past 1,544, where this header has nothing written.
    block.text(36, "data").u32(40, 3956);
    EXPECT_EQ(open(block.bytes()).data_len, 0u);
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Bad data chunk ID")});
}

// ---- Studio1 ----

struct Studio1Layout {
    const char *chunk = "rcvr";
    uint32_t chunkSize = 38;
    uint32_t rate = 8000;
    uint32_t byteRate = 32000;
    uint16_t bits = 16;
    // One minute at the default byte rate. Only the header promises it, as the file built from it
    // has 4,000 bytes.
    uint32_t dataSize = 60 * 32000;
    // Unix seconds in a single field, unlike the SYSTEMTIME records of the other two formats.
    uint32_t start = kRecordStart;
};

QByteArray studio1File(const Studio1Layout &l) {
    HeaderBlock block = test::riffWave(4000, 3992, 16, l.rate, l.byteRate, l.bits);
    block.text(36, l.chunk).u32(40, l.chunkSize).u32(44, 7100000).u32(52, l.start);
    // The id, the size and the samples at 90 have fixed places. The row with a chunk size of 50
    // still expects 90, so the reader must not work the position out from that size.
    block.text(82, "data").u32(86, l.dataSize);
    return block.bytes();
}

class Studio1Reader : public test::VendorChunkTest {};

TEST_F(Studio1Reader, WidthsRatesAndDurations) {
    struct Row {
        const char *what;
        Studio1Layout layout;
        // 32 is reported as 16 while the byte rate stays at 64,000; other widths, even 33, pass
        // through unchanged.
        int64_t bits;
        // The data size divided by the header's byte rate, cut to whole seconds: 40,000 / 32,000
        // gives 1 and 31,999 / 32,000 gives 0. A byte rate of zero must give 0 instead of a
        // division by zero.
        int64_t seconds;
        // Four fifths of the sample rate, cut to a whole number: 1,001 Hz gives 800.
        int64_t bandwidth;
    };
    const Row rows[] = {
        {"32 bits read as 16", {"rcvr", 38, 8000, 64000, 32, 60 * 64000}, 16, 60, 6400},
        {"a second and a quarter", {"rcvr", 38, 8000, 32000, 16, 40000}, 16, 1, 6400},
        {"a byte short of a second", {"rcvr", 38, 8000, 32000, 16, 31999}, 16, 0, 6400},
        {"2 MHz", {"auxi", 38, 2000000, 12000000, 24, 12000000}, 24, 1, 1600000},
        {"1,001 Hz", {"rcvr", 50, 1001, 4004, 8, 40040}, 8, 10, 800},
        {"33 bits kept", {"rcvr", 38, 8000, 32000, 33, 64000}, 33, 2, 6400},
        {"zero byte rate", {"rcvr", 38, 8000, 0, 16, 64000}, 16, 0, 6400},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        const RecordingFileClass rec = open(studio1File(r.layout));
        EXPECT_EQ(rec.filelength, 3992u);
        EXPECT_EQ(rec.samples_per_sec, static_cast<double>(r.layout.rate));
        EXPECT_EQ(rec.avg_bytes_per_sec, r.layout.byteRate);
        EXPECT_EQ(rec.bits_per_sample, r.bits);
        EXPECT_EQ(rec.data_len, r.layout.dataSize);
        EXPECT_EQ(rec.numberSeconds, r.seconds);
        EXPECT_EQ(rec.CenterFreq, 7100000.0);
        EXPECT_EQ(rec.Bandwidth, r.bandwidth);
        test::expectTimes(rec, kRecordStart, r.seconds);
        EXPECT_EQ(rec.ReadStream->pos(), 90);
        EXPECT_EQ(rec.dataStartPositon, 90u);
        // The rates used are 1,001, 8,000 and 2,000,000, so the 4,000 here only divides them and
        // these rows do not pin the exact limit.
        EXPECT_EQ(rec.isAcceptable(), r.seconds != 0 && r.layout.rate >= 4000) << "1,001 Hz is too slow";
    }
}

TEST_F(Studio1Reader, ForcedTypeAndUtcOffset) {
    settings.prefsFileType = kRecorderStudio1;
    // The start moves back by 18,000 seconds and the end moves with it, so the duration stays at
    // 60.
    settings.prefsUtcOffset = -5;
    settings.prefsDataOffsets[kOffsetStudio1] = 16; // moves nothing
    Studio1Layout forced;
    // No header test takes this id, so the forced type alone leads to the reader.
    forced.chunk = "junk";
    const RecordingFileClass rec = open(studio1File(forced));
    test::expectTimes(rec, kRecordStart - 5 * 3600, 60);
    test::expectFirstSample(rec, 90);
    EXPECT_TRUE(rec.isAcceptable());
}

TEST_F(Studio1Reader, StartsOutsideTheTimeRangeAreRejected) {
    // Before 1970 after the offset, or an end past 32 bits: no valid time.
    Studio1Layout early;
    // With five hours taken off, the start would be -18,000, and the field is expected to stay at
    // 0.
    early.start = 0;
    settings.prefsUtcOffset = -5;
    const RecordingFileClass before = open(studio1File(early));
    EXPECT_EQ(before.startTimestamp, 0u);
    EXPECT_FALSE(before.isAcceptable());
    Studio1Layout late;
    late.start = 0xFFFFFFFF;
    settings.prefsUtcOffset = 1;
    const RecordingFileClass after = open(studio1File(late));
    // The start is kept in 64 bits, 4,294,967,295 + 3,600 = 4,294,970,895, while an end that does
    // not fit in 32 bits is reported as 0.
    EXPECT_EQ(after.startTimestamp, 0xFFFFFFFFull + 3600);
    EXPECT_EQ(after.endTimestamp, 0u);
    EXPECT_FALSE(after.isAcceptable());
}

// ---- Studio1 Format 2 ----

struct Format2Layout {
    uint16_t bits = 16;
    uint32_t rate = 8000;
    RecordTime stop = kTenMinutesLater;
    const char *dataId = "data";
};

QByteArray format2File(const Format2Layout &l) {
    HeaderBlock block = test::riffWave(4000, 123456, 16, l.rate, 7, l.bits); // RIFF size need not be true
    // A size of 164 is what marks this format at 36; it also puts the "data" id at 44 + 164 = 208
    // and the samples at 216.
    block.text(36, "auxi").u32(40, 164);
    test::putSystemTime(block, 44, kStartRecord);
    test::putSystemTime(block, 60, l.stop);
    block.u32(76, 7100000).text(208, l.dataId).u32(212, 3000000);
    return block.bytes();
}

class Studio1Format2Reader : public test::VendorChunkTest {};

TEST_F(Studio1Format2Reader, WidthsDurationsAndDataOffset) {
    struct Row {
        Format2Layout layout;
        // Unlike in the Studio1 reader, the offset counts here: 216 + 4 = 220 and 216 - 16 = 200.
        int64_t offset;
        int64_t bits;
        // Computed from rate and width, not taken from the 7 in the header. The 32-bit row is
        // handled as 16 bits with 4 bytes per complex sample; the 8-bit row expects 6, like the
        // 24-bit one.
        uint64_t bytesPerSecond;
        // Without a later stop, 3,000,000 / 48,000 = 62.5 gives 62 and 3,000,000 / 32,000 = 93.75
        // gives 93. At 12,000,000 bytes a second a quarter of a second is left, which counts as 0
        // and makes the recording unacceptable.
        int64_t seconds;
        int64_t firstSample;
    };
    const Row rows[] = {
        {{16, 8000, kTenMinutesLater, "data"}, 0, 16, 32000, 600, 216},
        {{32, 8000, kTenMinutesLater, "data"}, 4, 16, 32000, 600, 220},
        // A stop not after the start: the 3,000,000 bytes of data give the duration.
        {{24, 8000, kTenMinutesEarlier, "data"}, -16, 24, 48000, 62, 200},
        {{8, 2000000, kStartRecord, "data"}, 0, 8, 12000000, 0, 216},
        {{16, 8000, kNeverWritten, "data"}, 0, 16, 32000, 93, 216},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.bits);
        // Each row runs with and without a UTC offset to show that it shifts both times and leaves
        // the duration alone.
        for (const int64_t utcOffset : {0, -5}) {
            settings.prefsUtcOffset = utcOffset;
            settings.prefsDataOffsets[kOffsetStudio1Format2] = r.offset;
            const RecordingFileClass rec = open(format2File(r.layout));
            const int64_t start = kRecordStart + utcOffset * 3600;
            EXPECT_EQ(rec.filelength, 123456u);
            EXPECT_EQ(rec.samples_per_sec, static_cast<double>(r.layout.rate));
            EXPECT_EQ(rec.bits_per_sample, r.bits);
            EXPECT_EQ(rec.avg_bytes_per_sec, r.bytesPerSecond);
            EXPECT_EQ(rec.data_len, 3000000u);
            EXPECT_EQ(rec.CenterFreq, 7100000.0);
            EXPECT_EQ(rec.Bandwidth, static_cast<int64_t>(r.layout.rate * 0.8));
            EXPECT_EQ(rec.numberSeconds, r.seconds);
            test::expectTimes(rec, start, r.seconds);
            test::expectFirstSample(rec, r.firstSample);
            EXPECT_EQ(rec.isAcceptable(), r.seconds > 0) << "no duration, or an end before the start";
        }
    }
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(Studio1Format2Reader, WrongDataIdShowsTheMessageAndSetsNothing) {
    Format2Layout layout;
    layout.dataId = "junk";
    const RecordingFileClass rec = open(format2File(layout));
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Bad data chunk ID")});
    EXPECT_EQ(rec.data_len, 0u);
    // Even the RIFF size is not kept, so the id has to be checked before any field is filled in.
    EXPECT_EQ(rec.filelength, 0u);
    EXPECT_FALSE(rec.dt1.has_value());
    EXPECT_EQ(rec.ReadStream->pos(), 3000);
}

} // namespace
} // namespace ale
