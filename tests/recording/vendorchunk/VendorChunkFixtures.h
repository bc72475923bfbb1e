#pragma once
// Headers of the recordings with vendor chunks, built byte by byte from their
// documented layouts (not through the generator's writers), and a fixture
// that writes them to files and opens them.

#include "core/FakeDialogs.h"
#include "recording/RecordingFileClass.h"
#include "tests/recording/RecordingTestSupport.h"

#include <cstdint>

namespace ale::test {

// 2021-06-15 12:34:56 UTC, a Tuesday.
inline constexpr int64_t kRecordStart = 1623760496;

struct RecordTime {
    uint16_t year, month, day, hour, minute, second;
};
inline constexpr RecordTime kStartRecord{2021, 6, 15, 12, 34, 56};

// A SYSTEMTIME record: year, month, day of week, day, hour, minute, second, milliseconds.
inline void putSystemTime(HeaderBlock &block, int offset, const RecordTime &t, uint16_t dayOfWeek = 2,
                          uint16_t milliseconds = 0) {
    block.u16(offset, t.year).u16(offset + 2, t.month).u16(offset + 4, dayOfWeek).u16(offset + 6, t.day);
    block.u16(offset + 8, t.hour).u16(offset + 10, t.minute).u16(offset + 12, t.second);
    block.u16(offset + 14, milliseconds);
}

// "RIFF", the RIFF size, "WAVEfmt " and a format chunk body of fmtBody bytes
// (16 or 18) for two channels.
inline HeaderBlock riffWave(int fileBytes, uint32_t riffSize, uint32_t fmtBody, uint32_t rate,
                            uint32_t byteRate, uint16_t bits) {
    HeaderBlock block(fileBytes);
    block.text(0, "RIFF").u32(4, riffSize).text(8, "WAVEfmt ").u32(16, fmtBody).u16(20, 1).u16(22, 2);
    block.u32(24, rate).u32(28, byteRate).u16(32, static_cast<uint16_t>(bits / 4)).u16(34, bits);
    return block;
}

// The four time fields: the start in Unix seconds and an end this many seconds later.
inline void expectTimes(const RecordingFileClass &rec, int64_t start, int64_t endAfterStart) {
    EXPECT_EQ(rec.startTimestamp, static_cast<uint64_t>(start));
    EXPECT_EQ(rec.endTimestamp, static_cast<uint32_t>(start + endAfterStart));
    ASSERT_TRUE(rec.dt1 && rec.dt2);
    EXPECT_EQ(rec.dt1->toUnix(), static_cast<double>(start));
    EXPECT_EQ(rec.dt2->toUnix(), static_cast<double>(start + endAfterStart));
}

// The stream and dataStartPositon both at position.
inline void expectFirstSample(const RecordingFileClass &rec, int64_t position) {
    EXPECT_EQ(rec.ReadStream->pos(), position);
    EXPECT_EQ(rec.dataStartPositon, static_cast<uint64_t>(position));
}

class VendorChunkTest : public ::testing::Test {
protected:
    // Writes the bytes under a name no name test takes and opens them.
    RecordingFileClass open(const QByteArray &bytes) {
        RecordingFileClass rec{settings, dialogs, area};
        rec.OpenFile(folder.write(QStringLiteral("recording.wav"), bytes));
        return rec;
    }

    Settings settings;
    TempFolder folder;
    FakeDialogs dialogs;
    RecordingDecodeArea area;
};

} // namespace ale::test
