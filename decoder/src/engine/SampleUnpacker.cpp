#include "engine/SampleUnpacker.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace aledec {
namespace {

// Non-zero float32 magnitudes outside this range are not audio-like samples.
constexpr float kSaneFloatMin = 1e-30f;
constexpr float kSaneFloatMax = 1e9f;

uint32_t loadLe32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

float readInt16(const uint8_t *p) {
    const auto v = static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
    return static_cast<float>(v) * (1.0f / 32768.0f);
}

float readInt24(const uint8_t *p) {
    // Place the 24 bits at the top of 32 so the sign extends on the shift back.
    const uint32_t raw = static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                         static_cast<uint32_t>(p[2]) << 24;
    const int32_t v = static_cast<int32_t>(raw) >> 8;
    return static_cast<float>(v) * (1.0f / 8388608.0f);
}

float readFloat32(const uint8_t *p) {
    const float v = std::bit_cast<float>(loadLe32(p));
    return std::isfinite(v) ? v : 0.0f;
}

float readInt32(const uint8_t *p) {
    const auto v = static_cast<int32_t>(loadLe32(p));
    return static_cast<float>(v) * (1.0f / 2147483648.0f);
}

template <float (*Read)(const uint8_t *)>
void unpackWith(const uint8_t *bytes, std::size_t count, std::size_t bytesPerValue,
                std::complex<float> *out) {
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t *p = bytes + i * 2 * bytesPerValue;
        out[i] = {Read(p), Read(p + bytesPerValue)};
    }
}

} // namespace

std::size_t bytesPerComplexSample(int64_t bitsPerSample) {
    switch (bitsPerSample) {
    case 16: return 4;
    case 24: return 6;
    case 32: return 8;
    default: return 0;
    }
}

SampleFormat detect32BitFormat(std::span<const uint8_t> block) {
    for (std::size_t i = 0; i + 4 <= block.size(); i += 4) {
        const float v = std::bit_cast<float>(loadLe32(block.data() + i));
        if (!std::isfinite(v))
            return SampleFormat::Int32;
        const float magnitude = std::fabs(v);
        if (magnitude != 0.0f && (magnitude < kSaneFloatMin || magnitude > kSaneFloatMax))
            return SampleFormat::Int32;
    }
    return SampleFormat::Float32;
}

namespace {

std::size_t valueBytes(SampleFormat format) {
    return format == SampleFormat::Int16 ? 2 : format == SampleFormat::Int24 ? 3 : 4;
}

// Unpacks count complex samples from bytes into out.
void unpackRange(const uint8_t *bytes, std::size_t count, SampleFormat format, std::complex<float> *out) {
    switch (format) {
    case SampleFormat::Int16: unpackWith<readInt16>(bytes, count, 2, out); break;
    case SampleFormat::Int24: unpackWith<readInt24>(bytes, count, 3, out); break;
    case SampleFormat::Float32: unpackWith<readFloat32>(bytes, count, 4, out); break;
    case SampleFormat::Int32: unpackWith<readInt32>(bytes, count, 4, out); break;
    }
}

} // namespace

void unpackSamples(std::span<const uint8_t> bytes, SampleFormat format,
                   std::vector<std::complex<float>> &out) {
    const std::size_t count = bytes.size() / (2 * valueBytes(format));
    out.resize(count);
    unpackRange(bytes.data(), count, format, out.data());
}

void unpackSamples(std::span<const uint8_t> bytes, SampleFormat format, std::vector<std::complex<float>> &out,
                   const ParallelFor &parallelFor) {
    const std::size_t sampleBytes = 2 * valueBytes(format);
    const std::size_t count = bytes.size() / sampleBytes;
    out.resize(count);
    parallelFor((count + kUnpackPiece - 1) / kUnpackPiece, [&](std::size_t piece) {
        const std::size_t first = piece * kUnpackPiece;
        const std::size_t n = std::min(kUnpackPiece, count - first);
        unpackRange(bytes.data() + first * sampleBytes, n, format, out.data() + first);
    });
}

} // namespace aledec
