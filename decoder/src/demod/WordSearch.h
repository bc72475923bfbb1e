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
// bit errors on unreliable bits. A weak word (low tone contrast) is judged by
// the weight of the bits the decision overruled, its margin to the next best
// codeword and the tone fit; a strong word must decode within hard decoding's
// reach (more is a neighbour's tones, not a word on this grid) and have its
// tone the strongest in most symbols (a few of a strong neighbour's tones in
// some of its bins give high contrast, not agreement).
//
// Acquisition is strict (little overruled, few corrections when strong, a
// clear tone fit and address characters). A strict word is held until the
// window one word (392 ms) later also decodes under the relaxed rules; a
// better fitting strict word found before then replaces it. Then the word
// before it (if it decodes relaxed or repeats the held one) and the one
// before that (if it repeats it: a scanning call's first words), the held
// word and the new one are reported and the detector locks onto that word
// grid. When the follower does not decode, the window a word after it may
// take its place (one word lost between them). A window that decodes only
// relaxed acquires too when the one a word before it decodes strict with few
// split votes (a strict word that was never held: its hard vote did not
// decode). Under either rule an address word (TO, TIS, TWAS, FROM, THRU) holds
// only address characters. A held word with no follower is reported only when
// it is nearly perfect. Locked, the detector decodes only at the expected
// ends (±1 frame, which follows clock drift) under the relaxed rules, and
// lets go after two misses. There a weak word that repeats one of the last
// two it reported back to back (a scanning call, an address sent again) needs
// only a tone fit above noise's: noise does not decode to a given word. So do
// the word before a held one that repeats it and the word before that one.
//
// A decoded word's tones also give the transmitter's offset from the
// detector's bins (ToneOffset), from the bins either side of each tone.
//
// The tone fit compares the energy of the tones the decoded word puts in each
// symbol with that of the seven tones that should then be empty: noise that
// happens to pass the Golay test fits poorly. Where a strong call's leakage
// rather than noise fills the empty tones, their spread is small, and the fit
// is measured against that spread instead.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "codec/WordDecision.h"
#include "demod/BandGeometry.h"
#include "demod/ChannelPlan.h"
#include "demod/EnergyRing.h"
#include "demod/ToneOffset.h"
#include "engine/Demodulator.h"

namespace aledec::demod {

// Where a word stands in a transmission (addressPart, partAfter): among its
// addresses, in message text, in a command's data, or unknown (None).
enum class AddressPart : uint8_t { None, Called, Conclusion, MessageText, CommandData };

// Frames of history a detector reads behind the current one.
inline constexpr int kSearchDepthTicks = 3 * kWordTicks + 2;

struct WordCandidate {
    int32_t detector = 0;
    int64_t endTick = 0;     // frame of the word's last symbol
    int64_t decidedTick = 0; // frame at which the detector reported it
    codec::WordDecision decision;
    float score = 0;    // mean energy of the word's tones minus mean of the empty ones
    float contrast = 0; // ratio of the two means
    // 1 + the difference of the two means over the spread of the empty tones'
    // energies: on noise (spread = mean) the same as contrast; higher where a
    // steady interferer, not noise, fills the empty tones.
    float spreadContrast = 0;
    float toneOffsetHz = 0; // of the word's tones from the detector's bins, towards higher baseband frequency
    int agreement = -1;     // of strong contrast only (else -1): symbols whose strongest tone is the word's
    // Some sample of the word's frames lay at the recording's full scale (the
    // converter may have clipped), and then (else 0): the median over the
    // symbols of the energy of the word's tone over the empty tones' mean,
    // what a typical symbol shows where the contrast is their mean.
    bool atFullScale = false;
    float typicalFit = 0;
    WordFit::Role role = WordFit::Alone; // how the detector came to report it

    int64_t firstTick() const { return endTick - int64_t(kWordSymbols - 1) * kTicksPerSymbol; }
};

// Per-detector state, kept apart by how often it is touched: the hard
// symbol history every frame, the rest only on events.
struct DetectorState {
    int64_t lockedEnd = -1; // end frame of the last word on the locked grid
    int64_t lastEmittedEnd = -1;
    AddressPart lastPart = AddressPart::None; // of the last word reported
    // Tone offsets of the words reported on the grid so far (one transmission).
    double offsetSum = 0;
    int offsetWords = 0;
    // The last words reported on the grid, newest first, their tone fits
    // and end frames (contradicts, contradictsRepeat): recentCount of them
    // back to back up to the last one, keptCount within the last two word
    // periods with at most one missed word between two of them.
    uint32_t recentWords[3] = {0, 0, 0};
    float recentFits[3] = {0, 0, 0};
    int64_t recentEnds[3] = {0, 0, 0};
    int recentCount = 0;
    int keptCount = 0;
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

// Acceptance rules (pure; exposed for tests).
bool acceptsStrict(const WordCandidate &c);
bool acceptsRelaxed(const WordCandidate &c);
bool acceptsAlone(const WordCandidate &c);
// A weak word that repeats an earlier word of its grid (locked, or before a held word).
bool acceptsRepeat(const WordCandidate &c, uint32_t earlier);
// Whether one half of a decision overruled much and came near its runner-up
// (a coin toss at the sensitivity limit).
bool nearlyUndecided(const codec::WordDecision &d);
// Whether a follower confirms the held word before it: it repeats it, or its
// decision is not nearlyUndecided.
bool confirms(const WordCandidate &follower, uint32_t heldWord);
// Whether a locked detector takes a word: one of those kept on its grid
// (admitToGrid) again, or one whose decision is not nearlyUndecided.
bool newOnLockTaken(const DetectorState &s, const WordCandidate &c);
// Whether a word read while the converter was at full scale is one of its
// clipping products (see WordSearch.cpp).
bool clippingProduct(const WordCandidate &c);

// What part of a transmission's addresses a word is, given the part of the
// word before it on the grid: an address word, or a DATA or REP word right
// after a part of an address (extending it). A conclusion (TIS, TWAS) ends
// the transmission: only its extensions and repeats follow it, so a word
// after a missed one there is still part of it.
AddressPart addressPart(int preamble, AddressPart previous);
// The part a word is, told by its preamble and, for a CMD word, its first
// character: addressPart, or after a CMD word message text or a command's
// data (codec/CharSet.h), which the DATA and REP words after it continue.
AddressPart partAfter(const codec::WordDecision &d, AddressPart previous);
// Whether the part of the word before a missed one still tells the part of
// the word after it: a conclusion's, and a command's data, which runs on.
bool lastsPastAMiss(AddressPart part);
// Whether a word holds characters its place allows: an address word, and a
// DATA or REP word extending an address, address characters only; a CMD word
// message text or a command (commandCharacters); a DATA or REP word in
// message text, or where the part before it is unknown, message characters;
// in a command's data any 7-bit code. After a conclusion only its extensions
// and repeats follow: another word there is a wrong codeword unless it
// decoded nearly clean (another station's call that happens to start on the
// grid).
bool fitsAfter(const codec::WordDecision &d, AddressPart previous);

// The tone fit: the contrast, or where a steady interferer rather than noise
// fills the empty tones (a strong call's leakage), the contrast against their spread.
float toneFit(const WordCandidate &c);

// Whether a word contradicts a neighbour on the grid (a word one or two
// word periods before or after it: a call repeats its addresses alone or
// each with its extension): both address words of the same kind, repeated in
// a call (the scanning call's TO words, a sounding's TWAS words, the leading
// call's addresses), yet other characters; or the neighbour an address word
// and this one of another kind, yet one Golay half the same (the other half,
// preamble in it, miscorrected: TO PJ7 read as TWAS HJ7). This one needed
// corrections (in the half that differs) and fits its tones worse. Near the
// sensitivity limit that is a wrong codeword read from the same word.
bool contradicts(const WordCandidate &c, uint32_t neighbourWord, float neighbourFit);

// Whether a word at the weak-word limit right after one that fitted its
// tones a hundred times better on the same grid is read from the noise after
// the transmission ended: one does not fade that much from word to word.
bool fadedTooFast(const WordCandidate &c, float previousFit);

// Whether a word contradicts an address sent again: the grid's last three
// words (newest first) are an address word, its extension and the same
// address word again (TO H4I, DATA 9@@, TO H4I), so this word repeats the
// extension; with other characters, needing corrections and fitting worse
// than it, it is a wrong codeword.
bool contradictsRepeat(const WordCandidate &c, const uint32_t (&recent)[3], float extensionFit);

// Takes a word reported on a detector's grid into its recent words (and
// its end as the last reported); false, the word not taken, when it
// contradicts a word taken one or two word periods before it (contradicts:
// a word between them may have been missed) or, the last three back to back,
// the extension of an address sent again (contradictsRepeat): a wrong
// codeword, not to be reported.
bool admitToGrid(DetectorState &s, const WordCandidate &c);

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
    // The best scoring window ending within a frame of endTick that the rule
    // accepts; previous: the address part of the word before it on the grid (fitsAfter).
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
    // rows: the window's (windowRows); tones: the decided word's tone in each symbol.
    float measureOffset(const Detector &d, const uint16_t *const (&rows)[kWordSymbols],
                        const std::array<uint8_t, kWordSymbols> &tones, double noise) const;

    const EnergyRing &ring_;
    int64_t toneType_;
    const ToneOffset &offset_;
};

} // namespace aledec::demod
