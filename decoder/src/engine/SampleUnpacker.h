#pragma once
// Raw recording bytes to complex baseband samples. In: interleaved I then Q,
// little-endian, 16-bit signed, 24-bit packed signed, or 32-bit float or
// int32. Out: complex<float> scaled to about +-1 (amplitude does not matter
// downstream; the scale only keeps the numbers in a comfortable range).

#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/Demodulator.h"

namespace aledec {

// Bytes one complex sample takes (I and Q) at bitsPerSample 16, 24 or 32; 0 otherwise.
std::size_t bytesPerComplexSample(int64_t bitsPerSample);

// The format of a 32-bit recording judged from one block: float32 when every
// value is finite and every non-zero magnitude lies in a sane range, else
// int32 (whose small and negative values read as float give denormals or NaN).
SampleFormat detect32BitFormat(std::span<const uint8_t> block);

// Bytes one complex sample of format takes.
std::size_t bytesPerComplexSample(SampleFormat format);

// Unpacks the count complex samples at bytes (count · bytesPerComplexSample
// of them) into out.
void unpackSamples(const uint8_t *bytes, std::size_t count, SampleFormat format, std::complex<float> *out);

// Unpacks every whole complex sample of bytes into out (resized to fit).
void unpackSamples(std::span<const uint8_t> bytes, SampleFormat format,
                   std::vector<std::complex<float>> &out);

// The same, in pieces of kUnpackPiece samples run by parallelFor: a block of
// a fast recording holds millions of samples.
inline constexpr std::size_t kUnpackPiece = std::size_t(1) << 16;
void unpackSamples(std::span<const uint8_t> bytes, SampleFormat format, std::vector<std::complex<float>> &out,
                   const ParallelFor &parallelFor);

} // namespace aledec
