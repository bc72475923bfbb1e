// The readers of recordings with vendor chunks on files written by the
// generator's writers: every field, for each layout and sample width, with
// and without a UTC offset.
#include "VendorChunkFixtures.h"
#include "VendorChunkWriters.h"
#include "core/FakeDialogs.h"
#include "recording/RecordingFileClass.h"
#include "tests/recording/GeneratedRecordings.h"
#include "tests/recording/RecordingTestSupport.h"

#include <gtest/gtest.h>
#include <ostream>

namespace ale {
namespace {

using alerec::SampleFormat;
using alerec::VendorChunkLayout;

constexpr int64_t kStart = 1700000000; // 2023-11-14 22:13:20 UTC
// Whole seconds, so that truncating the duration loses nothing.
constexpr int64_t kSeconds = 4;

// What the writer puts in the file and what the reader must report. headerBytes and firstSample
// are kept apart because the RF Space reader starts some way into the samples.
struct GeneratedCase {
    VendorChunkLayout layout;
    SampleFormat format;
    double rate;
    int64_t bits;
    uint64_t bytesPerSecond;
    int64_t bandwidth;
    uint64_t headerBytes; // bytes before the samples in the file
    uint64_t dataExtra;   // bytes the data size counts beyond the samples
    int64_t firstSample;  // where the reader puts it
};

// The byte rate is rate * bits / 4, such as 250000 * 6 = 1500000 for 24-bit Perseus. RfSpaceData
// has its values inside the data chunk, which starts at 44, so the data size counts 158 - 44 = 114
// bytes more than the samples. For RfSpace the header ends at 126 and the reader begins 32 bytes
// later, or 30 at 24 bits to stay on a 6-byte sample boundary.
const GeneratedCase kCases[] = {
    {VendorChunkLayout::RfSpace, SampleFormat::Int16, 8000, 16, 32000, 6400, 126, 0, 158},
    {VendorChunkLayout::RfSpace, SampleFormat::Int24, 8000, 24, 48000, 6400, 126, 0, 156},
    {VendorChunkLayout::RfSpace, SampleFormat::Int32, 8000, 32, 64000, 6400, 126, 0, 158},
    {VendorChunkLayout::RfSpaceData, SampleFormat::Int16, 8000, 16, 32000, 6400, 158, 114, 158},
    {VendorChunkLayout::RfSpaceData, SampleFormat::Int24, 8000, 24, 48000, 6400, 158, 114, 158},
    {VendorChunkLayout::Perseus, SampleFormat::Int16, 125000, 16, 500000, 100000, 86, 0, 86},
    {VendorChunkLayout::Perseus, SampleFormat::Int24, 250000, 24, 1500000, 200000, 86, 0, 86},
    {VendorChunkLayout::Perseus, SampleFormat::Int32, 125000, 32, 1000000, 100000, 86, 0, 86},
    {VendorChunkLayout::Elad, SampleFormat::Int16, 8000, 16, 32000, 6400, 188, 0, 188},
    {VendorChunkLayout::Elad, SampleFormat::Int24, 8000, 24, 48000, 6400, 188, 0, 188},
    {VendorChunkLayout::Elad, SampleFormat::Int32, 8000, 32, 64000, 6400, 188, 0, 188},
    {VendorChunkLayout::Studio1, SampleFormat::Int16, 8000, 16, 32000, 6400, 90, 0, 90},
    {VendorChunkLayout::Studio1, SampleFormat::Int24, 8000, 24, 48000, 6400, 90, 0, 90},
    {VendorChunkLayout::Studio1Format2, SampleFormat::Int16, 8000, 16, 32000, 6400, 216, 0, 216},
    {VendorChunkLayout::Studio1Format2, SampleFormat::Int24, 8000, 24, 48000, 6400, 216, 0, 216},
};

class VendorChunkGenerated : public ::testing::Test {
protected:
    // Writes kSeconds of silence in the given layout and returns the file's path. The sample count
    // is rate * kSeconds, 32000 complex samples at a rate of 8000, and the expected sizes in the
    // test are derived from the same product.
    QString generate(const GeneratedCase &c) {
        alerec::RecordingSpec setup;
        setup.folder = test::fsPath(folder.path({}));
        setup.startUnix = kStart;
        setup.centreHz = 7100000;
        setup.sampleRate = c.rate;
        setup.format = c.format;
        return test::qPath(alerec::writeVendorChunkWav(
            setup, test::silence(static_cast<uint64_t>(c.rate) * kSeconds), c.layout));
    }

    Settings settings;
    test::TempFolder folder;
    FakeDialogs dialogs;
    RecordingDecodeArea area;
};

TEST_F(VendorChunkGenerated, EveryLayoutAndWidthFillsEveryField) {
    for (const GeneratedCase &c : kCases) {
        SCOPED_TRACE(testing::Message() << "layout " << static_cast<int>(c.layout) << " bits " << c.bits);
        // The file is written once and read twice, because the UTC offset is applied on reading
        // and leaves the bytes alone.
        const QString path = generate(c);
        // Bytes of sample data: bits / 4 bytes per complex sample.
        const uint64_t samples = static_cast<uint64_t>(c.rate) * kSeconds * static_cast<uint64_t>(c.bits / 4);
        for (const int64_t utcOffset : {0, -5}) {
            settings.prefsUtcOffset = utcOffset;
            // A new recording for each offset keeps a field the reader forgot to fill from passing
            // with the value of the read before.
            RecordingFileClass rec{settings, dialogs, area};
            rec.OpenFile(path);
            EXPECT_TRUE(rec.isAcceptable());
            // The RIFF size leaves out the first 8 bytes: 126 - 8 + 128000 = 128118 for 16-bit
            // RfSpace.
            EXPECT_EQ(rec.filelength, c.headerBytes - 8 + samples);
            EXPECT_EQ(rec.samples_per_sec, c.rate);
            EXPECT_EQ(rec.avg_bytes_per_sec, c.bytesPerSecond);
            EXPECT_EQ(rec.bits_per_sample, c.bits);
            EXPECT_EQ(rec.data_len, samples + c.dataExtra);
            EXPECT_EQ(rec.CenterFreq, 7100000.0);
            EXPECT_EQ(rec.Bandwidth, c.bandwidth);
            EXPECT_EQ(rec.numberSeconds, kSeconds);
            // The offset is in hours, so -5 puts the start 18000 seconds earlier, at 1699982000.
            test::expectTimes(rec, kStart + utcOffset * 3600, kSeconds);
            test::expectFirstSample(rec, c.firstSample);
            // The dialogs are shared by all cases, so a message shown for one layout also fails
            // the layouts after it.
            EXPECT_TRUE(dialogs.messages.isEmpty());
        }
    }
}

// The writers throw for combinations that the layout has no place for. Perseus stores a code
// instead of the rate, and 96000 has none, while 2000000 is the highest rate with a code.
TEST(VendorChunkWriters, RefuseWhatTheRecorderDoesNotWrite) {
    test::TempFolder folder;
    alerec::RecordingSpec setup{test::fsPath(folder.path({})), kStart, 7100000, 8000, SampleFormat::Int16};
    // Overwrites the format and rate given above, so the folder, start and centre frequency are
    // the parts of setup that all attempts share.
    const auto attempt = [&](VendorChunkLayout layout, SampleFormat format, double rate) {
        setup.format = format;
        setup.sampleRate = rate;
        alerec::writeVendorChunkWav(setup, test::silence(10), layout);
    };
    EXPECT_THROW(attempt(VendorChunkLayout::Perseus, SampleFormat::Int16, 96000), alerec::WriteError);
    EXPECT_THROW(attempt(VendorChunkLayout::Studio1, SampleFormat::Int32, 8000), alerec::WriteError);
    EXPECT_THROW(attempt(VendorChunkLayout::Studio1Format2, SampleFormat::Int32, 8000), alerec::WriteError);
    EXPECT_THROW(attempt(VendorChunkLayout::Elad, SampleFormat::Float32, 8000), alerec::WriteError);
    EXPECT_NO_THROW(attempt(VendorChunkLayout::Perseus, SampleFormat::Int24, 2000000));
    EXPECT_EQ(alerec::vendorChunkLayoutNamed("studio1-format2"), VendorChunkLayout::Studio1Format2);
    EXPECT_EQ(alerec::vendorChunkLayoutNamed("rfspace-data"), VendorChunkLayout::RfSpaceData);
    // An unknown name gives an empty result instead of an exception, so a caller has to test it
    // before use.
    EXPECT_FALSE(alerec::vendorChunkLayoutNamed("sdrsharp"));
}

} // namespace
} // namespace ale
