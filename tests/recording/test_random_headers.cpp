// Random headers and names under every forced type and extreme settings:
// OpenFile and the readers must never fault (run under the sanitizers in CI),
// and whatever they accept must be self-consistent.
#include "RecordingTestSupport.h"
#include "core/FakeDialogs.h"
#include "recording/RecordingFileClass.h"

#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace ale {
namespace {

// Opens generated files under recorder-like names while the forced type, the offsets and the
// bandwidth percentage vary, and checks the stream position of the recordings that are accepted.
// Each file is opened by a new object and by one that lives through the whole run, so faults that
// depend on leftover state can show as well. With 15 names, 6 headers per name and 14 types, that
// makes 2,520 calls of OpenFile. The random numbers come from one generator with a fixed seed, so
// a failing run can be repeated.
const char *const kNames[] = {"SDRconnect_IQ_20231114_221320_7100000Hz.wav",
                              "SDRconnect_IQ_x.wav",
                              "SDRconnect_IQ_99999999_999999_-1e999Hz_extra.wav",
                              "baseband_7100000Hz_13-45-12_25-12-2021.wav",
                              "baseband_a_b_c.wav",
                              "baseband_99999999999999999999_99-99-99_99-99-99999.wav",
                              "gqrx_20231114_221320_7100000_96000_fc.raw",
                              "gqrx_19000101_000000_1_-0.1_fc.raw",
                              "gqrx_x",
                              "SDRSharp_20231114_221320Z_7100000Hz_IQ.wav",
                              "SDRSharp_.wav",
                              "14-05-09_7100000Hz.wav",
                              "Hz.wav",
                              "capture.ddc",
                              "x"};

const char *const kContainers[] = {"RIFF", "RF64", "JUNK"};
const char *const kForms[] = {"WAVEfmt ", "WAVEJUNK", "WAVEds64"};
const char *const kChunks[] = {"data", "auxi", "rcvr", "elad", "fmt "};

// About one value in three is fully random. The others come from the list, because small sizes and
// the ends of the signed and unsigned ranges would hardly ever turn up by chance.
uint32_t extreme(std::mt19937 &rng) {
    const uint32_t values[] = {0, 1, 16, 24, 32, 34, 38, 72, 164, 1414, 1500, 0x7FFFFFFF, 0xFFFFFFFF};
    return rng() % 3 == 0 ? static_cast<uint32_t>(rng()) : values[rng() % std::size(values)];
}

QByteArray randomHeader(std::mt19937 &rng) {
    // At least 3,000 bytes, so the file is never refused merely for being shorter than the header
    // block.
    const int size = 3000 + static_cast<int>(rng() % 3200);
    test::HeaderBlock block(size);
    if (rng() % 4 == 0) {
        QByteArray noise(size, '\0');
        for (char &c : noise)
            c = static_cast<char>(rng());
        return noise;
    }
    block.text(0, kContainers[rng() % std::size(kContainers)]).text(8, kForms[rng() % std::size(kForms)]);
    for (int offset : {36, 38, 44, 48, 72})
        if (rng() % 2)
            block.text(offset, kChunks[rng() % std::size(kChunks)]);
    // Fields may overlap, and the later write wins: the value at 42 replaces the upper half of the
    // one at 40. Changing the order changes the headers.
    for (int offset : {4, 24, 28, 40, 42, 60, 76})
        block.u32(offset, extreme(rng));
    for (int offset : {34, 70})
        block.u16(offset, static_cast<uint16_t>(extreme(rng)));
    // Either all ones or a multiple of 2^32, so a reader that takes a 64-bit size here meets
    // values that do not fit in 32 bits.
    block.u64(28, rng() % 2 ? UINT64_MAX : (uint64_t{extreme(rng)} << 32));
    return block.bytes();
}

TEST(RandomHeaders, NeverFaultUnderAnyForcedType) {
    Settings settings;
    test::TempFolder folder;
    FakeDialogs dialogs;
    RecordingDecodeArea area;
    // Adding or removing a single draw shifts all the headers and settings that follow it.
    std::mt19937 rng(20231114);
    // -44 and -80 move the first sample of an SDR++ or SDRconnect recording back to byte 0. 1 <<
    // 20 lies beyond the largest file of 6,199 bytes, and the two limits would overflow if simply
    // added to a position.
    const int64_t offsets[] = {
        0, -80, -44, 7, 1 << 20, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
    const int64_t utcOffsets[] = {0, -5, 14, std::numeric_limits<int64_t>::min(),
                                  std::numeric_limits<int64_t>::max()};
    const double percents[] = {
        0, 29, 250, -1, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    RecordingFileClass reused{settings, dialogs, area};
    int accepted = 0;
    for (const char *name : kNames) {
        for (int round = 0; round < 6; ++round) {
            const QString path = folder.write(QString::fromLatin1(name), randomHeader(rng));
            for (int64_t type = -1; type <= 12; ++type) {
                Settings &s = settings;
                s.prefsFileType = type;
                s.prefsUtcOffset = utcOffsets[rng() % std::size(utcOffsets)];
                s.prefsBandwidthPercent = percents[rng() % std::size(percents)];
                for (int64_t &offset : s.prefsDataOffsets)
                    offset = offsets[rng() % std::size(offsets)];
                RecordingFileClass fresh{settings, dialogs, area};
                for (RecordingFileClass *rec : {&fresh, &reused}) {
                    rec->OpenFile(path);
                    // Only an accepted recording is sure to have a stream whose position means
                    // anything.
                    if (rec->isAcceptable()) {
                        ++accepted;
                        EXPECT_LE(rec->ReadStream->pos(), rec->ReadStream->size()) << name;
                        EXPECT_GE(rec->ReadStream->pos(), 0) << name;
                    }
                    // Closed before the next round writes the same name again, since an open
                    // handle can block that on Windows.
                    rec->CloseFile();
                }
            }
        }
    }
    // The count goes into the test report only. No minimum is asserted, so a drop to zero would
    // not fail the test.
    RecordProperty("accepted", accepted);
}

} // namespace
} // namespace ale
