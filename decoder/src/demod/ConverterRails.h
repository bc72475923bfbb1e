#pragma once
// Whether the receiver's converter clips, told from the recording itself. A
// converter driven past its range holds I or Q at its rails: the most extreme
// values the recording ever holds, reached by sample after sample and on both
// sides, wherever those rails lie in the file's units (at the format's full
// scale, below it after digital gain, off centre where a converter's offset
// is stored with it). A recording's own signal rising past every earlier value
// passes its new extreme once or twice instead. Each frame's newest samples
// are looked at (up to kPairs pairs of complex samples spread over them), one
// frame after the other, so what is decided for a frame does not depend on
// how the recording is cut into blocks.

#include <algorithm>
#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>

namespace aledec::demod {

class ConverterRails {
public:
    static constexpr std::size_t kPairs = 128;
    // Of I and Q: the highest and the lowest value seen (0 before any).
    struct Extremes {
        std::array<float, 2> highest{};
        std::array<float, 2> lowest{};
        bool operator==(const Extremes &) const = default;
    };
    // The values of I and Q looked at in a frame's newest samples; once
    // judged (prejudge), their own extremes and whether they are held at
    // `judgedWith`.
    struct Look {
        std::array<float, 4 * kPairs> values{};
        std::size_t count = 0;
        Extremes own;
        bool judged = false;
        Extremes judgedWith;
        bool held = false;
    };
    // The values looked at of `count` samples: pairs of them spread over the
    // count, each read by read(k, out) (samples k and k + 1 to out[0], out[1]).
    template <typename Read>
    static Look look(std::size_t count, Read read) {
        const std::size_t every = std::max<std::size_t>(2, count / kPairs);
        Look look;
        std::complex<float> pair[2];
        for (std::size_t k = 0; k + 2 <= count && look.count + 4 <= look.values.size(); k += every) {
            read(k, pair);
            for (const std::complex<float> &v : pair) {
                look.values[look.count++] = v.real();
                look.values[look.count++] = v.imag();
            }
        }
        return look;
    }

    void reset();
    const Extremes &extremes() const { return extremes_; }
    // Judges a look against `before` (the extremes before the frames of its
    // step) taken with its own; may run on any thread, while heldAfter runs
    // on none.
    static void prejudge(Look &look, const Extremes &before);
    // Takes a frame's looked-at values into the extremes, then tells whether
    // they are held at the rails: several values at the extremes (of their
    // part, I or Q, and sign) and, in I or in Q, more than one on each side.
    // A look judged against these same extremes is not counted again.
    bool heldAfter(const Look &look);

private:
    Extremes extremes_;
    static Extremes extended(Extremes e, const Look &look);
    static Extremes combined(const Extremes &a, const Extremes &b);
    static bool heldAt(const Look &look, const Extremes &e);
};

} // namespace aledec::demod
