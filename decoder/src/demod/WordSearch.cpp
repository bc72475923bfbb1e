#include "demod/WordSearch.h"

#include <bit>

#include "codec/AleWord.h"
#include "codec/CharSet.h"
#include "demod/ToneDecision.h"

namespace aledec::demod {
namespace {

constexpr uint64_t kMask49 = (uint64_t(1) << 49) - 1;
constexpr uint64_t kMask19 = (uint64_t(1) << 19) - 1;

// Thresholds. Pure noise splits 36 of 48 votes on average; a word at the
// sensitivity limit about 20.
constexpr int kPrefilterSplitVotes = 28;
constexpr int kStrictSplitVotes = 25;
constexpr int kRelaxedSplitVotes = 30;
constexpr float kStrictContrast = 3.5f;
constexpr float kRelaxedContrast = 3.0f;
constexpr int kAloneSplitVotes = 6;
constexpr float kAloneContrast = 8.0f;

uint64_t bitsFrom(const uint64_t (&r)[3], int position)
{
    const int word = position >> 6;
    const int offset = position & 63;
    uint64_t v = r[word] >> offset;
    if (offset != 0 && word < 2)
        v |= r[word + 1] << (64 - offset);
    return v & kMask49;
}

bool addressCharacters(const codec::WordDecision &d)
{
    return d.preamble != codec::CMD && codec::allInBasic38(d.chars);
}

} // namespace

void pushTribit(uint64_t (&r)[3], unsigned tribit)
{
    r[2] = ((r[2] << 3) | (r[1] >> 61)) & kMask19;
    r[1] = (r[1] << 3) | (r[0] >> 61);
    r[0] = (r[0] << 3) | (tribit & 7u);
}

int splitVotes(const uint64_t (&r)[3])
{
    // Stream bit k (first sent k = 0) sits at bit 146 − k; copy c of frame bit j is k = 49c + j.
    const uint64_t first = bitsFrom(r, 98);
    const uint64_t second = bitsFrom(r, 49);
    const uint64_t third = bitsFrom(r, 0);
    const uint64_t split = ((first ^ second) | (second ^ third)) & (kMask49 & ~uint64_t(1));
    return std::popcount(split);
}

bool acceptsStrict(const WordCandidate &c)
{
    const codec::WordDecision &d = c.decision;
    return d.ok && d.maxCorrections() <= 1 && d.nonUnanimous <= kStrictSplitVotes &&
           c.contrast >= kStrictContrast && addressCharacters(d);
}

bool acceptsRelaxed(const WordCandidate &c)
{
    const codec::WordDecision &d = c.decision;
    return d.ok && d.nonUnanimous <= kRelaxedSplitVotes && c.contrast >= kRelaxedContrast;
}

bool acceptsAlone(const WordCandidate &c)
{
    const codec::WordDecision &d = c.decision;
    return acceptsStrict(c) && d.maxCorrections() == 0 && d.nonUnanimous <= kAloneSplitVotes &&
           c.contrast >= kAloneContrast;
}

bool WordSearch::evaluate(int32_t index, const Detector &d, int64_t endTick, WordCandidate &c) const
{
    c = WordCandidate{};
    c.detector = index;
    c.endTick = endTick;
    if (c.firstTick() < 0)
        return false;
    float raw[kWordSymbols * kTones];
    const int first = ring_.firstBin();
    int bins[kTones];
    for (int n = 0; n < kTones; ++n)
        bins[n] = d.bin(n) - first;
    for (int s = 0; s < kWordSymbols; ++s) {
        const uint16_t *row = ring_.row(c.firstTick() + int64_t(s) * kTicksPerSymbol);
        for (int n = 0; n < kTones; ++n)
            raw[s * kTones + n] = unpackEnergy(row[bins[n]]);
    }
    float work[kWordSymbols * kTones];
    std::copy(std::begin(raw), std::end(raw), std::begin(work));
    c.decision = decideWindow(toneType_, work);
    if (!c.decision.ok)
        return false;
    const auto tones = codec::wordTones(c.decision.word);
    double expected = 0.0;
    double total = 0.0;
    for (int s = 0; s < kWordSymbols; ++s) {
        expected += raw[s * kTones + tones[size_t(s)]];
        for (int n = 0; n < kTones; ++n)
            total += raw[s * kTones + n];
    }
    const double others = total - expected;
    const double meanExpected = expected / kWordSymbols;
    const double meanOthers = others / (kWordSymbols * (kTones - 1));
    c.score = float(meanExpected - meanOthers);
    c.contrast = meanOthers > 0.0 ? float(meanExpected / meanOthers) : (meanExpected > 0.0 ? 1e9f : 0.0f);
    return true;
}

bool WordSearch::bestRelaxedNear(int32_t index, const Detector &d, int64_t endTick, WordCandidate &best) const
{
    bool found = false;
    for (int64_t e = endTick - 1; e <= endTick + 1; ++e) {
        WordCandidate c;
        if (evaluate(index, d, e, c) && acceptsRelaxed(c) && (!found || c.score > best.score)) {
            best = c;
            found = true;
        }
    }
    return found;
}

void WordSearch::emit(DetectorState &s, const WordCandidate &c, std::vector<WordCandidate> &out) const
{
    if (c.endTick <= s.lastEmittedEnd + kWordTicks / 2)
        return;
    out.push_back(c);
    s.lastEmittedEnd = c.endTick;
}

void WordSearch::settleHeld(int32_t index, const Detector &d, DetectorState &s, int64_t tick,
                            std::vector<WordCandidate> &out) const
{
    WordCandidate next;
    if (bestRelaxedNear(index, d, tick - 1, next)) {
        if (s.hasBefore)
            emit(s, s.before, out);
        emit(s, s.held, out);
        emit(s, next, out);
        s.lockedEnd = next.endTick;
        s.misses = 0;
    } else if (acceptsAlone(s.held)) {
        emit(s, s.held, out);
    }
    s.hasHeld = false;
    s.hasBefore = false;
}

void WordSearch::followLock(int32_t index, const Detector &d, DetectorState &s, int64_t tick,
                            std::vector<WordCandidate> &out) const
{
    WordCandidate next;
    if (bestRelaxedNear(index, d, tick - 1, next)) {
        emit(s, next, out);
        s.lockedEnd = next.endTick;
        s.misses = 0;
        return;
    }
    s.lockedEnd += kWordTicks;
    if (++s.misses >= 2) {
        s.lockedEnd = -1;
        s.misses = 0;
    }
}

void WordSearch::tryAcquire(int32_t index, const Detector &d, DetectorState &s, int64_t tick) const
{
    if (splitVotes(s.symbols[tick % kTicksPerSymbol]) > kPrefilterSplitVotes)
        return;
    if (s.hasHeld && (tick > s.held.endTick + 2 || tick < s.held.endTick - 2))
        return;
    WordCandidate c;
    if (!evaluate(index, d, tick, c) || !acceptsStrict(c))
        return;
    if (s.hasHeld && c.score <= s.held.score)
        return;
    s.held = c;
    s.hasHeld = true;
    s.hasBefore = bestRelaxedNear(index, d, tick - kWordTicks, s.before) &&
                  s.before.endTick > s.lastEmittedEnd + kWordTicks / 2;
}

void WordSearch::step(int32_t index, const Detector &d, DetectorState &s, int64_t tick,
                      std::vector<WordCandidate> &out) const
{
    const uint16_t *row = ring_.row(tick);
    const int first = ring_.firstBin();
    int best = 0;
    uint16_t bestValue = row[d.bin(0) - first];
    for (int n = 1; n < kTones; ++n) {
        const uint16_t v = row[d.bin(n) - first];
        if (v > bestValue) {
            bestValue = v;
            best = n;
        }
    }
    pushTribit(s.symbols[tick % kTicksPerSymbol], codec::tribitForTone(best));

    if (s.lockedEnd >= 0) {
        if (tick == s.lockedEnd + kWordTicks + 1)
            followLock(index, d, s, tick, out);
        return;
    }
    if (s.hasHeld && tick == s.held.endTick + kWordTicks + 1) {
        settleHeld(index, d, s, tick, out);
        if (s.lockedEnd >= 0)
            return;
    }
    tryAcquire(index, d, s, tick);
}

} // namespace aledec::demod
