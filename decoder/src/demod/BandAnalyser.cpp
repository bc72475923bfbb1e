#include "demod/BandAnalyser.h"

#include <fftw3.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define ALEDEC_AVX2_KERNELS 1
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "demod/AnalysisWindow.h"
#include "demod/EnergyRing.h"
#include "engine/CpuFeatures.h"

namespace aledec::demod {
namespace {

// FFTW's planner is not thread-safe (making and destroying plans); executing
// a plan on new arrays is.
std::mutex &plannerMutex() {
    static std::mutex m;
    return m;
}

// Where FFTW's measurements are kept between runs: the file named by
// ALEDECODER_FFTW_WISDOM (empty: nowhere), else the user's cache folder.
std::string wisdomPath() {
    if (const char *chosen = std::getenv("ALEDECODER_FFTW_WISDOM"))
        return chosen;
    if (const char *cache = std::getenv("XDG_CACHE_HOME"); cache && *cache)
        return std::string(cache) + "/ale-harrower/fftw-wisdom";
    if (const char *home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.cache/ale-harrower/fftw-wisdom";
    return {};
}

struct FftwFree {
    void operator()(fftwf_complex *p) const { fftwf_free(p); }
};
using FftwBuffer = std::unique_ptr<fftwf_complex[], FftwFree>;

} // namespace

// One plan per transform length, shared by every analyser; the table goes
// when the last analyser using it and the process (or library) are done.
struct BandAnalyser::PlanTable {
    std::map<int, fftwf_plan> plans;

    ~PlanTable() {
        std::lock_guard lock(plannerMutex());
        for (auto &[length, plan] : plans)
            fftwf_destroy_plan(plan);
    }

    static std::shared_ptr<PlanTable> shared() {
        static const std::shared_ptr<PlanTable> table = std::make_shared<PlanTable>();
        return table;
    }

    fftwf_plan planFor(int length) {
        std::lock_guard lock(plannerMutex());
        auto it = plans.find(length);
        if (it != plans.end())
            return it->second;
        FftwBuffer in(fftwf_alloc_complex(size_t(length)));
        FftwBuffer out(fftwf_alloc_complex(size_t(length)));
        // Measuring pays off for the long transforms of wide-band recordings
        // only. It takes seconds, so what it learns is kept on disk and the
        // next program start plans the same length at once.
        const bool measure = length >= 8192;
        if (measure)
            importWisdomOnce();
        fftwf_plan plan = fftwf_plan_dft_1d(length, in.get(), out.get(), FFTW_FORWARD,
                                            measure ? FFTW_MEASURE : FFTW_ESTIMATE);
        if (measure)
            exportWisdom();
        plans.emplace(length, plan);
        return plan;
    }

private:
    // Called with the planner mutex held.
    void importWisdomOnce() {
        if (wisdomImported)
            return;
        wisdomImported = true;
        const std::string path = wisdomPath();
        if (!path.empty())
            fftwf_import_wisdom_from_filename(path.c_str());
    }

    // Written to a temporary file and renamed, so a reader never sees half a file.
    static void exportWisdom() {
        const std::string path = wisdomPath();
        if (path.empty())
            return;
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        const std::string temporary = path + ".tmp";
        if (fftwf_export_wisdom_to_filename(temporary.c_str()))
            std::filesystem::rename(temporary, path, error);
    }

    bool wisdomImported = false;
};

namespace {

// Per-thread transform buffers (FFTW-aligned like the plan's own arrays). The
// input's zero padding beyond the frame stays zero: the out-of-place
// transform preserves its input.
struct Scratch {
    int length = 0;
    int frame = 0;
    FftwBuffer in;
    FftwBuffer out;
};

Scratch &scratchFor(int length, int frame) {
    thread_local Scratch s;
    if (s.length != length || s.frame != frame) {
        s.in.reset(fftwf_alloc_complex(size_t(length)));
        s.out.reset(fftwf_alloc_complex(size_t(length)));
        std::fill_n(&s.in[0][0], 2 * size_t(length), 0.0f);
        s.length = length;
        s.frame = frame;
    }
    return s;
}

// Share of a bin's energy that must go with the Hann window for it to count as
// leakage: a tone or noise keeps about as much through either window.
constexpr float kLeakageShare = 0.25f;

// A bin's energy near a strong signal (packLowerLeakage), from the bin and
// the sum of its two Hann neighbours.
float lowerOfWindows(std::complex<float> x, std::complex<float> sides) {
    const std::complex<float> hann = x - 0.5f * sides; // twice the Hann-windowed value
    const float rectangular = std::norm(x);
    const float tapered = std::norm(hann);
    return tapered < kLeakageShare * rectangular ? tapered : rectangular;
}

} // namespace

void BandAnalyser::configure(const BandGeometry &geometry, int64_t windowType, int firstBin, int width) {
    geometry_ = geometry;
    window_ = analysisWindow(windowType, geometry.windowLength);
    rectangular_ = std::all_of(window_.begin(), window_.end(), [](float v) { return v == 1.0f; });
    highSidelobes_ = windowType < 4 || windowType > 6; // rectangular and Tukey windows
    hannShift_ =
        std::max(1, int(std::lround(double(geometry.fftLength) / std::max(geometry.windowLength, 1))));
    binIndex_.resize(size_t(std::max(width, 0)));
    const int n = geometry.fftLength;
    for (int j = 0; j < width; ++j) {
        const int k = firstBin + j;
        binIndex_[size_t(j)] = ((k % n) + n) % n;
    }
    if (!table_)
        table_ = PlanTable::shared();
    plan_ = n > 0 ? table_->planFor(n) : nullptr;
}

bool BandAnalyser::frame(const FrameFill &fill, uint16_t *row, uint8_t *hard, const float *scale,
                         std::span<const BinRange> leaky, uint32_t tieSeed) const {
    if (!plan_)
        return false;
    const int n = geometry_.fftLength;
    const size_t w = size_t(geometry_.windowLength);
    Scratch &s = scratchFor(n, int(w));
    std::complex<float> *in = reinterpret_cast<std::complex<float> *>(s.in.get());
    fill(in);
    const bool steady = blankClicks(in, w);
    if (!rectangular_) {
        for (size_t i = 0; i < w; ++i)
            in[i] *= window_[i];
    }
    fftwf_execute_dft(static_cast<fftwf_plan>(plan_), s.in.get(), s.out.get());
    const fftwf_complex *out = s.out.get();
    const size_t width = binIndex_.size();
    for (size_t j = 0; j < width;) {
        // Runs of consecutive transform outputs (the stored bins wrap at most once).
        const size_t first = size_t(binIndex_[j]);
        const size_t run = std::min(width - j, size_t(n) - first);
        packEnergies(&out[first][0], run, row + j, scale ? scale + j : nullptr);
        j += run;
    }
    if (highSidelobes_) {
        const auto *spectrum = reinterpret_cast<const std::complex<float> *>(out);
        std::vector<BinRange> joined;
        if (scale && joinStrongBins(row, width, leaky, joined))
            leaky = joined;
        for (const BinRange &r : leaky)
            lowerLeakage(spectrum, std::min(r.begin, width), std::min(r.end, width), row, scale);
    }
    hardDecisions(row, width, geometry_.toneStep, hard, steady, tieSeed);
    return steady;
}

// Stored bins [first, end): the frame window times a periodic Hann
// window is, on the transform's grid, the bin less the mean of the bins
// hannShift_ either side, halved; times 4 a tone at a bin keeps its energy
// (packLowerLeakage). Runs whose neighbours lie inside the transform go
// whole; the few bins at its ends wrap.
void BandAnalyser::lowerLeakage(const std::complex<float> *out, size_t first, size_t end, uint16_t *row,
                                const float *scale) const {
    const size_t n = size_t(geometry_.fftLength);
    const size_t shift = size_t(hannShift_);
    for (size_t j = first; j < end;) {
        const size_t k = size_t(binIndex_[j]);
        if (k >= shift && k + shift < n) {
            // Consecutive outputs up to the last whose upper neighbour exists.
            const size_t run = std::min(end - j, n - shift - k);
            packLowerLeakage(reinterpret_cast<const float *>(out + k), run, shift, row + j,
                             scale ? scale + j : nullptr);
            j += run;
            continue;
        }
        const std::complex<float> sides = out[(k + shift) % n] + out[(k + n - shift) % n];
        const float e = lowerOfWindows(out[k], sides);
        row[j] = packEnergy(scale ? e * scale[j] : e);
        ++j;
    }
}

namespace {

constexpr size_t kMaxParts = 8; // of a frame, for the click blanker

#if defined(ALEDEC_AVX2_KERNELS)
// One step of the sum and peak loop of powerSumsAndPeaks below, twice as many
// samples at a time, for processors with AVX2: the samples at i and i + 1,
// and at i + second and i + second + 1.
__attribute__((target("avx2"))) inline void powerStepAvx2(const float *v, size_t i, size_t second,
                                                          __m256 &sums, __m256 &peaks) {
    const __m256 x = _mm256_setr_m128(_mm_loadu_ps(v + 2 * i), _mm_loadu_ps(v + 2 * (i + second)));
    const __m256 squares = _mm256_mul_ps(x, x);
    sums = _mm256_add_ps(sums, squares);
    peaks = _mm256_max_ps(peaks, _mm256_add_ps(squares, _mm256_permute_ps(squares, _MM_SHUFFLE(2, 3, 0, 1))));
}

// The AVX2 part of powerSumsAndPeaks for parts of up to kMaxParts; returns
// in done how many samples of each it went through. Four parts go side by
// side (four independent sums keep the adder busy); each part's lanes take
// the same steps in the same order as on their own.
__attribute__((target("avx2"))) void powerSumsAndPeaksAvx2(const float *const *parts, const size_t *counts,
                                                           size_t n, bool sparse, float *sum, float *peak,
                                                           size_t *done) {
    constexpr size_t kSide = 4;
    const size_t stride = sparse ? 8 : 4;
    const size_t second = sparse ? 4 : 2; // where the upper lanes' two samples start
    for (size_t p0 = 0; p0 < n; p0 += kSide) {
        const size_t side = std::min(kSide, n - p0);
        __m256 sums[kSide];
        __m256 peaks[kSide];
        size_t common = counts[p0];
        for (size_t q = 0; q < side; ++q) {
            sums[q] = _mm256_setzero_ps();
            peaks[q] = _mm256_setzero_ps();
            common = std::min(common, counts[p0 + q]);
        }
        size_t i = 0;
        if (side == kSide) {
            // Named, so that they stay in registers.
            __m256 s0 = sums[0], s1 = sums[1], s2 = sums[2], s3 = sums[3];
            __m256 m0 = peaks[0], m1 = peaks[1], m2 = peaks[2], m3 = peaks[3];
            for (; i + stride <= common; i += stride) {
                powerStepAvx2(parts[p0], i, second, s0, m0);
                powerStepAvx2(parts[p0 + 1], i, second, s1, m1);
                powerStepAvx2(parts[p0 + 2], i, second, s2, m2);
                powerStepAvx2(parts[p0 + 3], i, second, s3, m3);
            }
            sums[0] = s0, sums[1] = s1, sums[2] = s2, sums[3] = s3;
            peaks[0] = m0, peaks[1] = m1, peaks[2] = m2, peaks[3] = m3;
        }
        for (size_t q = 0; q < side; ++q) {
            size_t k = i;
            for (; k + stride <= counts[p0 + q]; k += stride)
                powerStepAvx2(parts[p0 + q], k, second, sums[q], peaks[q]);
            float lanes[8];
            _mm256_storeu_ps(lanes, sums[q]);
            sum[p0 + q] = ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) +
                          ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
            _mm256_storeu_ps(lanes, peaks[q]);
            peak[p0 + q] = *std::max_element(lanes, lanes + 8);
            done[p0 + q] = k;
        }
    }
}
#endif

// Sum and largest value of |x|² over the count samples of a part from
// sample i on, added to sum and peak; with `sparse`, of the pairs of samples
// that start every fourth sample only (a click lasts many samples at the
// rates where that matters).
void powerSumAndPeakFrom(const std::complex<float> *samples, size_t count, bool sparse, size_t i, float &sum,
                         float &peak) {
#if defined(__SSE2__)
    __m128 sums = _mm_setzero_ps();
    __m128 peaks = _mm_setzero_ps();
    const float *v = reinterpret_cast<const float *>(samples);
    const size_t stride = sparse ? 4 : 2;
    for (; i + stride <= count; i += stride) {
        const __m128 x = _mm_loadu_ps(v + 2 * i); // re0 im0 re1 im1
        const __m128 squares = _mm_mul_ps(x, x);
        sums = _mm_add_ps(sums, squares);
        peaks =
            _mm_max_ps(peaks, _mm_add_ps(squares, _mm_shuffle_ps(squares, squares, _MM_SHUFFLE(2, 3, 0, 1))));
    }
    float lanes[4];
    _mm_storeu_ps(lanes, sums);
    sum += (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    _mm_storeu_ps(lanes, peaks);
    peak = std::max(peak, std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3])));
#endif
    for (; i < count; i += sparse ? 2 : 1) {
        const float e = std::norm(samples[i]);
        sum += e;
        peak = std::max(peak, e);
    }
}

// Sum and largest value of |x|² of each of n parts (see powerSumAndPeakFrom).
void powerSumsAndPeaks(const std::complex<float> *const *parts, const size_t *counts, size_t n, bool sparse,
                       float *sum, float *peak) {
    size_t done[kMaxParts] = {};
    std::fill_n(sum, n, 0.0f);
    std::fill_n(peak, n, 0.0f);
#if defined(ALEDEC_AVX2_KERNELS)
    if (cpu::hasAvx2()) {
        const float *values[kMaxParts];
        for (size_t p = 0; p < n; ++p)
            values[p] = reinterpret_cast<const float *>(parts[p]);
        powerSumsAndPeaksAvx2(values, counts, n, sparse, sum, peak, done);
    }
#endif
    for (size_t p = 0; p < n; ++p)
        powerSumAndPeakFrom(parts[p], counts[p], sparse, done[p], sum[p], peak[p]);
}

#if defined(ALEDEC_AVX2_KERNELS)
// Whether any of the first packed energies lies above `strong`, 32 at a time
// (packed energies are below 0x8000, so they compare as signed 16-bit
// values); `checked` tells how many it looked at.
__attribute__((target("avx2"))) bool anyAboveAvx2(const uint16_t *packed, size_t count, uint16_t strong,
                                                  size_t &checked) {
    __m256i high0 = _mm256_setzero_si256();
    __m256i high1 = _mm256_setzero_si256();
    size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        high0 = _mm256_max_epi16(high0, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(packed + i)));
        high1 =
            _mm256_max_epi16(high1, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(packed + i + 16)));
    }
    checked = i;
    const __m256i above =
        _mm256_cmpgt_epi16(_mm256_max_epi16(high0, high1), _mm256_set1_epi16(short(strong)));
    return _mm256_movemask_epi8(above) != 0;
}
#endif

// Whether any of count packed energies lies above `strong`; where AVX2 is
// missing (and for the last few), four at a time: a packed energy is below
// 0x8000, so adding 0x7FFF − strong to it carries into its top bit exactly
// when it lies above, and never into the next one. (Every frame is checked;
// the strong bins are found only in one that has any.)
bool anyAbove(const uint16_t *packed, size_t count, uint16_t strong) {
    constexpr uint64_t kLanes = 0x0001000100010001u;
    const uint64_t add = kLanes * uint64_t(0x7FFFu - strong);
    uint64_t top = 0;
    size_t i = 0;
#if defined(ALEDEC_AVX2_KERNELS)
    if (cpu::hasAvx2() && anyAboveAvx2(packed, count, strong, i))
        return true;
#endif
    for (; i + 4 <= count; i += 4) {
        uint64_t v;
        std::memcpy(&v, packed + i, sizeof v);
        top |= v + add;
    }
    for (; i < count; ++i)
        top |= uint64_t(packed[i]) + (add & 0xFFFFu);
    return (top & (kLanes << 15)) != 0;
}

} // namespace

bool joinStrongBins(const uint16_t *row, size_t width, std::span<const BinRange> leaky,
                    std::vector<BinRange> &joined) {
    // (Packed energies compare as the energies do.)
    const uint16_t strong = packEnergy(kStrongPeak);
    if (!anyAbove(row, width, strong))
        return false;
    const auto isStrong = [strong](uint16_t e) { return e > strong; };
    const uint16_t *first = std::find_if(row, row + width, isStrong);
    const auto reach =
        size_t(anyAbove(row, width, packEnergy(kFarLeakPeak)) ? kFarLeakReachBins : kLeakReachBins);
    // The strong bins come in ascending order: each one's run joins the one
    // before when they touch, so few runs are left to sort.
    std::vector<BinRange> runs(leaky.begin(), leaky.end());
    const size_t marked = runs.size();
    for (const uint16_t *e = first; e != row + width; e = std::find_if(e + 1, row + width, isStrong)) {
        const auto j = size_t(e - row);
        const BinRange r{j > reach ? j - reach : 0, std::min(width, j + reach + 1)};
        if (runs.size() > marked && r.begin <= runs.back().end)
            runs.back().end = r.end;
        else
            runs.push_back(r);
    }
    std::sort(runs.begin(), runs.end(),
              [](const BinRange &a, const BinRange &b) { return a.begin < b.begin; });
    joined.clear();
    for (const BinRange &r : runs) {
        if (!joined.empty() && r.begin <= joined.back().end)
            joined.back().end = std::max(joined.back().end, r.end);
        else
            joined.push_back(r);
    }
    return true;
}

bool blankClicks(std::complex<float> *samples, size_t count) {
    constexpr size_t kParts = kMaxParts;
    constexpr float kClickRatio = 20.0f;
    // Every sample's power within this share of the quietest part's mean: no
    // noise. Below kTinyPower the spectrum's energies leave the range of
    // floats (a float recording far below any converter's step), where they
    // tie too.
    constexpr float kSteadyShare = 1.001f;
    constexpr float kTinyPower = 1e-30f;
    if (count < 8 * kParts)
        return false;
    constexpr size_t kSparseFrom = 4096; // samples per frame
    const size_t part = count / kParts;
    const bool sparse = count >= kSparseFrom;
    const std::complex<float> *parts[kParts];
    size_t counts[kParts];
    for (size_t p = 0; p < kParts; ++p) {
        parts[p] = samples + p * part;
        // The last part takes the samples left over.
        counts[p] = p + 1 < kParts ? part : count - p * part;
    }
    float level[kParts];
    float partPeak[kParts];
    powerSumsAndPeaks(parts, counts, kParts, sparse, level, partPeak);
    float peak = 0.0f;
    for (size_t p = 0; p < kParts; ++p) {
        level[p] /= float(sparse ? (counts[p] + 1) / 2 : counts[p]);
        peak = std::max(peak, partPeak[p]);
    }
    const float quietest = *std::min_element(level, level + kParts);
    // The third highest part: a click of up to one part's length touches two.
    std::nth_element(level, level + kParts - 3, level + kParts);
    const float limit = kClickRatio * level[kParts - 3];
    if (!(peak > limit))
        return peak <= kSteadyShare * quietest || peak < kTinyPower;
    float kept = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        const float e = std::norm(samples[i]);
        if (e > limit)
            samples[i] = 0.0f;
        else
            kept = std::max(kept, e);
    }
    return kept == 0.0f;
}

uint32_t tieSeedOf(int64_t tick) {
    uint64_t x = uint64_t(tick) * 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 29)) * 0xBF58476D1CE4E5B9ull;
    return uint32_t(x >> 32);
}

namespace {

// The tone guessed at position j when its eight energies are all equal
// (hardDecisions): the low three bits of this.
inline uint16_t tieGuess(uint32_t seed, size_t j) { return uint16_t(seed + uint32_t(j)); }

} // namespace

#if defined(ALEDEC_AVX2_KERNELS)
namespace {

// The packing and hard-decision loops below, eight and sixteen values at a
// time, for processors with AVX2 (checked once at run time; the library is
// built for the baseline instruction set). Each returns how many values it
// handled; the caller finishes the rest. Results equal the scalar ones bit
// for bit: the same float products and integer steps.

// |x|² of eight interleaved complex values, in order: values 0..3 in a,
// 4..7 in b.
__attribute__((target("avx2"))) inline __m256 energiesAvx2(__m256 a, __m256 b) {
    // re² + im², lanes in the order 0 1 4 5 2 3 6 7, then put back in order.
    const __m256 mixed = _mm256_hadd_ps(_mm256_mul_ps(a, a), _mm256_mul_ps(b, b));
    return _mm256_permutevar8x32_ps(mixed, _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
}

__attribute__((target("avx2"))) inline __m256 energiesAvx2(const float *interleaved) {
    return energiesAvx2(_mm256_loadu_ps(interleaved), _mm256_loadu_ps(interleaved + 8));
}

// Eight energies packed (packEnergy).
__attribute__((target("avx2"))) inline void storePackedAvx2(__m256 e, uint16_t *packed) {
    const __m256i valid = _mm256_castps_si256(_mm256_cmp_ps(e, _mm256_setzero_ps(), _CMP_GT_OQ));
    const __m256i bits = _mm256_and_si256(_mm256_castps_si256(e), valid);
    const __m256i odd = _mm256_and_si256(_mm256_srli_epi32(bits, 16), _mm256_set1_epi32(1));
    const __m256i r = _mm256_min_epi32(
        _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(bits, _mm256_set1_epi32(0x7FFF)), odd), 16),
        _mm256_set1_epi32(0x7F7F));
    const __m128i packed16 = _mm_packs_epi32(_mm256_castsi256_si128(r), _mm256_extracti128_si256(r, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(packed), packed16);
}

template <bool kScaled>
__attribute__((target("avx2"))) size_t packEnergiesAvx2(const float *interleaved, size_t count,
                                                        uint16_t *packed, const float *scale) {
    size_t m = 0;
    for (; m + 8 <= count; m += 8) {
        __m256 e = energiesAvx2(interleaved + 2 * m);
        if constexpr (kScaled)
            e = _mm256_mul_ps(e, _mm256_loadu_ps(scale + m));
        storePackedAvx2(e, packed + m);
    }
    return m;
}

// Eight bins of packLowerLeakage at a time.
template <bool kScaled>
__attribute__((target("avx2"))) size_t packLowerLeakageAvx2(const float *at, size_t count, size_t shift,
                                                            uint16_t *packed, const float *scale) {
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 share = _mm256_set1_ps(kLeakageShare);
    const size_t apart = 2 * shift; // floats between a bin and each neighbour
    size_t m = 0;
    for (; m + 8 <= count; m += 8) {
        const float *x = at + 2 * m;
        __m256 hann[2];
        for (size_t h = 0; h < 2; ++h) {
            const __m256 sides =
                _mm256_add_ps(_mm256_loadu_ps(x + 8 * h + apart), _mm256_loadu_ps(x + 8 * h - apart));
            hann[h] = _mm256_sub_ps(_mm256_loadu_ps(x + 8 * h), _mm256_mul_ps(half, sides));
        }
        const __m256 rectangular = energiesAvx2(x);
        const __m256 tapered = energiesAvx2(hann[0], hann[1]);
        __m256 e = _mm256_blendv_ps(rectangular, tapered,
                                    _mm256_cmp_ps(tapered, _mm256_mul_ps(share, rectangular), _CMP_LT_OQ));
        if constexpr (kScaled)
            e = _mm256_mul_ps(e, _mm256_loadu_ps(scale + m));
        storePackedAvx2(e, packed + m);
    }
    return m;
}

// (kTies: with the guesses where the eight tie, see hardDecisions.)
template <bool kTies>
__attribute__((target("avx2"))) size_t hardDecisionsAvx2(const uint16_t *row, size_t positions, size_t step,
                                                         [[maybe_unused]] uint32_t tieSeed, uint8_t *hard,
                                                         size_t j) {
    [[maybe_unused]] const __m256i lanes =
        _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (; j + 16 <= positions; j += 16) {
        __m256i best = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(row + j));
        [[maybe_unused]] __m256i lowest = best;
        __m256i tone = _mm256_setzero_si256();
        for (int n = 1; n < 8; ++n) {
            const __m256i v =
                _mm256_loadu_si256(reinterpret_cast<const __m256i *>(row + j + size_t(n) * step));
            const __m256i higher = _mm256_cmpgt_epi16(v, best);
            best = _mm256_max_epi16(best, v);
            if constexpr (kTies)
                lowest = _mm256_min_epi16(lowest, v);
            tone = _mm256_blendv_epi8(tone, _mm256_set1_epi16(short(n)), higher);
        }
        if constexpr (kTies) {
            const __m256i guess =
                _mm256_and_si256(_mm256_add_epi16(_mm256_set1_epi16(short(tieGuess(tieSeed, j))), lanes),
                                 _mm256_set1_epi16(7));
            const __m256i tied =
                _mm256_cmpgt_epi16(_mm256_set1_epi16(short(kTieSpread + 1)), _mm256_sub_epi16(best, lowest));
            tone = _mm256_blendv_epi8(tone, guess, tied);
        }
        const __m256i tribit = _mm256_xor_si256(tone, _mm256_srli_epi16(tone, 1));
        const __m128i bytes =
            _mm_packus_epi16(_mm256_castsi256_si128(tribit), _mm256_extracti128_si256(tribit, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(hard + j), bytes);
    }
    return j;
}

// GCC 12 takes the undefined fill inside its AVX-512 intrinsics for a read of
// an uninitialised value (clang has no such warning).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The same loops 16 and 32 values at a time, for processors with AVX-512
// (foundation and byte/word instructions), whose mask registers also save
// the blends: the same float products and integer steps again.

// Sixteen energies packed (packEnergy).
__attribute__((target("avx512f,avx512bw"))) inline void storePackedAvx512(__m512 e, uint16_t *packed) {
    const __mmask16 valid = _mm512_cmp_ps_mask(e, _mm512_setzero_ps(), _CMP_GT_OQ);
    const __m512i bits = _mm512_maskz_mov_epi32(valid, _mm512_castps_si512(e));
    // Shifts by the zero-masking forms: GCC 12 takes the plain ones' undefined
    // fill for an uninitialised read.
    const __mmask16 all = 0xFFFF;
    const __m512i odd = _mm512_and_si512(_mm512_maskz_srli_epi32(all, bits, 16), _mm512_set1_epi32(1));
    const __m512i r = _mm512_min_epi32(
        _mm512_maskz_srli_epi32(all, _mm512_add_epi32(_mm512_add_epi32(bits, _mm512_set1_epi32(0x7FFF)), odd),
                                16),
        _mm512_set1_epi32(0x7F7F));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(packed), _mm512_cvtepi32_epi16(r));
}

// Sixteen energies at a time (see packEnergiesAvx2).
template <bool kScaled>
__attribute__((target("avx512f,avx512bw"))) size_t packEnergiesAvx512(const float *interleaved, size_t count,
                                                                      uint16_t *packed, const float *scale) {
    const __m512i realParts = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i imaginaryParts = _mm512_add_epi32(realParts, _mm512_set1_epi32(1));
    size_t m = 0;
    for (; m + 16 <= count; m += 16) {
        const __m512 a = _mm512_loadu_ps(interleaved + 2 * m);      // values 0..7
        const __m512 b = _mm512_loadu_ps(interleaved + 2 * m + 16); // values 8..15
        // Squares first, then re² + im² from the squares: the compiler may
        // not fuse a product it does not add directly (AVX-512 has FMA).
        const __m512 sa = _mm512_mul_ps(a, a);
        const __m512 sb = _mm512_mul_ps(b, b);
        __m512 e = _mm512_add_ps(_mm512_permutex2var_ps(sa, realParts, sb),
                                 _mm512_permutex2var_ps(sa, imaginaryParts, sb));
        if constexpr (kScaled)
            e = _mm512_mul_ps(e, _mm512_loadu_ps(scale + m));
        storePackedAvx512(e, packed + m);
    }
    return m;
}

template <bool kTies>
__attribute__((target("avx512f,avx512bw"))) size_t
hardDecisionsAvx512(const uint16_t *row, size_t positions, size_t step, [[maybe_unused]] uint32_t tieSeed,
                    uint8_t *hard) {
    [[maybe_unused]] const __m512i lanes =
        _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11,
                         10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    size_t j = 0;
    for (; j + 32 <= positions; j += 32) {
        __m512i best = _mm512_loadu_si512(row + j);
        [[maybe_unused]] __m512i lowest = best;
        __m512i tone = _mm512_setzero_si512();
        for (int n = 1; n < 8; ++n) {
            const __m512i v = _mm512_loadu_si512(row + j + size_t(n) * step);
            const __mmask32 higher = _mm512_cmpgt_epi16_mask(v, best);
            best = _mm512_max_epi16(best, v);
            if constexpr (kTies)
                lowest = _mm512_min_epi16(lowest, v);
            tone = _mm512_mask_mov_epi16(tone, higher, _mm512_set1_epi16(short(n)));
        }
        if constexpr (kTies) {
            const __m512i guess =
                _mm512_and_si512(_mm512_add_epi16(_mm512_set1_epi16(short(tieGuess(tieSeed, j))), lanes),
                                 _mm512_set1_epi16(7));
            const __mmask32 tied =
                _mm512_cmple_epi16_mask(_mm512_sub_epi16(best, lowest), _mm512_set1_epi16(short(kTieSpread)));
            tone = _mm512_mask_mov_epi16(tone, tied, guess);
        }
        const __m512i tribit = _mm512_xor_si512(tone, _mm512_srli_epi16(tone, 1));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(hard + j), _mm512_cvtepi16_epi8(tribit));
    }
    return j;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

} // namespace
#endif

void packEnergies(const float *interleaved, size_t count, uint16_t *packed, const float *scale) {
    size_t m = 0;
#if defined(ALEDEC_AVX2_KERNELS)
    if (cpu::hasAvx512())
        m = scale ? packEnergiesAvx512<true>(interleaved, count, packed, scale)
                  : packEnergiesAvx512<false>(interleaved, count, packed, nullptr);
    if (cpu::hasAvx2())
        m += scale ? packEnergiesAvx2<true>(interleaved + 2 * m, count - m, packed + m, scale + m)
                   : packEnergiesAvx2<false>(interleaved + 2 * m, count - m, packed + m, nullptr);
#endif
#if defined(__SSE2__)
    const __m128i round = _mm_set1_epi32(0x7FFF);
    const __m128i one = _mm_set1_epi32(1);
    const __m128i largest = _mm_set1_epi32(0x7F7F);
    for (; m + 4 <= count; m += 4) {
        const __m128 a = _mm_loadu_ps(interleaved + 2 * m);     // re0 im0 re1 im1
        const __m128 b = _mm_loadu_ps(interleaved + 2 * m + 4); // re2 im2 re3 im3
        const __m128 sa = _mm_mul_ps(a, a);
        const __m128 sb = _mm_mul_ps(b, b);
        __m128 e = _mm_add_ps(_mm_shuffle_ps(sa, sb, _MM_SHUFFLE(2, 0, 2, 0)),
                              _mm_shuffle_ps(sa, sb, _MM_SHUFFLE(3, 1, 3, 1)));
        if (scale)
            e = _mm_mul_ps(e, _mm_loadu_ps(scale + m));
        const __m128i valid = _mm_castps_si128(_mm_cmpgt_ps(e, _mm_setzero_ps()));
        const __m128i bits = _mm_and_si128(_mm_castps_si128(e), valid);
        const __m128i odd = _mm_and_si128(_mm_srli_epi32(bits, 16), one);
        __m128i r = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(bits, round), odd), 16);
        const __m128i over = _mm_cmpgt_epi32(r, largest);
        r = _mm_or_si128(_mm_and_si128(over, largest), _mm_andnot_si128(over, r));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(packed + m), _mm_packs_epi32(r, r));
    }
#endif
    for (; m < count; ++m) {
        const float re = interleaved[2 * m];
        const float im = interleaved[2 * m + 1];
        packed[m] = packEnergy(scale ? (re * re + im * im) * scale[m] : re * re + im * im);
    }
}

void packLowerLeakage(const float *at, size_t count, size_t shift, uint16_t *packed, const float *scale) {
    size_t m = 0;
#if defined(ALEDEC_AVX2_KERNELS)
    if (cpu::hasAvx2())
        m = scale ? packLowerLeakageAvx2<true>(at, count, shift, packed, scale)
                  : packLowerLeakageAvx2<false>(at, count, shift, packed, nullptr);
#endif
    const auto *values = reinterpret_cast<const std::complex<float> *>(at);
    // The caller keeps both neighbours inside the transform; the lower one is
    // reached from its own pointer, since m - shift wraps below zero.
    const std::complex<float> *below = values - shift;
    const std::complex<float> *above = values + shift;
    for (; m < count; ++m) {
        const float e = lowerOfWindows(values[m], above[m] + below[m]);
        packed[m] = packEnergy(scale ? e * scale[m] : e);
    }
}

namespace {

// hardDecisions with or without the guesses where the eight tie.
template <bool kTies>
void hardDecisionsOf(const uint16_t *row, size_t width, int step, uint32_t tieSeed, uint8_t *hard) {
    // Packed energies of non-negative floats order like the floats themselves,
    // and stay below 0x8000, so they compare as signed 16-bit integers too.
    const size_t span = size_t(7 * step);
    const size_t positions = width > span ? width - span : 0;
    size_t j = 0;
#if defined(ALEDEC_AVX2_KERNELS)
    if (cpu::hasAvx512())
        j = hardDecisionsAvx512<kTies>(row, positions, size_t(step), tieSeed, hard);
    if (cpu::hasAvx2())
        j = hardDecisionsAvx2<kTies>(row, positions, size_t(step), tieSeed, hard, j);
#endif
#if defined(__SSE2__)
    [[maybe_unused]] const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    for (; j + 8 <= positions; j += 8) {
        __m128i best = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + j));
        [[maybe_unused]] __m128i lowest = best;
        __m128i tone = _mm_setzero_si128();
        for (int n = 1; n < 8; ++n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + j + size_t(n * step)));
            const __m128i higher = _mm_cmpgt_epi16(v, best);
            best = _mm_max_epi16(best, v);
            if constexpr (kTies)
                lowest = _mm_min_epi16(lowest, v);
            tone =
                _mm_or_si128(_mm_and_si128(higher, _mm_set1_epi16(short(n))), _mm_andnot_si128(higher, tone));
        }
        if constexpr (kTies) {
            const __m128i tied =
                _mm_cmpgt_epi16(_mm_set1_epi16(short(kTieSpread + 1)), _mm_sub_epi16(best, lowest));
            const __m128i guess = _mm_and_si128(
                _mm_add_epi16(_mm_set1_epi16(short(tieGuess(tieSeed, j))), lanes), _mm_set1_epi16(7));
            tone = _mm_or_si128(_mm_and_si128(tied, guess), _mm_andnot_si128(tied, tone));
        }
        // tribit = tone ^ (tone >> 1)
        const __m128i tribit = _mm_xor_si128(tone, _mm_srli_epi16(tone, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(hard + j), _mm_packus_epi16(tribit, tribit));
    }
#endif
    for (; j < positions; ++j) {
        uint16_t best = row[j];
        uint16_t lowest = best;
        uint8_t tone = 0;
        for (int n = 1; n < 8; ++n) {
            const uint16_t v = row[j + size_t(n * step)];
            const bool higher = v > best;
            best = higher ? v : best;
            lowest = v < lowest ? v : lowest;
            tone = higher ? uint8_t(n) : tone;
        }
        if (kTies && tonesTie(lowest, best))
            tone = uint8_t(tieGuess(tieSeed, j) & 7u);
        hard[j] = uint8_t(tone ^ (tone >> 1));
    }
    for (j = positions; j < width; ++j)
        hard[j] = 0;
}

} // namespace

void hardDecisions(const uint16_t *row, size_t width, int step, uint8_t *hard, bool guessTies,
                   uint32_t tieSeed) {
    if (guessTies)
        hardDecisionsOf<true>(row, width, step, tieSeed, hard);
    else
        hardDecisionsOf<false>(row, width, step, tieSeed, hard);
}
} // namespace aledec::demod
