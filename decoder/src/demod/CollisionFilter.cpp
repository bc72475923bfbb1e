#include "demod/CollisionFilter.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace aledec::demod {
namespace {

// Of different words at one time on detectors sharing bins, one scoring below
// this share of the other's is that transmission read off its channel: a
// detector two tone steps (500 Hz) from a call sees the call's tone in six of
// its eight places, so its wrong word scores about three quarters of the
// call's, while a second real call nearby scores as well as the first. No
// measured case set the value: it lies between the two.
constexpr float kClearlyWorse = 0.85f;
// Settled words stay in view this long: a word may be reported up to four
// word periods after its end (two words before a held word whose follower
// was lost, see WordSearch).
constexpr int64_t kMemoryTicks = 5 * kWordTicks;
// A word whose tone fit is below this share of another's fits far worse (a
// strong call's splatter): set where a +40 dB scanning call's word decoded
// again on channels across the band while 0 dB calls 3 and 3.5 kHz from it
// were read whole.
constexpr float kFarWorseFit = 0.25f;
// A weak word (tone fit below this) near a word fitting kLeakageRatio times
// better is read from that word's leakage: set where a +40 dB call's leakage
// read as DATA words of control characters 500 Hz beside it. kLeakedFit is
// the weak-word limit (as kWeakContrast).
constexpr float kLeakedFit = 6.0f;
constexpr float kLeakageRatio = 100.0f;
constexpr uint32_t kCharacterBits = (uint32_t(1) << 21) - 1;
// A word read in reverse on the other sideband's detectors, a few bins and
// frames off its own: this many more votes split, and a fit below this share
// of its. Set where, on a 100 Hz channel list with both sidebands, a call 42
// to 47 Hz off its dial read as FROM words on a channel 3.8 kHz above it; a
// second real call sharing the bins splits as few votes or fits as well.
constexpr int kMirrorMoreSplitVotes = 16;
constexpr float kMirrorFit = 0.5f;
// Such a reading is made of its call's own symbols, so it lies within a frame
// of their grid, and within this many symbols of the call's word grid (two
// in that case: 188 frames after a word's start). A second real call sharing
// the bins keeps its own timing: set where 5 to 10 dB calls beside a call
// clipped at 1.1 to 2 times full scale, 26 and 71 frames off a stronger
// call's words on the other sideband, fitting under half as well, were
// dropped as its reversed reading.
constexpr int64_t kMirrorGridSymbols = 3;
// A word on the same sideband's bins as a word sent meanwhile, off that
// word's grid, fitting below this share of its fit, is that call read on a
// detector two tone steps from its own: six of its tones land there, and its
// symbols straddle the detector's windows. Set where an 8 dB scanning call
// (fit 8.5 to 9.4) read as FROM JYN twice (fits 3.3 and 4.0, shares 0.37 to
// 0.44) on the channel 500 Hz below its own; a real call there, whose empty
// tones the other call fills in six places of eight, fits about half as well
// as it would alone, and one that weak under a call that strong is lost to it
// anyway (its tones are not the strongest in most symbols).
constexpr float kOffChannelFit = 0.45f;
// A word is reported as late as two word periods after its end (a held word
// whose follower was lost, reported with the word after that), and its
// readings on other detectors start up to kSameTimeTicks apart.
constexpr int64_t kMirrorWaitTicks = 2 * kWordTicks + kSameTimeTicks;

// Whether two words start at the same time or one or two copies of a word
// (a third of it, 16⅓ symbols) apart: a repeated word's three copies of
// each bit repeat every copy, so a window that many frames off its grid
// holds them again.
bool sameTimeOrCopiesOff(int64_t dt) {
    for (int copies = -2; copies <= 2; ++copies) {
        const int64_t off = dt * 3 - int64_t(copies) * kWordTicks; // three times dt less whole copies
        if (off <= 3 * kSameTimeTicks && off >= -3 * kSameTimeTicks)
            return true;
    }
    return false;
}

// Whether a word starting dt frames after another may be that word's
// transmission read in reverse: on its symbols, near its word grid.
bool onMirrorTiming(int64_t dt) {
    return offGrid(dt, kTicksPerSymbol) <= 1 &&
           offGrid(dt, kWordTicks) <= kMirrorGridSymbols * kTicksPerSymbol;
}

} // namespace

// A product of a call: a word whose symbols follow the harmonics of a
// stronger word sent at the same time on other bins, an overdriven
// transmitter's (splatterOf), whose typical symbol is like noise while a
// far stronger one is sent (productOfFarStronger), whose symbols are drawn
// from it (drawnFrom, mappedFrom) where clipping may have made it (at full
// scale, or beside it far stronger), or, read at full scale, whose symbols
// follow the converter's harmonics of it (harmonicOf); that word's
// detector's words give its tones at each symbol, or the two it straddles
// half a symbol off their grid (a scanning call's product may straddle two
// of its words). At full scale, two such stronger words may tell its symbols
// together where neither does alone (drawnFromPair: their intermodulation).
// The same word elsewhere is an image (clippingImage), decided in loses, and
// tells nothing here. Where the source's tone at the word's last symbol is
// not known yet (its next word is still to be read) and the symbols known
// lean towards its harmonics (Evidence::Leaning), the verdict waits for it
// (asked only where the word would otherwise settle now: `settling`).
CollisionFilter::ProductVerdict
CollisionFilter::productOfStronger(const Kept &c, const std::vector<Kept> &all, bool settling) const {
    const auto overlapping = [&](const Kept &h) {
        const int64_t dt = h.firstTick - c.firstTick;
        return dt < kWordTicks && dt > -kWordTicks;
    };
    const auto anyWord = [&](auto &&test) {
        return std::any_of(kept_.begin(), kept_.end(), test) || std::any_of(all.begin(), all.end(), test);
    };
    const TonePosition at = positionOf(c);
    bool awaited = false;
    // The tones each stronger source's detector sends in c's symbols, kept
    // for the test on pairs of them (intermodulation).
    struct Source {
        int32_t detector;
        int8_t tones[kWordSymbols];
    };
    std::vector<Source> sources;
    const bool pairsMayTell =
        c.candidate.atFullScale && std::popcount(c.candidate.litSymbols) >= kMinDrawnSymbols;
    const bool product = anyWord([&](const Kept &h) {
        if (sharedBins(c, h) || h.word == c.word || !(h.score > c.score) || !overlapping(h))
            return false;
        if (productOfFarStronger(c.candidate, h.candidate))
            return true;
        const TonePosition source = positionOf(h);
        const bool splatter = splatterLands(at, source, binsPerRate_);
        if (!splatter && !clippingMayHaveMade(c.candidate, h.candidate))
            return false;
        int8_t tones[kWordSymbols];
        std::fill(std::begin(tones), std::end(tones), int8_t(-1));
        StraddledTones straddled;
        anyWord([&](const Kept &g) {
            if (g.candidate.detector == h.candidate.detector && g.word != c.word && overlapping(g)) {
                overlaySourceTones(c.candidate, g.candidate, tones);
                overlayStraddledTones(c.candidate, g.candidate, straddled);
            }
            return false;
        });
        const auto followsHarmonics = [&](Evidence evidence) {
            return (splatter &&
                    splatterOf(c.candidate, at, tones, straddled, source, binsPerRate_, evidence)) ||
                   harmonicOf(c.candidate, at, tones, straddled, source, binsPerRate_, evidence);
        };
        if (drawnFrom(c.candidate, h.candidate, tones) || mappedFrom(c.candidate, h.candidate, tones) ||
            followsHarmonics(Evidence::Verdict))
            return true;
        awaited = awaited || (settling && !sourceToneKnown(tones, straddled, kWordSymbols - 1) &&
                              followsHarmonics(Evidence::Leaning));
        if (pairsMayTell && std::none_of(sources.begin(), sources.end(), [&](const Source &o) {
                return o.detector == h.candidate.detector;
            })) {
            Source &added = sources.emplace_back();
            added.detector = h.candidate.detector;
            std::copy(std::begin(tones), std::end(tones), std::begin(added.tones));
        }
        return false;
    });
    if (product)
        return ProductVerdict::Product;
    for (size_t i = 0; i < sources.size(); ++i)
        for (size_t j = i + 1; j < sources.size(); ++j)
            if (drawnFromPair(c.candidate, sources[i].tones, sources[j].tones))
                return ProductVerdict::Product;
    return awaited ? ProductVerdict::Awaited : ProductVerdict::None;
}

bool CollisionFilter::sharedBins(const Kept &a, const Kept &b) {
    return a.highBin >= b.lowBin && b.highBin >= a.lowBin;
}

bool CollisionFilter::fillsHalf(const Kept &c, const Kept &h) {
    const int overlap = std::min(c.highBin, h.highBin) - std::max(c.lowBin, h.lowBin);
    return 2 * overlap >= c.highBin - c.lowBin;
}

TonePosition CollisionFilter::positionOf(const Kept &k) const {
    const double offset = binHz_ > 0 ? k.candidate.toneOffsetHz / binHz_ : 0.0;
    return {k.baseBin + offset, k.direction, k.reach / 2, k.baseBin + offset - k.nominalBin};
}

CollisionFilter::Kept CollisionFilter::describe(const WordCandidate &c, const Detector &d) {
    return Kept{c,
                c.firstTick(),
                d.baseBin,
                d.lowBin(),
                d.highBin(),
                d.direction,
                c.decision.word,
                c.decision.nonUnanimous,
                c.score,
                std::max(c.contrast, c.spreadContrast),
                2 * d.toneStepOf,
                d.nominalBin};
}

// One transmitter sends one word at a time on one channel, and a strong one
// shows where it does not transmit: its splatter (harmonics of its tones, its
// keying transients through the spectrum's sidelobes) puts a few of its tones
// on channels far from its own, where its word may decode again at the same
// time, often with a wrong preamble; and on a detector half or more of whose
// bins its tones fill, those tones may read as a word off its word grid.
// Either fits its tones far worse than the word on the strong call's own
// channel. Where its tones cross fewer of a detector's bins (a call beside
// it, on either sideband, sharing two or three tones), its symbols light
// only those few tones there, yet fill some of a real call's empty tones and
// so lower that call's fit: such a word is judged as beside the strong call
// (set where a 7 dB call on the other sideband sharing three tones with a
// 9.5 dB one fitted 0.24 times as well and lost its word). A
// converter that clips does the same across the whole band, where a
// scanning call's repeated word may even decode one or two copies (thirds of
// a word) off its own grid. Two real calls sending the same three characters
// at the same instant (within 6 ms of it or of those offsets), one fitting a
// quarter as well as the other, are far rarer than that;
// a weak call whose tones a strong call's fill is lost to it anyway. A +40 dB
// call's leakage reaches the bins of detectors up to two tone steps (500 Hz)
// clear of its own, where it may read as a word at the weak-word limit; a
// real call there that weak is lost to that leakage anyway. Beside a call
// that drives the converter past full scale, though, a real weak call there
// is still read whole, so there the weak word goes only when its lit symbols
// are drawn from the strong word's (drawnFrom).
bool CollisionFilter::dominated(const Kept &c, const Kept &h) {
    if (!(c.fit < kFarWorseFit * h.fit))
        return false;
    const int64_t dt = c.firstTick - h.firstTick;
    if (sameTimeOrCopiesOff(dt) && (c.word & kCharacterBits) == (h.word & kCharacterBits))
        return true;
    if (!overlapInTime(dt))
        return false;
    const bool nearBins = c.highBin + c.reach >= h.lowBin && h.highBin + c.reach >= c.lowBin;
    if (fillsHalf(c, h))
        return true;
    if (!(nearBins && c.fit < kLeakedFit && c.fit * kLeakageRatio < h.fit))
        return false;
    return !c.candidate.atFullScale || drawnFrom(c.candidate, h.candidate);
}

// The best power of k's word at k's time on a detector of `direction` whose
// tone 0 lies within a tone step of `bin`, among the words in view; 0 if none.
float CollisionFilter::powerNear(const Kept &k, int bin, int direction, std::span<const Kept> batch) const {
    float best = 0;
    const auto look = [&](const Kept &o) {
        const int64_t dt = o.firstTick - k.firstTick;
        if (o.word == k.word && o.direction == direction && startTogether(dt) &&
            std::abs(o.baseBin - bin) <= o.reach / 2)
            best = std::max(best, o.candidate.power());
    };
    std::for_each(kept_.begin(), kept_.end(), look);
    std::for_each(batch.begin(), batch.end(), look);
    return best;
}

bool CollisionFilter::imageOf(const Kept &c, const Kept &h, std::span<const Kept> batch) const {
    if (!sameClippedWord(c.candidate, h.candidate))
        return false;
    float cEvidence = 0;
    float hEvidence = 0;
    if (c.direction != h.direction) {
        images_.history({c.baseBin, c.direction}, {h.baseBin, h.direction}, c.firstTick, c.reach / 2,
                        cEvidence, hEvidence);
        cEvidence += powerNear(c, secondImageBin(c.baseBin, h.baseBin), -c.direction, batch);
        hEvidence += powerNear(h, secondImageBin(h.baseBin, c.baseBin), -h.direction, batch);
    }
    return clippingImage(c.candidate, h.candidate, cEvidence, hEvidence);
}

// Each pair of readings is judged with its own evidence (the recent words on
// its two channels, the powers at its second images), so the verdicts may
// run in a circle: a new call on the channel where another's images lay
// until a moment ago is the call by its own word's powers against its
// first image, an image by the two channels' history against its second,
// and the second image outweighs the first. Every reading is then some
// other's image, yet one of them is the call: the one of greatest power.
// Set where a call beside a carrier clipped at twice full scale lost its
// first three words (powers 126 against 84 and 73; history 543 against
// 887).
std::vector<uint8_t> CollisionFilter::imagesAmong(std::span<const Kept> all) const {
    std::vector<uint8_t> image(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        const Kept &k = all[i];
        if (!k.candidate.atFullScale) // only a word read at full scale is an image
            continue;
        image[i] = std::any_of(all.begin(), all.end(), [&](const Kept &h) {
            return (h.direction != k.direction || !sharedBins(k, h)) && imageOf(k, h, all);
        });
    }
    const auto stronger = [](const Kept &a, const Kept &b) {
        const float pa = a.candidate.power();
        const float pb = b.candidate.power();
        return pa > pb || (pa == pb && a.candidate.detector < b.candidate.detector);
    };
    std::vector<uint8_t> verdict = image;
    for (size_t i = 0; i < all.size(); ++i) {
        if (!image[i])
            continue;
        bool call = true;
        for (size_t j = 0; j < all.size() && call; ++j)
            if (j != i && sameClippedWord(all[i].candidate, all[j].candidate))
                call = image[j] && stronger(all[i], all[j]);
        if (call)
            verdict[i] = 0;
    }
    return verdict;
}

// Notes the words at full scale read at one time on opposite sidebands, and
// every word at full scale where such a pair's second image lies.
void CollisionFilter::noteImages(std::span<const Kept> batch) {
    std::vector<const Kept *> clipped;
    for (const Kept &k : batch)
        if (k.candidate.atFullScale)
            clipped.push_back(&k);
    for (const Kept *k : clipped)
        images_.noteWord(k->word, k->firstTick, {k->baseBin, k->direction}, k->candidate.power(),
                         k->reach / 2);
    for (size_t i = 0; i < clipped.size(); ++i) {
        for (size_t j = i + 1; j < clipped.size(); ++j) {
            const Kept &a = *clipped[i];
            const Kept &b = *clipped[j];
            if (a.direction == b.direction || !sameClippedWord(a.candidate, b.candidate))
                continue;
            const BinPosition at[2] = {{a.baseBin, a.direction}, {b.baseBin, b.direction}};
            const float power[2] = {a.candidate.power(), b.candidate.power()};
            const float second[2] = {powerNear(a, secondImageBin(a.baseBin, b.baseBin), -a.direction, batch),
                                     powerNear(b, secondImageBin(b.baseBin, a.baseBin), -b.direction, batch)};
            images_.notePair(a.word, a.firstTick, at, power, second, a.reach / 2);
        }
    }
}

// Words overlapping in time on detectors of one sideband a bin or two apart:
// one transmission read on each (its tones lie between their bins), or one
// detector locked a little off the word grid.
bool CollisionFilter::oneTransmission(const Kept &c, const Kept &h) {
    const int64_t dt = c.firstTick - h.firstTick;
    return c.direction == h.direction && c.baseBin - h.baseBin <= 2 && h.baseBin - c.baseBin <= 2 &&
           overlapInTime(dt);
}

bool CollisionFilter::lone(const Kept &c, std::span<const Kept> batch) const {
    if (!c.candidate.atFullScale)
        return false;
    const auto mirrored = [&](const Kept &o) {
        return o.direction != c.direction && sameClippedWord(c.candidate, o.candidate);
    };
    return std::none_of(kept_.begin(), kept_.end(), mirrored) &&
           std::none_of(batch.begin(), batch.end(), mirrored);
}

bool CollisionFilter::loneImage(const Kept &c, std::span<const Kept> winners) const {
    // A call on the mirror channel heard sending another word meanwhile has
    // no image here now: a new call has come up where its images lay.
    const auto sendsOtherWord = [&](BinPosition mirror) {
        const auto other = [&](const Kept &o) {
            return o.word != c.word && samePosition({o.baseBin, o.direction}, mirror, c.reach / 2) &&
                   overlapInTime(o.firstTick - c.firstTick);
        };
        return std::any_of(kept_.begin(), kept_.end(), other) ||
               std::any_of(winners.begin(), winners.end(), other);
    };
    return images_.mirroredByStronger({c.baseBin, c.direction}, c.firstTick, c.reach / 2, sendsOtherWord);
}

bool CollisionFilter::loses(const Kept &c, const Kept &h, std::span<const Kept> batch) const {
    if (imageOf(c, h, batch))
        return true;
    if (!sharedBins(c, h))
        return dominated(c, h);
    const int64_t dt = c.firstTick - h.firstTick;
    const bool sameTime = startTogether(dt);
    const bool overlapping = overlapInTime(dt);
    if (sameTime && c.word == h.word)
        return true;
    if (oneTransmission(c, h))
        return worseReading(c.candidate, h.candidate);
    if (dominated(c, h))
        return true;
    if (overlapping && !sameTime && c.direction == h.direction && c.word != h.word &&
        c.fit < kOffChannelFit * h.fit)
        return true;
    if (overlapping && c.direction != h.direction && onMirrorTiming(dt) &&
        c.splitVotes >= h.splitVotes + kMirrorMoreSplitVotes && c.fit < kMirrorFit * h.fit)
        return true;
    if (!sameTime)
        return false;
    if (c.score < kClearlyWorse * h.score)
        return true;
    const bool sameBins = c.lowBin == h.lowBin && c.highBin == h.highBin;
    return sameBins && c.direction != h.direction && c.splitVotes >= h.splitVotes;
}

void CollisionFilter::add(std::vector<WordCandidate> &&words, int64_t tick, bool blockEnd,
                          const std::vector<Detector> &detectors, std::vector<WordCandidate> &out,
                          const ParallelFor &parallelFor) {
    waiting_.insert(waiting_.end(), words.begin(), words.end());
    if (waiting_.empty())
        return;
    std::sort(waiting_.begin(), waiting_.end(), [](const WordCandidate &a, const WordCandidate &b) {
        if (a.score != b.score)
            return a.score > b.score;
        return a.detector < b.detector;
    });
    // Greedy by fit: a word survives when nothing settled or better collides with it.
    std::vector<Kept> winners;
    std::vector<WordCandidate> still;
    std::vector<Kept> all;
    for (const WordCandidate &c : waiting_)
        all.push_back(describe(c, detectors[size_t(c.detector)]));
    noteImages(all);
    // Whether a word is a product of a stronger one depends on the words
    // alone, not on which of them win: they are tested at once, a few to a
    // task, on the pool's threads when there are enough of them to be worth
    // waking it.
    constexpr size_t kTestsPerTask = 8;
    std::vector<ProductVerdict> product(all.size());
    const size_t tasks = (all.size() + kTestsPerTask - 1) / kTestsPerTask;
    // A word settles a word period after it was reported, or kSettleTicks
    // after it at the block's end unless its verdict awaits its source.
    const auto age = [&](size_t n) { return tick - waiting_[n].decidedTick; };
    const auto settlingEarly = [&](size_t n) {
        return blockEnd && age(n) >= kSettleTicks && age(n) < kWordTicks;
    };
    forEachIndex(tasks > 1 ? parallelFor : ParallelFor{}, tasks, [&](size_t t) {
        for (size_t n = t * kTestsPerTask; n < std::min(all.size(), (t + 1) * kTestsPerTask); ++n)
            product[n] = productOfStronger(all[n], all, settlingEarly(n));
    });
    const std::vector<uint8_t> image = imagesAmong(all);
    const size_t first = out.size();
    for (size_t i = 0; i < waiting_.size(); ++i) {
        const WordCandidate &c = waiting_[i];
        const Kept &k = all[i];
        auto beats = [&](const Kept &h) { return loses(k, h, all); };
        const bool isLone = lone(k, all);
        // A far better fitting word dominates whatever its order by score, a
        // call its clipping images (on the other sideband, which may fit
        // better than it, also where its own word was not read; on its own,
        // a copy on other bins, in quieter ones of higher score though
        // weaker), and at full scale a reading of one transmission another
        // reading of it of higher score but a worse typical symbol.
        const bool beaten =
            std::any_of(kept_.begin(), kept_.end(), beats) ||
            std::any_of(winners.begin(), winners.end(), beats) ||
            std::any_of(all.begin(), all.end(),
                        [&](const Kept &h) {
                            return dominated(k, h) ||
                                   (oneTransmission(k, h) && typicalFitDecides(k.candidate, h.candidate) &&
                                    worseReading(k.candidate, h.candidate));
                        }) ||
            image[i] || product[i] == ProductVerdict::Product || (isLone && loneImage(k, winners));
        // A lone word at full scale waits until every reading of its word
        // can have been reported (kMirrorWaitTicks): the call's own, when
        // this one is its image, comes as late as two word periods after it.
        const bool awaitsMirror = isLone && tick < c.endTick + kMirrorWaitTicks;
        const bool settled = (age(i) >= kWordTicks && (blockEnd || !awaitsMirror)) ||
                             (settlingEarly(i) && product[i] != ProductVerdict::Awaited);
        if (!beaten)
            winners.push_back(k);
        if (!settled)
            still.push_back(c);
        else if (!beaten)
            out.push_back(c);
    }
    int64_t newest = 0;
    for (size_t i = first; i < out.size(); ++i) {
        kept_.push_back(describe(out[i], detectors[size_t(out[i].detector)]));
        newest = std::max(newest, out[i].firstTick());
    }
    for (const Kept &h : kept_)
        newest = std::max(newest, h.firstTick);
    std::erase_if(kept_, [&](const Kept &h) { return h.firstTick < newest - kMemoryTicks; });
    images_.forget(newest - kMemoryTicks);
    waiting_ = std::move(still);
    std::sort(out.begin() + std::ptrdiff_t(first), out.end(),
              [](const WordCandidate &a, const WordCandidate &b) {
                  if (a.endTick != b.endTick)
                      return a.endTick < b.endTick;
                  return a.detector < b.detector;
              });
}

} // namespace aledec::demod
