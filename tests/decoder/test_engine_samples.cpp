// Raw sample bytes to complex samples, and the 32-bit float/int32 decision.
#include "engine/SampleUnpacker.h"
#include "engine/WorkerPool.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

namespace aledec {
namespace {

// Builds raw little-endian sample bytes from known numbers and checks what unpackSamples and
// detect32BitFormat make of them. The helpers write the bytes and the tests compare the results
// with values worked out independently. Samples are interleaved, real part first, so two numbers
// make one complex sample. Integers are scaled by their full scale to the range -1 up to just
// under 1, while finite floats pass through unchanged.
void putLe(std::vector<uint8_t> &out, uint32_t value, int bytes) {
    // The lowest byte goes first and bits above the requested width are dropped. With 3 bytes,
    // -8388608 (0xFF800000) becomes 00 00 80, which the unpacker has to sign-extend again.
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> floatBytes(std::initializer_list<float> values) {
    std::vector<uint8_t> out;
    for (float v : values)
        putLe(out, std::bit_cast<uint32_t>(v), 4);
    return out;
}

std::vector<uint8_t> int32Bytes(std::initializer_list<int32_t> values) {
    std::vector<uint8_t> out;
    for (int32_t v : values)
        putLe(out, static_cast<uint32_t>(v), 4);
    return out;
}

TEST(EngineSamples, UnpacksEachWidthToScaledComplexSamples) {
    std::vector<std::complex<float>> out;

    std::vector<uint8_t> b16;
    // Two samples: 16384 / 32768 = 0.5 with -1.0, then the smallest negative step with the largest
    // positive value, which stays just below 1.
    for (int16_t v : {int16_t(16384), int16_t(-32768), int16_t(-1), int16_t(32767)})
        putLe(b16, static_cast<uint16_t>(v), 2);
    unpackSamples(b16, SampleFormat::Int16, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_FLOAT_EQ(out[0].real(), 0.5f);
    EXPECT_FLOAT_EQ(out[0].imag(), -1.0f);
    EXPECT_FLOAT_EQ(out[1].real(), -1.0f / 32768);
    EXPECT_FLOAT_EQ(out[1].imag(), 32767.0f / 32768);

    std::vector<uint8_t> b24;
    // Six values of 3 bytes make 18 bytes, or three samples; the byte added below makes 19, and 19
    // / 6 still gives 3.
    for (int32_t v : {4194304, -8388608, -1, 8388607, 1, 0})
        putLe(b24, static_cast<uint32_t>(v), 3);
    b24.push_back(0xFF); // a trailing partial sample is not read
    unpackSamples(b24, SampleFormat::Int24, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_FLOAT_EQ(out[0].real(), 0.5f);
    EXPECT_FLOAT_EQ(out[0].imag(), -1.0f);
    EXPECT_FLOAT_EQ(out[1].real(), -1.0f / 8388608);
    EXPECT_FLOAT_EQ(out[1].imag(), 8388607.0f / 8388608);
    EXPECT_FLOAT_EQ(out[2].real(), 1.0f / 8388608);

    unpackSamples(int32Bytes({1073741824, std::numeric_limits<int32_t>::min()}), SampleFormat::Int32, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FLOAT_EQ(out[0].real(), 0.5f);
    EXPECT_FLOAT_EQ(out[0].imag(), -1.0f);

    // -3.5 lies outside the integer formats' range and must come through neither scaled nor
    // clipped.
    unpackSamples(floatBytes({0.25f, -3.5f}), SampleFormat::Float32, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], std::complex<float>(0.25f, -3.5f));
}

TEST(EngineSamples, LongRunsMatchValueByValueReading) {
    // Long enough for the vector loops and a scalar remainder; full-scale and
    // non-finite values included.
    constexpr std::size_t kCount = 37;
    const float inf = std::numeric_limits<float>::infinity();
    const float specials[] = {inf,
                              -inf,
                              std::numeric_limits<float>::quiet_NaN(),
                              -0.0f,
                              std::numeric_limits<float>::denorm_min(),
                              std::numeric_limits<float>::max()};
    std::vector<uint8_t> b16, b32;
    std::vector<float> want16, want32;
    for (std::size_t i = 0; i < 2 * kCount; ++i) {
        // The first two values pin both ends of the range; the rest keep the low 16 bits of a
        // product, giving scattered values of both signs that are the same on every run.
        const auto v = static_cast<int16_t>(i == 0 ? -32768 : i == 1 ? 32767 : int(i * 2654435761u));
        putLe(b16, static_cast<uint16_t>(v), 2);
        want16.push_back(float(v) / 32768.0f);
        // The specials fill the first six values, samples 0 to 2; after them comes a ramp through
        // zero, from -34 * 0.37 at i = 6 up to 33 * 0.37 at i = 73.
        const float f = i < std::size(specials) ? specials[i] : float(int(i) - 40) * 0.37f;
        putLe(b32, std::bit_cast<uint32_t>(f), 4);
        // Infinities and NaN are expected as 0, while the denormal and the largest float are
        // finite and must survive.
        want32.push_back(std::isfinite(f) ? f : 0.0f);
    }
    for (const auto &[bytes, format, want] :
         {std::tuple{&b16, SampleFormat::Int16, &want16}, std::tuple{&b32, SampleFormat::Float32, &want32}}) {
        std::vector<std::complex<float>> out(kCount);
        // This overload takes a bare pointer and a sample count, so the output must already have
        // room for kCount samples.
        unpackSamples(bytes->data(), kCount, format, out.data());
        for (std::size_t i = 0; i < kCount; ++i) {
            // Exact equality is possible because dividing a 16-bit integer by a power of two loses
            // nothing in a float. A NaN let through would fail, as it equals nothing.
            EXPECT_EQ(out[i].real(), (*want)[2 * i]) << i;
            EXPECT_EQ(out[i].imag(), (*want)[2 * i + 1]) << i;
        }
    }
}

TEST(EngineSamples, PiecewiseUnpackingOnThePoolMatchesWholeBlock) {
    // 24-bit samples over several pieces and a partial last piece, plus a
    // trailing partial sample.
    const std::size_t count = 2 * kUnpackPiece + 123;
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i < 2 * count; ++i)
        putLe(bytes, static_cast<uint32_t>(i * 2654435761u), 3);
    bytes.push_back(0x7F);
    std::vector<std::complex<float>> whole;
    unpackSamples(bytes, SampleFormat::Int24, whole);
    WorkerPool pool(3, 0);
    std::vector<std::complex<float>> pieces(5); // resized by the call
    // The pieces may be unpacked in any order on several threads, so each has to land at its own
    // offset for the result to equal the single-threaded one.
    unpackSamples(bytes, SampleFormat::Int24, pieces, pool.asParallelFor());
    ASSERT_EQ(whole.size(), count);
    EXPECT_EQ(pieces, whole);
}

TEST(EngineSamples, Decides32BitFormatFromValues) {
    EXPECT_EQ(detect32BitFormat(floatBytes({0.0f, 0.5f, -0.99f, 1e-6f, 12345.0f})), SampleFormat::Float32);
    // All-zero bytes read as zero in either format, so the values cannot decide; the tie goes to
    // float.
    EXPECT_EQ(detect32BitFormat(floatBytes({0.0f, 0.0f})), SampleFormat::Float32);
    // Small int32 values: positives read as denormals, negatives as NaN.
    EXPECT_EQ(detect32BitFormat(int32Bytes({1000, 2000, 3000})), SampleFormat::Int32);
    EXPECT_EQ(detect32BitFormat(int32Bytes({-5, -7})), SampleFormat::Int32);
    // Full-scale int32 reads as absurd float magnitudes.
    EXPECT_EQ(detect32BitFormat(int32Bytes({0x70000000, 0x10000000})), SampleFormat::Int32);
    // One infinity is enough to rule out float, even beside a plausible 0.5.
    EXPECT_EQ(detect32BitFormat(floatBytes({0.5f, std::numeric_limits<float>::infinity()})),
              SampleFormat::Int32);
}

TEST(EngineSamples, BytesPerComplexSample) {
    EXPECT_EQ(bytesPerComplexSample(16), 4u);
    EXPECT_EQ(bytesPerComplexSample(24), 6u);
    EXPECT_EQ(bytesPerComplexSample(32), 8u);
    // Widths without a sample format, negative ones included, give 0, so code dividing by the
    // result must check for it first.
    EXPECT_EQ(bytesPerComplexSample(8), 0u);
    EXPECT_EQ(bytesPerComplexSample(-16), 0u);
}

} // namespace
} // namespace aledec
