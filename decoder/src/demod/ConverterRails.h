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
    // The values of I and Q looked at in a frame's newest samples.
    struct Look {
        std::array<float, 4 * kPairs> values{};
        std::size_t count = 0;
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
    // Takes a frame's looked-at values into the extremes, then tells whether
    // they are held at the rails: several values at the extremes (of their
    // part, I or Q, and sign) and, in I or in Q, more than one on each side.
    bool heldAfter(const Look &look);

private:
    // Of I and Q: the highest and the lowest value seen.
    std::array<float, 2> highest_{};
    std::array<float, 2> lowest_{};
};

} // namespace aledec::demod
