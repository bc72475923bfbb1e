#pragma once
// Word synchronisation and acceptance for one detector, frame by frame.
//
// Every frame the detector takes the strongest of its eight tones as a hard
// symbol and keeps, per timing phase, the last 49 of them. The window ending
// at the current frame is a candidate word when its three copies agree well
// enough (a cheap vote count), or nearly that well both in it and in the
// window one word earlier on the same timing phase (a weak call's words);
// only then is the full soft decision made.
//
// The soft decision (codec::decideSoft) Golay-decodes each half from the bit
// metrics summed over the three copies, which reaches words with four to seven
// bit errors on unreliable bits. While the recording is at full scale, the
// few symbols a clipping product fills far above the word are first capped
// (ToneDecision.h). What a decoded window must show to be reported is the
// acceptance policy of WordRules.h.
//
// Acquisition is strict (little overruled, few corrections when strong, a
// clear tone fit and address characters). A strict word is held until the
// window one word (392 ms) later also decodes under the relaxed rules (or
// repeats it, decided as they ask, on a repeat's tone fit: a weak scanning
// call); a better fitting strict word found before then replaces it. Then the
// word before it (if it decodes relaxed or repeats the held one) and the one
// before that (if it repeats it: a scanning call's first words), the held
// word and the new one are reported and the detector locks onto that word
// grid; a held word the new one contradicts (WordRules: contradicts) is a
// wrong codeword, and goes with the words before it. When the follower does
// not decode, the window a word after it may take its place (one word lost
// between them). A window that decodes only relaxed acquires too when the one
// a word before it decodes strict with few split votes (a strict word that
// was never held: its hard vote did not decode). Under either rule an address
// word (TO, TIS, TWAS, FROM, THRU) holds only address characters. A held word
// with no follower is reported only when it is nearly perfect. Locked, the
// detector decodes only at the expected ends (±1 frame, which follows clock
// drift) under the relaxed rules, and lets go after two misses. There a weak
// word that repeats one of the last two it reported back to back (a scanning
// call, an address sent again) needs only a tone fit above noise's: noise
// does not decode to a given word; one decoded without a correction needs no
// fit at all (acceptsLockedRepeat). The word before a held one that repeats
// it, and the word before that one, need the fit.
//
// A decoded word's tones also give the transmitter's offset from the
// detector's bins (ToneOffset), from the bins either side of each tone.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "codec/WordDecision.h"
#include "demod/BandGeometry.h"
#include "demod/ChannelPlan.h"
#include "demod/EnergyRing.h"
#include "demod/ToneOffset.h"
#include "demod/WordRules.h"
#include "engine/Demodulator.h"

namespace aledec::demod {

// Frames of history a detector reads behind the current one.
inline constexpr int kSearchDepthTicks = 3 * kWordTicks + 2;

// Per-detector state, kept apart by how often it is touched: the hard
// symbol history every frame, the rest only on events.
struct DetectorState {
    int64_t lockedEnd = -1;                   // end frame of the last word on the locked grid
    AddressPart lastPart = AddressPart::None; // of the last word reported
    // Tone offsets of the words reported on the grid so far (one transmission).
    double offsetSum = 0;
    int offsetWords = 0;
    GridHistory grid; // the last words reported on the grid
    int misses = 0;
    bool gridChecked = false; // the lock's grid was checked against a repeated word read off its grid
    bool hasHeld = false;
    bool hasBefore = false;
    bool hasEarlier = false;                    // (only with hasBefore)
    AddressPart beforeHeld = AddressPart::None; // of the word before the held one
    bool heldMissed = false; // the held word's follower did not decode; the word after it may instead
    WordCandidate held;      // strict word waiting for its follower
    WordCandidate before;    // the word one period before it, if it decoded
    WordCandidate earlier;   // the word one period before that, if it repeats it
};

// Per timing phase, the windows of one detector whose votes split few times
// (see WordSearch::advance): bit k for the one ending k symbols before the
// symbol of the last one recorded. Read whenever the detector's votes split
// few times, so kept apart from DetectorState, in one cache line.
struct alignas(64) NearWindows {
    uint64_t mask[kTicksPerSymbol] = {};
    int64_t symbol[kTicksPerSymbol] = {};
};

struct DetectorBank {
    // Per timing phase, every detector's three copies (0 newest, 2 oldest;
    // see pushTribit) of 49 hard bits: a frame touches one phase. Detectors go
    // in blocks of kBlock, each block's copy 0 of them all, then copy 1, then
    // copy 2, so several are updated at once from one stream.
    static constexpr std::size_t kBlock = 8;
    static std::size_t copyAt(std::size_t i, int copy) {
        return (i / kBlock) * 3 * kBlock + std::size_t(copy) * kBlock + i % kBlock;
    }
    std::vector<uint64_t> copies[kTicksPerSymbol];
    std::vector<int64_t> nextEvent; // frame at which the lock or the held word is due
    std::vector<uint8_t> locked;
    std::vector<NearWindows> near;
    std::vector<DetectorState> states;

    void reset(const std::vector<Detector> &detectors);
    // Detector i's history of timing phase `phase` as pushTribit keeps it.
    void history(std::size_t phase, std::size_t i, uint64_t (&bits)[3]) const {
        for (int c = 0; c < 3; ++c)
            bits[c] = copies[phase][copyAt(i, c)];
    }
    std::size_t bytes() const;
};

// The hard bits of the last 49 symbols of one timing phase as three 49-bit
// copies: bits[2] the oldest (first sent), bits[0] the newest; in each, the
// copy's first-sent bit is bit 48 and its stuff bit is bit 0.
inline constexpr uint64_t kCopyMask = (uint64_t(1) << 49) - 1;

inline void pushTribit(uint64_t (&bits)[3], unsigned tribit) {
    bits[2] = ((bits[2] << 3) | (bits[1] >> 46)) & kCopyMask;
    bits[1] = ((bits[1] << 3) | (bits[0] >> 46)) & kCopyMask;
    bits[0] = ((bits[0] << 3) | (tribit & 7u)) & kCopyMask;
}

// Coded bits (stuff bit excluded) whose three copies are not unanimous.
inline uint64_t splitVoteMask(const uint64_t (&bits)[3]) {
    return ((bits[2] ^ bits[1]) | (bits[1] ^ bits[0])) & (kCopyMask & ~uint64_t(1));
}

// Non-unanimous votes among the 48 coded bits.
int splitVotes(const uint64_t (&bits)[3]);

class WordSearch {
public:
    WordSearch(const EnergyRing &ring, int64_t toneType, const ToneOffset &offset)
        : ring_(ring), toneType_(toneType), offset_(offset) {}

    // Advances detectors [begin, end) through frames [firstTick, firstTick + frames),
    // whose rows are in the ring; appends the words they report to out.
    void advance(const std::vector<Detector> &detectors, DetectorBank &bank, std::size_t begin,
                 std::size_t end, int64_t firstTick, int64_t frames, std::vector<WordCandidate> &out) const;

    // Full decision for the window ending at frame endTick; false when it does not decode.
    bool evaluate(int32_t index, const Detector &d, int64_t endTick, WordCandidate &c) const;

private:
    using Rule = std::function<bool(const WordCandidate &)>;
    // evaluate, told that the window is of use only when its decision's first
    // half passes firstHalf (nullptr: always).
    bool evaluate(int32_t index, const Detector &d, int64_t endTick, codec::FirstHalfTest firstHalf,
                  WordCandidate &c) const;
    // The window ending within a frame of endTick that the rule accepts and
    // that reads its word best (readsBetter); previous: the address part of
    // the word before it on the grid (fitsAfter).
    bool bestNear(int32_t index, const Detector &d, int64_t endTick, const Rule &accepts,
                  AddressPart previous, WordCandidate &best) const;
    // bestNear for a repeat of `earlier` (acceptsRepeat).
    bool bestRepeatNear(int32_t index, const Detector &d, int64_t endTick, uint32_t earlier,
                        AddressPart previous, WordCandidate &best) const;
    // Whether a weak held word and its follower are a repeated word read off
    // its word grid: some symbols before the held word (or a word period later,
    // up to frame `tick`) a window decodes under the relaxed rules to a word
    // that read those symbols late (codec::decideLate) is the held word, and
    // it and the window a word after it overrule less than the pair.
    bool readOffGrid(int32_t index, const Detector &d, const WordCandidate &held,
                     const WordCandidate &follower, int64_t tick) const;
    void lock(DetectorState &s, DetectorBank &bank, int32_t index, const WordCandidate &last) const;
    void emit(DetectorState &s, const WordCandidate &c, WordFit::Role role, int64_t tick,
              std::vector<WordCandidate> &out) const;
    void onEvent(int32_t index, const Detector &d, DetectorBank &bank, int64_t tick,
                 std::vector<WordCandidate> &out) const;
    void tryAcquire(int32_t index, const Detector &d, DetectorBank &bank, int64_t tick, int split,
                    std::vector<WordCandidate> &out) const;

    // The ring rows of the 49 symbols of the window starting at frame firstTick (≥ 0).
    void windowRows(int64_t firstTick, const uint16_t *(&rows)[kWordSymbols]) const;
    // What the window (rows: windowRows) holds beyond the detector's tones,
    // of the bins the ring stores.
    BeyondTones beyondTones(const Detector &d, const uint16_t *const (&rows)[kWordSymbols]) const;
    // Whether the rule takes the word. The other placements of its tones
    // (readBetterElsewhere), which can only refuse it, are read only for a
    // word the rule would take without them: further decisions spared for
    // the many windows no rule takes. So are its symbol measures off full
    // scale (measureSymbols), which only the collision filter asks.
    template <typename Accepts>
    bool takes(const Detector &d, WordCandidate &c, const Accepts &accepts) const;
    // The word's symbol measures (fillSymbolMeasures), from its window: for a
    // word off full scale, where evaluate leaves them, once a rule takes it.
    void measureSymbols(const Detector &d, WordCandidate &c) const;
    // Whether the word's window read on some other placement of the
    // detector's tones (kOtherPlacements) reads another word better
    // (readBetterThere).
    bool readBetterElsewhere(const Detector &d, const WordCandidate &c) const;
    // rows: the window's (windowRows); tones: the decided word's tone in each symbol.
    float measureOffset(const Detector &d, const uint16_t *const (&rows)[kWordSymbols],
                        const std::array<uint8_t, kWordSymbols> &tones, double noise) const;

    const EnergyRing &ring_;
    int64_t toneType_;
    const ToneOffset &offset_;
};

} // namespace aledec::demod
