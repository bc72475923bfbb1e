#include "demod/WordSearch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "codec/AleWord.h"
#include "codec/Golay.h"
#include "demod/ToneDecision.h"
#include "engine/CpuFeatures.h"

namespace aledec::demod {
namespace {

// Scan gates. Pure noise splits 36 of 48 votes on average, a word at the
// sensitivity limit 20 to 30. The scan hands a window to the full decision
// when its votes split at most kCandidateSplitVotes times: noise does so in
// about one window in 2,000 (the three copies of each of its 48 bits agree
// one time in four).
// It was the strict rules' bar before the soft decision (a word at the
// limit split about 20) and stayed as the gate.
constexpr int kCandidateSplitVotes = 25;
// Near the sensitivity limit a word's votes often split a few more times, and
// its hard vote misses the Golay code's reach, while the soft decision still
// finds it. Noise rarely splits so few in two windows one word apart on the
// same timing phase, so such a pair is handed to the full decision too:
// noise splits 28 or fewer in about one window in 120, two such windows one
// word apart in about one pair in 14,000. It was the scan's gate before the
// soft decision, back for such pairs where a word whose hard vote had four
// errors in a half split a few more than kCandidateSplitVotes and was never
// decided.
constexpr int kNearSplitVotes = 28;

// Asks for the cache line holding *p. (The compiler drops a loop of plain
// prefetches as one without effect, hence the instruction itself.)
inline void requestLine(const void *p) {
#if defined(__GNUC__) && defined(__x86_64__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char *>(p)));
#else
    (void)p;
#endif
}

// Symbols of the window (49 × 8 energies) whose strongest tone is the word's.
int agreement(const float *energies, const std::array<uint8_t, kWordSymbols> &tones) {
    int count = 0;
    for (int s = 0; s < kWordSymbols; ++s) {
        const float *symbol = energies + s * kTones;
        count += *std::max_element(symbol, symbol + kTones) <= symbol[tones[size_t(s)]] ? 1 : 0;
    }
    return count;
}

// Whether the eight tones of any of the window's symbols tie (tonesTie);
// bins: the detector's tones' indexes in the rows.
bool anyTiedSymbol(const uint16_t *const (&rows)[kWordSymbols], const int (&bins)[kTones]) {
    for (const uint16_t *row : rows) {
        uint16_t lowest = row[bins[0]];
        uint16_t highest = lowest;
        for (int n = 1; n < kTones; ++n) {
            lowest = std::min(lowest, row[bins[n]]);
            highest = std::max(highest, row[bins[n]]);
        }
        if (tonesTie(lowest, highest))
            return true;
    }
    return false;
}

// The window's energies (rows from firstBin on) on the detector's eight
// tones, 49 × 8 symbol by symbol, and the tones' indexes in the rows (bins).
void readToneEnergies(const Detector &d, int firstBin, const uint16_t *const (&rows)[kWordSymbols],
                      int (&bins)[kTones], float *energies) {
    for (int n = 0; n < kTones; ++n)
        bins[n] = d.bin(n) - firstBin;
    for (int s = 0; s < kWordSymbols; ++s)
        for (int n = 0; n < kTones; ++n)
            energies[s * kTones + n] = unpackEnergy(rows[s][bins[n]]);
}

// A window's energies summed over its symbols: of the word's tone in each
// (expected) and of all eight, with their squares.
struct ToneSums {
    double expected = 0.0;
    double total = 0.0;
    double expectedSquares = 0.0;
    double totalSquares = 0.0;

    double meanExpected() const { return expected / kWordSymbols; }
    double meanOthers() const { return (total - expected) / (kWordSymbols * (kTones - 1)); }
    // The mean of the word's tones over that of the empty ones.
    float contrast() const {
        return meanOthers() > 0.0 ? float(meanExpected() / meanOthers())
                                  : (meanExpected() > 0.0 ? 1e9f : 0.0f);
    }
};

ToneSums toneSums(const float *energies, const std::array<uint8_t, kWordSymbols> &tones) {
    ToneSums sums;
    for (int s = 0; s < kWordSymbols; ++s) {
        const float *symbol = energies + s * kTones;
        const double e = symbol[tones[size_t(s)]];
        sums.expected += e;
        sums.expectedSquares += e * e;
        for (int n = 0; n < kTones; ++n) {
            sums.total += symbol[n];
            sums.totalSquares += double(symbol[n]) * symbol[n];
        }
    }
    return sums;
}

// The median over the window's symbols (49 × 8 energies) of the energy of
// the word's tone over `others` (the empty tones' mean).
float typicalFit(const float *energies, const std::array<uint8_t, kWordSymbols> &tones, double others) {
    // The ratio grows with the energy, so the median ratio is the median
    // energy's: one division rather than 49.
    float expected[kWordSymbols];
    for (int s = 0; s < kWordSymbols; ++s)
        expected[s] = energies[s * kTones + tones[size_t(s)]];
    const float e = middleOfSymbols(expected);
    return others > 0.0 ? float(e / others) : (e > 0.0f ? 1e9f : 0.0f);
}

// The window's symbols (49 × 8 energies) whose word tone is lit (at least
// kLitFit times `others`, the empty tones' mean), bit s for symbol s.
uint64_t litSymbols(const float *energies, const std::array<uint8_t, kWordSymbols> &tones, double others) {
    uint64_t mask = 0;
    for (int s = 0; s < kWordSymbols; ++s)
        if (double(energies[s * kTones + tones[size_t(s)]]) >= kLitFit * others)
            mask |= uint64_t(1) << s;
    return mask;
}

// Of the lit symbols, the share whose tone is one of the three most often lit
// (1 when none is lit).
float toneConcentration(uint64_t lit, const std::array<uint8_t, kWordSymbols> &tones) {
    int count[kTones] = {};
    int total = 0;
    for (int s = 0; s < kWordSymbols; ++s) {
        if ((lit >> s) & 1u) {
            ++count[tones[size_t(s)]];
            ++total;
        }
    }
    int top[3] = {}; // the three largest counts, largest first
    for (const int n : count) {
        if (n > top[2])
            top[2] = n;
        if (top[2] > top[1])
            std::swap(top[1], top[2]);
        if (top[1] > top[0])
            std::swap(top[0], top[1]);
    }
    return total > 0 ? float(top[0] + top[1] + top[2]) / float(total) : 1.0f;
}

// What a word's symbols show of a clipping product (typicalFit, litSymbols,
// toneConcentration), from the window's energies (49 × 8) and the empty
// tones' mean.
void fillSymbolMeasures(const float *energies, const std::array<uint8_t, kWordSymbols> &tones, double others,
                        WordCandidate &c) {
    c.typicalFit = typicalFit(energies, tones, others);
    c.litSymbols = litSymbols(energies, tones, others);
    c.toneConcentration = toneConcentration(c.litSymbols, tones);
    c.symbolsMeasured = true;
}

// Bits 0, 2, …, 46 of v as bits 0 … 23, gathered in halving steps.
uint32_t evenBits(uint64_t v) {
    v &= 0x0000555555555555u;
    v = (v | (v >> 1)) & 0x3333333333333333u;
    v = (v | (v >> 2)) & 0x0F0F0F0F0F0F0F0Fu;
    v = (v | (v >> 4)) & 0x00FF00FF00FF00FFu;
    v = (v | (v >> 8)) & 0x0000FFFF0000FFFFu;
    return uint32_t((v | (v >> 16)) & 0xFFFFFFu);
}

// Both Golay halves of the hard 2-of-3 vote decode: the cheap gate in front of
// the soft decision when searching for a word.
bool hardVoteDecodes(const uint64_t (&bits)[3]) {
    const uint64_t a = bits[2];
    const uint64_t b = bits[1];
    const uint64_t c = bits[0];
    const uint64_t vote = (a & b) | (b & c) | (a & c); // first-sent bit in bit 48
    // The coded bits alternate A, B from bit 48 down to bit 1 (bit 0 is the stuff bit).
    const uint32_t halfA = evenBits(vote >> 2);
    const uint32_t halfB = evenBits(vote >> 1);
    return codec::golayDecode(halfA).ok() && codec::golayDecode(halfB ^ 0xFFFu).ok();
}

// Whether every symbol of a unanimous window has the same strongest tone:
// a steady tone alone on an empty band (a constant value), never a word (the
// all-zero and all-one coded bits are no pair of codewords), yet a window
// due at every frame. (Only the tones whose tribit is 000 or 111 vote
// unanimously when repeated.)
bool oneToneThroughout(const uint64_t (&bits)[3]) {
    constexpr uint64_t kCoded = kCopyMask & ~uint64_t(1);
    const uint64_t coded = bits[0] & kCoded;
    return coded == 0 || coded == kCoded;
}

// Records the window ending at `tick` as one whose votes split few times;
// true when the window one word before it on the same timing phase was one.
bool nearPair(NearWindows &near, int64_t tick) {
    const size_t phase = size_t(tick % kTicksPerSymbol);
    const int64_t symbol = tick / kTicksPerSymbol;
    const int64_t gap = symbol - near.symbol[phase];
    // (gap ≥ 1; whether the old windows are kept is chosen without a branch:
    // on noise it goes either way at random)
    const uint64_t keep = uint64_t(0) - uint64_t(gap < 64);
    uint64_t &mask = near.mask[phase];
    mask = ((mask << (gap & 63)) & keep) | 1u;
    near.symbol[phase] = symbol;
    return ((mask >> kWordSymbols) & 1u) != 0;
}

} // namespace

int splitVotes(const uint64_t (&bits)[3]) { return std::popcount(splitVoteMask(bits)); }

bool WordSearch::evaluate(int32_t index, const Detector &d, int64_t endTick, WordCandidate &c) const {
    return evaluate(index, d, endTick, nullptr, c);
}

bool WordSearch::evaluate(int32_t index, const Detector &d, int64_t endTick, codec::FirstHalfTest firstHalf,
                          WordCandidate &c) const {
    c = WordCandidate{};
    c.detector = index;
    c.endTick = endTick;
    if (c.firstTick() < 0)
        return false;
    const uint16_t *rows[kWordSymbols];
    windowRows(c.firstTick(), rows);
    const int first = ring_.firstBin();
    // The window's energies (and the bins either side of its tones, which
    // measureOffset reads) lie in a line or two of each of 49 rows far apart:
    // all are requested before the first is read.
    for (const uint16_t *row : rows) {
        requestLine(row + (d.lowBin() - first - 1));
        requestLine(row + (d.highBin() - first + 1));
    }
    float raw[kWordSymbols * kTones];
    int bins[kTones];
    readToneEnergies(d, first, rows, bins, raw);
    // A symbol without energy differences (silence, a gap): the rest decide
    // too little to be taken for a word. (Only a frame without noise has one.)
    if (ring_.anySteady() && anyTiedSymbol(rows, bins))
        return false;
    float work[kWordSymbols * kTones];
    std::copy(std::begin(raw), std::end(raw), std::begin(work));
    c.atFullScale =
        ring_.fullScaleWithin(std::max<int64_t>(0, c.firstTick() - (kTicksPerSymbol - 1)), endTick);
    c.decision = decideWindow(toneType_, work, firstHalf, c.atFullScale);
    if (!c.decision.ok)
        return false;
    const auto tones = codec::wordTones(c.decision.word);
    const ToneSums sums = toneSums(raw, tones);
    constexpr double kOthers = kWordSymbols * (kTones - 1);
    const double meanExpected = sums.meanExpected();
    const double meanOthers = sums.meanOthers();
    const double spreadOthers = std::sqrt(
        std::max((sums.totalSquares - sums.expectedSquares) / kOthers - meanOthers * meanOthers, 0.0));
    c.score = float(meanExpected - meanOthers);
    c.contrast = sums.contrast();
    c.spreadContrast = spreadOthers > 0.0 ? float(1.0 + (meanExpected - meanOthers) / spreadOthers)
                                          : (meanExpected > meanOthers ? 1e9f : 0.0f);
    c.toneOffsetHz = measureOffset(d, rows, tones, meanOthers);
    if (c.contrast >= kWeakContrast)
        c.agreement = agreement(raw, tones);
    if (c.atFullScale)
        fillSymbolMeasures(raw, tones, meanOthers, c);
    if (mayBeOffItsTones(c))
        c.offToneSymbols = offToneSymbols(raw, beyondTones(d, rows), float(meanExpected));
    return true;
}

// Where a placement puts tone n, in quarter steps from the detector's tone 0
// in its tone order, and the lowest and highest that any placement reaches.
constexpr int placementQuarter(const TonePlacement &p, int n) {
    return p.first + p.direction * kQuartersPerStep * n;
}
constexpr int kLowestPlacementQuarter = [] {
    int low = 0;
    for (const TonePlacement &p : kOtherPlacements)
        low = std::min({low, placementQuarter(p, 0), placementQuarter(p, kTones - 1)});
    return low;
}();
constexpr int kHighestPlacementQuarter = [] {
    int high = kQuartersPerStep * (kTones - 1);
    for (const TonePlacement &p : kOtherPlacements)
        high = std::max({high, placementQuarter(p, 0), placementQuarter(p, kTones - 1)});
    return high;
}();
constexpr int kPlacementQuarters = kHighestPlacementQuarter - kLowestPlacementQuarter + 1;

template <typename Accepts>
bool WordSearch::takes(const Detector &d, WordCandidate &c, const Accepts &accepts) const {
    if (!accepts(c))
        return false;
    if (!c.symbolsMeasured)
        measureSymbols(d, c);
    if (c.placementsRead || !mayBeReadElsewhere(c))
        return true;
    c.placementsRead = true;
    c.readBetterElsewhere = readBetterElsewhere(d, c);
    return !c.readBetterElsewhere || accepts(c);
}

void WordSearch::measureSymbols(const Detector &d, WordCandidate &c) const {
    const uint16_t *rows[kWordSymbols];
    windowRows(c.firstTick(), rows);
    float raw[kWordSymbols * kTones];
    int bins[kTones];
    readToneEnergies(d, ring_.firstBin(), rows, bins, raw);
    const auto tones = codec::wordTones(c.decision.word);
    fillSymbolMeasures(raw, tones, toneSums(raw, tones).meanOthers(), c);
}

bool WordSearch::readBetterElsewhere(const Detector &d, const WordCandidate &c) const {
    const uint16_t *rows[kWordSymbols];
    windowRows(c.firstTick(), rows);
    // The window's energies at each quarter step a placement reads, read
    // once, where the grid has a bin there and the ring stores it.
    float quarters[kPlacementQuarters][kWordSymbols];
    enum class Read : uint8_t { NotYet, Stored, Absent };
    Read read[kPlacementQuarters] = {};
    const auto readAt = [&](int quarter) {
        const int k = quarter - kLowestPlacementQuarter;
        if (read[k] == Read::NotYet) {
            const int bins = quarter * d.toneStepOf;
            const int at = d.baseBin + d.direction * (bins / kQuartersPerStep) - ring_.firstBin();
            const bool stored = bins % kQuartersPerStep == 0 && at >= 0 && at < ring_.width();
            read[k] = stored ? Read::Stored : Read::Absent;
            for (int s = 0; s < kWordSymbols && stored; ++s)
                quarters[k][s] = unpackEnergy(rows[s][at]);
        }
        return read[k] == Read::Stored;
    };
    for (const TonePlacement &p : kOtherPlacements) {
        if (!placementLookedAt(c, p))
            continue;
        int at[kTones];
        bool readable = true;
        for (int n = 0; n < kTones && readable; ++n) {
            const int quarter = placementQuarter(p, n);
            at[n] = quarter - kLowestPlacementQuarter;
            readable = readAt(quarter);
        }
        if (!readable)
            continue;
        float energies[kWordSymbols * kTones];
        uint8_t tribits[kWordSymbols];
        for (int s = 0; s < kWordSymbols; ++s) {
            int strongest = 0;
            for (int n = 0; n < kTones; ++n) {
                energies[s * kTones + n] = quarters[at[n]][s];
                if (energies[s * kTones + n] > energies[s * kTones + strongest])
                    strongest = n;
            }
            tribits[s] = codec::tribitForTone(strongest);
        }
        // The split votes of the symbols' strongest tones, as the decision
        // counts them: most placements read no clean word, and need no
        // soft decision to tell.
        if (codec::decideHard(tribits).nonUnanimous + kOtherPlacementVoteGain > c.decision.nonUnanimous)
            continue;
        float work[kWordSymbols * kTones];
        std::copy(std::begin(energies), std::end(energies), std::begin(work));
        const codec::WordDecision there = decideWindow(toneType_, work, nullptr, false);
        if (!there.ok)
            continue;
        const float contrast = toneSums(energies, codec::wordTones(there.word)).contrast();
        if (readBetterThere(c, {there.word, there.nonUnanimous, contrast}))
            return true;
    }
    return false;
}

BeyondTones WordSearch::beyondTones(const Detector &d, const uint16_t *const (&rows)[kWordSymbols]) const {
    // The bins one to kNeighbourSteps tone steps below the lowest tone and
    // above the highest, those of them stored, nearest first.
    int bins[2 * kNeighbourSteps];
    int nearCount = 0;
    int count = 0;
    for (int k = 1; k <= kNeighbourSteps; ++k) {
        for (const int bin : {d.lowBin() - k * d.toneStepOf, d.highBin() + k * d.toneStepOf}) {
            const int at = bin - ring_.firstBin();
            if (at >= 0 && at < ring_.width())
                bins[count++] = at;
        }
        if (k == kBeyondSteps)
            nearCount = count;
    }
    BeyondTones beyond;
    for (int s = 0; s < kWordSymbols; ++s) {
        for (int i = 0; i < nearCount; ++i)
            beyond.near[size_t(s)] = std::max(beyond.near[size_t(s)], unpackEnergy(rows[s][bins[i]]));
        for (int i = nearCount; i < count; ++i)
            beyond.fartherPeak = std::max(beyond.fartherPeak, unpackEnergy(rows[s][bins[i]]));
    }
    return beyond;
}

void WordSearch::windowRows(int64_t firstTick, const uint16_t *(&rows)[kWordSymbols]) const {
    // ring_.row(tick) for each symbol's frame, without a division per row.
    const int64_t count = ring_.rows();
    const uint16_t *base = ring_.row(0);
    int64_t r = firstTick % count;
    for (const uint16_t *&row : rows) {
        row = base + size_t(r) * size_t(ring_.width());
        r += kTicksPerSymbol;
        if (r >= count)
            r -= count;
    }
}

// The energies of the word's tones and of the bins either side of them
// (lower and higher baseband frequency), summed over its symbols.
float WordSearch::measureOffset(const Detector &d, const uint16_t *const (&rows)[kWordSymbols],
                                const std::array<uint8_t, kWordSymbols> &tones, double noise) const {
    const int first = ring_.firstBin();
    double below = 0.0;
    double centre = 0.0;
    double above = 0.0;
    for (int s = 0; s < kWordSymbols; ++s) {
        const uint16_t *row = rows[s];
        const int bin = d.bin(tones[size_t(s)]) - first;
        below += unpackEnergy(row[bin - 1]);
        centre += unpackEnergy(row[bin]);
        above += unpackEnergy(row[bin + 1]);
    }
    return float(offset_.offsetHz(below, centre - kWordSymbols * noise, above));
}

bool WordSearch::bestNear(int32_t index, const Detector &d, int64_t endTick, const Rule &accepts,
                          AddressPart previous, WordCandidate &best) const {
    bool found = false;
    for (int64_t e = endTick - 1; e <= endTick + 1; ++e) {
        WordCandidate c;
        if (evaluate(index, d, e, c) && takes(d, c, accepts) && fitsAfter(c.decision, previous) &&
            (!found || readsBetter(c, best))) {
            best = c;
            found = true;
        }
    }
    return found;
}

bool WordSearch::bestRepeatNear(int32_t index, const Detector &d, int64_t endTick, uint32_t earlier,
                                AddressPart previous, WordCandidate &best) const {
    return bestNear(
        index, d, endTick, [earlier](const WordCandidate &c) { return acceptsRepeat(c, earlier); }, previous,
        best);
}

void WordSearch::emit(DetectorState &s, const WordCandidate &c, WordFit::Role role, int64_t tick,
                      std::vector<WordCandidate> &out) const {
    if (c.endTick <= s.grid.lastEmittedEnd + kWordTicks / 2)
        return;
    // The part of the word before it: the last one reported, right before it
    // or (lastsPastAMiss) one missed word before it.
    const int64_t gap = c.endTick - s.grid.lastEmittedEnd;
    const AddressPart previous = gap <= kWordTicks + 2 ? s.lastPart
                                 : gap <= 2 * kWordTicks + 2 && lastsPastAMiss(s.lastPart)
                                     ? s.lastPart
                                     : AddressPart::None;
    // One transmission's words share its offset: measured over all of them,
    // it puts each on the same channel (one word's measure may fall on the
    // wrong side of a boundary between two channels 100 Hz apart).
    if (gap > 2 * kWordTicks + 2) {
        s.offsetSum = 0.0;
        s.offsetWords = 0;
    }
    s.offsetSum += c.toneOffsetHz;
    ++s.offsetWords;
    // A wrong codeword read from a word before it is not reported; the grid
    // goes on.
    if (!admitToGrid(s.grid, c))
        return;
    out.push_back(c);
    out.back().decidedTick = tick;
    out.back().role = role;
    out.back().toneOffsetHz = float(s.offsetSum / s.offsetWords);
    s.lastPart = partAfter(c.decision, previous);
}

void DetectorBank::reset(const std::vector<Detector> &detectors) {
    const size_t n = detectors.size();
    for (auto &phase : copies)
        phase.assign(3 * ((n + kBlock - 1) / kBlock) * kBlock, 0);
    nextEvent.assign(n, INT64_MAX);
    locked.assign(n, 0);
    near.assign(n, NearWindows{});
    states.assign(n, DetectorState{});
}

std::size_t DetectorBank::bytes() const {
    return kTicksPerSymbol * copies[0].size() * sizeof(uint64_t) + nextEvent.size() * sizeof(int64_t) +
           locked.size() + near.size() * sizeof(NearWindows) + states.size() * sizeof(DetectorState);
}

// A due lock position or held word: decode the expected window (±1 frame).
void WordSearch::onEvent(int32_t index, const Detector &d, DetectorBank &bank, int64_t tick,
                         std::vector<WordCandidate> &out) const {
    DetectorState &s = bank.states[size_t(index)];
    // The part of the word before the one due: the last reported on the lock
    // (after a missed word, only a part that lastsPastAMiss), or the held word.
    AddressPart previous = AddressPart::None;
    if (s.lockedEnd >= 0)
        previous = s.grid.lastEmittedEnd == s.lockedEnd || lastsPastAMiss(s.lastPart) ? s.lastPart
                                                                                      : AddressPart::None;
    else if (s.hasHeld)
        previous = partAfter(s.held.decision, s.beforeHeld);
    if (s.lockedEnd < 0 && s.heldMissed && !lastsPastAMiss(previous))
        previous = AddressPart::None;
    WordCandidate next;
    bool found = bestNear(index, d, tick - 1, acceptsRelaxed, previous, next);
    if (found && s.lockedEnd >= 0) {
        found = newOnLockTaken(s.grid, next);
    } else if (s.lockedEnd < 0 && s.hasHeld) {
        const uint32_t held = s.held.decision.word;
        const auto repeatsHeld = [held](const WordCandidate &c) { return acceptsHeldRepeat(c, held); };
        found = found || bestNear(index, d, tick - 1, repeatsHeld, previous, next);
        found = found && confirms(next, s.held) && !readOffGrid(index, d, s.held, next, tick);
    }
    // Locked right after a reported word: a repeat of one of the last two.
    const bool afterWord = s.lockedEnd >= 0 && s.grid.lastEmittedEnd == s.lockedEnd;
    for (int k = 0; !found && afterWord && k < std::min(s.grid.recentCount, 2); ++k) {
        const uint32_t earlier = s.grid.recentWords[k];
        const auto repeats = [earlier](const WordCandidate &c) { return acceptsLockedRepeat(c, earlier); };
        found = bestNear(index, d, tick - 1, repeats, previous, next);
    }
    if (found && afterWord && s.grid.recentCount >= 1 && fadedTooFast(next, s.grid.recentFits[0]))
        found = false;
    // The first word on a lock that repeats the one before it (a scanning
    // call): once per lock, whether the grid is that of the repeated word or
    // one read off it.
    bool offGrid = false;
    if (found && afterWord && !s.gridChecked && next.decision.word == s.grid.recentWords[0]) {
        s.gridChecked = true;
        WordCandidate last;
        offGrid = evaluate(index, d, s.lockedEnd, last) && readOffGrid(index, d, last, next, tick);
        found = !offGrid;
    }
    if (s.lockedEnd >= 0) {
        if (found) {
            emit(s, next, WordFit::Locked, tick, out);
            s.lockedEnd = next.endTick;
            s.misses = 0;
        } else if (offGrid) {
            s.lockedEnd = -1;
        } else {
            s.lockedEnd += kWordTicks;
            if (++s.misses >= 2)
                s.lockedEnd = -1;
        }
    } else if (s.hasHeld) {
        if (found) {
            // The first words of a transmission: each on the channel of their mean offset.
            const float offset = s.hasBefore
                                     ? (s.before.toneOffsetHz + s.held.toneOffsetHz + next.toneOffsetHz) / 3
                                     : (s.held.toneOffsetHz + next.toneOffsetHz) / 2;
            s.before.toneOffsetHz = s.held.toneOffsetHz = next.toneOffsetHz = offset;
            s.earlier.toneOffsetHz = offset;
            // A held word its follower contradicts is a wrong codeword read from
            // the call's word (the follower goes on, and the words before the
            // held one, judged against it, go with it). (The word before the
            // held one is two word periods before its follower.)
            const bool heldWrong = contradicts(s.held, next.decision.word, toneFit(next));
            if (!heldWrong && s.hasBefore && !contradicts(s.before, s.held.decision.word, toneFit(s.held)) &&
                (s.heldMissed || !contradicts(s.before, next.decision.word, toneFit(next)))) {
                if (s.hasEarlier)
                    emit(s, s.earlier, WordFit::Before, tick, out);
                emit(s, s.before, WordFit::Before, tick, out);
            }
            if (!heldWrong)
                emit(s, s.held, WordFit::Held, tick, out);
            emit(s, next, WordFit::Follower, tick, out);
            s.lockedEnd = next.endTick;
            s.misses = 0;
            s.gridChecked = false;
        } else if (!s.heldMissed && !acceptsAlone(s.held)) {
            // One word between the held word and its follower may be lost.
            s.heldMissed = true;
            bank.nextEvent[size_t(index)] = tick + kWordTicks;
            return;
        } else if (acceptsAlone(s.held)) {
            emit(s, s.held, WordFit::Alone, tick, out);
        }
        s.hasHeld = false;
        s.hasBefore = false;
        s.heldMissed = false;
    }
    bank.locked[size_t(index)] = s.lockedEnd >= 0 ? 1 : 0;
    bank.nextEvent[size_t(index)] = s.lockedEnd >= 0 ? s.lockedEnd + kWordTicks + 1 : INT64_MAX;
}

bool WordSearch::readOffGrid(int32_t index, const Detector &d, const WordCandidate &held,
                             const WordCandidate &follower, int64_t tick) const {
    // A strong word's grid is never lost to the noise (and a strong word read
    // a copy off its grid is a collision's to settle).
    if (held.contrast >= kWeakContrast)
        return false;
    // The weight the decisions of two words on a grid overruled: a repeated
    // word read off its grid needs corrections where its own grid needs none.
    const auto overruled = [](const codec::WordDecision &w) { return w.discrepancy[0] + w.discrepancy[1]; };
    const float onGrid = overruled(held.decision) + overruled(follower.decision);
    // (Windows whose frames the ring no longer holds are passed over: a
    // follower found a word late leaves the earliest ones behind.)
    const int64_t oldestEnd = tick - kSearchDepthTicks + (kWordSymbols - 1) * kTicksPerSymbol;
    for (int symbols = 1; symbols < kWordSymbols; ++symbols) {
        // The repeated word's own grid: these symbols before the held word,
        // and a word period later.
        const int64_t ends[2] = {held.endTick - symbols * kTicksPerSymbol,
                                 held.endTick + (kWordSymbols - symbols) * kTicksPerSymbol};
        for (int64_t end : ends) {
            for (int64_t e = std::max(end - 1, oldestEnd); e <= std::min(end + 1, tick); ++e) {
                WordCandidate c;
                if (!evaluate(index, d, e, c) || !takes(d, c, acceptsRelaxed) ||
                    codec::decideLate(c.decision.word, symbols).word != held.decision.word)
                    continue;
                // Its next word, where received; one that does not decode
                // counts as overruling the most a relaxed word may.
                WordCandidate after;
                const float second = e + kWordTicks > tick                       ? overruled(c.decision)
                                     : evaluate(index, d, e + kWordTicks, after) ? overruled(after.decision)
                                                                                 : 2 * kRelaxedDiscrepancy;
                if (overruled(c.decision) + second < onGrid)
                    return true;
            }
        }
    }
    return false;
}

void WordSearch::lock(DetectorState &s, DetectorBank &bank, int32_t index, const WordCandidate &last) const {
    s.lockedEnd = last.endTick;
    s.misses = 0;
    s.gridChecked = false;
    s.hasHeld = false;
    s.hasBefore = false;
    s.heldMissed = false;
    bank.locked[size_t(index)] = 1;
    bank.nextEvent[size_t(index)] = s.lockedEnd + kWordTicks + 1;
}

void WordSearch::tryAcquire(int32_t index, const Detector &d, DetectorBank &bank, int64_t tick, int split,
                            std::vector<WordCandidate> &out) const {
    DetectorState &s = bank.states[size_t(index)];
    // Until the held word's follower is due, a strict word of higher score
    // replaces it: inside a repeated word, a window off the word grid may
    // decode first, and the grid that scores best is the true one (and splits
    // fewer votes, which spares the full decision of the others). By score,
    // not by readsBetter: replacing by fit lost words at the sensitivity limit
    // and took a false word beside a strong call. A held word whose follower
    // was lost gives way to any new one, but for the window due in its
    // follower's place.
    const bool waiting = s.hasHeld && !s.heldMissed;
    if (waiting && tick > s.held.endTick + 2 &&
        (tick > s.held.endTick + kWordTicks - 3 || split >= s.held.decision.nonUnanimous))
        return;
    if (s.hasHeld && s.heldMissed && tick >= s.held.endTick + 2 * kWordTicks - 1)
        return;
    WordCandidate c;
    if (!evaluate(index, d, tick, firstHalfAcceptable, c))
        return;
    if (!takes(d, c, acceptsStrict)) {
        // A relaxed word one word after a strict one that split few votes but
        // whose hard vote did not decode (so it was never held) acquires too.
        // (Of the strict windows near it, the best that split few votes: the
        // best fitting may split more.)
        WordCandidate first;
        const auto strictFewSplit = [](const WordCandidate &w) {
            return acceptsStrict(w) && w.decision.nonUnanimous <= kCandidateSplitVotes;
        };
        if (!waiting && takes(d, c, acceptsRelaxed) &&
            bestNear(index, d, tick - kWordTicks, strictFewSplit, AddressPart::None, first) &&
            first.endTick > s.grid.lastEmittedEnd + kWordTicks / 2 &&
            fitsAfter(c.decision, partAfter(first.decision, AddressPart::None)) && confirms(c, first) &&
            !readOffGrid(index, d, first, c, tick)) {
            first.toneOffsetHz = c.toneOffsetHz = (first.toneOffsetHz + c.toneOffsetHz) / 2;
            emit(s, first, WordFit::Held, tick, out);
            emit(s, c, WordFit::Follower, tick, out);
            lock(s, bank, index, c);
        }
        return;
    }
    if (waiting && c.score <= s.held.score)
        return;
    // The same word read a frame or two later moves the grid by as much; the
    // word found before the held one still lies one word before it, should
    // the moved grid find none there.
    const bool keepsBefore =
        waiting && s.hasBefore && c.decision.word == s.held.decision.word && c.endTick <= s.held.endTick + 2;
    const WordCandidate before = s.before;
    s.held = c;
    s.hasHeld = true;
    s.heldMissed = false;
    s.hasBefore =
        (bestNear(index, d, tick - kWordTicks, acceptsRelaxed, AddressPart::None, s.before) ||
         bestRepeatNear(index, d, tick - kWordTicks, c.decision.word, AddressPart::None, s.before)) &&
        s.before.endTick > s.grid.lastEmittedEnd + kWordTicks / 2;
    if (!s.hasBefore && keepsBefore) {
        s.before = before;
        s.hasBefore = true;
    }
    // A scanning call's first words are the same word again and again.
    s.hasEarlier = s.hasBefore &&
                   bestRepeatNear(index, d, s.before.endTick - kWordTicks, s.before.decision.word,
                                  AddressPart::None, s.earlier) &&
                   s.earlier.endTick > s.grid.lastEmittedEnd + kWordTicks / 2;
    s.beforeHeld = s.hasBefore ? partAfter(s.before.decision, AddressPart::None) : AddressPart::None;
    bank.nextEvent[size_t(index)] = tick + kWordTicks + 1;
}

// The frame loop: one hard symbol per detector and frame, the vote count of
// the window it completes, and the rare events and candidates. Detector i is
// due when frame `tick` is its event or, unlocked, its window has few split
// votes; the due ones are listed in ascending order.
namespace {

// Split votes up to which an unlocked detector is due: a candidate, or a
// window recorded for pairing (only once a whole window has been received).
int dueSplitVotes(int64_t tick) { return tick >= kWordTicks ? kNearSplitVotes : kCandidateSplitVotes; }

// A due detector and the split votes of the window it just completed.
struct Due {
    uint32_t detector;
    uint32_t split;
};

// Detectors [i, end) one at a time; returns the new count of due ones.
// Built twice, with and without the popcount instruction, chosen when the
// library loads.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("popcnt", "default")))
#endif
size_t
scanEach(const uint8_t *tribits, DetectorBank &bank, size_t phase, size_t i, size_t end, int64_t tick,
         Due *due, size_t count) {
    const int maxSplit = dueSplitVotes(tick);
    uint64_t *copies = bank.copies[phase].data();
    for (; i < end; ++i) {
        uint64_t *c = copies + DetectorBank::copyAt(i, 0);
        constexpr size_t kNext = DetectorBank::kBlock; // from one copy to the next
        uint64_t bits[3] = {c[0], c[kNext], c[2 * kNext]};
        pushTribit(bits, tribits[i]);
        c[0] = bits[0];
        c[kNext] = bits[1];
        c[2 * kNext] = bits[2];
        const int split = std::popcount(splitVoteMask(bits));
        const bool event = tick == bank.nextEvent[i];
        const bool candidate = !bank.locked[i] && split <= maxSplit;
        if (event || candidate)
            due[count++] = {uint32_t(i), uint32_t(split)};
    }
    return count;
}

#if defined(__GNUC__) && defined(__x86_64__)
#define ALEDEC_AVX2_SCAN 1

// Appends detectors i + k for the set bits k of mask, ascending, and their split votes.
inline size_t appendDue(unsigned mask, const int64_t *votes, size_t i, Due *due, size_t count) {
    for (; mask != 0; mask &= mask - 1) {
        const unsigned lane = unsigned(std::countr_zero(mask));
        due[count++] = {uint32_t(i + lane), uint32_t(votes[lane])};
    }
    return count;
}

// Per 64-bit lane, the number of set bits (nibble table, summed by SAD).
__attribute__((target("avx2"))) inline __m256i popcount64(__m256i v) {
    const __m256i table = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2, 1, 2,
                                           2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
    const __m256i low = _mm256_set1_epi8(0x0F);
    const __m256i counts =
        _mm256_add_epi8(_mm256_shuffle_epi8(table, _mm256_and_si256(v, low)),
                        _mm256_shuffle_epi8(table, _mm256_and_si256(_mm256_srli_epi64(v, 4), low)));
    return _mm256_sad_epu8(counts, _mm256_setzero_si256());
}

// Detectors [from, end) four at a time, the same steps as scanEach; returns
// the new count of due ones and leaves the last few (fewer than four) to it.
__attribute__((target("avx2"))) size_t scanFour(const uint8_t *tribits, DetectorBank &bank, size_t phase,
                                                size_t &from, size_t end, int64_t tick, Due *due,
                                                size_t count) {
    uint64_t *copies = bank.copies[phase].data();
    constexpr size_t kNext = DetectorBank::kBlock; // from one copy to the next
    static_assert(kNext % 4 == 0);
    const __m256i copyMask = _mm256_set1_epi64x(int64_t(kCopyMask));
    const __m256i codedMask = _mm256_set1_epi64x(int64_t(kCopyMask & ~uint64_t(1)));
    const __m256i maxSplit = _mm256_set1_epi64x(dueSplitVotes(tick));
    const __m256i now = _mm256_set1_epi64x(tick);
    const uint8_t *locked = bank.locked.data();
    const int64_t *nextEvent = bank.nextEvent.data();
    size_t i = from; // (a local: stores through due and the copies may not touch it)
    for (; i + 4 <= end; i += 4) {
        uint32_t tribits4;
        std::memcpy(&tribits4, tribits + i, sizeof tribits4);
        const __m256i t = _mm256_cvtepu8_epi64(_mm_cvtsi32_si128(int(tribits4)));
        uint64_t *c = copies + DetectorBank::copyAt(i, 0);
        const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(c));
        const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(c + kNext));
        const __m256i b2 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(c + 2 * kNext));
        const __m256i n2 =
            _mm256_and_si256(_mm256_or_si256(_mm256_slli_epi64(b2, 3), _mm256_srli_epi64(b1, 46)), copyMask);
        const __m256i n1 =
            _mm256_and_si256(_mm256_or_si256(_mm256_slli_epi64(b1, 3), _mm256_srli_epi64(b0, 46)), copyMask);
        const __m256i n0 = _mm256_and_si256(_mm256_or_si256(_mm256_slli_epi64(b0, 3), t), copyMask);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(c), n0);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(c + kNext), n1);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(c + 2 * kNext), n2);
        const __m256i split =
            _mm256_and_si256(_mm256_or_si256(_mm256_xor_si256(n2, n1), _mm256_xor_si256(n1, n0)), codedMask);
        const __m256i votes = popcount64(split);
        const __m256i few = _mm256_xor_si256(_mm256_cmpgt_epi64(votes, maxSplit), _mm256_set1_epi64x(-1));
        uint32_t locked4;
        std::memcpy(&locked4, locked + i, sizeof locked4);
        const __m256i unlocked =
            _mm256_cmpeq_epi64(_mm256_cvtepu8_epi64(_mm_cvtsi32_si128(int(locked4))), _mm256_setzero_si256());
        const __m256i event =
            _mm256_cmpeq_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(nextEvent + i)), now);
        const __m256i isDue = _mm256_or_si256(event, _mm256_and_si256(few, unlocked));
        unsigned mask = unsigned(_mm256_movemask_pd(_mm256_castsi256_pd(isDue)));
        if (mask == 0)
            continue;
        alignas(32) int64_t votes4[4];
        _mm256_store_si256(reinterpret_cast<__m256i *>(votes4), votes);
        count = appendDue(mask, votes4, i, due, count);
    }
    from = i;
    return count;
}

// GCC 12 takes the undefined fill inside its AVX-512 intrinsics for a read of
// an uninitialised value (clang has no such warning).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The same steps eight detectors at a time, for processors with AVX-512 (with
// its 64-bit population counts); returns the new count of due ones and leaves
// the last few (fewer than eight) to the others.
#define ALEDEC_AVX512_SCAN_TARGET "avx512f,avx512bw,avx512vl,avx512vpopcntdq"

__attribute__((target(ALEDEC_AVX512_SCAN_TARGET))) size_t scanEight(const uint8_t *tribits,
                                                                    DetectorBank &bank, size_t phase,
                                                                    size_t &from, size_t end, int64_t tick,
                                                                    Due *due, size_t count) {
    uint64_t *copies = bank.copies[phase].data();
    constexpr size_t kNext = DetectorBank::kBlock; // from one copy to the next
    static_assert(kNext == 8);
    const __m512i copyMask = _mm512_set1_epi64(int64_t(kCopyMask));
    const __m512i codedMask = _mm512_set1_epi64(int64_t(kCopyMask & ~uint64_t(1)));
    const __m512i maxSplit = _mm512_set1_epi64(dueSplitVotes(tick));
    const __m512i now = _mm512_set1_epi64(tick);
    const uint8_t *locked = bank.locked.data();
    const int64_t *nextEvent = bank.nextEvent.data();
    // Ternary logic tables: (a | b) & c, and a, b, c not all equal.
    constexpr int kOrAnd = 0xA8;
    constexpr int kNotAllEqual = 0x7E;
    const __m512i lanes = _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7);
    static_assert(sizeof(Due) == 8 && offsetof(Due, split) == 4);
    size_t i = from; // (a local: stores through due and the copies may not touch it)
    for (; i + 8 <= end; i += 8) {
        const __m512i t =
            _mm512_cvtepu8_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(tribits + i)));
        uint64_t *c = copies + DetectorBank::copyAt(i, 0);
        const __m512i b0 = _mm512_loadu_si512(c);
        const __m512i b1 = _mm512_loadu_si512(c + kNext);
        const __m512i b2 = _mm512_loadu_si512(c + 2 * kNext);
        const __m512i n2 =
            _mm512_ternarylogic_epi64(_mm512_slli_epi64(b2, 3), _mm512_srli_epi64(b1, 46), copyMask, kOrAnd);
        const __m512i n1 =
            _mm512_ternarylogic_epi64(_mm512_slli_epi64(b1, 3), _mm512_srli_epi64(b0, 46), copyMask, kOrAnd);
        const __m512i n0 = _mm512_ternarylogic_epi64(_mm512_slli_epi64(b0, 3), t, copyMask, kOrAnd);
        _mm512_storeu_si512(c, n0);
        _mm512_storeu_si512(c + kNext, n1);
        _mm512_storeu_si512(c + 2 * kNext, n2);
        const __m512i votes = _mm512_popcnt_epi64(
            _mm512_and_si512(_mm512_ternarylogic_epi64(n2, n1, n0, kNotAllEqual), codedMask));
        const __mmask8 few = _mm512_cmple_epu64_mask(votes, maxSplit);
        const __mmask8 unlocked = __mmask8(_mm_cmpeq_epi8_mask(
            _mm_loadl_epi64(reinterpret_cast<const __m128i *>(locked + i)), _mm_setzero_si128()));
        const __mmask8 event = _mm512_cmpeq_epi64_mask(_mm512_loadu_si512(nextEvent + i), now);
        // The due ones as Due records (detector, then votes: one 64-bit
        // lane each), packed together and stored in order.
        const __mmask8 isDue = event | (few & unlocked);
        const unsigned dueCount = unsigned(std::popcount(unsigned(isDue)));
        const __m512i records = _mm512_or_si512(_mm512_add_epi64(_mm512_set1_epi64(int64_t(i)), lanes),
                                                _mm512_slli_epi64(votes, 32));
        _mm512_mask_storeu_epi64(due + count, __mmask8((1u << dueCount) - 1),
                                 _mm512_maskz_compress_epi64(isDue, records));
        count += dueCount;
    }
    from = i;
    return count;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#undef ALEDEC_AVX512_SCAN_TARGET
#endif

size_t scanFrame(const EnergyRing &ring, DetectorBank &bank, size_t begin, size_t end, int64_t tick,
                 Due *due) {
    const uint8_t *tribits = ring.tribits(tick);
    const size_t phase = size_t(tick % kTicksPerSymbol);
    size_t i = begin;
    size_t count = 0;
#if defined(ALEDEC_AVX2_SCAN)
    // One by one up to the first whole block, then whole blocks (or halves).
    const size_t block =
        std::min(end, (begin + DetectorBank::kBlock - 1) / DetectorBank::kBlock * DetectorBank::kBlock);
    count = scanEach(tribits, bank, phase, i, block, tick, due, count);
    i = block;
    if (cpu::hasAvx512Popcounts())
        count = scanEight(tribits, bank, phase, i, end, tick, due, count);
    if (cpu::hasAvx2())
        count = scanFour(tribits, bank, phase, i, end, tick, due, count);
#endif
    return scanEach(tribits, bank, phase, i, end, tick, due, count);
}

// The due detectors' near windows lie far apart: all are requested from
// memory before the first is read, so their loads overlap.
void prefetchNear(const DetectorBank &bank, const Due *due, size_t count) {
    for (size_t k = 0; k < count; ++k)
        if (int(due[k].split) <= kNearSplitVotes)
            requestLine(&bank.near[due[k].detector]);
}
} // namespace

void WordSearch::advance(const std::vector<Detector> &detectors, DetectorBank &bank, std::size_t begin,
                         std::size_t end, int64_t firstTick, int64_t frames,
                         std::vector<WordCandidate> &out) const {
    std::vector<Due> due(end - begin);
    for (int64_t t = firstTick; t < firstTick + frames; ++t) {
        const size_t count = scanFrame(ring_, bank, begin, end, t, due.data());
        prefetchNear(bank, due.data(), count);
        for (size_t k = 0; k < count; ++k) {
            const size_t i = due[k].detector;
            const int split = int(due[k].split);
            if (t == bank.nextEvent[i])
                onEvent(int32_t(i), detectors[i], bank, t, out);
            if (bank.locked[i] || split > kNearSplitVotes)
                continue;
            uint64_t bits[3];
            bank.history(size_t(t % kTicksPerSymbol), i, bits);
            if (split == 0 && oneToneThroughout(bits))
                continue;
            // (windows ending before a whole one was received hold no real votes)
            const bool paired = t >= kWordTicks && nearPair(bank.near[i], t);
            if ((split <= kCandidateSplitVotes && hardVoteDecodes(bits)) || paired)
                tryAcquire(int32_t(i), detectors[i], bank, t, split, out);
        }
    }
}

} // namespace aledec::demod
