#pragma once
// One transmission also decodes on detectors next to its own: a bin or two
// off in frequency (same word, weaker fit), channels 500 Hz away (a
// consistent wrong word: two of their tones miss), and the mirrored sideband
// (same bins read in reverse: the right word, but nearly every vote split).
// Among words that start within a few frames of each other on detectors whose
// tones overlap, the best-fitting one is kept: a copy of the same word is
// always dropped, a different word only when it fits clearly worse (a second
// real call on a nearby channel fits as well as the first) or reads the same
// bins with more split votes. One transmitter sends one word at a time, so of
// words that overlap in time on detectors within two bins of each other (a
// detector locked onto a misaligned word grid, or one whose weak word was
// decoded wrongly) only the best-fitting one is kept. A word that fits its
// tones far worse than another with the same characters at the same time
// (or a third of a word off: a repeated word read one copy off its grid)
// anywhere in the band, or than one sent meanwhile on bins it shares, is a
// strong call's splatter and is dropped, and so is a weak word (judged by
// the weak-word rules) on bins within two tone steps of a word meanwhile
// fitting a hundred times better (its leakage; while at full scale only
// when its symbols are drawn from that word's); one on the other sideband's
// detectors sharing its bins meanwhile (its tones read in reverse a few bins
// and frames off) with far more split votes and a much worse fit is dropped
// too. While the converter is at full scale, of one word at one time on
// several channels only the strongest as a call is kept: the others are its
// clipping images (clippingImage, judged with the word found where each one's
// second image would lie and with what the recent words on the same two
// channels showed: ImageMemory; where those pairwise verdicts run in a
// circle, every reading some other's image, the strongest is the call:
// imagesAmong), and a word with no copy on the other
// sideband at its time is an image whose call's word was not read when the
// recent words on its channel and a mirror channel showed the call on the
// mirror and that call is not heard sending another word meanwhile (a new
// call where its images lay) (loneImage); such a lone word waits until every
// reading of its word can have been reported (a weak call's own may come two
// word periods after it). A word whose symbols are drawn from a stronger word's
// at the same time on other bins, or follow its harmonics, is a clipping
// product of it (productOfStronger: drawnFrom, mappedFrom, harmonicOf), and one whose
// symbols two stronger words' tell together is their intermodulation
// (drawnFromPair). At any level, a word following the harmonics of an
// overdriven transmitter's stronger word is its product too
// (productOfStronger: splatterOf). Of different words read at once on
// detectors a bin or two apart (one transmission between their bins), the
// one whose typical symbol fits better, not the one a product's few lit
// symbols raise (worseReading). Detectors settle on a
// word up to one word period apart, so a word is settled one word period
// after it was reported, or kSettleTicks after it when the block ends (the
// recording may end with it) unless its product test awaits the source's
// next word (Evidence::Leaning); words already settled stay in view for a
// while, so a late duplicate is dropped as well.

#include <cstdint>
#include <span>
#include <vector>

#include "demod/ChannelPlan.h"
#include "demod/ImageMemory.h"
#include "demod/WordSearch.h"
#include "engine/Demodulator.h"

namespace aledec::demod {

inline constexpr int64_t kSettleTicks = 8;

class CollisionFilter {
public:
    // geometry: the recording's spectrum (harmonicOf folds over its bins);
    // without one, harmonics are not looked for.
    void reset(const BandGeometry &geometry = {}) {
        kept_.clear();
        waiting_.clear();
        images_.reset();
        binHz_ = geometry.binHz;
        binsPerRate_ = geometry.fftLength;
    }
    // Takes the words reported up to frame `tick`; appends the words settled
    // by then that won their collisions to out, in time order. blockEnd: the
    // last frames of the block, settle what can be settled. The product tests,
    // which do not depend on one another, run through parallelFor.
    void add(std::vector<WordCandidate> &&words, int64_t tick, bool blockEnd,
             const std::vector<Detector> &detectors, std::vector<WordCandidate> &out,
             const ParallelFor &parallelFor = {});

private:
    struct Kept {
        WordCandidate candidate;
        int64_t firstTick;
        int baseBin;
        int lowBin;
        int highBin;
        int direction;
        uint32_t word;
        int splitVotes;
        float score;
        float fit;         // tone fit: the larger of contrast and spread contrast
        int reach;         // bins of two tone steps
        double nominalBin; // the channel's nominal tone 0
    };
    static Kept describe(const WordCandidate &c, const Detector &d);
    // Whether two words' detectors share a bin.
    static bool sharedBins(const Kept &a, const Kept &b);
    // Whether h's detector's bins span half or more of c's.
    static bool fillsHalf(const Kept &c, const Kept &h);
    static bool dominated(const Kept &challenger, const Kept &holder);
    static bool oneTransmission(const Kept &c, const Kept &h);
    bool loses(const Kept &challenger, const Kept &holder, std::span<const Kept> batch) const;
    bool imageOf(const Kept &challenger, const Kept &holder, std::span<const Kept> batch) const;
    float powerNear(const Kept &k, int bin, int direction, std::span<const Kept> batch) const;
    // Of each word in `all`, whether it is a clipping image of another there
    // (on the other sideband, or on bins it does not share), unless it is
    // the call among readings that are all images of one another.
    std::vector<uint8_t> imagesAmong(std::span<const Kept> all) const;
    void noteImages(std::span<const Kept> batch);
    // Whether c was read at full scale with no copy at its time on the other
    // sideband among the settled words and `batch`.
    bool lone(const Kept &c, std::span<const Kept> batch) const;
    // Whether c, lone, lies where the recent words were the images of a call
    // on a mirror channel that is not heard sending another word meanwhile
    // (among the settled words and `winners`).
    bool loneImage(const Kept &c, std::span<const Kept> winners) const;
    // Whether c is a product (a converter's or an overdriven transmitter's)
    // of a stronger word, or of two at full scale, among the settled ones and
    // `all` (those waiting), or, where it is `settling` early, may prove one
    // once that word's next word is read.
    enum class ProductVerdict : uint8_t { None, Product, Awaited };
    ProductVerdict productOfStronger(const Kept &c, const std::vector<Kept> &all, bool settling) const;

    // Where k's detector's tones lie, with the word's offset from its bins
    // (its offset: from its channel's nominal tone 0).
    TonePosition positionOf(const Kept &k) const;

    double binHz_ = 0;
    int binsPerRate_ = 0;
    std::vector<Kept> kept_;             // recently settled words
    std::vector<WordCandidate> waiting_; // reported, not yet settled
    ImageMemory images_;                 // recent words on mirror channels at full scale
};

} // namespace aledec::demod
