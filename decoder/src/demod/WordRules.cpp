#include "demod/WordRules.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <span>
#include <utility>

#include "codec/AleWord.h"
#include "codec/CharSet.h"

namespace aledec::demod {
namespace {

float maxDiscrepancy(const codec::WordDecision &d) {
    return d.discrepancy[0] > d.discrepancy[1] ? d.discrepancy[0] : d.discrepancy[1];
}

// The soft decision is clear of its runner-up in both halves, and a word
// outside the address characters fits its tones well.
bool confident(const WordCandidate &c) {
    const codec::WordDecision &d = c.decision;
    return d.margin[0] >= kMinMargin && d.margin[1] >= kMinMargin &&
           (codec::allInBasic38(d.chars) || toneFit(c) >= kTextContrast);
}

// At most kStrongRelaxedCorrections in each half: within hard decoding's reach.
bool withinHardReach(const codec::WordDecision &d) { return d.maxCorrections() <= kStrongRelaxedCorrections; }

// Whether the strong words' rules judge c.
bool judgedStrong(const WordCandidate &c) { return c.contrast >= kWeakContrast && !brightInAFew(c); }

// A word of strong contrast has its tone strongest in most symbols.
bool agreesAsStrong(const WordCandidate &c) { return !judgedStrong(c) || c.agreement >= kStrongAgreement; }

// The weak rules with at most maxOverruled average bits overruled per half.
bool weakRulesPass(const WordCandidate &c, float maxOverruled) {
    const codec::WordDecision &d = c.decision;
    return maxDiscrepancy(d) <= maxOverruled && d.nonUnanimous <= kMaxSplitVotes &&
           d.corrections[0] + d.corrections[1] <= kMaxWeakCorrections &&
           (!brightInAFew(c) || withinHardReach(d));
}

// A strong word's split votes within the relaxed rules' limit for its
// corrections, or, off full scale, within what a word on its own sideband
// splits (kMaxSplitVotes) with its soft decision far clear of its runner-up
// (kStrongClearMargin).
bool strongRelaxedSplit(const WordCandidate &c) {
    const codec::WordDecision &d = c.decision;
    const bool clear = d.soft && !c.atFullScale && d.nonUnanimous <= kMaxSplitVotes &&
                       d.margin[0] >= kStrongClearMargin && d.margin[1] >= kStrongClearMargin;
    return clear || d.nonUnanimous <= kStrongRelaxedSplitVotes[d.maxCorrections()];
}

bool addressCharacters(const codec::WordDecision &d) {
    return d.preamble != codec::CMD && codec::allInBasic38(d.chars);
}

// Words that carry an address (TO, TIS, TWAS, FROM, THRU) hold only address
// characters; what DATA, REP and CMD words may hold depends on their place
// (fitsAfter).
bool addressWordCharacters(const codec::WordDecision &d) {
    switch (d.preamble) {
    case codec::THRU:
    case codec::TO:
    case codec::TWAS:
    case codec::FROM:
    case codec::TIS: return codec::allInBasic38(d.chars);
    default: return true;
    }
}

} // namespace

// Whether a decision whose first half is this could pass the strict or the
// relaxed rules (a test for codec::FirstHalfTest): its runner-up is not too
// near, and it overruled little enough for a weak word or corrected little
// enough for a strong one (a NaN discrepancy does not count, as in
// maxDiscrepancy).
bool firstHalfAcceptable(const codec::WordDecision &d) {
    return d.margin[0] >= kMinMargin && d.corrections[0] <= kMaxWeakCorrections &&
           (!(d.discrepancy[0] > kRelaxedDiscrepancy) || d.corrections[0] <= kStrongRelaxedCorrections);
}

bool typicalSymbolLikeNoise(const WordCandidate &c) { return c.typicalFit < kClippedTypicalFit; }

bool clippingProduct(const WordCandidate &c) {
    return c.atFullScale && (typicalSymbolLikeNoise(c) || c.toneConcentration > kClippedConcentration);
}

bool besideFarStronger(const WordCandidate &c, const WordCandidate &source) {
    return !c.atFullScale && c.symbolsMeasured && source.power() >= kClippingSourcePower * c.power();
}

bool productOfFarStronger(const WordCandidate &c, const WordCandidate &source) {
    return besideFarStronger(c, source) && typicalSymbolLikeNoise(c);
}

bool clippingMayHaveMade(const WordCandidate &c, const WordCandidate &source) {
    return c.atFullScale || besideFarStronger(c, source);
}

int offToneSymbols(const float *energies, const BeyondTones &beyond, float ownLevel) {
    // A signal that fills the bins beyond in most symbols is a neighbour (or
    // its leakage), not the word's transmission moved beyond them; so is one
    // far above the word there that goes on further out.
    const auto &near = beyond.near;
    const auto quiet =
        std::count_if(near.begin(), near.end(), [&](float b) { return b * kOffToneQuiet <= ownLevel; });
    if (2 * quiet < kWordSymbols)
        return 0;
    const float brightestBeyond = *std::max_element(near.begin(), near.end());
    if (brightestBeyond > kOffToneOwnLevel * ownLevel && beyond.fartherPeak > kOffToneNeighbour * ownLevel)
        return 0;
    int count = 0;
    for (int s = 0; s < kWordSymbols; ++s) {
        const float b = near[size_t(s)];
        if (b * kOffToneOwnLevel < ownLevel || b > kOffToneOwnLevel * ownLevel)
            continue;
        const float *symbol = energies + s * kTones;
        const float brightest = *std::max_element(symbol, symbol + kTones);
        if (b >= kOffToneAbove * brightest && brightest * kOffToneEmpty <= ownLevel)
            ++count;
    }
    return count;
}

bool mayBeOffItsTones(const WordCandidate &c) {
    // (A fit below kRepeatFit no rule takes, whatever lies beyond its tones.)
    return !c.atFullScale && c.decision.corrections[0] + c.decision.corrections[1] >= kOffToneCorrections &&
           toneFit(c) >= kRepeatFit;
}

bool mayBeReadElsewhere(const WordCandidate &c) {
    // (A word splitting fewer votes than kOtherPlacementVoteGain has no
    // placement that splits that many fewer.)
    return !c.atFullScale && c.decision.nonUnanimous >= kOtherPlacementVoteGain &&
           c.decision.nonUnanimous <= kMaxSplitVotes && toneFit(c) >= kRepeatFit;
}

bool placementLookedAt(const WordCandidate &c, const TonePlacement &p) {
    return p.direction < 0 ||
           c.decision.corrections[0] + c.decision.corrections[1] >= kOtherPlacementCorrections;
}

bool readBetterThere(const WordCandidate &c, const PlacementReading &there) {
    return there.word != c.decision.word &&
           there.splitVotes + kOtherPlacementVoteGain <= c.decision.nonUnanimous &&
           there.contrast >= c.contrast;
}

bool offItsTones(const WordCandidate &c) {
    return (mayBeOffItsTones(c) && c.offToneSymbols >= kOffToneSymbols) || c.readBetterElsewhere;
}

namespace {

// A reading that is not a word sent on this detector's tones: a clipping
// product, or a transmission lying off them.
bool readFromElsewhere(const WordCandidate &c) { return clippingProduct(c) || offItsTones(c); }

} // namespace

void overlaySourceTones(const WordCandidate &c, const WordCandidate &source, int8_t (&tones)[kWordSymbols]) {
    const auto sent = codec::wordTones(source.decision.word);
    for (int s = 0; s < kWordSymbols; ++s) {
        // Frames from the source's first symbol to c's symbol s; the source's
        // symbol starting nearest it, when within a frame of it.
        const int64_t frames = c.firstTick() + int64_t(s) * kTicksPerSymbol - source.firstTick();
        if (frames < -1 || tones[s] >= 0)
            continue;
        const int64_t j = (frames + kTicksPerSymbol / 2) / kTicksPerSymbol;
        const int64_t off = frames - j * kTicksPerSymbol;
        if (j < kWordSymbols && off >= -1 && off <= 1)
            tones[s] = int8_t(sent[size_t(j)]);
    }
}

StraddledTones::StraddledTones() {
    std::fill(std::begin(first), std::end(first), int8_t(-1));
    std::fill(std::begin(second), std::end(second), int8_t(-1));
}

void overlayStraddledTones(const WordCandidate &c, const WordCandidate &source, StraddledTones &tones) {
    const auto sent = codec::wordTones(source.decision.word);
    for (int s = 0; s < kWordSymbols; ++s) {
        const int64_t frames = c.firstTick() + int64_t(s) * kTicksPerSymbol - source.firstTick();
        if (frames < 0 || tones.first[s] >= 0)
            continue;
        // Frames into the source's symbol j: more than one from either edge
        // is the middle of it, where c's symbol takes its second half and
        // the first half of the next.
        const int64_t j = frames / kTicksPerSymbol;
        const int64_t into = frames - j * kTicksPerSymbol;
        if (into > 1 && into < kTicksPerSymbol - 1 && j + 1 < kWordSymbols) {
            tones.first[s] = int8_t(sent[size_t(j)]);
            tones.second[s] = int8_t(sent[size_t(j + 1)]);
        }
    }
}

bool sourceToneKnown(const int8_t (&sourceTones)[kWordSymbols], const StraddledTones &straddled, int s) {
    return sourceTones[s] >= 0 || (straddled.first[s] >= 0 && straddled.second[s] >= 0);
}

float drawnShare(const WordCandidate &c, const int8_t (&sourceTones)[kWordSymbols], int &counted) {
    const auto tones = codec::wordTones(c.decision.word);
    // explained[m][b]: the lit symbols whose tone is (m − kMaxDrawnSlope) times
    // the source's plus (b − kOffsets), over every slope and offset.
    constexpr int kSlopes = 2 * kMaxDrawnSlope + 1;
    constexpr int kOffsets = kMaxDrawnSlope * (kTones - 1);
    int explained[kSlopes][2 * kOffsets + kTones] = {};
    counted = 0;
    for (int s = 0; s < kWordSymbols; ++s) {
        if (!((c.litSymbols >> s) & 1u) || sourceTones[s] < 0)
            continue;
        ++counted;
        for (int m = 0; m < kSlopes; ++m)
            ++explained[m][tones[size_t(s)] - (m - kMaxDrawnSlope) * sourceTones[s] + kOffsets];
    }
    int best = 0;
    for (int m = 0; m < kSlopes; ++m)
        if (m != kMaxDrawnSlope) // slope 0, one tone throughout, tells nothing of the source
            best = std::max(best, *std::max_element(std::begin(explained[m]), std::end(explained[m])));
    return counted > 0 ? float(best) / float(counted) : 0.0f;
}

bool drawnFrom(const WordCandidate &c, const WordCandidate &source,
               const int8_t (&sourceTones)[kWordSymbols]) {
    int counted = 0;
    const float share = drawnShare(c, sourceTones, counted);
    return clippingMayHaveMade(c, source) && counted >= kMinDrawnSymbols && share >= kDrawnShare;
}

float pairDrawnShare(const WordCandidate &c, const int8_t (&first)[kWordSymbols],
                     const int8_t (&second)[kWordSymbols], int &counted) {
    // The third-order maps: a times the first source's tone plus b times the
    // second's, |a| + |b| = 3, either sign each.
    constexpr int kMaps[][2] = {{2, 1}, {2, -1}, {-2, 1}, {-2, -1}, {1, 2}, {1, -2}, {-1, 2}, {-1, -2}};
    constexpr int kMapCount = int(std::size(kMaps));
    constexpr int kLowest = -3 * (kTones - 1); // the least a tone less a map can be
    int explained[kMapCount][7 * (kTones - 1) + 1] = {};
    const auto tones = codec::wordTones(c.decision.word);
    counted = 0;
    for (int s = 0; s < kWordSymbols; ++s) {
        if (!((c.litSymbols >> s) & 1u) || first[s] < 0 || second[s] < 0)
            continue;
        ++counted;
        for (int m = 0; m < kMapCount; ++m)
            ++explained[m][tones[size_t(s)] - kMaps[m][0] * first[s] - kMaps[m][1] * second[s] - kLowest];
    }
    int best = 0;
    for (const auto &row : explained)
        best = std::max(best, *std::max_element(std::begin(row), std::end(row)));
    return counted > 0 ? float(best) / float(counted) : 0.0f;
}

bool drawnFromPair(const WordCandidate &c, const int8_t (&first)[kWordSymbols],
                   const int8_t (&second)[kWordSymbols]) {
    int counted = 0;
    const float share = pairDrawnShare(c, first, second, counted);
    return c.atFullScale && counted >= kMinDrawnSymbols && share >= kDrawnShare;
}

bool drawnFrom(const WordCandidate &c, const WordCandidate &source) {
    int8_t tones[kWordSymbols];
    std::fill(std::begin(tones), std::end(tones), int8_t(-1));
    overlaySourceTones(c, source, tones);
    return drawnFrom(c, source, tones);
}

float mappedShare(const WordCandidate &c, const int8_t (&sourceTones)[kWordSymbols], int &counted) {
    const auto tones = codec::wordTones(c.decision.word);
    int told[kTones][kTones] = {}; // lit symbols by the source's tone and the word's
    counted = 0;
    for (int s = 0; s < kWordSymbols; ++s) {
        if (!((c.litSymbols >> s) & 1u) || sourceTones[s] < 0 || sourceTones[s] >= kTones)
            continue;
        ++counted;
        ++told[sourceTones[s]][tones[size_t(s)]];
    }
    int explained = 0; // by the table sending each of the source's tones to its most told one
    for (const auto &row : told)
        explained += *std::max_element(std::begin(row), std::end(row));
    return counted > 0 ? float(explained) / float(counted) : 0.0f;
}

bool mappedFrom(const WordCandidate &c, const WordCandidate &source,
                const int8_t (&sourceTones)[kWordSymbols]) {
    if (!clippingMayHaveMade(c, source) || !(source.power() >= kMappedPowerRatio * c.power()))
        return false;
    int counted = 0;
    const float share = mappedShare(c, sourceTones, counted);
    return counted >= kMinMappedSymbols && share >= kMappedShare;
}

namespace {

// Bin b of a spectrum of n bins centred on 0, folded back into it. A harmonic
// lies a few spectra out: whole spectra are taken off or added one at a time,
// each step exact (n is a whole number of bins), as fmod's remainder is.
double foldedBin(double b, double n) {
    double x = b + n / 2;
    if (!(std::abs(x) < 64 * n))
        x = std::fmod(x, n);
    while (x >= n)
        x -= n;
    while (x < 0)
        x += n;
    return x - n / 2;
}

// The chance that at least `matched` of the symbols match, each independently
// with its probability in `odds`.
double chanceOfAtLeast(int matched, const float *odds, int count) {
    if (matched <= 0)
        return 1.0;
    // ways[m]: the chance of m matches so far, ways[matched] of that many or more.
    double ways[kWordSymbols + 1] = {1.0};
    for (int s = 0; s < count; ++s) {
        ways[matched] += ways[matched - 1] * odds[s];
        for (int m = std::min(s + 1, matched - 1); m >= 0; --m)
            ways[m] = ways[m] * (1.0 - odds[s]) + (m > 0 ? ways[m - 1] * odds[s] : 0.0);
    }
    return ways[matched];
}

} // namespace

namespace {

// Of each tone the source may send, the word's tones that harmonic n of it
// lights (within kHarmonicBins: one, or the two it lies between), where
// landing(n, bin) is where harmonic n of a source tone at baseband bin
// `bin` lies; false when it lights none.
template <typename Landing>
bool tonesLit(TonePosition at, TonePosition sourceAt, int harmonic, Landing landing,
              uint8_t (&litBy)[kTones]) {
    bool any = false;
    for (int tone = 0; tone < kTones; ++tone) {
        litBy[tone] = 0;
        const double source = sourceAt.bin + sourceAt.direction * sourceAt.toneStep * tone;
        const double steps = (landing(harmonic, source) - at.bin) * at.direction / at.toneStep;
        for (const double near : {std::floor(steps), std::floor(steps) + 1})
            if (near >= 0 && near < kTones && std::abs(steps - near) * at.toneStep <= kHarmonicBins)
                litBy[tone] = uint8_t(litBy[tone] | (1u << int(near)));
        any = any || litBy[tone] != 0;
    }
    return any;
}

// How a word not drawn from the source is taken to choose its tones, for
// followsHarmonic: each as likely, or as often as the word itself uses each
// (filler characters and shared addresses make real words use a few tones
// far more than others), the symbols where a lit tone is the source's own
// then telling nothing (two real words with characters in common send the
// same tones in the same symbols: a DATA 0@@ followed another call's 13th
// harmonic in 11 of 23 symbols, by chance 1e-6 if its tones were even,
// where that harmonic lit its tone 0 when the call sent tone 0).
enum class ChanceModel { EvenTones, OwnTones };

// A word's tone in each symbol, and how many symbols send each tone.
struct WordToneUse {
    std::array<uint8_t, kWordSymbols> tones;
    int uses[kTones] = {};
    explicit WordToneUse(uint32_t word) : tones(codec::wordTones(word)) {
        for (const uint8_t tone : tones)
            ++uses[tone];
    }
};

// Of the symbols in which the source's tones light any of the word's
// (`reached`, bit s for symbol s), whether the word's tone is a lit one so
// often that chance would make it so less than the limit of the time; and
// the symbols in which the source's tone is known (`known`).
struct LitTonesVerdict {
    bool follows = false;
    uint64_t reached = 0;
    uint64_t known = 0;
};

// The source's tones in symbol s: one, or the two it straddles where both
// are known; −1 where none.
std::array<int8_t, 2> sourceTonesIn(const int8_t (&sourceTones)[kWordSymbols],
                                    const StraddledTones &straddled, int s) {
    if (sourceTones[s] >= 0 || straddled.first[s] < 0 || straddled.second[s] < 0)
        return {sourceTones[s], -1};
    return {straddled.first[s], straddled.second[s]};
}

// The verdict on the word's tones against those that litBy (of each tone the
// source may send, the tones of the word's detector it lights) names, in the
// symbols where the source's tone lights any (see followsHarmonic).
LitTonesVerdict followsLitTones(const WordToneUse &word, const int8_t (&sourceTones)[kWordSymbols],
                                const StraddledTones &straddled, const uint8_t (&litBy)[kTones],
                                ChanceModel model, double chance) {
    const auto &tones = word.tones;
    const auto &uses = word.uses;
    int predicted = 0;
    int matched = 0;
    uint64_t reached = 0;
    uint64_t known = 0;
    float odds[kWordSymbols]; // of a word not drawn from it having a lit tone there
    for (int s = 0; s < kWordSymbols; ++s) {
        const std::array<int8_t, 2> sent = sourceTonesIn(sourceTones, straddled, s);
        uint8_t lit = 0;
        uint8_t own = 0;
        for (const int8_t tone : sent)
            if (tone >= 0 && tone < kTones) {
                lit = uint8_t(lit | litBy[tone]);
                own = uint8_t(own | (1u << tone));
            }
        if (sourceToneKnown(sourceTones, straddled, s))
            known |= uint64_t(1) << s;
        if (lit == 0)
            continue;
        reached |= uint64_t(1) << s;
        if (model == ChanceModel::OwnTones && (lit & own) != 0)
            continue;
        int likely = 0;
        for (int tone = 0; tone < kTones; ++tone)
            likely += (lit >> tone) & 1u ? (model == ChanceModel::OwnTones ? uses[tone] : 1) : 0;
        odds[predicted++] = float(likely) / float(model == ChanceModel::OwnTones ? kWordSymbols : kTones);
        matched += (lit >> tones[size_t(s)]) & 1u;
    }
    return {predicted >= kMinHarmonicSymbols && chanceOfAtLeast(matched, odds, predicted) < chance, reached,
            known};
}

// Whether a word at full scale is lit (litSymbols) in so many of the symbols
// where the source's tone is known and no harmonic of it reaches the word's
// tones that it is sent itself there (kSentItselfLitShare).
bool litWhereNoHarmonicReaches(const WordCandidate &c, const LitTonesVerdict &harmonics) {
    const uint64_t unreached = harmonics.known & ~harmonics.reached;
    const int count = std::popcount(unreached);
    return count >= kMinHarmonicSymbols &&
           float(std::popcount(c.litSymbols & unreached)) >= kSentItselfLitShare * float(count);
}

// How followsHarmonic treats a word whose tone is lit where no harmonic
// reaches: as its product all the same (a transmitter's harmonics off full
// scale, where litSymbols is not known), or as sent itself
// (litWhereNoHarmonicReaches: a converter's or a transmitter's at full scale).
enum class LitElsewhere { Ignored, SentItself };

// Whether c follows one of `harmonics` of the source (see kClippingHarmonics),
// or all of them at once (the source sends them together: a word may follow
// four, each in too few symbols to tell alone): over at least
// kMinHarmonicSymbols in which they land on c's tones, c's tone is a lit one
// more often than chance would make it, less than kHarmonicChance of the time
// for one harmonic, kTogetherChance for all (kLeaningChanceScale times as
// often where the evidence asked is whether it leans that way).
template <typename Landing>
bool followsHarmonic(const WordCandidate &c, TonePosition at, const int8_t (&sourceTones)[kWordSymbols],
                     const StraddledTones &straddled, TonePosition sourceAt, std::span<const int> harmonics,
                     Landing landing, ChanceModel model, LitElsewhere elsewhere, Evidence evidence,
                     double searched = 1.0) {
    if (at.toneStep <= 0)
        return false;
    const double scale = (evidence == Evidence::Leaning ? kLeaningChanceScale : 1.0) / searched;
    const WordToneUse word(c.decision.word);
    uint8_t together[kTones] = {};
    int landed = 0;
    bool follows = false;
    for (const int harmonic : harmonics) {
        uint8_t litBy[kTones];
        if (!tonesLit(at, sourceAt, harmonic, landing, litBy))
            continue;
        follows =
            follows ||
            followsLitTones(word, sourceTones, straddled, litBy, model, kHarmonicChance * scale).follows;
        if (follows && elsewhere == LitElsewhere::Ignored)
            return true;
        for (int tone = 0; tone < kTones; ++tone)
            together[tone] = uint8_t(together[tone] | litBy[tone]);
        ++landed;
    }
    if (!follows && landed < 2)
        return false;
    const LitTonesVerdict all =
        followsLitTones(word, sourceTones, straddled, together, model, kTogetherChance * scale);
    follows = follows || (landed > 1 && all.follows);
    return follows && !(elsewhere == LitElsewhere::SentItself && litWhereNoHarmonicReaches(c, all));
}

// Where harmonic n of a converter's clipping of a tone at baseband bin f
// lies, the converter's centre at bin `centre` of the recording: n times the
// tone's bin from that centre, folded into the band.
auto converterLanding(int binsPerRate, double centre = 0.0) {
    return
        [binsPerRate, centre](int n, double f) { return foldedBin(n * (f - centre) + centre, binsPerRate); };
}

// How often the word sends each tone while the source sends each: in the
// symbols where the source's tone is known, or the two it straddles.
using TonePairs = std::array<std::array<uint8_t, kTones>, kTones>; // [source tone][word tone]
TonePairs tonePairs(const WordToneUse &word, const int8_t (&sourceTones)[kWordSymbols],
                    const StraddledTones &straddled) {
    TonePairs pairs{};
    for (int s = 0; s < kWordSymbols; ++s) {
        for (const int8_t tone : sourceTonesIn(sourceTones, straddled, s))
            if (tone >= 0 && tone < kTones)
                ++pairs[size_t(tone)][word.tones[size_t(s)]];
    }
    return pairs;
}

// The converter's centre about which harmonic n of the source lands on the
// word's tone in the most symbols, within kHarmonicBins of each; false where
// fewer than `fewest`. Each pair of tones sent together names the centre c
// that puts the harmonic of the source's on the word's, n·(f − c) + c = b;
// centres 1/|n − 1| of the band apart fold it to the same bin, so c is taken
// over that period. The centre is halfway between the outer ones of the
// densest cluster (a harmonic between two tones names both).
bool likeliestCentre(const TonePairs &pairs, TonePosition at, TonePosition sourceAt, int harmonic,
                     int binsPerRate, int fewest, double &centre) {
    const double period = double(binsPerRate) / std::abs(harmonic - 1);
    const double width = 2.0 * kHarmonicBins / std::abs(harmonic - 1);
    struct Named {
        double centre;
        int symbols;
    };
    std::array<Named, 2 * kTones * kTones> named;
    size_t count = 0;
    for (int t = 0; t < kTones; ++t) {
        const double f = sourceAt.bin + sourceAt.direction * sourceAt.toneStep * t;
        for (int w = 0; w < kTones; ++w) {
            if (pairs[size_t(t)][size_t(w)] == 0)
                continue;
            const double b = at.bin + at.direction * at.toneStep * w;
            const double x = (harmonic * f - b) / (harmonic - 1);
            named[count++] = {x - period * std::floor(x / period), pairs[size_t(t)][size_t(w)]};
        }
    }
    const auto end = named.begin() + std::ptrdiff_t(count);
    std::sort(named.begin(), end, [](const Named &a, const Named &b) { return a.centre < b.centre; });
    // Centres just past the period's end meet those at its start.
    for (size_t i = 0, n = count; i < n && named[i].centre < width; ++i)
        named[count++] = {named[i].centre + period, named[i].symbols};
    int best = 0;
    int inWindow = 0;
    for (size_t first = 0, last = 0; last < count; ++last) {
        inWindow += named[last].symbols;
        while (named[last].centre - named[first].centre > width)
            inWindow -= named[first++].symbols;
        if (inWindow > best) {
            best = inWindow;
            centre = (named[first].centre + named[last].centre) / 2;
        }
    }
    return best >= fewest;
}

// Whether c follows one of kCentreHarmonics of the source about some
// converter centre other than the recording's: the likeliest centre for
// each, judged against the limits divided by the centres there are to
// choose from.
bool harmonicAboutSomeCentre(const WordCandidate &c, TonePosition at,
                             const int8_t (&sourceTones)[kWordSymbols], const StraddledTones &straddled,
                             TonePosition sourceAt, int binsPerRate) {
    const WordToneUse word(c.decision.word);
    const TonePairs pairs = tonePairs(word, sourceTones, straddled);
    const double centres = double(binsPerRate) / (2.0 * kHarmonicBins);
    // A symbol where the harmonic lands matches by chance one time in
    // kTones at least: fewer than this many matching cannot pass the limit.
    const int fewest =
        std::max(kMinHarmonicSymbols,
                 int(std::floor(std::log(kHarmonicChance / centres) / std::log(1.0 / kTones))) + 1);
    return std::any_of(std::begin(kCentreHarmonics), std::end(kCentreHarmonics), [&](int n) {
        double centre = 0;
        if (!likeliestCentre(pairs, at, sourceAt, n, binsPerRate, fewest, centre))
            return false;
        const int one[] = {n};
        return followsHarmonic(c, at, sourceTones, straddled, sourceAt, one,
                               converterLanding(binsPerRate, centre), ChanceModel::EvenTones,
                               LitElsewhere::SentItself, Evidence::Verdict, centres);
    });
}

// Where the source's frequency error arises: after its audio clips (its
// oscillator, the receiver's tuning), which moves every harmonic as far as
// the tones, or in the tones themselves, which moves harmonic n n times as far.
enum class FrequencyError { AfterClipping, InTheTones };
constexpr FrequencyError kFrequencyErrors[] = {FrequencyError::AfterClipping, FrequencyError::InTheTones};

// Where harmonic n of a transmitter's audio tone lies: its dial (three tone
// steps below tone 0, at 750 Hz, moved by the frequency error where that
// arises after the clipping) plus n times the tone's audio, on its sideband,
// folded into the band.
auto transmitterLanding(TonePosition sourceAt, int binsPerRate, FrequencyError error) {
    const double stepsBelowTone0 = codec::kFirstToneHz / codec::kToneSpacingHz;
    const double dial = sourceAt.bin - (error == FrequencyError::InTheTones ? sourceAt.offset : 0.0) -
                        sourceAt.direction * sourceAt.toneStep * stepsBelowTone0;
    return [dial, binsPerRate](int n, double f) { return foldedBin(dial + n * (f - dial), binsPerRate); };
}

} // namespace

bool harmonicOf(const WordCandidate &c, TonePosition at, const int8_t (&sourceTones)[kWordSymbols],
                const StraddledTones &straddled, TonePosition sourceAt, int binsPerRate, Evidence evidence) {
    if (!c.atFullScale || binsPerRate <= 0)
        return false;
    return followsHarmonic(c, at, sourceTones, straddled, sourceAt, kClippingHarmonics,
                           converterLanding(binsPerRate), ChanceModel::EvenTones, LitElsewhere::SentItself,
                           evidence) ||
           (evidence == Evidence::Verdict &&
            harmonicAboutSomeCentre(c, at, sourceTones, straddled, sourceAt, binsPerRate));
}

bool splatterLands(TonePosition at, TonePosition sourceAt, int binsPerRate) {
    if (binsPerRate <= 0 || at.toneStep <= 0)
        return false;
    uint8_t litBy[kTones];
    return std::any_of(std::begin(kFrequencyErrors), std::end(kFrequencyErrors), [&](FrequencyError error) {
        return std::any_of(std::begin(kSplatterHarmonics), std::end(kSplatterHarmonics), [&](int n) {
            return tonesLit(at, sourceAt, n, transmitterLanding(sourceAt, binsPerRate, error), litBy);
        });
    });
}

bool splatterOf(const WordCandidate &c, TonePosition at, const int8_t (&sourceTones)[kWordSymbols],
                const StraddledTones &straddled, TonePosition sourceAt, int binsPerRate, Evidence evidence) {
    return binsPerRate > 0 &&
           std::any_of(std::begin(kFrequencyErrors), std::end(kFrequencyErrors), [&](FrequencyError error) {
               return followsHarmonic(c, at, sourceTones, straddled, sourceAt, kSplatterHarmonics,
                                      transmitterLanding(sourceAt, binsPerRate, error), ChanceModel::OwnTones,
                                      c.atFullScale ? LitElsewhere::SentItself : LitElsewhere::Ignored,
                                      evidence);
           });
}

bool typicalFitDecides(const WordCandidate &c, const WordCandidate &other) {
    const int64_t dt = c.firstTick() - other.firstTick();
    return c.atFullScale && other.atFullScale && c.decision.word != other.decision.word && startTogether(dt);
}

bool worseReading(const WordCandidate &c, const WordCandidate &other) {
    if (typicalFitDecides(c, other))
        return std::pair(c.typicalFit, c.score) <= std::pair(other.typicalFit, other.score);
    return c.score <= other.score;
}

bool sameClippedWord(const WordCandidate &c, const WordCandidate &other) {
    const int64_t dt = c.firstTick() - other.firstTick();
    return c.atFullScale && c.decision.word == other.decision.word && startTogether(dt);
}

int secondImageBin(int bin, int mirrorBin) { return -2 * bin - mirrorBin; }

bool clippingImage(const WordCandidate &c, const WordCandidate &other, float cEvidence, float otherEvidence) {
    if (!sameClippedWord(c, other))
        return false;
    const float strength = c.power() + cEvidence;
    const float otherStrength = other.power() + otherEvidence;
    return strength < otherStrength || (strength == otherStrength && c.detector > other.detector);
}

bool brightInAFew(const WordCandidate &c) {
    return c.atFullScale && c.contrast >= kWeakContrast && c.contrast < kBrightFewContrast &&
           c.typicalFit < kStrongTypicalFit;
}

bool acceptsStrict(const WordCandidate &c) {
    const codec::WordDecision &d = c.decision;
    if (!d.ok || toneFit(c) < kStrictContrast || !addressCharacters(d) || !confident(c) ||
        readFromElsewhere(c))
        return false;
    if (judgedStrong(c) || !d.soft)
        return d.maxCorrections() <= 1 && d.nonUnanimous <= kStrongStrictSplitVotes && agreesAsStrong(c);
    return weakRulesPass(c, kStrictDiscrepancy);
}

namespace {

// The relaxed rules with a tone fit of at least minFit.
bool relaxedWithFit(const WordCandidate &c, float minFit) {
    const codec::WordDecision &d = c.decision;
    if (!d.ok || toneFit(c) < minFit || !addressWordCharacters(d) || !confident(c) || readFromElsewhere(c))
        return false;
    if (judgedStrong(c) || !d.soft)
        return withinHardReach(d) && strongRelaxedSplit(c) && agreesAsStrong(c);
    return weakRulesPass(c, kRelaxedDiscrepancy);
}

} // namespace

bool acceptsRelaxed(const WordCandidate &c) { return relaxedWithFit(c, kRelaxedContrast); }

bool acceptsHeldRepeat(const WordCandidate &c, uint32_t held) {
    return c.decision.word == held && c.contrast < kWeakContrast && relaxedWithFit(c, kRepeatFit);
}

AddressPart addressPart(int preamble, AddressPart previous) {
    switch (preamble) {
    case codec::THRU:
    case codec::TO:
    case codec::FROM: return AddressPart::Called;
    case codec::TWAS:
    case codec::TIS: return AddressPart::Conclusion;
    case codec::DATA:
    case codec::REP: return previous;
    default: return AddressPart::None;
    }
}

AddressPart partAfter(const codec::WordDecision &d, AddressPart previous) {
    if (d.preamble != codec::CMD)
        return addressPart(d.preamble, previous);
    if (codec::leadsMessageText(d.chars[0]))
        return AddressPart::MessageText;
    return codec::leadsDataCommand(d.chars[0]) ? AddressPart::CommandData : AddressPart::None;
}

bool lastsPastAMiss(AddressPart part) {
    return part == AddressPart::Conclusion || part == AddressPart::CommandData;
}

namespace {

bool charactersFit(const codec::WordDecision &d, AddressPart previous) {
    switch (d.preamble) {
    case codec::DATA:
    case codec::REP:
        switch (previous) {
        case AddressPart::Called:
        case AddressPart::Conclusion: return codec::allInBasic38(d.chars);
        case AddressPart::CommandData: return true;
        default: return codec::allInExpanded64(d.chars);
        }
    case codec::CMD: return codec::commandCharacters(d.chars);
    default: return codec::allInBasic38(d.chars);
    }
}

} // namespace

bool fitsAfter(const codec::WordDecision &d, AddressPart previous) {
    if (!charactersFit(d, previous))
        return false;
    return previous != AddressPart::Conclusion ||
           addressPart(d.preamble, previous) == AddressPart::Conclusion ||
           d.maxCorrections() < kContradictingCorrections;
}

float toneFit(const WordCandidate &c) {
    return c.contrast > c.spreadContrast ? c.contrast : c.spreadContrast;
}

bool readsBetter(const WordCandidate &a, const WordCandidate &b) {
    if (a.atFullScale || b.atFullScale)
        return a.score > b.score;
    return toneFit(a) > toneFit(b);
}

bool contradicts(const WordCandidate &c, uint32_t neighbourWord, float neighbourFit) {
    const codec::WordDecision &d = c.decision;
    const int neighbourPreamble = int(neighbourWord >> 21);
    if (addressPart(neighbourPreamble, AddressPart::None) == AddressPart::None || d.word == neighbourWord ||
        !(toneFit(c) < neighbourFit))
        return false;
    if (d.preamble == neighbourPreamble)
        return d.maxCorrections() >= kContradictingCorrections;
    // Each half is decoded alone: a miscorrected half A (the preamble's) beside
    // an intact half B.
    constexpr uint32_t kHalfB = 0xFFFu;
    return (d.word & kHalfB) == (neighbourWord & kHalfB) && d.corrections[0] >= kContradictingCorrections;
}

bool fadedTooFast(const WordCandidate &c, float previousFit) {
    const float fit = toneFit(c);
    return fit < kWeakContrast && fit * kFadeRatio < previousFit;
}

bool contradictsRepeat(const WordCandidate &c, const uint32_t (&recent)[3], float extensionFit) {
    const codec::WordDecision &d = c.decision;
    const codec::WordFields address = codec::unpackWord(recent[0]);
    const bool extension = d.preamble == codec::DATA || d.preamble == codec::REP;
    return recent[0] == recent[2] && addressPart(address.preamble, AddressPart::None) != AddressPart::None &&
           extension && int(recent[1] >> 21) == d.preamble && d.word != recent[1] &&
           d.maxCorrections() >= kContradictingCorrections && toneFit(c) < extensionFit;
}

bool acceptsRepeat(const WordCandidate &c, uint32_t earlier) {
    const codec::WordDecision &d = c.decision;
    return d.ok && d.soft && d.word == earlier && c.contrast < kWeakContrast && toneFit(c) >= kRepeatFit &&
           !readFromElsewhere(c);
}

bool acceptsLockedRepeat(const WordCandidate &c, uint32_t earlier) {
    const codec::WordDecision &d = c.decision;
    const bool clean = d.ok && d.soft && d.word == earlier && d.maxCorrections() == 0 &&
                       c.contrast < kWeakContrast && !readFromElsewhere(c);
    return clean || acceptsRepeat(c, earlier);
}

bool nearlyUndecided(const codec::WordDecision &d) {
    for (int h = 0; h < 2; ++h)
        if (d.discrepancy[h] > kUndecidedDiscrepancy && d.margin[h] < kUndecidedMargin)
            return true;
    return false;
}

bool confirms(const WordCandidate &follower, const WordCandidate &held) {
    const codec::WordDecision &d = follower.decision;
    if (d.word == held.decision.word)
        return true;
    if (brightInAFew(held) && !withinHardReach(d) && toneFit(follower) < kStrictContrast)
        return false;
    return !nearlyUndecided(d);
}

bool newOnLockTaken(const GridHistory &h, const WordCandidate &c) {
    for (int k = 0; k < h.keptCount; ++k)
        if (h.recentWords[k] == c.decision.word)
            return true;
    return !nearlyUndecided(c.decision);
}

bool acceptsAlone(const WordCandidate &c) {
    const codec::WordDecision &d = c.decision;
    return acceptsStrict(c) && d.maxCorrections() == 0 && d.nonUnanimous <= kAloneSplitVotes &&
           toneFit(c) >= kAloneContrast;
}

namespace {

// A word reported on the grid, the newest of the recent ones.
void remember(GridHistory &h, const WordCandidate &c) {
    for (int k = 2; k > 0; --k) {
        h.recentWords[k] = h.recentWords[k - 1];
        h.recentFits[k] = h.recentFits[k - 1];
        h.recentEnds[k] = h.recentEnds[k - 1];
    }
    h.recentWords[0] = c.decision.word;
    h.recentFits[0] = toneFit(c);
    h.recentEnds[0] = c.endTick;
    h.recentCount = std::min(h.recentCount + 1, 3);
    h.keptCount = std::min(h.keptCount + 1, 3);
}

// Word periods from a word ending at `earlier` to one ending at `later` on
// the same grid (which drifts by up to a frame a word); 0 when `later` lies
// off that grid: a new transmission's word, which the last one's words tell
// nothing about.
int64_t periodsBetween(int64_t earlier, int64_t later) {
    const int64_t periods = (later - earlier + kWordTicks / 2) / kWordTicks;
    const int64_t off = later - earlier - periods * kWordTicks;
    return off <= periods && off >= -periods ? periods : 0;
}

// Whether a word contradicts one of the words kept on its grid one or two
// word periods before it, or (the last three back to back) the extension of
// an address sent again.
bool contradictsKept(const GridHistory &h, const WordCandidate &c) {
    for (int k = 0; k < h.keptCount; ++k) {
        const int64_t periods = periodsBetween(h.recentEnds[k], c.endTick);
        if (periods >= 1 && periods <= 2 && contradicts(c, h.recentWords[k], h.recentFits[k]))
            return true;
    }
    return h.recentCount >= 3 && periodsBetween(h.recentEnds[0], c.endTick) == 1 &&
           contradictsRepeat(c, h.recentWords, h.recentFits[1]);
}

} // namespace

bool admitToGrid(GridHistory &h, const WordCandidate &c) {
    const int64_t gap = c.endTick - h.lastEmittedEnd;
    if (gap > kWordTicks + 2)
        h.recentCount = 0;
    if (gap > 2 * kWordTicks + 2)
        h.keptCount = 0;
    h.lastEmittedEnd = c.endTick;
    if (contradictsKept(h, c))
        return false;
    remember(h, c);
    return true;
}

} // namespace aledec::demod
