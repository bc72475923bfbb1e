#include "demod/WordSearch.h"

#include <bit>
#include <cstdint>

#include "codec/AleWord.h"
#include "codec/CharSet.h"
#include "codec/Golay.h"
#include "demod/ToneDecision.h"

namespace aledec::demod {
namespace {


// Thresholds. Pure noise splits 36 of 48 votes on average; a word at the
// sensitivity limit about 20.
constexpr int kStrictSplitVotes = 25;
// Split votes allowed by the relaxed rules for at most 1, 2 and 3 Golay
// corrections: a word with four or more bit errors is miscorrected with three
// corrections, and many split votes go with many errors.
constexpr int kRelaxedSplitVotes[4] = {30, 30, 27, 22};
constexpr float kStrictContrast = 3.5f;
constexpr float kRelaxedContrast = 3.0f;
constexpr int kAloneSplitVotes = 6;
constexpr float kAloneContrast = 8.0f;

// Both Golay halves of the hard 2-of-3 vote decode: the cheap gate in front of
// the soft decision when searching for a word.
bool hardVoteDecodes(const uint64_t (&bits)[3])
{
    const uint64_t a = bits[2];
    const uint64_t b = bits[1];
    const uint64_t c = bits[0];
    const uint64_t vote = (a & b) | (b & c) | (a & c); // first-sent bit in bit 48
    uint32_t halfA = 0;
    uint32_t halfB = 0;
    for (int j = 0; j < 48; j += 2) {
        halfA = (halfA << 1) | uint32_t((vote >> (48 - j)) & 1u);
        halfB = (halfB << 1) | uint32_t((vote >> (47 - j)) & 1u);
    }
    return codec::golayDecode(halfA).ok() && codec::golayDecode(halfB ^ 0xFFFu).ok();
}

bool addressCharacters(const codec::WordDecision &d)
{
    return d.preamble != codec::CMD && codec::allInBasic38(d.chars);
}

} // namespace

int splitVotes(const uint64_t (&bits)[3])
{
    return std::popcount(splitVoteMask(bits));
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
    return d.ok && d.nonUnanimous <= kRelaxedSplitVotes[d.maxCorrections()] && c.contrast >= kRelaxedContrast;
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

void WordSearch::emit(DetectorState &s, const WordCandidate &c, int64_t tick, std::vector<WordCandidate> &out) const
{
    if (c.endTick <= s.lastEmittedEnd + kWordTicks / 2)
        return;
    out.push_back(c);
    out.back().decidedTick = tick;
    s.lastEmittedEnd = c.endTick;
}

void DetectorBank::reset(const std::vector<Detector> &detectors, int firstBin)
{
    const size_t n = detectors.size();
    for (auto &phase : hard)
        phase.assign(n, Hard{});
    column.resize(n);
    for (size_t i = 0; i < n; ++i)
        column[i] = uint32_t(detectors[i].lowBin() - firstBin) | (detectors[i].direction < 0 ? 0x80000000u : 0u);
    nextEvent.assign(n, INT64_MAX);
    locked.assign(n, 0);
    states.assign(n, DetectorState{});
}

std::size_t DetectorBank::bytes() const
{
    return kTicksPerSymbol * hard[0].size() * sizeof(Hard) + column.size() * sizeof(uint32_t) + nextEvent.size() * sizeof(int64_t) +
           locked.size() + states.size() * sizeof(DetectorState);
}

// A due lock position or held word: decode the expected window (±1 frame).
void WordSearch::onEvent(int32_t index, const Detector &d, DetectorBank &bank, int64_t tick,
                         std::vector<WordCandidate> &out) const
{
    DetectorState &s = bank.states[size_t(index)];
    WordCandidate next;
    const bool found = bestRelaxedNear(index, d, tick - 1, next);
    if (s.lockedEnd >= 0) {
        if (found) {
            emit(s, next, tick, out);
            s.lockedEnd = next.endTick;
            s.misses = 0;
        } else {
            s.lockedEnd += kWordTicks;
            if (++s.misses >= 2)
                s.lockedEnd = -1;
        }
    } else if (s.hasHeld) {
        if (found) {
            if (s.hasBefore)
                emit(s, s.before, tick, out);
            emit(s, s.held, tick, out);
            emit(s, next, tick, out);
            s.lockedEnd = next.endTick;
            s.misses = 0;
        } else if (acceptsAlone(s.held)) {
            emit(s, s.held, tick, out);
        }
        s.hasHeld = false;
        s.hasBefore = false;
    }
    bank.locked[size_t(index)] = s.lockedEnd >= 0 ? 1 : 0;
    bank.nextEvent[size_t(index)] = s.lockedEnd >= 0 ? s.lockedEnd + kWordTicks + 1 : INT64_MAX;
}

void WordSearch::tryAcquire(int32_t index, const Detector &d, DetectorBank &bank, int64_t tick) const
{
    DetectorState &s = bank.states[size_t(index)];
    if (s.hasHeld && tick > s.held.endTick + 2)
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
    bank.nextEvent[size_t(index)] = tick + kWordTicks + 1;
}

// The frame loop: one hard symbol per detector and frame, the vote count of
// the window it completes, and the rare events and candidates. Built twice,
// with and without the popcount instruction, chosen when the library loads.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
#define ALEDEC_POPCOUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#else
#define ALEDEC_POPCOUNT_CLONES
#endif

namespace {
ALEDEC_POPCOUNT_CLONES
size_t scanFrames(const EnergyRing &ring, DetectorBank &bank, size_t begin, size_t end, int64_t tick,
                  uint32_t *due)
{
    const uint8_t *hard = ring.hard(tick);
    DetectorBank::Hard *history = bank.hard[tick % kTicksPerSymbol].data();
    size_t count = 0;
    for (size_t i = begin; i < end; ++i) {
        const uint32_t column = bank.column[i];
        const unsigned tribit = hard[column & 0x7FFFFFFFu] ^ ((column >> 29) & 4u);
        uint64_t(&bits)[3] = history[i].bits;
        pushTribit(bits, tribit);
        const bool event = tick == bank.nextEvent[i];
        const bool candidate = !bank.locked[i] && std::popcount(splitVoteMask(bits)) <= kStrictSplitVotes;
        if (event || candidate)
            due[count++] = uint32_t(i);
    }
    return count;
}
} // namespace

void WordSearch::advance(const std::vector<Detector> &detectors, DetectorBank &bank, std::size_t begin,
                         std::size_t end, int64_t firstTick, int64_t frames, std::vector<WordCandidate> &out) const
{
    std::vector<uint32_t> due(end - begin);
    for (int64_t t = firstTick; t < firstTick + frames; ++t) {
        const size_t count = scanFrames(ring_, bank, begin, end, t, due.data());
        for (size_t k = 0; k < count; ++k) {
            const size_t i = due[k];
            if (t == bank.nextEvent[i])
                onEvent(int32_t(i), detectors[i], bank, t, out);
            const uint64_t(&bits)[3] = bank.hard[t % kTicksPerSymbol][i].bits;
            if (!bank.locked[i] && splitVotes(bits) <= kStrictSplitVotes && hardVoteDecodes(bits))
                tryAcquire(int32_t(i), detectors[i], bank, t);
        }
    }
}

} // namespace aledec::demod
