// Recording writers: names, header fields and sample bytes read back from the files.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RecordingWriters.h"
#include "SampleFormat.h"

using namespace alerec;

namespace {

// Writes short recordings into a temporary folder, reads the files back whole and compares names,
// header fields and samples with values worked out here. ramp supplies a known signal and
// expectSamplesAt recomputes the same formula from the sample index, so the two must change
// together and be given the same count. TempFolder hands a test an empty folder and removes it
// when the test's scope ends. The last tests call the sample encoder and the name and time helpers
// directly, without files.
class TempFolder {
public:
    TempFolder() {
        // The test's name keeps the folders of different tests apart. current_test_info() is null
        // outside a running test, so a TempFolder must be created inside a test body.
        path_ = std::filesystem::temp_directory_path() /
                ("alerec_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An interrupted run may have left its folder behind, and create_directories would accept
        // it with the old files still inside.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Stream buffer iterators copy the raw bytes without skipping white space. A file that cannot be
// opened gives an empty vector, not an error.
std::vector<uint8_t> readAll(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds the value byte by byte, so the result does not depend on the machine's own byte order: 00
// EE 02 00 gives 0x0002EE00, which is 192000. Reading past the end throws from at().
uint32_t le32(const std::vector<uint8_t> &b, size_t at) {
    return uint32_t(b.at(at)) | (uint32_t(b.at(at + 1)) << 8) | (uint32_t(b.at(at + 2)) << 16) |
           (uint32_t(b.at(at + 3)) << 24);
}
uint16_t le16(const std::vector<uint8_t> &b, size_t at) { return uint16_t(b.at(at) | (b.at(at + 1) << 8)); }

// A short ramp of samples, handed out in blocks smaller than the writer asks for at the end.
SampleSource ramp(size_t count) {
    // The position is shared by copies of the returned function and survives between calls, so a
    // writer may fetch the ramp in several blocks.
    auto produced = std::make_shared<size_t>(0);
    return [count, produced](std::span<std::complex<float>> out) {
        size_t n = 0;
        // Sample k is (k/count - 0.5, 0.25 - k/(2*count)); with count 1000, sample 250 is (-0.25,
        // 0.125).
        for (; n < out.size() && *produced < count; ++n, ++*produced)
            out[n] = {float(*produced) / float(count) - 0.5f, 0.25f - float(*produced) / float(2 * count)};
        // Fewer samples than asked for means the ramp has run out; later calls return 0.
        return n;
    };
}

std::vector<std::string> splitName(const std::string &name) {
    std::vector<std::string> fields;
    size_t begin = 0;
    for (size_t at; (at = name.find('_', begin)) != std::string::npos; begin = at + 1)
        fields.push_back(name.substr(begin, at - begin));
    // The text after the last underscore is a field too, so five underscores give six fields.
    fields.push_back(name.substr(begin));
    return fields;
}

void expectSamplesAt(const std::vector<uint8_t> &bytes, size_t offset, SampleFormat format, size_t count) {
    const size_t width = size_t(bitsPerValue(format) / 8);
    // The exact size rules out missing and trailing bytes, and keeps the reads below inside the
    // vector.
    ASSERT_EQ(bytes.size(), offset + count * 2 * width);
    // Steps of 37 keep the check short; with count 1000 they still end on the last sample, 27 * 37
    // = 999.
    for (size_t i = 0; i < count; i += 37) {
        const double re = decodeValue(&bytes[offset + i * 2 * width], format);
        const double im = decodeValue(&bytes[offset + i * 2 * width + width], format);
        // Rounding to 16 bits is off by about 1.5e-5 at most, while neighbouring samples of a
        // 1000-sample ramp differ by 1e-3 here and 5e-4 below, so a shift by one sample fails.
        EXPECT_NEAR(re, double(i) / double(count) - 0.5, 1e-4) << i;
        EXPECT_NEAR(im, 0.25 - double(i) / double(2 * count), 1e-4) << i;
    }
}

} // namespace

TEST(RecWriters, SdrSharpNameAndHeaderForEveryFormat) {
    TempFolder dir;
    const size_t count = 1000;
    for (SampleFormat f :
         {SampleFormat::Int16, SampleFormat::Int24, SampleFormat::Float32, SampleFormat::Int32}) {
        SCOPED_TRACE(std::string(formatName(f)));
        // The time is 12:34:56 UTC on 29 February 2024, so the leap day is covered as well.
        const RecordingSpec setup{dir.path(), 1709210096, 7150000, 192000, f};
        const auto path = writeSdrSharpWav(setup, ramp(count));
        const std::string name = path.filename().string();
        EXPECT_EQ(name, "SDRSharp_20240229_123456Z_7150000Hz_IQ.wav");
        // Character positions the reader takes (1-based): 10-17 date, 19-24 time,
        // 27 to Len-9 frequency, the last 9 not read.
        EXPECT_EQ(name.substr(0, 9), "SDRSharp_");
        EXPECT_EQ(name.substr(9, 8), "20240229");
        EXPECT_EQ(name.substr(18, 6), "123456");
        // 26 characters stand before the frequency and 9 after it, 35 together: 42 - 35 leaves the
        // 7 digits.
        EXPECT_EQ(name.substr(26, name.size() - 35), "7150000");
        EXPECT_EQ(name.substr(name.size() - 9), "Hz_IQ.wav");

        const auto bytes = readAll(path);
        const uint32_t blockAlign = uint32_t(bytesPerComplex(f));
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
        // The RIFF size leaves out the first 8 bytes, the tag and the size field itself.
        EXPECT_EQ(le32(bytes, 4), bytes.size() - 8);
        EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
        // An 18-byte format chunk starting at byte 20 puts "data" at 38, its size at 42 and the
        // first sample at 46.
        EXPECT_EQ(le32(bytes, 16), 18u);
        // In a WAV header 3 marks IEEE float samples and 1 marks integer PCM.
        EXPECT_EQ(le16(bytes, 20), f == SampleFormat::Float32 ? 3 : 1);
        EXPECT_EQ(le16(bytes, 22), 2);
        EXPECT_EQ(le32(bytes, 24), 192000u);
        EXPECT_EQ(le32(bytes, 28), 192000u * blockAlign);
        EXPECT_EQ(le16(bytes, 32), blockAlign);
        EXPECT_EQ(le16(bytes, 34), bitsPerValue(f));
        EXPECT_EQ(std::string(bytes.begin() + 38, bytes.begin() + 42), "data");
        EXPECT_EQ(le32(bytes, 42), count * blockAlign);
        expectSamplesAt(bytes, 46, f, count);
        EXPECT_FALSE(std::filesystem::exists(path.string() + ".part"));
        // The name does not contain the sample format, so the next pass writes to the same path
        // and should find it free.
        std::filesystem::remove(path);
    }
}

TEST(RecWriters, GqrxRawAndWav) {
    TempFolder dir;
    const size_t count = 700;
    // This is the last second of 1999 in UTC; a local-time conversion would change the date or
    // time in the name.
    const RecordingSpec setup{dir.path(), 946684799, 14100000, 2400000, SampleFormat::Float32};

    const auto raw = writeGqrxRaw(setup, ramp(count));
    EXPECT_EQ(raw.filename().string(), "gqrx_19991231_235959_14100000_2400000_fc.raw");
    const auto fields = splitName(raw.filename().string());
    ASSERT_EQ(fields.size(), 6u);
    EXPECT_EQ(fields[1], "19991231");
    EXPECT_EQ(fields[2], "235959");
    EXPECT_EQ(fields[3], "14100000");
    EXPECT_EQ(fields[4], "2400000");
    expectSamplesAt(readAll(raw), 0, SampleFormat::Float32, count); // no header: first sample at byte 0

    const RecordingSpec wavSpec{dir.path(), 946684799, 14100000, 2400000, SampleFormat::Int16};
    const auto wav = writeGqrxWav(wavSpec, ramp(count));
    EXPECT_EQ(wav.filename().string(), "gqrx_19991231_235959_14100000_2400000_fc.wav");
    EXPECT_EQ(splitName(wav.filename().string()).size(), 6u);
    const auto bytes = readAll(wav);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(le32(bytes, 24), 2400000u);
    EXPECT_EQ(le16(bytes, 34), 16);
    expectSamplesAt(bytes, 46, SampleFormat::Int16, count);

    // Each of these two specs breaks one condition: here the format is not Float32, in the next
    // one the sample rate is 0.
    const RecordingSpec notFloat{dir.path(), 0, 1, 1, SampleFormat::Int16};
    EXPECT_THROW(writeGqrxRaw(notFloat, ramp(1)), WriteError);
    const RecordingSpec noRate{dir.path(), 0, 1, 0, SampleFormat::Float32};
    EXPECT_THROW(writeGqrxRaw(noRate, ramp(1)), WriteError);
}

TEST(RecWriters, IntegerFormatsRoundAndSaturate) {
    struct Case {
        SampleFormat format;
        float in;
        double out;
    };
    // Full scale is the largest positive integer, so -2.0 saturates at -32768 and reads back
    // slightly below -1. NaN becomes 0, and Float32 keeps values beyond 1.
    const Case cases[] = {
        {SampleFormat::Int16, 2.0f, 1.0},
        {SampleFormat::Int16, -2.0f, -32768.0 / 32767.0},
        {SampleFormat::Int24, 1.5f, 1.0},
        {SampleFormat::Int24, -0.5f, -0.5},
        {SampleFormat::Int32, -4.0f, -2147483648.0 / 2147483647.0},
        {SampleFormat::Int32, std::nanf(""), 0.0},
        {SampleFormat::Float32, 3.5f, 3.5},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes;
        const std::complex<float> s[1] = {{c.in, 0.0f}};
        encodeSamples(s, c.format, bytes);
        ASSERT_EQ(bytes.size(), size_t(bytesPerComplex(c.format)));
        EXPECT_NEAR(decodeValue(bytes.data(), c.format), c.out, 1e-6) << formatName(c.format) << " " << c.in;
    }
}

TEST(RecWriters, NameHelpers) {
    EXPECT_EQ(hzText(7150000), "7150000");
    EXPECT_EQ(hzText(7150000.5), "7150000.5");
    // A fraction this small is dropped along with its decimal point.
    EXPECT_EQ(hzText(2400000.0001), "2400000");
    EXPECT_EQ(hzText(123.25), "123.25");
    const UtcFields t = utcFields(1767225600);
    EXPECT_EQ(yyyymmdd(t) + hhmmss(t), "20260101000000");
    EXPECT_EQ(parseFormatName("s24"), SampleFormat::Int24);
    EXPECT_FALSE(parseFormatName("s8").has_value());
}
