#pragma once
// What the recent words read on two channels mirrored about a clipped
// carrier showed of each as a call (clippingImage): one word of a weak call
// now and then fits its tones worse than its image, and the word where the
// call's second image lies is often reported a word period later (held
// until its follower confirms it), after the word itself was settled. The
// words of one transmission keep their channels, so each pair is judged
// with what the recent words on the same two channels showed, and so is a
// word read on one of them alone (its call's word not read).
//
// The rule: of two mirror positions, the one whose recent words showed less
// strength as a call (power plus the power at its second image, summed over
// the words) holds the images; no margin, one of the two is the call. Set
// where a call beside a clipped carrier was now and then reported on its
// mirror channel. The words counted are those of the word's own
// transmission (on its word grid) once one of them was read on the two
// channels, and every recent word before that: a handshake's earlier
// transmissions tell which channel holds the calls at a transmission's first
// word (counting only the own transmission's, on the per-bin floor images on
// a wrong channel rose from 5 to 10 and from 0 to 3 on the two seed sets),
// while a new call on the channel where another call's images lay a moment
// before shows itself from its second word on (set where such a call lost
// five words to its image, whose channel the other call's five words before
// had shown as the call's).

#include <cstdint>
#include <functional>
#include <vector>

namespace aledec::demod {

// A detector's tone 0 and sideband (+1 USB, −1 LSB).
struct BinPosition {
    int bin = 0;
    int direction = 1;
};

// Whether p and q are one position: the same sideband, tone 0 within
// `tolerance` bins.
bool samePosition(BinPosition p, BinPosition q, int tolerance);

class ImageMemory {
public:
    void reset() { pairs_.clear(); }
    // Notes one word at one time on two mirror positions, each one's power
    // (WordCandidate::power) and the power found so far where its second
    // image lies; merges with the note of the same word, time and positions
    // (within `tolerance` bins).
    void notePair(uint32_t word, int64_t firstTick, const BinPosition (&at)[2], const float (&power)[2],
                  const float (&second)[2], int tolerance);
    // A word reported later: where it lies at a noted pair's second image,
    // with the same word at the same time, it counts for that pair.
    void noteWord(uint32_t word, int64_t firstTick, BinPosition at, float power, int tolerance);
    // The strength as a call that positions a and b showed over the noted
    // words other than the one starting at firstTick (power plus second
    // image's power, summed): those on its word grid if there are any, else
    // all of them.
    void history(BinPosition a, BinPosition b, int64_t firstTick, int tolerance, float &aStrength,
                 float &bStrength) const;
    // Whether some position noted in a pair with `at` showed more strength
    // as a call than `at` (history) over the noted words other than the one
    // starting at firstTick: the recent words at `at` were images of a call
    // there. Positions `busy` names (its call sending another word now) do
    // not count.
    bool mirroredByStronger(BinPosition at, int64_t firstTick, int tolerance,
                            const std::function<bool(BinPosition)> &busy) const;
    // Forgets the words starting before `tick`.
    void forget(int64_t tick);

private:
    struct Pair {
        uint32_t word;
        int64_t firstTick;
        BinPosition at[2];
        float power[2];
        float second[2];
    };
    std::vector<Pair> pairs_;
};

} // namespace aledec::demod
