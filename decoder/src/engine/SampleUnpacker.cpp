#include "engine/SampleUnpacker.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#include <immintrin.h>
// Says only that the build can contain the AVX-512 loops; cpu::hasAvx512() decides at run time
// whether they are called.
#define ALEDEC_AVX512_UNPACK 1
#endif

#include "engine/CpuFeatures.h"

namespace aledec {
namespace {

// Non-zero float32 magnitudes outside this range are not audio-like samples.
constexpr float kSaneFloatMin = 1e-30f;
constexpr float kSaneFloatMax = 1e9f;

// Put together byte by byte, so p needs no alignment and the host's byte order does not matter.
uint32_t loadLe32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

float readInt16(const uint8_t *p) {
    // The cast to int16_t brings in the sign: bytes 00 80 give 0x8000, which is -32768 and scales
    // to -1.0.
    const auto v = static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
    return static_cast<float>(v) * (1.0f / 32768.0f);
}

float readInt24(const uint8_t *p) {
    // Place the 24 bits at the top of 32 so the sign extends on the shift back.
    const uint32_t raw = static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                         static_cast<uint32_t>(p[2]) << 24;
    // Bytes FF FF FF give raw 0xFFFFFF00, and the arithmetic shift makes it -1. A 24-bit value
    // fits a float's precision, so the conversion is exact.
    const int32_t v = static_cast<int32_t>(raw) >> 8;
    return static_cast<float>(v) * (1.0f / 8388608.0f);
}

float readFloat32(const uint8_t *p) {
    const float v = std::bit_cast<float>(loadLe32(p));
    return std::isfinite(v) ? v : 0.0f;
}

float readInt32(const uint8_t *p) {
    const auto v = static_cast<int32_t>(loadLe32(p));
    // Values needing more than 24 significant bits are rounded: 2147483647 becomes 2147483648 as a
    // float and scales to exactly 1.0.
    return static_cast<float>(v) * (1.0f / 2147483648.0f);
}

#if defined(__SSE2__)
// The 16-bit and float32 loops, eight and four values at a time: the
// demodulator unpacks every sample of a frame as it reads it, four times per
// sample. Same results as the scalar reads (exact conversions, a power-of-two
// scale). Each returns how many complex samples it handled.
std::size_t unpackInt16Sse2(const uint8_t *bytes, std::size_t count, float *out) {
    const __m128 scale = _mm_set1_ps(1.0f / 32768.0f);
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + 4 * i));
        // Pairing each value with itself puts it in both halves of a 32-bit lane; the arithmetic
        // shift then leaves it sign-extended. 0x8000 becomes 0x80008000 and then -32768.
        const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
        const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
        _mm_storeu_ps(out + 2 * i, _mm_mul_ps(_mm_cvtepi32_ps(low), scale));
        _mm_storeu_ps(out + 2 * i + 4, _mm_mul_ps(_mm_cvtepi32_ps(high), scale));
    }
    return i;
}

// Non-finite values become 0, like readFloat32.
std::size_t unpackFloat32Sse2(const uint8_t *bytes, std::size_t count, float *out) {
    const __m128 infinity = _mm_set1_ps(std::numeric_limits<float>::infinity());
    const __m128 magnitudeBits = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    std::size_t i = 0;
    for (; i + 2 <= count; i += 2) {
        const __m128 v = _mm_loadu_ps(reinterpret_cast<const float *>(bytes + 8 * i));
        // With the sign bit cleared, the comparison is false for infinity and for NaN, so the mask
        // below turns just those values into 0.
        const __m128 finite = _mm_cmplt_ps(_mm_and_ps(v, magnitudeBits), infinity);
        _mm_storeu_ps(out + 2 * i, _mm_and_ps(v, finite));
    }
    return i;
}
#endif

#if defined(ALEDEC_AVX512_UNPACK)
// GCC 12 takes the undefined fill inside its AVX-512 intrinsics for a read of
// an uninitialised value (clang has no such warning).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The SSE2 loops above eight complex samples at a time, for processors with
// AVX-512 (checked once at run time): the same exact conversions and scale.
__attribute__((target("avx512f,avx512bw"))) std::size_t unpackInt16Avx512(const uint8_t *bytes,
                                                                          std::size_t count, float *out) {
    const __m512 scale = _mm512_set1_ps(1.0f / 32768.0f);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        // Eight complex samples are sixteen 16-bit values or 32 bytes, which widen to one full
        // 512-bit register in their original order.
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes + 4 * i));
        _mm512_storeu_ps(out + 2 * i, _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_cvtepi16_epi32(v)), scale));
    }
    return i;
}

__attribute__((target("avx512f,avx512bw"))) std::size_t unpackFloat32Avx512(const uint8_t *bytes,
                                                                            std::size_t count, float *out) {
    const __m512 infinity = _mm512_set1_ps(std::numeric_limits<float>::infinity());
    const __m512i magnitudeBits = _mm512_set1_epi32(0x7FFFFFFF);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m512 v = _mm512_loadu_ps(reinterpret_cast<const float *>(bytes + 8 * i));
        const __m512 magnitude = _mm512_castsi512_ps(_mm512_and_si512(_mm512_castps_si512(v), magnitudeBits));
        // One mask bit per float; the ordered comparison is false for NaN, and lanes without their
        // bit are stored as 0.
        const __mmask16 finite = _mm512_cmp_ps_mask(magnitude, infinity, _CMP_LT_OQ);
        _mm512_storeu_ps(out + 2 * i, _mm512_maskz_mov_ps(finite, v));
    }
    return i;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

// Handles what the vector loops leave over, and the whole run for Int24 and Int32, which have
// none. bytesPerValue must be the width that Read consumes.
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
    // Zero marks an unsupported width; addBlock refuses the block on it.
    default: return 0;
    }
}

// Integers seldom look like plausible floats: 1000 read as a float is about 1.4e-42, below
// kSaneFloatMin, and -1 is a NaN. One such value decides for Int32. Zeros fit both formats and are
// passed over, so an empty or all-zero block counts as Float32.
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

} // namespace

std::size_t bytesPerComplexSample(SampleFormat format) { return 2 * valueBytes(format); }

void unpackSamples(const uint8_t *bytes, std::size_t count, SampleFormat format, std::complex<float> *out) {
#if defined(__SSE2__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // complex<float> is laid out as two floats, real then imaginary.
    float *values = reinterpret_cast<float *>(out);
    // Complex samples finished so far. For 15 Int16 samples with AVX-512, the first loop takes 8,
    // the SSE2 loop 4 and the scalar loop the last 3.
    std::size_t done = 0;
#if defined(ALEDEC_AVX512_UNPACK)
    if (cpu::hasAvx512() && format == SampleFormat::Int16)
        done = unpackInt16Avx512(bytes, count, values);
    else if (cpu::hasAvx512() && format == SampleFormat::Float32)
        done = unpackFloat32Avx512(bytes, count, values);
#endif
    const std::size_t bytesPerSample = bytesPerComplexSample(format);
    if (format == SampleFormat::Int16)
        done += unpackInt16Sse2(bytes + done * bytesPerSample, count - done, values + 2 * done);
    else if (format == SampleFormat::Float32)
        done += unpackFloat32Sse2(bytes + done * bytesPerSample, count - done, values + 2 * done);
    // Moves past the finished samples so the switch below sees only the remainder; for Int24 and
    // Int32 done is 0 and nothing moves.
    bytes += done * bytesPerSample;
    count -= done;
    out += done;
#endif
    switch (format) {
    case SampleFormat::Int16: unpackWith<readInt16>(bytes, count, 2, out); break;
    case SampleFormat::Int24: unpackWith<readInt24>(bytes, count, 3, out); break;
    case SampleFormat::Float32: unpackWith<readFloat32>(bytes, count, 4, out); break;
    case SampleFormat::Int32: unpackWith<readInt32>(bytes, count, 4, out); break;
    }
}

void Demodulator::processRaw(const RawSamples &block, const Settings &settings,
                             const ParallelFor &parallelFor, const CancelToken &cancel,
                             std::vector<DecodedWord> &out) {
    // process() gets a view of this local vector, so an implementation must not keep the span
    // after it returns.
    std::vector<std::complex<float>> samples;
    unpackSamples(block.bytes, block.format, samples, parallelFor);
    process(samples, settings, parallelFor, cancel, out);
}

void unpackSamples(std::span<const uint8_t> bytes, SampleFormat format,
                   std::vector<std::complex<float>> &out) {
    // The division drops an incomplete sample at the end of bytes.
    const std::size_t count = bytes.size() / (2 * valueBytes(format));
    out.resize(count);
    unpackSamples(bytes.data(), count, format, out.data());
}

void unpackSamples(std::span<const uint8_t> bytes, SampleFormat format, std::vector<std::complex<float>> &out,
                   const ParallelFor &parallelFor) {
    const std::size_t sampleBytes = 2 * valueBytes(format);
    const std::size_t count = bytes.size() / sampleBytes;
    // Sized before the pieces run, so the storage does not move while they write to it.
    out.resize(count);
    // Rounded up so a short last piece is included: kUnpackPiece + 1 samples make two pieces, the
    // second with one sample, and no samples make none. Pieces cover separate ranges of input and
    // output, so they need no lock. parallelFor must hold a function, as it is called without a
    // test.
    parallelFor((count + kUnpackPiece - 1) / kUnpackPiece, [&](std::size_t piece) {
        const std::size_t first = piece * kUnpackPiece;
        const std::size_t n = std::min(kUnpackPiece, count - first);
        unpackSamples(bytes.data() + first * sampleBytes, n, format, out.data() + first);
    });
}

} // namespace aledec
