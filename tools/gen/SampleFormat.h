#pragma once
// Sample formats of I/Q recordings: interleaved I then Q, little-endian.
// Samples are handed over as complex floats in full-scale units (±1.0 is the
// largest integer value); integer formats round and saturate.

#include <complex>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace alerec {

enum class SampleFormat { Int16, Int24, Float32, Int32 };

int bitsPerValue(SampleFormat format);    // 16, 24, 32, 32
int bytesPerComplex(SampleFormat format); // 2 × bits / 8
bool isFloat(SampleFormat format);
std::string_view formatName(SampleFormat format); // "s16", "s24", "f32", "s32"
std::optional<SampleFormat> parseFormatName(std::string_view name);

// Appends the encoded samples to out.
void encodeSamples(std::span<const std::complex<float>> samples, SampleFormat format,
                   std::vector<uint8_t> &out);

// Reads back one value (I or Q) at byte offset; for tests and tools.
double decodeValue(const uint8_t *bytes, SampleFormat format);

} // namespace alerec
