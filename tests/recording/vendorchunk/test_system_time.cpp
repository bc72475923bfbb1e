// Start and stop SYSTEMTIME records turned into dates, Unix times and the
// duration, and random headers through the readers with vendor chunks.
#include "VendorChunkFixtures.h"
#include "recording/vendorchunk/VendorChunk.h"

#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace ale {
namespace {

using test::HeaderBlock;
using test::RecordTime;

// A copy of the results by value, because the recording they come from is gone when convert()
// returns.
struct Converted {
    CalendarFields start;
    CalendarFields stop;
    uint64_t startTimestamp;
    uint32_t endTimestamp;
    int64_t seconds;
    int64_t promisedSeconds;
};

// The recording gets no data size or byte rate here, so wherever the stop record cannot be used
// the duration falls back to 0. Both dates are read without a check, which relies on the
// conversion setting them for out-of-range records as well.
Converted convert(const HeaderBlock &block, int64_t utcOffset, bool placeholderDataSize = false) {
    test::RecordingSetup setup;
    setup.settings.prefsUtcOffset = utcOffset;
    RecordingFileClass rec = setup.recording();
    // 44 is where the start record lies; the stop follows 16 bytes later, at 60, as records()
    // places them. A temporary made by bytes() lives until this call ends, long enough for the
    // view of it.
    setTimesFromSystemTimes(rec, ByteView(block.bytes()), 44, placeholderDataSize);
    return {rec.dt1->fields(), rec.dt2->fields(), rec.startTimestamp,
            rec.endTimestamp,  rec.numberSeconds, rec.promisedSeconds};
}

HeaderBlock records(const RecordTime &start, const RecordTime &stop, uint16_t dayOfWeek = 0,
                    uint16_t milliseconds = 0) {
    HeaderBlock block(200);
    test::putSystemTime(block, 44, start, dayOfWeek, milliseconds);
    test::putSystemTime(block, 60, stop, dayOfWeek, milliseconds);
    return block;
}

void expectFields(const CalendarFields &f, const RecordTime &t) {
    EXPECT_EQ(f.year, t.year);
    EXPECT_EQ(f.month, t.month);
    EXPECT_EQ(f.day, t.day);
    EXPECT_EQ(f.hour, t.hour);
    EXPECT_EQ(f.minute, t.minute);
    EXPECT_EQ(f.second, t.second);
}

// The offset moves the calendar fields and the Unix times together, while the duration comes out
// the same. For the leap day, 23:30 on 29 February plus one hour is 00:30 on 1 March, and the half
// hour up to the stop is still 1800 seconds. In the last row the difference would be -60; it
// becomes 0 and the stop is set to the start.
TEST(SystemTimeRecords, ConvertWithCarriesAndTheUtcOffset) {
    struct Row {
        const char *what;
        RecordTime start, stop;
        int64_t utcOffset;
        RecordTime shiftedStart, shiftedStop;
        uint64_t startTimestamp;
        int64_t seconds;
    };
    const Row rows[] = {
        {"ten minutes",
         {2021, 6, 15, 12, 34, 56},
         {2021, 6, 15, 12, 44, 56},
         0,
         {2021, 6, 15, 12, 34, 56},
         {2021, 6, 15, 12, 44, 56},
         1623760496,
         600},
        {"five hours back",
         {2021, 6, 15, 12, 34, 56},
         {2021, 6, 15, 12, 44, 56},
         -5,
         {2021, 6, 15, 7, 34, 56},
         {2021, 6, 15, 7, 44, 56},
         1623760496 - 18000,
         600},
        {"back across a year end",
         {2021, 1, 1, 2, 0, 0},
         {2021, 1, 1, 2, 0, 30},
         -5,
         {2020, 12, 31, 21, 0, 0},
         {2020, 12, 31, 21, 0, 30},
         1609466400 - 18000,
         30},
        {"forward across a leap day",
         {2024, 2, 29, 23, 30, 0},
         {2024, 3, 1, 0, 0, 0},
         1,
         {2024, 3, 1, 0, 30, 0},
         {2024, 3, 1, 1, 0, 0},
         1709249400 + 3600,
         1800},
        {"30 April",
         {2023, 4, 30, 0, 0, 0},
         {2023, 4, 30, 0, 0, 0},
         0,
         {2023, 4, 30, 0, 0, 0},
         {2023, 4, 30, 0, 0, 0},
         1682812800,
         0},
        // A stop not after the start gives way to the data's duration, none here.
        {"stop a minute early",
         {2021, 6, 15, 12, 34, 56},
         {2021, 6, 15, 12, 33, 56},
         0,
         {2021, 6, 15, 12, 34, 56},
         {2021, 6, 15, 12, 34, 56},
         1623760496,
         0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        const Converted c = convert(records(r.start, r.stop), r.utcOffset);
        expectFields(c.start, r.shiftedStart);
        expectFields(c.stop, r.shiftedStop);
        EXPECT_EQ(c.startTimestamp, r.startTimestamp);
        // The sum is made in signed 64 bits and then narrowed, since the end time is held in 32
        // bits while the start has 64.
        EXPECT_EQ(c.endTimestamp, static_cast<uint32_t>(static_cast<int64_t>(r.startTimestamp) + r.seconds));
        EXPECT_EQ(c.seconds, r.seconds);
    }
}

// The stop is what the data must reach only where the header's data size
// is a placeholder and the stop lies after the start.
TEST(SystemTimeRecords, AStopPromisesTheDataOnlyWhereTheDataSizeIsAPlaceholder) {
    // The start doubles as the stop of the third row, where a difference of exactly 0 must promise
    // nothing. 600 is expected in the first row alone, the one that meets both conditions.
    const RecordTime start{2021, 6, 15, 12, 34, 56};
    const struct {
        const char *what;
        RecordTime stop;
        bool placeholder;
        int64_t promised;
    } rows[] = {
        {"size a placeholder, stop ten minutes on", {2021, 6, 15, 12, 44, 56}, true, 600},
        {"size given, stop ten minutes on", {2021, 6, 15, 12, 44, 56}, false, 0},
        {"size a placeholder, stop at the start", start, true, 0},
        {"size a placeholder, stop a minute early", {2021, 6, 15, 12, 33, 56}, true, 0},
    };
    for (const auto &r : rows)
        EXPECT_EQ(convert(records(start, r.stop), 0, r.placeholder).promisedSeconds, r.promised) << r.what;
}

TEST(SystemTimeRecords, DayOfWeekAndMillisecondsPlayNoPart) {
    const RecordTime start{2021, 6, 15, 12, 34, 56};
    const RecordTime stop{2021, 6, 15, 12, 44, 56};
    // Day 2 is right for this date, a Tuesday, and day 6 is wrong. The 999 milliseconds would push
    // both times up by a second if they were rounded in.
    const Converted plain = convert(records(start, stop, 2, 0), 0);
    const Converted other = convert(records(start, stop, 6, 999), 0);
    EXPECT_EQ(plain.startTimestamp, other.startTimestamp);
    EXPECT_EQ(plain.endTimestamp, other.endTimestamp);
    EXPECT_EQ(plain.seconds, other.seconds);
}

TEST(SystemTimeRecords, OutOfRangePartsRollOverAndZeroRecordsAreRejected) {
    // Month 13 is January of the next year; an all-zero record lies before 1970.
    const Converted rolled = convert(records({2020, 13, 1, 0, 0, 0}, {2021, 1, 1, 0, 0, 10}), 0);
    // The rolled start is 1 January 2021 at midnight, ten seconds before the stop, so the duration
    // shows that the rolled date is also the one used for the arithmetic.
    expectFields(rolled.start, {2021, 1, 1, 0, 0, 0});
    EXPECT_EQ(rolled.seconds, 10);
    const Converted zero = convert(records({0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}), 0);
    // The times must be clamped to 0: a negative time stored in an unsigned field would turn into
    // a huge one.
    EXPECT_EQ(zero.startTimestamp, 0u);
    EXPECT_EQ(zero.endTimestamp, 0u);
}

// Random values at every place these readers look, under every vendor type
// and extreme offsets: nothing may fault (the sanitizer build runs this) and
// an accepted recording is self-consistent.
TEST(VendorChunkRandomHeaders, NeverFault) {
    Settings settings;
    test::TempFolder folder;
    FakeDialogs dialogs;
    RecordingDecodeArea area;
    // A fixed seed repeats the same headers on each run, so a failing round can be reproduced.
    // Adding or removing a draw changes all headers after it.
    std::mt19937 rng(24);
    const char *const ids[] = {"auxi", "rcvr", "data", "elad", "junk"};
    const int64_t offsets[] = {0, -300, 5, std::numeric_limits<int64_t>::min(),
                               std::numeric_limits<int64_t>::max()};
    const int64_t types[] = {0, 2, 3, 8, 9, 11};
    // One recording object serves all the rounds, so whatever a header leaves behind in it meets
    // the next, quite different one.
    RecordingFileClass reused{settings, dialogs, area};
    for (int round = 0; round < 400; ++round) {
        HeaderBlock block(3000 + static_cast<int>(rng() % 200));
        block.text(0, "RIFF").text(8, "WAVEfmt ");
        // Ids go in first and random words over them afterwards. An id can therefore be damaged,
        // and so can "WAVEfmt ", but "RIFF" at 0 stays whole because the words start at 4.
        for (int offset : {36, 38, 44, 78, 82, 118, 208})
            if (rng() % 2)
                block.text(offset, ids[rng() % std::size(ids)]);
        for (int offset = 4; offset < 220; offset += 2)
            if (rng() % 3 == 0)
                block.u16(offset, static_cast<uint16_t>(rng()));
        // These are the size fields of chunks that start at 36 and 38. Half of the draws stay
        // below 1600, so that sizes pointing inside the file are common. The two fields overlap,
        // and the write at 42 replaces the upper half of the one at 40.
        for (int offset : {40, 42})
            block.u32(offset, rng() % 2 ? static_cast<uint32_t>(rng()) : static_cast<uint32_t>(rng() % 1600));
        Settings &s = settings;
        s.prefsFileType = types[rng() % std::size(types)];
        // The int64 extremes, taken as hours and multiplied by 3600, do not fit 64 bits; unguarded
        // arithmetic would be a signed overflow that the sanitizer reports.
        s.prefsUtcOffset = offsets[rng() % std::size(offsets)];
        s.prefsDataOffsets[0] = offsets[rng() % std::size(offsets)];
        s.prefsDataOffsets[9] = offsets[rng() % std::size(offsets)];
        reused.OpenFile(folder.write(QStringLiteral("random.wav"), block.bytes()));
        // A rejected recording is not examined further. An accepted one must have its stream
        // standing at the first sample, and that place must not lie beyond the end of the file.
        if (reused.isAcceptable()) {
            EXPECT_LE(reused.dataStartPositon, static_cast<uint64_t>(reused.ReadStream->size()));
            EXPECT_EQ(reused.dataStartPositon, static_cast<uint64_t>(reused.ReadStream->pos()));
        }
    }
}

} // namespace
} // namespace ale
