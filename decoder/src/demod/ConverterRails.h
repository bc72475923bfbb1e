#pragma once
// Whether the receiver's converter clips, told from the recording itself. A
// converter driven past its range holds I or Q at its rails: the most extreme
// values the recording ever holds, reached by sample after sample and on both
// sides, wherever those rails lie in the file's units (at the format's full
// scale, below it after digital gain, off centre where a converter's offset
// is stored with it). A recording's own signal rising past every earlier value
// passes its new extreme once or twice instead. A receiver that tunes
// digitally after its converter turns each sample, which moves I and Q off
// the rails but keeps the sample's magnitude: a call clipped in both I and Q
// holds the sample at a corner of the rails, at the highest magnitude the
// recording holds, sample after sample (a call at 3 times rails at 0.7 of
// full scale, the recording tuned 1,234.5 Hz after, in over half its
// samples). Those corners are rails too, while a signal of constant magnitude
// without noise (a lone generated tone) lies at its highest magnitude in every
// sample and clips nothing. Each frame's newest samples
// are looked at (up to kPairs pairs of complex samples spread over them), one
// frame after the other, so what is decided for a frame does not depend on
// how the recording is cut into blocks.

#include <algorithm>
#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace aledec::demod {

class ConverterRails {
public:
    static constexpr std::size_t kPairs = 128;
    // Of I and Q: the highest and the lowest value seen (0 before any).
    struct Extremes {
        std::array<float, 2> highest{};
        std::array<float, 2> lowest{};
        float power = 0; // the highest |sample|²
        bool operator==(const Extremes &) const = default;
    };
    // The values of I and Q looked at in a frame's newest samples and their
    // own extremes; once judged (prejudge), whether they are held at
    // `judgedWith`.
    struct Look {
        std::array<float, 4 * kPairs> values{};
        std::size_t count = 0;
        Extremes own;
        bool judged = false;
        Extremes judgedWith;
        bool held = false;
    };
    // Fills `into` (whatever it held) with the values looked at of `count`
    // samples: pairs of them spread over the count, each read by
    // read(k, out) (samples k and k + 1 to out[0], out[1]).
    template <typename Read>
    static void look(Look &into, std::size_t count, Read read) {
        const std::size_t every = std::max<std::size_t>(2, count / kPairs);
        into.count = 0;
        into.judged = false;
        into.held = false;
        Tally tally;
        std::complex<float> pair[2];
        for (std::size_t k = 0; k + 2 <= count && into.count + 4 <= into.values.size(); k += every) {
            read(k, pair);
            tally.take(pair, into.values.data() + into.count);
            into.count += 4;
        }
        into.own = tally.extremes();
    }

    void reset();
    const Extremes &extremes() const { return extremes_; }
    // Judges a look against `before` (the extremes before the frames of its
    // step) taken with its own; may run on any thread, while heldAfter runs
    // on none.
    static void prejudge(Look &look, const Extremes &before);
    // Takes a frame's looked-at values into the extremes, then tells whether
    // they are held at the rails: several values at the extremes (of their
    // part, I or Q, and sign) and, in I or in Q, more than one on each side;
    // or several samples, not all, at the highest magnitude (the corners).
    // A look judged against these same extremes is not counted again.
    bool heldAfter(const Look &look);

private:
    // The extremes of the values a look takes, lanes I, Q, I, Q (a NaN never
    // becomes one), from 0.
    class Tally {
    public:
        // Takes a pair's four values and stores them at `to`.
        void take(const std::complex<float> (&pair)[2], float *to) {
#if defined(__SSE2__)
            const __m128 v = _mm_loadu_ps(reinterpret_cast<const float *>(pair));
            _mm_storeu_ps(to, v);
            high_ = _mm_max_ps(v, high_); // the second where either is NaN
            low_ = _mm_min_ps(v, low_);
            const __m128 squares = _mm_mul_ps(v, v);
            power_ = _mm_max_ps(
                _mm_add_ps(squares, _mm_shuffle_ps(squares, squares, _MM_SHUFFLE(2, 3, 0, 1))), power_);
#else
            for (int i = 0; i < 4; ++i) {
                const float v = i % 2 == 0 ? pair[i / 2].real() : pair[i / 2].imag();
                to[i] = v;
                e_.highest[i % 2] = v > e_.highest[i % 2] ? v : e_.highest[i % 2];
                e_.lowest[i % 2] = v < e_.lowest[i % 2] ? v : e_.lowest[i % 2];
            }
            for (const std::complex<float> &x : pair) {
                const float p = std::norm(x);
                e_.power = p > e_.power ? p : e_.power;
            }
#endif
        }
        Extremes extremes() const;

    private:
#if defined(__SSE2__)
        __m128 high_ = _mm_setzero_ps();
        __m128 low_ = _mm_setzero_ps();
        __m128 power_ = _mm_setzero_ps();
#else
        Extremes e_;
#endif
    };
    Extremes extremes_;
    static Extremes combined(const Extremes &a, const Extremes &b);
    static bool heldAt(const Look &look, const Extremes &e);
    static bool heldAtCorners(const Look &look, const Extremes &e);
};

} // namespace aledec::demod
