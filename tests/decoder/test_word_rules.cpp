// The word search's acceptance rules (WordRules.h) as tables of candidates:
// the strict, relaxed, alone and repeat rules, the characters a place allows,
// contradictions on a grid, coin tosses, fading and clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "codec/AleWord.h"
#include "demod/BandGeometry.h"
#include "demod/WordRules.h"

using namespace aledec;
using namespace aledec::demod;

namespace {

// One candidate word as the decision and the tone fit describe it; the larger
// corrections and discrepancy lie in half B.
struct AcceptanceCase {
    const char *what;
    int preamble;
    const char *chars;
    int corrections[2];
    float discrepancy; // overruled weight (hard: the corrections)
    float margin;      // to the runner-up codeword
    int split;
    float contrast;
    bool strict, relaxed, alone;
    int agreement = kWordSymbols; // symbols whose strongest tone is the word's
};

WordCandidate candidate(const AcceptanceCase &t) {
    WordCandidate c;
    c.decision.ok = true;
    c.decision.soft = true;
    c.decision.preamble = t.preamble;
    for (int i = 0; i < 3; ++i)
        c.decision.chars[i] = uint8_t(t.chars[i]);
    c.decision.corrections[0] = t.corrections[0];
    c.decision.corrections[1] = t.corrections[1];
    c.decision.discrepancy[0] = std::min(t.discrepancy, float(t.corrections[0]));
    c.decision.discrepancy[1] = t.discrepancy;
    c.decision.margin[0] = codec::kClearMargin;
    c.decision.margin[1] = t.margin;
    c.decision.nonUnanimous = t.split;
    c.contrast = t.contrast;
    c.agreement = t.agreement;
    return c;
}

// A word read at full scale or not, its power (score over a noise level of 1) given.
WordCandidate wordRead(uint32_t word, bool atFullScale, float power = 1.0f) {
    WordCandidate c;
    c.decision.word = word;
    c.atFullScale = atFullScale;
    c.score = power;
    c.noiseLevel = 1.0f;
    return c;
}

// Strong words (contrast 6 and more) must decode within hard decoding's reach;
// weak ones are judged by the soft decision's overruled weight, its margin to
// the runner-up and the tone fit.
TEST(DemodAcceptance, StrictRelaxedAndAloneRules) {
    constexpr float kClear = codec::kClearMargin;
    const char *const lqa = "a\x1d\x05"; // a link-quality command
    const AcceptanceCase cases[] = {
        {"strong, one correction", codec::TO, "ABC", {0, 1}, 1, kClear, 20, 8, true, true, false},
        {"strong, two corrections", codec::TO, "ABC", {0, 2}, 2, kClear, 20, 8, false, true, false},
        {"strong, lower-case address", codec::TO, "AbC", {0, 0}, 0, kClear, 0, 50, false, false, false},
        {"strong command never acquires", codec::CMD, "ABC", {0, 0}, 0, kClear, 0, 50, false, true, false},
        {"strong, 30 split votes", codec::TIS, "XYZ", {0, 0}, 0, kClear, 30, 50, false, true, false},
        {"strong, 2 corrections, 27 split", codec::CMD, lqa, {0, 2}, 2, 1.9f, 27, 9, false, true, false},
        {"strong, 2 corrections, 28 split", codec::CMD, lqa, {0, 2}, 2, 1.9f, 28, 9, false, false, false},
        {"strong, 3 corrections, 22 split", codec::CMD, lqa, {0, 3}, 3, 1.9f, 22, 9, false, true, false},
        {"strong, 3 corrections, 23 split", codec::CMD, lqa, {0, 3}, 3, 1.9f, 23, 9, false, false, false},
        {"strong, 23 split, runner-up far", codec::CMD, lqa, {0, 3}, 3, 2.0f, 23, 9, false, true, false},
        {"strong, 28 split, runner-up far", codec::TO, "ABC", {1, 2}, 1, 3.3f, 28, 9.4f, false, true, false},
        {"strong, 4 corrections, runner-up far",
         codec::TO,
         "ABC",
         {0, 4},
         4,
         kClear,
         20,
         9,
         false,
         false,
         false},
        {"strong, 4 bits overruled", codec::DATA, "123", {0, 4}, 0.4f, kClear, 10, 40, false, false, false},
        {"mirrored sideband", codec::DATA, "123", {0, 0}, 0, kClear, 48, 50, false, false, false},
        {"strong, tone strongest in 26 symbols",
         codec::TO,
         "ABC",
         {0, 0},
         0,
         kClear,
         10,
         8,
         true,
         true,
         false,
         26},
        {"strong, tone strongest in 25 symbols",
         codec::TO,
         "ABC",
         {0, 0},
         0,
         kClear,
         10,
         8,
         false,
         false,
         false,
         25},
        {"weak, tone strongest in 20 symbols",
         codec::TO,
         "ABC",
         {2, 4},
         1.2f,
         1.0f,
         30,
         4,
         true,
         true,
         false,
         20},
        {"message text", codec::DATA, "a b", {0, 0}, 0, kClear, 10, 9, false, true, false},
        {"nearly perfect, alone", codec::TWAS, "ABC", {0, 0}, 0, kClear, 2, 20, true, true, true},
        {"one correction, not alone", codec::TWAS, "ABC", {0, 1}, 1, kClear, 2, 20, true, true, false},
        {"12 split votes, not alone", codec::TWAS, "ABC", {0, 0}, 0, kClear, 12, 20, true, true, false},
        {"weak, beyond hard decoding", codec::TO, "ABC", {2, 4}, 1.2f, 1.0f, 30, 4, true, true, false},
        {"weak, heavier overruled bits", codec::TO, "ABC", {2, 4}, 1.8f, 1.0f, 30, 4, false, true, false},
        {"weak, too heavy", codec::TO, "ABC", {2, 4}, 2.4f, 1.0f, 30, 4, false, false, false},
        {"weak, too many bits overruled", codec::TO, "ABC", {4, 4}, 1.2f, 1.0f, 30, 4, false, false, false},
        {"weak, close runner-up", codec::TO, "ABC", {1, 2}, 0.8f, 0.3f, 24, 4, false, false, false},
        {"weak, 35 split votes", codec::TO, "ABC", {1, 2}, 0.8f, 1.0f, 35, 4, false, false, false},
        {"weak, contrast 3.1", codec::TO, "ABC", {1, 2}, 0.8f, 1.0f, 24, 3.1f, false, true, false},
        {"weak, contrast 2.9 (noise)", codec::TO, "ABC", {1, 2}, 0.8f, 1.0f, 24, 2.9f, false, false, false},
        {"weak text, poor fit", codec::DATA, "a b", {1, 2}, 0.8f, 1.0f, 24, 3.4f, false, false, false},
        {"weak text, good fit", codec::DATA, "a b", {1, 2}, 0.8f, 1.0f, 24, 3.8f, false, true, false},
        {"weak address, text", codec::TIS, "K9a", {1, 2}, 0.8f, 1.0f, 24, 5, false, false, false},
    };
    for (const AcceptanceCase &t : cases) {
        SCOPED_TRACE(t.what);
        const WordCandidate c = candidate(t);
        EXPECT_EQ(acceptsStrict(c), t.strict);
        EXPECT_EQ(acceptsRelaxed(c), t.relaxed);
        EXPECT_EQ(acceptsAlone(c), t.alone);
    }
    // Hard decisions (the "Closest" tone type) keep hard decoding's rules at any contrast.
    WordCandidate hard = candidate({"", codec::TO, "ABC", {0, 3}, 3, kClear, 22, 4, false, false, false});
    EXPECT_FALSE(acceptsRelaxed(hard));
    hard.decision.soft = false;
    EXPECT_TRUE(acceptsRelaxed(hard));
    hard.decision.nonUnanimous = 23;
    EXPECT_FALSE(acceptsRelaxed(hard));
    // Nor does a runner-up far off pass a strong word's split votes at full
    // scale, where a clipping product decodes as clearly as its source.
    WordCandidate clipped = candidate({"", codec::TO, "ABC", {0, 3}, 3, kClear, 23, 9, false, true, false});
    clipped.typicalFit = 9.0f;
    EXPECT_TRUE(acceptsRelaxed(clipped));
    clipped.atFullScale = true;
    EXPECT_FALSE(acceptsRelaxed(clipped));
    clipped.decision.nonUnanimous = 22;
    EXPECT_TRUE(acceptsRelaxed(clipped));
    // Empty tones filled by a strong call's steady leakage, not by noise: their
    // small spread lifts the tone fit over a poor contrast.
    WordCandidate leaked =
        candidate({"", codec::TO, "ABC", {1, 2}, 0.8f, 1.0f, 24, 2.6f, false, false, false});
    EXPECT_FALSE(acceptsRelaxed(leaked));
    leaked.spreadContrast = 4.0f;
    EXPECT_TRUE(acceptsStrict(leaked));
    EXPECT_TRUE(acceptsRelaxed(leaked));
    for (int preamble : {codec::THRU, codec::TO, codec::TWAS, codec::FROM, codec::TIS}) {
        SCOPED_TRACE(preamble);
        for (const char *chars : {"K9@", "K9a", "K 9"}) {
            const AcceptanceCase t{"", preamble, chars, {0, 0}, 0, kClear, 10, 9, false, false, false};
            EXPECT_EQ(acceptsRelaxed(candidate(t)), chars[2] == '@') << chars;
        }
    }
}

// At full scale a word whose contrast passes the weak limit only by a few
// bright symbols (a clipped call's products in some of its bins) is judged
// by the weak rules, within hard decoding's reach.
TEST(DemodAcceptance, AWordBrightInAFewSymbolsAtFullScaleIsJudgedWeak) {
    struct Case {
        const char *what;
        bool atFullScale;
        float contrast;
        float typicalFit;
        int corrections[2];
        float discrepancy;
        bool strict, relaxed;
    };
    const Case cases[] = {
        {"bright in a few, three corrections", true, 10, 2.4f, {0, 3}, 0.66f, true, true},
        {"below full scale", false, 10, 2.4f, {0, 3}, 0.66f, false, true},
        {"typical symbol strong", true, 10, 9.0f, {0, 3}, 0.66f, false, true},
        {"typical symbol at the limit", true, 10, kStrongTypicalFit, {0, 3}, 0.66f, false, true},
        {"bright enough to be a clipped call's own",
         true,
         kBrightFewContrast,
         2.4f,
         {0, 3},
         0.66f,
         false,
         true},
        {"bright in a few, beyond hard decoding's reach", true, 10, 2.4f, {1, 4}, 1.1f, false, false},
        {"bright in a few, heavier overruled bits", true, 10, 2.4f, {0, 3}, 1.8f, false, true},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        WordCandidate c = candidate({"",
                                     codec::TO,
                                     "ABC",
                                     {t.corrections[0], t.corrections[1]},
                                     t.discrepancy,
                                     codec::kClearMargin,
                                     20,
                                     t.contrast,
                                     false,
                                     false,
                                     false});
        c.atFullScale = t.atFullScale;
        c.typicalFit = t.typicalFit;
        EXPECT_EQ(acceptsStrict(c), t.strict);
        EXPECT_EQ(acceptsRelaxed(c), t.relaxed);
    }
}

// An address word, and a DATA or REP word after one, are parts of an
// address; a DATA or REP word there extends it and holds address characters
// only. A CMD word led by one of the 64 message characters starts message
// text, of those 64; one led by a lower-case letter a command whose data may
// be any 7-bit code; one led by a control code nothing. Where the part
// before is unknown, a DATA or REP word holds message characters at most.
// After a conclusion only its extensions and repeats follow, or a clean word.
TEST(DemodAcceptance, EveryWordHoldsTheCharactersOfItsPlace) {
    using enum AddressPart;
    struct Case {
        int preamble;
        const char *chars;
        int corrections;
        AddressPart previous;
        bool fits;
        AddressPart part;
    };
    const Case cases[] = {
        {codec::DATA, "DE@", 0, Called, true, Called},
        {codec::REP, "XY1", 3, Conclusion, true, Conclusion},
        {codec::DATA, "\x01\x02\x03", 0, Conclusion, false, Conclusion},
        {codec::REP, "a b", 0, Called, false, Called},
        {codec::DATA, "a b", 0, None, false, None},
        {codec::DATA, "A B", 0, None, true, None},
        {codec::REP, "\x01\x02\x03", 0, None, false, None},
        {codec::DATA, "#_ ", 0, MessageText, true, MessageText},
        {codec::REP, "a_ ", 0, MessageText, false, MessageText},
        {codec::DATA, "\x7f\x01~", 0, CommandData, true, CommandData},
        {codec::CMD, "a\x1d\x05", 3, Called, true, CommandData},
        {codec::CMD, "~\x7f\x00", 0, None, true, CommandData},
        {codec::CMD, "HI!", 0, Called, true, MessageText},
        {codec::CMD, "H\x00!", 0, Called, false, MessageText},
        {codec::CMD, "Hi!", 0, CommandData, false, MessageText},
        {codec::CMD, "\x01@B", 0, Called, false, None},
        {codec::CMD, "\x7f\x1d\x05", 0, None, false, None},
        {codec::TO, "ABC", 3, None, true, Called},
        {codec::TO, "A C", 0, MessageText, false, Called},
        {codec::TIS, "XYZ", 3, Called, true, Conclusion},
        {codec::TWAS, "XYZ", 0, None, true, Conclusion},
        {codec::THRU, "ABC", 0, None, true, Called},
        {codec::FROM, "ABC", 0, Conclusion, true, Called},
        {codec::TIS, "XYZ", 3, Conclusion, true, Conclusion},
        {codec::TO, "ABC", 1, Conclusion, true, Called},
        {codec::TO, "ABC", 2, Conclusion, false, Called},
        {codec::CMD, "a\x1d\x05", 2, Conclusion, false, CommandData},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(std::to_string(t.preamble) + " " + t.chars + " " + std::to_string(t.corrections));
        codec::WordDecision d;
        d.preamble = t.preamble;
        for (int i = 0; i < 3; ++i)
            d.chars[i] = uint8_t(t.chars[i]);
        d.corrections[1] = t.corrections;
        EXPECT_EQ(fitsAfter(d, t.previous), t.fits);
        EXPECT_EQ(partAfter(d, t.previous), t.part);
    }
    // A command's data goes on past a lost word, as a conclusion's extension does.
    for (AddressPart part : {None, Called, Conclusion, MessageText, CommandData})
        EXPECT_EQ(lastsPastAMiss(part), part == Conclusion || part == CommandData);
}

// Address words repeated in a call (TO of a scanning call, TWAS of a
// sounding): a neighbour of the same kind with other characters, needing
// corrections and fitting worse, is a wrong codeword read from the same word.
TEST(DemodAcceptance, AWorseAddressWordContradictingItsNeighbourIsWrong) {
    struct Case {
        const char *what;
        int preamble;
        const char *chars;
        int corrections[2];
        float fit;
        bool contradicts;
    };
    const uint32_t neighbour = codec::packWord(codec::TO, 'F', '9', 'P');
    const float neighbourFit = 4.0f;
    const Case cases[] = {
        {"other characters, corrected, worse", codec::TO, "F5A", {4, 3}, 3.1f, true},
        {"two corrections in one half", codec::TO, "F5A", {0, 2}, 3.9f, true},
        {"fits better", codec::TO, "F5A", {4, 3}, 4.1f, false},
        {"one correction per half", codec::TO, "F5A", {1, 1}, 3.1f, false},
        {"the same word", codec::TO, "F9P", {4, 3}, 3.1f, false},
        {"another kind of word", codec::TIS, "F5A", {4, 3}, 3.1f, false},
        {"another kind, half B the same", codec::TWAS, "A9P", {3, 0}, 3.1f, true},
        {"another kind, half B the same, half A clean", codec::TWAS, "A9P", {1, 3}, 3.1f, false},
        {"another kind, half B the same, fits better", codec::TWAS, "A9P", {3, 0}, 4.1f, false},
        {"message text", codec::DATA, "F5A", {4, 3}, 3.1f, false},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        WordCandidate c;
        c.decision.preamble = t.preamble;
        for (int i = 0; i < 3; ++i)
            c.decision.chars[i] = uint8_t(t.chars[i]);
        c.decision.word =
            codec::packWord(t.preamble, c.decision.chars[0], c.decision.chars[1], c.decision.chars[2]);
        c.decision.corrections[0] = t.corrections[0];
        c.decision.corrections[1] = t.corrections[1];
        c.contrast = t.fit;
        EXPECT_EQ(contradicts(c, neighbour, neighbourFit), t.contradicts);
    }
}

// The leading call sends the whole address twice (TO H4I, DATA 9@@, TO H4I,
// DATA 9@@): the second extension repeats the first.
TEST(DemodAcceptance, AWorseExtensionContradictingTheAddressSentAgainIsWrong) {
    const uint32_t to = codec::packWord(codec::TO, 'H', '4', 'I');
    const uint32_t extension = codec::packWord(codec::DATA, '9', '@', '@');
    const uint32_t repeated[3] = {to, extension, to};
    const uint32_t notRepeated[3] = {codec::packWord(codec::TO, 'H', '4', 'J'), extension, to};
    struct Case {
        const char *what;
        int preamble;
        const char *chars;
        int corrections;
        float fit;
        const uint32_t (&recent)[3];
        bool contradicts;
    };
    const Case cases[] = {
        {"other characters, corrected, worse", codec::DATA, "9LH", 3, 3.0f, repeated, true},
        {"the same extension", codec::DATA, "9@@", 3, 3.0f, repeated, false},
        {"one correction", codec::DATA, "9LH", 1, 3.0f, repeated, false},
        {"fits better", codec::DATA, "9LH", 3, 5.0f, repeated, false},
        {"another kind of word", codec::REP, "9LH", 3, 3.0f, repeated, false},
        {"the address not sent again", codec::DATA, "9LH", 3, 3.0f, notRepeated, false},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        WordCandidate c;
        c.decision.preamble = t.preamble;
        c.decision.word =
            codec::packWord(t.preamble, uint8_t(t.chars[0]), uint8_t(t.chars[1]), uint8_t(t.chars[2]));
        c.decision.corrections[0] = t.corrections;
        c.contrast = t.fit;
        EXPECT_EQ(contradictsRepeat(c, t.recent, 4.0f), t.contradicts);
    }
}

// A call repeats its addresses, each alone or with its extension, so a
// wrong codeword read from an address word contradicts the word one or two
// word periods before it, also when the word between them was missed; the
// grid's history takes only the words it reports. A word off that grid
// (beyond a frame of drift a word) starts a new transmission, which the
// last one's words tell nothing about.
TEST(DemodAcceptance, AWrongCodewordIsNotTakenOntoItsGrid) {
    struct Step {
        int preamble;
        const char *chars;
        int corrections[2];
        float fit;
        int64_t period;    // word periods from the first word (end frame 1000)
        int drift;         // frames the end lies off the grid
        bool taken = true; // expected of admitToGrid
    };
    struct Case {
        const char *what;
        std::vector<Step> steps;
    };
    using codec::DATA;
    using codec::TO;
    using codec::TWAS;
    const Step address{TO, "F9P", {0, 0}, 4.0f, 0, 0};
    const Step extension{DATA, "K@@", {0, 0}, 4.0f, 1, 0};
    const Case cases[] = {
        {"the address read wrongly after its extension",
         {address, extension, {TO, "F5A", {0, 3}, 3.1f, 2, 1, false}}},
        {"the address read again after its extension", {address, extension, {TO, "F9P", {0, 3}, 3.1f, 2, 0}}},
        {"after a missed word", {address, {TO, "F5A", {0, 3}, 3.1f, 2, -1, false}}},
        {"three word periods on", {address, {TO, "F5A", {0, 3}, 3.1f, 3, 0}}},
        {"fitting better", {address, extension, {TO, "F5A", {0, 3}, 4.5f, 2, 0}}},
        {"with one correction per half", {address, extension, {TO, "F5A", {1, 1}, 3.1f, 2, 0}}},
        {"another kind, half B the same", {address, extension, {TWAS, "A9P", {3, 0}, 3.1f, 2, 0, false}}},
        {"an extension, half B the same", {address, {DATA, "A9P", {3, 0}, 3.1f, 1, 0, false}}},
        {"half B that of an extension", {address, extension, {TWAS, "A@@", {3, 0}, 3.1f, 2, 0}}},
        {"another station's address", {address, extension, {TO, "XYZ", {0, 0}, 4.0f, 2, 0}}},
        {"the extension read wrongly when the address is sent again",
         {address, extension, {TO, "F9P", {0, 0}, 4.0f, 2, 0}, {DATA, "KLH", {0, 3}, 3.1f, 3, 0, false}}},
        {"a word contradicted is not taken",
         {address, {TO, "F5A", {0, 3}, 3.1f, 1, 0, false}, {TO, "F5A", {0, 3}, 3.1f, 2, 0, false}}},
        {"a frame of drift a word", {address, extension, {TO, "F5A", {0, 3}, 3.1f, 2, -2, false}}},
        {"a new transmission off the grid, after a missed word", {address, {TO, "F5A", {0, 3}, 3.1f, 2, 60}}},
        {"a new transmission off the grid, right after", {address, {TO, "F5A", {0, 3}, 3.1f, 1, 2}}},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        GridHistory s;
        for (size_t i = 0; i < t.steps.size(); ++i) {
            const Step &step = t.steps[i];
            WordCandidate c;
            c.decision.preamble = step.preamble;
            c.decision.word = codec::packWord(step.preamble, uint8_t(step.chars[0]), uint8_t(step.chars[1]),
                                              uint8_t(step.chars[2]));
            c.decision.corrections[0] = step.corrections[0];
            c.decision.corrections[1] = step.corrections[1];
            c.contrast = step.fit;
            c.endTick = 1000 + step.period * kWordTicks + step.drift;
            EXPECT_EQ(admitToGrid(s, c), step.taken) << "step " << i;
        }
    }
}

// After a held word bright in a few symbols at full scale, another word
// beyond hard decoding's reach in a half confirms it only fitting as a strict
// word does; a repeat of it, a word within reach, or any word after another
// held word is judged as before.
TEST(DemodAcceptance, AFollowerOfABrightInAFewWordBeyondReachFitsAsAStrictWord) {
    const uint32_t heldWord = codec::packWord(codec::TO, 'A', '6', 'J');
    const uint32_t other = codec::packWord(codec::TWAS, 'A', '2', 'I');
    struct Case {
        const char *what;
        float heldTypicalFit;
        uint32_t word;
        int corrections[2];
        float fit;
        bool taken;
    };
    const Case cases[] = {
        {"another word, four and three, fitting below strict", 2.4f, other, {4, 3}, 3.05f, false},
        {"another word, four and three, fitting as strict", 2.4f, other, {4, 3}, kStrictContrast, true},
        {"another word within reach", 2.4f, other, {3, 3}, 3.05f, true},
        {"a repeat beyond reach", 2.4f, heldWord, {4, 3}, 3.05f, true},
        {"after a held word strong throughout", 9.0f, other, {4, 3}, 3.05f, true},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        WordCandidate held = candidate(
            {"", codec::TO, "A6J", {2, 1}, 1.0f, codec::kClearMargin, 20, 8.0f, false, false, false});
        held.decision.word = heldWord;
        held.atFullScale = true;
        held.typicalFit = t.heldTypicalFit;
        WordCandidate follower = candidate({"",
                                            int(t.word >> 21),
                                            "A2I",
                                            {t.corrections[0], t.corrections[1]},
                                            1.5f,
                                            codec::kClearMargin,
                                            32,
                                            t.fit,
                                            false,
                                            false,
                                            false});
        follower.decision.word = t.word;
        follower.atFullScale = true;
        ASSERT_FALSE(nearlyUndecided(follower.decision));
        EXPECT_EQ(confirms(follower, held), t.taken);
    }
}

// A relaxed decision with one half that overruled much and came near its
// runner-up is a coin toss: a follower other than its held word and a word
// new on a lock are not taken so; a repeat is.
TEST(DemodAcceptance, ANearlyUndecidedWordNeedsARepeat) {
    struct Case {
        const char *what;
        float discrepancy[2];
        float margin[2];
        bool undecided;
    };
    const Case cases[] = {
        {"overruled little, clear", {0.5f, 1.0f}, {3.0f, 3.0f}, false},
        {"half B overruled much near its runner-up", {0.5f, 2.0f}, {3.0f, 0.9f}, true},
        {"half A so", {2.1f, 0.2f}, {0.6f, 4.0f}, true},
        {"overruled much, clear of its runner-up", {0.5f, 2.0f}, {3.0f, 1.2f}, false},
        {"near its runner-up, overruled little", {0.5f, 1.5f}, {3.0f, 0.5f}, false},
        {"the two in different halves", {2.0f, 0.5f}, {3.0f, 0.5f}, false},
    };
    WordCandidate held;
    held.decision.word = codec::packWord(codec::TO, 'A', '3', 'R');
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        WordCandidate c;
        c.decision.word = codec::packWord(codec::DATA, 'K', 'Y', 'O');
        for (int h = 0; h < 2; ++h) {
            c.decision.discrepancy[h] = t.discrepancy[h];
            c.decision.margin[h] = t.margin[h];
        }
        EXPECT_EQ(nearlyUndecided(c.decision), t.undecided);
        EXPECT_EQ(confirms(c, held), !t.undecided);
        EXPECT_TRUE(confirms(c, c));
        GridHistory lock;
        c.endTick = 1000;
        EXPECT_EQ(newOnLockTaken(lock, c), !t.undecided);
        ASSERT_TRUE(admitToGrid(lock, c));
        c.endTick += 2 * kWordTicks;
        EXPECT_TRUE(newOnLockTaken(lock, c));
    }
}

// A repeat needs the very word, a weak word's contrast (a strong one keeps
// the strong rules) and a tone fit of at least 2.7, from soft metrics.
TEST(DemodAcceptance, RepeatRule) {
    const uint32_t word = codec::packWord(codec::TO, 'A', 'B', 'C');
    WordCandidate c;
    c.decision.ok = true;
    c.decision.soft = true;
    c.decision.word = word;
    c.decision.corrections[0] = c.decision.corrections[1] = 5;
    c.contrast = 2.7f;
    EXPECT_TRUE(acceptsRepeat(c, word));
    EXPECT_FALSE(acceptsRepeat(c, codec::packWord(codec::TO, 'A', 'B', 'D')));
    c.contrast = 2.6f;
    EXPECT_FALSE(acceptsRepeat(c, word));
    c.spreadContrast = 2.8f;
    EXPECT_TRUE(acceptsRepeat(c, word));
    c.contrast = 6.0f;
    EXPECT_FALSE(acceptsRepeat(c, word));
    c.contrast = 2.6f;
    c.decision.soft = false;
    EXPECT_FALSE(acceptsRepeat(c, word));
}

// On a lock a repeat decoded without a correction needs no tone fit; one
// needing a correction, another word, a strong word, or a clipping product
// gets nothing more than acceptsRepeat gives.
TEST(DemodAcceptance, LockedRepeatRule) {
    const uint32_t word = codec::packWord(codec::TO, 'A', 'B', 'C');
    struct Case {
        const char *what;
        uint32_t decoded;
        int corrections;
        float contrast;
        bool product;
        bool locked;
    };
    const Case cases[] = {
        {"clean, fitting as noise does", word, 0, 1.8f, false, true},
        {"one correction, fitting as noise does", word, 1, 1.8f, false, false},
        {"clean, another word", codec::packWord(codec::TO, 'A', 'B', 'D'), 0, 1.8f, false, false},
        {"clean, strong", word, 0, 7.0f, false, false},
        {"clean, a clipping product", word, 0, 1.8f, true, false},
        {"five corrections, a repeat's fit", word, 5, 2.7f, false, true},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        WordCandidate c;
        c.decision.ok = true;
        c.decision.soft = true;
        c.decision.word = t.decoded;
        c.decision.corrections[0] = c.decision.corrections[1] = t.corrections;
        c.contrast = t.contrast;
        c.atFullScale = t.product;
        c.typicalFit = t.product ? kClippedTypicalFit / 2 : 0.0f;
        EXPECT_EQ(acceptsLockedRepeat(c, word), t.locked);
        EXPECT_EQ(acceptsRepeat(c, word), t.locked && t.contrast >= kRepeatFit);
    }
}

// A weak word right after one fitting a hundred times better on its grid is
// noise read after the transmission ended; a strong one, or after a word not
// that much better, is the transmission going on.
TEST(DemodAcceptance, AWeakWordAfterAFarStrongerOneIsNoise) {
    struct Case {
        float fit;
        float previousFit;
        bool faded;
    };
    for (const Case &t :
         {Case{4.7f, 150000.0f, true}, Case{4.7f, 400.0f, false}, Case{7.0f, 150000.0f, false}}) {
        SCOPED_TRACE(std::to_string(t.fit) + " after " + std::to_string(t.previousFit));
        WordCandidate c;
        c.contrast = t.fit;
        EXPECT_EQ(fadedTooFast(c, t.previousFit), t.faded);
    }
}

// Of two windows a frame apart, the one that fits its word's tones better
// reads it, though the other score higher (a neighbour's transients in its
// frames); at full scale, where clipping products set the fit, the score
// decides.
TEST(DemodAcceptance, TheWindowThatFitsItsWordBestReadsIt) {
    struct Case {
        float score[2];
        float fit[2];
        bool fullScale[2];
        bool firstReads;
    };
    for (const Case &t : {Case{{39.1f, 44.0f}, {40.0f, 6.0f}, {false, false}, true},
                          Case{{44.0f, 39.1f}, {6.0f, 40.0f}, {false, false}, false},
                          Case{{39.1f, 44.0f}, {40.0f, 6.0f}, {true, true}, false},
                          Case{{39.1f, 44.0f}, {40.0f, 6.0f}, {false, true}, false},
                          Case{{44.0f, 39.1f}, {6.0f, 40.0f}, {true, false}, true}}) {
        WordCandidate w[2];
        for (int k = 0; k < 2; ++k) {
            w[k].score = t.score[k];
            w[k].contrast = t.fit[k];
            w[k].atFullScale = t.fullScale[k];
        }
        EXPECT_EQ(readsBetter(w[0], w[1]), t.firstReads)
            << "scores " << t.score[0] << ", " << t.score[1] << " at full scale " << t.fullScale[0]
            << t.fullScale[1];
    }
}

// While the recording is at full scale, a word whose typical symbol fits its
// tone no better than noise, or whose lit symbols lie on three tones or
// fewer, is a clipping converter's product, refused by every rule that would
// take it; the same word off full scale, or one whose typical symbol fits
// like a real word's and whose lit symbols spread over its tones, is not.
TEST(DemodAcceptance, AClippingProductIsRefused) {
    struct Case {
        const char *what;
        bool atFullScale;
        float typicalFit;
        float concentration;
        bool product;
    };
    const Case cases[] = {
        {"at full scale, typical symbol like noise", true, 1.4f, 0.5f, true},
        {"at full scale, typical symbol like a word", true, 1.65f, 0.5f, false},
        {"at full scale, lit symbols on three tones", true, 1.65f, 0.85f, true},
        {"at full scale, lit symbols spread", true, 1.65f, 0.74f, false},
        {"off full scale", false, 0.0f, 0.0f, false},
    };
    const AcceptanceCase strong{"", codec::TO, "ABC", {0, 0}, 0,   codec::kClearMargin,
                                2,  20,        true,  true,   true};
    const AcceptanceCase weak{"", codec::TO, "ABC", {1, 2}, 0.8f, 1.0f, 24, 4, true, true, false};
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        for (const AcceptanceCase &a : {strong, weak}) {
            WordCandidate c = candidate(a);
            c.atFullScale = t.atFullScale;
            c.typicalFit = t.typicalFit;
            c.toneConcentration = t.concentration;
            EXPECT_EQ(clippingProduct(c), t.product);
            EXPECT_EQ(acceptsStrict(c), a.strict && !t.product);
            EXPECT_EQ(acceptsRelaxed(c), a.relaxed && !t.product);
            EXPECT_EQ(acceptsAlone(c), a.alone && !t.product);
        }
        WordCandidate repeat = candidate(weak);
        repeat.decision.word = codec::packWord(codec::TO, 'A', 'B', 'C');
        repeat.atFullScale = t.atFullScale;
        repeat.typicalFit = t.typicalFit;
        repeat.toneConcentration = t.concentration;
        EXPECT_EQ(acceptsRepeat(repeat, repeat.decision.word), !t.product);
    }
}

// A converter clipping below full scale, its samples tuned after it, leaves
// no sample at full scale: there a word read while a call far stronger is sent
// is a product where its typical symbol is like noise. Not where the call is
// less than kClippingSourcePower above it, nor where its symbols were not
// measured, nor for its lit symbols' tones alone, nor at full scale
// (clippingProduct judges it there).
TEST(DemodAcceptance, AWordBesideAFarStrongerCallIsJudgedByItsSymbols) {
    struct Case {
        const char *what;
        bool atFullScale;
        bool measured;
        float typicalFit;
        float concentration;
        float sourcePower; // over the word's
        bool product;
    };
    const Case cases[] = {
        {"typical symbol like noise, the call 30 dB up", false, true, 1.4f, 0.5f, 1000, true},
        {"typical symbol like a word's", false, true, 1.65f, 0.5f, 1000, false},
        {"lit symbols on three tones, as a word padded with @ lights them", false, true, 1.65f, 0.85f, 1000,
         false},
        {"the call just far enough above it", false, true, 1.4f, 0.5f, kClippingSourcePower, true},
        {"the call not far enough above it", false, true, 1.4f, 0.5f, kClippingSourcePower * 0.99f, false},
        {"symbols not measured", false, false, 0.0f, 0.0f, 1000, false},
        {"at full scale", true, true, 1.4f, 0.5f, 1000, false},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        WordCandidate c = wordRead(codec::packWord(codec::TO, 'D', 'C', 'I'), t.atFullScale, 2.0f);
        c.symbolsMeasured = t.measured;
        c.typicalFit = t.typicalFit;
        c.toneConcentration = t.concentration;
        const WordCandidate source =
            wordRead(codec::packWord(codec::TO, 'D', 'A', 'C'), false, 2.0f * t.sourcePower);
        EXPECT_EQ(productOfFarStronger(c, source), t.product);
    }
}

// A transmission a tone step or more off the detector's grid leaves some of
// the word's symbols empty and puts its tone in a bin just beyond the
// detector's eight, at the word's own level. Counted only where that bin
// lies far above all eight, which hold under half the word's level, and
// within kOffToneOwnLevel of the word's level: not a strong neighbour's tone
// beyond a weak word, not noise, not a symbol whose own tone is lit too; and
// only where those bins are quiet in most symbols (kOffToneQuiet), not filled
// by a neighbour's leakage, and no stronger neighbour lies beyond: a bin
// beyond far above the word's level in some symbol, with more than twice its
// level further out.
TEST(DemodAcceptance, SymbolsLitBeyondTheDetectorAtTheWordsLevel) {
    constexpr float kOwn = 20.0f;  // the word's mean tone energy
    constexpr float kEmpty = 0.5f; // the eight tones of a symbol whose tone lies beyond them
    struct Case {
        const char *what;
        float beyond;  // in the symbols that hold it
        float ownTone; // the word's tone there (1: an empty symbol)
        int symbols;   // that hold it
        int counted;
        float elsewhere = 1.0f; // beyond in the symbols from `quiet` on that do not hold it
        int quiet = kWordSymbols;
        float lastSymbolBeyond = 1.0f; // beyond in the last symbol, whose own tone is lit
        float fartherPeak = 1.0f;
    };
    constexpr float kFarAbove = 1.1f * kOffToneOwnLevel * kOwn;
    constexpr float kNeighbourLevel = 1.1f * kOffToneNeighbour * kOwn;
    const Case cases[] = {
        {"the transmission's tone beyond, the eight empty", kOwn, kEmpty, 6, 6},
        {"as far below the word's level as allowed", kOwn / kOffToneOwnLevel, kEmpty, 5, 5},
        {"further below the word's level", 0.9f * kOwn / kOffToneOwnLevel, kEmpty, 5, 0},
        {"a strong neighbour's tone beyond a weak word", 1000.0f * kOwn, kEmpty, 6, 0},
        {"beyond only three times the brightest of the eight", 3.0f * kEmpty, kEmpty, 6, 0},
        {"beyond lit while the word's own tone is too", kOwn, kOwn, 6, 0},
        {"the word's own tone dim but over half its level", 2.5f * kOwn, 0.6f * kOwn, 6, 0},
        {"beyond lit in most symbols (a neighbour's leakage)", kOwn, kEmpty, 6, 0, kOwn, 6},
        {"beyond quiet in just over half the symbols", kOwn, kEmpty, 6, 6, kOwn, 31},
        {"a stronger neighbour: far above the word beyond once, over twice its level further out", kOwn,
         kEmpty, 6, 0, 1.0f, kWordSymbols, kFarAbove, kNeighbourLevel},
        {"far above the word beyond once, nothing further out", kOwn, kEmpty, 6, 6, 1.0f, kWordSymbols,
         kFarAbove},
        {"another call further out, beyond never far above the word", kOwn, kEmpty, 6, 6, 1.0f, kWordSymbols,
         1.0f, 10.0f * kOwn},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        float energies[kWordSymbols * kTones];
        std::fill(std::begin(energies), std::end(energies), 1.0f);
        BeyondTones beyond;
        for (int s = 0; s < kWordSymbols; ++s) {
            if (s < t.symbols)
                std::fill(energies + s * kTones, energies + (s + 1) * kTones, kEmpty);
            energies[s * kTones + s % kTones] = s < t.symbols ? t.ownTone : kOwn;
        }
        for (int s = 0; s < kWordSymbols; ++s)
            beyond.near[size_t(s)] = s < t.symbols ? t.beyond : s < t.quiet ? 1.0f : t.elsewhere;
        beyond.near[kWordSymbols - 1] = std::max(beyond.near[kWordSymbols - 1], t.lastSymbolBeyond);
        beyond.fartherPeak = t.fartherPeak;
        EXPECT_EQ(offToneSymbols(energies, beyond, kOwn), t.counted);
    }
}

// A word read off its transmission's tones (kOffToneSymbols such symbols and
// kOffToneCorrections in both halves, or another placement of its tones
// reading better) is refused by every rule that would take it; one with
// fewer such symbols, a real word overlapped beyond its tones that decoded
// with few corrections, or any word at full scale (where a clipped call's
// products light those bins), is not.
TEST(DemodAcceptance, AWordReadOffItsTransmissionsTonesIsRefused) {
    struct Case {
        const char *what;
        int offToneSymbols;
        int corrections[2];
        bool off;
        bool atFullScale = false;
        bool readBetterElsewhere = false;
    };
    const Case cases[] = {
        {"tones beyond in three symbols, four corrections", kOffToneSymbols, {2, 2}, true},
        {"tones beyond in two symbols", kOffToneSymbols - 1, {2, 2}, false},
        {"tones beyond in eight symbols, three corrections", 8, {1, 2}, false},
        {"none beyond", 0, {2, 2}, false},
        {"tones beyond in three symbols, four corrections, at full scale",
         kOffToneSymbols,
         {2, 2},
         false,
         true},
        {"another placement reads better, none beyond", 0, {1, 1}, true, false, true},
    };
    const AcceptanceCase kWord{"", codec::TO, "ABC", {2, 2}, 0.8f, 1.0f, 24, 4, true, true, false};
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        AcceptanceCase word = kWord;
        word.corrections[0] = t.corrections[0];
        word.corrections[1] = t.corrections[1];
        WordCandidate c = candidate(word);
        c.decision.word = codec::packWord(codec::TO, 'A', 'B', 'C');
        c.offToneSymbols = t.offToneSymbols;
        c.readBetterElsewhere = t.readBetterElsewhere;
        c.atFullScale = t.atFullScale;
        c.typicalFit = 3.0f; // (a real word's at full scale: no clipping product)
        c.toneConcentration = 0.5f;
        EXPECT_EQ(offItsTones(c), t.off);
        EXPECT_EQ(acceptsStrict(c), !t.off);
        EXPECT_EQ(acceptsRelaxed(c), !t.off);
        EXPECT_EQ(acceptsRepeat(c, c.decision.word), !t.off);
        EXPECT_EQ(acceptsLockedRepeat(c, c.decision.word), !t.off);
    }
}

// Another placement of a word's tones reads its transmission when it decides
// another word with kOtherPlacementVoteGain fewer split votes and no lower
// contrast; the word's own codeword read better there, or a reading not
// clearly cleaner, does not count. Only a word off full scale with
// kOtherPlacementVoteGain to kMaxSplitVotes split votes and fitting as some
// rule would take it is looked at: on the reversed placements however few
// corrections it needed, on the others with kOtherPlacementCorrections.
TEST(DemodAcceptance, AnotherPlacementOfTheTonesThatReadsACleanerWordTellsAWordReadOffThem) {
    const uint32_t kWordHere = codec::packWord(codec::TO, 'L', 'L', 'J');
    const uint32_t kWordThere = codec::packWord(codec::TO, 'L', 'F', 'C');
    constexpr int kSplit = 21;
    constexpr float kContrast = 4.2f;
    struct Case {
        const char *what;
        uint32_t word;
        int splitVotes;
        float contrast;
        bool better;
    };
    const Case cases[] = {
        {"another word, clean, fitting better", kWordThere, 0, 1.5f * kContrast, true},
        {"as many fewer split votes as needed, as good a fit", kWordThere, kSplit - kOtherPlacementVoteGain,
         kContrast, true},
        {"one split vote too many", kWordThere, kSplit - kOtherPlacementVoteGain + 1, kContrast, false},
        {"a fit a little lower", kWordThere, 0, 0.9f * kContrast, false},
        {"the word's own codeword, read better there", kWordHere, 0, 2.0f * kContrast, false},
    };
    WordCandidate c;
    c.decision.ok = true;
    c.decision.word = kWordHere;
    c.decision.nonUnanimous = kSplit;
    c.contrast = kContrast;
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(readBetterThere(c, {t.word, t.splitVotes, t.contrast}), t.better);
    }

    struct Looked {
        const char *what;
        int corrections[2];
        int splitVotes;
        float contrast;
        bool atFullScale;
        bool looked;
    };
    const Looked looked[] = {
        {"two corrections", {1, 1}, kSplit, kContrast, false, true},
        {"no correction", {0, 0}, kSplit, kContrast, false, true},
        {"as few split votes as a placement must gain",
         {0, 0},
         kOtherPlacementVoteGain,
         kContrast,
         false,
         true},
        {"one split vote fewer", {0, 0}, kOtherPlacementVoteGain - 1, kContrast, false, false},
        {"as many split votes as a word may have", {1, 1}, kMaxSplitVotes, kContrast, false, true},
        {"more split votes, a repeat of the lock's word",
         {1, 1},
         kMaxSplitVotes + 1,
         kContrast,
         false,
         false},
        {"a fit no rule takes", {2, 2}, kSplit, 0.9f * kRepeatFit, false, false},
        {"at full scale", {2, 2}, kSplit, kContrast, true, false},
    };
    for (const Looked &t : looked) {
        SCOPED_TRACE(t.what);
        WordCandidate w = c;
        w.decision.corrections[0] = t.corrections[0];
        w.decision.corrections[1] = t.corrections[1];
        w.decision.nonUnanimous = t.splitVotes;
        w.contrast = t.contrast;
        w.spreadContrast = t.contrast;
        w.atFullScale = t.atFullScale;
        EXPECT_EQ(mayBeReadElsewhere(w), t.looked);
    }

    constexpr TonePlacement kReversed{32, -1};
    constexpr TonePlacement kStepUp{4, 1};
    struct Placement {
        const char *what;
        TonePlacement placement;
        int corrections[2];
        bool looked;
    };
    const Placement placements[] = {
        {"reversed, no correction", kReversed, {0, 0}, true},
        {"a step up, no correction", kStepUp, {0, 0}, false},
        {"a step up, one correction", kStepUp, {0, 1}, false},
        {"a step up, one in each half", kStepUp, {1, 1}, true},
    };
    for (const Placement &t : placements) {
        SCOPED_TRACE(t.what);
        WordCandidate w = c;
        w.decision.corrections[0] = t.corrections[0];
        w.decision.corrections[1] = t.corrections[1];
        EXPECT_EQ(placementLookedAt(w, t.placement), t.looked);
    }
}

// The first half alone already refuses a decision when its runner-up is too
// near, when it overruled more bits than a weak word may, or when it
// overruled more weight than a relaxed word may with more corrections than
// a strong word may (a NaN weight counts as none).
TEST(DemodAcceptance, TheFirstHalfRefusesWhatNoRuleTakes) {
    struct Case {
        const char *what;
        int corrections;
        float discrepancy;
        float margin;
        bool acceptable;
    };
    const Case cases[] = {
        {"clean", 0, 0.0f, codec::kClearMargin, true},
        {"runner-up near", 1, 0.5f, 0.4f, false},
        {"runner-up at the limit", 1, 0.5f, 0.5f, true},
        {"eight bits overruled", 8, 1.0f, 2.0f, false},
        {"seven bits overruled, light", 7, 2.2f, 2.0f, true},
        {"heavy, within hard decoding", 3, 2.5f, 2.0f, true},
        {"heavy, beyond hard decoding", 4, 2.5f, 2.0f, false},
        {"NaN weight", 5, std::numeric_limits<float>::quiet_NaN(), 2.0f, true},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        codec::WordDecision d;
        d.corrections[0] = t.corrections;
        d.discrepancy[0] = t.discrepancy;
        d.margin[0] = t.margin;
        EXPECT_EQ(firstHalfAcceptable(d), t.acceptable);
    }
}

// While the converter is at full scale, the same word at the same time on
// another channel is one transmission and its clipping images: only the
// strongest as a call (by power) is real, judged with the word found where
// each one's second image lies. Off full scale, or another word, or a word
// period apart, it is not an image.
TEST(DemodAcceptance, AClippingImageIsTheWeakerCallOfOneWordAtOneTime) {
    struct Case {
        const char *what;
        bool atFullScale;
        char lastCharacter; // of the other word
        int64_t startDifference;
        float score;
        float secondImage;      // of this word
        float otherSecondImage; // of the other
        int32_t detector;       // the other's is 5
        bool image;
        float noiseLevel = 1; // around its tones; the other's is 1
    };
    const Case cases[] = {
        {"same word, same time, weaker", true, 'C', 0, 5.0f, 0, 0, 1, true},
        // Each score is measured against its own bins' floor: the stronger is
        // the one of more power.
        {"a better score where the noise is half as high: less power", true, 'C', 0, 12.0f, 0, 0, 1, true,
         0.5f},
        {"a worse score where the noise is twice as high: more power", true, 'C', 0, 8.0f, 0, 0, 1, false,
         2.0f},
        {"a few frames apart, weaker", true, 'C', -kSameTimeTicks, 9.0f, 0, 0, 1, true},
        {"stronger", true, 'C', 0, 11.0f, 0, 0, 1, false},
        {"as strong: the later detector is the image", true, 'C', 0, 10.0f, 0, 0, 6, true},
        {"as strong: the earlier detector is kept", true, 'C', 0, 10.0f, 0, 0, 4, false},
        // A call's image beside a clipped carrier is nearly as strong as the
        // call, and now and then stronger: the call's second image (nearly as
        // strong again) outweighs the image's (a weak copy of the call).
        {"stronger, but only a weak copy where its second image would lie", true, 'C', 0, 12.0f, 2.0f, 8.0f,
         1, true},
        {"weaker, with a strong second image", true, 'C', 0, 8.0f, 8.0f, 2.0f, 1, false},
        {"off full scale", false, 'C', 0, 5.0f, 0, 0, 1, false},
        {"another word", true, 'D', 0, 5.0f, 0, 0, 1, false},
        {"a frame too late", true, 'C', kSameTimeTicks + 1, 5.0f, 0, 0, 1, false},
        {"a word period later", true, 'C', kWordTicks, 5.0f, 0, 0, 1, false},
    };
    WordCandidate other;
    other.decision.word = codec::packWord(codec::TO, 'A', 'B', 'C');
    other.endTick = 10000;
    other.score = 10.0f;
    other.atFullScale = true;
    other.detector = 5;
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        WordCandidate c;
        c.decision.word = codec::packWord(codec::TO, 'A', 'B', uint8_t(t.lastCharacter));
        c.endTick = other.endTick + t.startDifference;
        c.score = t.score;
        c.atFullScale = t.atFullScale;
        c.detector = t.detector;
        c.noiseLevel = t.noiseLevel;
        EXPECT_EQ(clippingImage(c, other, t.secondImage, t.otherSecondImage), t.image);
    }
}

// A carrier at bin k mirrors a call at bin b to 2k − b and −2k − b: from the
// call and either image the other image is found, and from an image and the
// call a copy of the call 4k away, where only a weak copy lies.
TEST(DemodAcceptance, TheSecondImageLiesAtTheOtherMirror) {
    struct Case {
        int carrier;
        int call;
    };
    for (const Case &t : {Case{192, 156}, Case{-192, -436}, Case{192, -212}, Case{-100, 0}}) {
        SCOPED_TRACE(testing::Message() << "carrier " << t.carrier << ", call " << t.call);
        const int image = 2 * t.carrier - t.call;
        const int otherImage = -2 * t.carrier - t.call;
        EXPECT_EQ(secondImageBin(t.call, image), otherImage);
        EXPECT_EQ(secondImageBin(t.call, otherImage), image);
        EXPECT_EQ(secondImageBin(image, t.call), t.call - 4 * t.carrier);
    }
}

// The tones a source word sends are taken at the symbols of a word that
// start within a frame of one of its own; from two words of one detector in
// turn where one ends (a product straddling a scanning call's words); a
// tone known already stays. A word half a symbol off the source's grid has
// each symbol straddle two of the source's, and takes both of their tones.
TEST(DemodAcceptance, ASourcesTonesAreTakenWhereItsSymbolsStart) {
    WordCandidate c;
    c.endTick = 10000;
    WordCandidate source;
    source.decision.word = codec::packWord(codec::TO, 'A', 'B', 'C');
    const auto sent = codec::wordTones(source.decision.word);
    struct Case {
        int64_t startDifference; // the source's first frame less c's
        int symbolsLate;         // c's symbol s meets the source's s − symbolsLate (none known: −99)
    };
    for (const Case &t : {Case{0, 0}, Case{1, 0}, Case{-1, 0}, Case{2, -99}, Case{-2, -99}, Case{-4, -1},
                          Case{3, 1}, Case{kWordTicks, -99}}) {
        SCOPED_TRACE(t.startDifference);
        source.endTick = c.endTick + t.startDifference;
        int8_t tones[kWordSymbols];
        std::fill(std::begin(tones), std::end(tones), int8_t(-1));
        overlaySourceTones(c, source, tones);
        for (int s = 0; s < kWordSymbols; ++s) {
            const int j = s - t.symbolsLate;
            const int expected = t.symbolsLate != -99 && j >= 0 && j < kWordSymbols ? sent[size_t(j)] : -1;
            EXPECT_EQ(tones[s], expected) << s;
        }
        StraddledTones straddled;
        overlayStraddledTones(c, source, straddled);
        for (int s = 0; s < kWordSymbols; ++s) {
            const int j = t.startDifference == 2 ? s - 1 : t.startDifference == -2 ? s : -99;
            const bool both = j >= 0 && j + 1 < kWordSymbols;
            EXPECT_EQ(straddled.first[s], both ? sent[size_t(j)] : -1) << s;
            EXPECT_EQ(straddled.second[s], both ? sent[size_t(j + 1)] : -1) << s;
        }
    }
    // Two words in turn, the first ending 25 symbols into c's window.
    WordCandidate next = source;
    next.decision.word = codec::packWord(codec::TO, 'X', 'Y', 'Z');
    source.endTick = c.endTick - 24 * kTicksPerSymbol;
    next.endTick = source.endTick + kWordTicks;
    int8_t tones[kWordSymbols];
    std::fill(std::begin(tones), std::end(tones), int8_t(-1));
    overlaySourceTones(c, source, tones);
    overlaySourceTones(c, next, tones);
    overlaySourceTones(c, c, tones); // known tones stay
    const auto nextSent = codec::wordTones(next.decision.word);
    for (int s = 0; s < kWordSymbols; ++s)
        EXPECT_EQ(tones[s], s <= 24 ? sent[size_t(s + 24)] : nextSent[size_t(s - 25)]) << s;
}

// A clipping product's lit symbols are told by a stronger word's tones at
// the same instants, through one map (a mirror, a translation): six in ten
// or more, however cleanly it decoded (a clipped carrier's mirror image of
// TO 9L1 read as TIS F3N, two corrections, 29 of its 35 lit symbols told),
// at full scale or off it beside the call far stronger. A real word beside a
// clipped call (its tones independent of the call's), half told, too few lit
// symbols to tell, or a word off full scale beside a call not far stronger,
// is no product.
TEST(DemodAcceptance, AWordDrawnFromAnothersSymbolsIsAClippingProduct) {
    enum class Map { Mirror, Translation };
    enum class Read { AtFullScale, BesideFarStronger, BesideStronger };
    struct Case {
        const char *what;
        Read read;
        int corrections[2];
        int lit;   // the first symbols lit
        int drawn; // of them, the first told by the map; the rest sent by an independent word
        Map map;
        bool product;
    };
    const Case cases[] = {
        {"mirror image, clean, every lit symbol told", Read::AtFullScale, {1, 1}, 49, 49, Map::Mirror, true},
        {"the same off full scale, the call 20 dB up",
         Read::BesideFarStronger,
         {1, 1},
         49,
         49,
         Map::Mirror,
         true},
        {"the same off full scale, the call 19 dB up",
         Read::BesideStronger,
         {1, 1},
         49,
         49,
         Map::Mirror,
         false},
        {"clean, nine in ten told", Read::AtFullScale, {0, 1}, 40, 36, Map::Translation, true},
        {"clean, seven in ten told", Read::AtFullScale, {0, 1}, 40, 28, Map::Mirror, true},
        {"clean, half told", Read::AtFullScale, {0, 1}, 40, 20, Map::Translation, false},
        {"corrected, seven in ten told", Read::AtFullScale, {1, 3}, 40, 28, Map::Mirror, true},
        {"corrected, three in four of half its symbols told",
         Read::AtFullScale,
         {4, 3},
         24,
         18,
         Map::Translation,
         true},
        {"corrected, four in ten told", Read::AtFullScale, {2, 3}, 40, 16, Map::Mirror, false},
        {"corrected, too few lit symbols",
         Read::AtFullScale,
         {2, 3},
         kMinDrawnSymbols - 1,
         kMinDrawnSymbols - 1,
         Map::Mirror,
         false},
        {"a real word, its tones its own", Read::AtFullScale, {2, 3}, 49, 0, Map::Mirror, false},
    };
    const auto independent = codec::wordTones(codec::packWord(codec::TO, 'X', 'Y', 'Z'));
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        WordCandidate c;
        c.decision.word = codec::packWord(codec::TIS, 'F', '3', 'N');
        c.decision.corrections[0] = t.corrections[0];
        c.decision.corrections[1] = t.corrections[1];
        c.atFullScale = t.read == Read::AtFullScale;
        c.symbolsMeasured = true;
        c.score = 1.0f;
        c.noiseLevel = 1.0f;
        const WordCandidate call =
            wordRead(0, true, t.read == Read::BesideFarStronger ? kClippingSourcePower : 79.0f);
        const auto tones = codec::wordTones(c.decision.word);
        int8_t source[kWordSymbols];
        for (int s = 0; s < kWordSymbols; ++s) {
            if (s < t.lit)
                c.litSymbols |= uint64_t(1) << s;
            const int told = t.map == Map::Mirror ? kTones - 1 - tones[size_t(s)] : tones[size_t(s)];
            source[s] = int8_t(s < t.drawn ? told : independent[size_t(s)]);
        }
        int counted = 0;
        const float share = drawnShare(c, source, counted);
        EXPECT_EQ(counted, t.lit);
        EXPECT_GE(share, float(t.drawn) / float(t.lit));
        EXPECT_EQ(drawnFrom(c, call, source), t.product) << share;
    }
    // The benchmark's TIS F3N beside a carrier clipped at twice full scale:
    // its lit symbols and the tones TO 9L1 sent meanwhile; in 29 of its 35
    // lit symbols its tone is 9 less the call's.
    WordCandidate f3n;
    f3n.decision.word = codec::packWord(codec::TIS, 'F', '3', 'N');
    f3n.decision.corrections[0] = 2;
    f3n.atFullScale = true;
    f3n.litSymbols = 0x77be5bfdd76eu;
    const char *sent = "1613476163750127047623374632706402336613236140350";
    int8_t source[kWordSymbols];
    for (int s = 0; s < kWordSymbols; ++s)
        source[s] = int8_t(sent[s] - '0');
    int counted = 0;
    EXPECT_FLOAT_EQ(drawnShare(f3n, source, counted), 29.0f / 35.0f);
    EXPECT_EQ(counted, 35);
    EXPECT_TRUE(drawnFrom(f3n, WordCandidate{}, source));
}

// A call clipped hard lights fixed tones of a detector far from it for each
// tone it sends: a word there read through such a table of the call's tones
// in nine in ten of twenty or more lit symbols, the call a hundred times
// stronger or more, is its product, at full scale or off it. A word as
// strong as its source (a clipped carrier's image of a call, or the call
// against it), one told in fewer symbols or fewer of them, or a word whose
// tones are its own is not.
TEST(DemodAcceptance, AWordReadThroughATableOfAFarStrongerWordsTonesIsAProduct) {
    struct Case {
        const char *what;
        bool atFullScale;
        int lit;        // the first symbols lit
        int told;       // of them, the first told by the table; the rest sent by an independent word
        float sourceDb; // the source's power above the word's
        bool product;
    };
    const Case cases[] = {
        {"every lit symbol told, 48 dB down", true, 49, 49, 48, true},
        {"the same off full scale", false, 49, 49, 48, true},
        {"off full scale 19 dB down", false, 49, 49, 19, false},
        {"the same 10 dB down", true, 49, 49, 10, false},
        {"nine in ten of the fewest symbols told", true, kMinMappedSymbols, kMinMappedSymbols * 9 / 10, 30,
         true},
        {"too few lit symbols", true, kMinMappedSymbols - 1, kMinMappedSymbols - 1, 30, false},
        {"four in five told", true, 40, 32, 30, false},
        {"a real word, its tones its own", true, 49, 0, 30, false},
    };
    const auto independent = codec::wordTones(codec::packWord(codec::TO, 'X', 'Y', 'Z'));
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        WordCandidate c = wordRead(codec::packWord(codec::TIS, 'F', '3', 'N'), t.atFullScale, 10.0f);
        c.symbolsMeasured = true;
        const WordCandidate source = wordRead(0, true, 10.0f * std::pow(10.0f, t.sourceDb / 10));
        const auto tones = codec::wordTones(c.decision.word);
        int8_t sent[kWordSymbols];
        for (int s = 0; s < kWordSymbols; ++s) {
            if (s < t.lit)
                c.litSymbols |= uint64_t(1) << s;
            // The table: the source sent tone k XOR 5 where the word shows k.
            sent[s] = int8_t(s < t.told ? tones[size_t(s)] ^ 5 : independent[size_t(s)]);
        }
        int counted = 0;
        const float share = mappedShare(c, sent, counted);
        EXPECT_EQ(counted, t.lit);
        EXPECT_GE(share, float(t.told) / float(t.lit));
        EXPECT_EQ(mappedFrom(c, source, sent), t.product) << share;
    }
    // The benchmark's TIS HJN beside TO 751 clipped at 10 times full scale
    // at 192 kS/s, 22 kHz from it and 48 dB down: its lit symbols and the
    // tones TO 751 sent meanwhile. No linear map tells more than 18 of its 31
    // lit symbols; the table tells them all.
    WordCandidate hjn = wordRead(codec::packWord(codec::TIS, 'H', 'J', 'N'), true, 10.8f);
    hjn.litSymbols = 0xd938d7be5dd7u;
    const WordCandidate call = wordRead(codec::packWord(codec::TO, '7', '5', '1'), true, 7.3e5f);
    int8_t sent[kWordSymbols];
    std::fill(std::begin(sent), std::end(sent), int8_t(-1));
    overlaySourceTones(hjn, call, sent);
    int counted = 0;
    EXPECT_FLOAT_EQ(mappedShare(hjn, sent, counted), 1.0f);
    EXPECT_EQ(counted, 31);
    EXPECT_LT(drawnShare(hjn, sent, counted), kDrawnShare);
    EXPECT_TRUE(mappedFrom(hjn, call, sent));
}

// Two calls clipped together put third-order intermodulation products on
// detectors far from both: each lit symbol's tone is told by both calls'
// tones at that instant (twice one's less the other's, or the like), though
// neither alone tells it. A word so told in six in ten of its lit symbols
// or more is a product; one half told, one with too few symbols where both
// tones are known, one off full scale, or a word whose tones are its own is
// not.
TEST(DemodAcceptance, AWordDrawnFromTwoCallsTonesIsTheirIntermodulation) {
    struct Case {
        const char *what;
        bool atFullScale;
        int a, b, k; // the map: a times the first source's tone plus b times the second's plus k
        int known;   // the first symbols where both sources' tones are known, every one lit
        int drawn;   // of them, the first told by the map; the rest independent
        bool product;
    };
    const Case cases[] = {
        {"2f1 - f2, every symbol told", true, 2, -1, 4, 49, 49, true},
        {"2f2 - f1, seven in ten told", true, -1, 2, 4, 40, 28, true},
        {"2f1 + f2, as few symbols as may tell", true, 2, 1, 0, kMinDrawnSymbols, kMinDrawnSymbols, true},
        {"2f1 - f2, every symbol told, off full scale", false, 2, -1, 4, 49, 49, false},
        {"half told", true, 2, -1, 4, 40, 20, false},
        {"too few symbols with both tones known", true, 2, -1, 4, kMinDrawnSymbols - 1, kMinDrawnSymbols - 1,
         false},
        {"a real word, its tones its own", true, 2, -1, 4, 49, 0, false},
    };
    const auto own = codec::wordTones(codec::packWord(codec::FROM, 'B', 'M', '0'));
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        WordCandidate c = wordRead(codec::packWord(codec::FROM, 'B', 'M', '0'), t.atFullScale);
        c.litSymbols = (uint64_t(1) << kWordSymbols) - 1;
        int8_t first[kWordSymbols];
        int8_t second[kWordSymbols];
        for (int s = 0; s < kWordSymbols; ++s) {
            // Told: a pair of source tones the map takes to the word's own
            // (plus its constant); else tones of no relation to it.
            int f = (5 * s + 2) % kTones;
            int g = (3 * s + 1) % kTones;
            for (int pair = 0; s < t.drawn && pair < kTones * kTones; ++pair) {
                f = pair / kTones;
                g = pair % kTones;
                if (t.a * f + t.b * g + t.k == own[size_t(s)])
                    break;
            }
            ASSERT_TRUE(s >= t.drawn || t.a * f + t.b * g + t.k == own[size_t(s)]) << s;
            first[s] = int8_t(s < t.known ? f : -1);
            second[s] = int8_t(g);
        }
        int counted = 0;
        const float share = pairDrawnShare(c, first, second, counted);
        EXPECT_EQ(counted, t.known);
        EXPECT_EQ(drawnFromPair(c, first, second), t.product) << share;
    }
    // The benchmark's FROM BM0 beside a call clipped at 3 times full scale
    // and a 10 dB call 25 kHz from it: its lit symbols and the two calls'
    // tones meanwhile. 18 of its 25 lit symbols are twice the clipped call's
    // tone less the other's; neither call alone tells more than 0.4 of them.
    WordCandidate bm0;
    bm0.decision.word = codec::packWord(codec::FROM, 'B', 'M', '0');
    bm0.atFullScale = true;
    const char *lit = " **  * ** *******    ***  *  * *    *  ** *  * **";
    const char *clipped = "4340042231655472212002166045553167670174472255604";
    const char *other = "2012145425143174170675251575104204034265754277217";
    int8_t first[kWordSymbols];
    int8_t second[kWordSymbols];
    for (int s = 0; s < kWordSymbols; ++s) {
        if (lit[s] == '*')
            bm0.litSymbols |= uint64_t(1) << s;
        first[s] = int8_t(clipped[s] - '0');
        second[s] = int8_t(other[s] - '0');
    }
    int counted = 0;
    EXPECT_FLOAT_EQ(pairDrawnShare(bm0, first, second, counted), 18.0f / 25.0f);
    EXPECT_EQ(counted, 25);
    EXPECT_TRUE(drawnFromPair(bm0, first, second));
    EXPECT_FALSE(drawnFrom(bm0, WordCandidate{}, first));
    EXPECT_FALSE(drawnFrom(bm0, WordCandidate{}, second));
}

// A converter clipping I and Q apart puts odd harmonics of a strong call's
// tones at −3, 5 and −7 times their baseband bins, folded over the sampling:
// each sweeps a detector three or more tone steps per step of the call's, so
// it lands on a few of the detector's tones only (the −3rd of a call at bin
// 173 on tones 0, 3 and 6 of one at 165, from the call's tones 7, 6 and 5,
// over the band's fold). A word whose tone is the harmonic's in the symbols
// where one lands (THRU MA3 beside a call clipped at 6 times full scale: 10
// of 13) is a product of it; one whose tones differ there, one with too few
// such symbols, or one off full scale is not. A receiver that tunes the
// converter's samples after it moves the converter's centre off the
// recording's: about a centre 5 bins up the −3rd lies at −3 · 168 + 5, over
// the fold on tones 6, 3 and 0 of a detector at bin 265 (from the call's
// tones 0, 1 and 2), where about the recording's centre it lands on none. A
// word following it is a product too, its centre found from its symbols; as
// any centre might be tried, it takes the symbols chance could hardly match
// at any (7 of 7, not the 6 of 6 that tell about the recording's own).
TEST(DemodAcceptance, AWordFollowingAStrongCallsHarmonicIsAClippingProduct) {
    constexpr int kBinsPerRate = 768;
    const TonePosition call{173.0, 1, 4};
    struct Case {
        const char *what;
        double wordBin;
        bool movedCentre; // the converter's centre 5 bins above the recording's
        bool atFullScale;
        bool follows; // the word's tone is the harmonic's, else another of the three it lands on
        int landings; // symbols in which the harmonic lands on the word's tones (at most 22)
        bool product;
    };
    const Case cases[] = {
        {"follows the −3rd harmonic", 165.0, false, true, true, kWordSymbols, true},
        {"the same off full scale", 165.0, false, false, true, kWordSymbols, false},
        {"other tones where the harmonic lands", 165.0, false, true, false, kWordSymbols, false},
        {"follows it in just enough symbols", 165.0, false, true, true, kMinHarmonicSymbols, true},
        {"follows it in too few symbols", 165.0, false, true, true, kMinHarmonicSymbols - 1, false},
        {"follows it where it lands about another centre only", 301.0, false, true, true, kWordSymbols, true},
        {"centre moved: follows the −3rd", 265.0, true, true, true, kWordSymbols, true},
        {"centre moved: the same off full scale", 265.0, true, false, true, kWordSymbols, false},
        {"centre moved: other tones where it lands", 265.0, true, true, false, kWordSymbols, false},
        {"centre moved: follows it in 7 symbols", 265.0, true, true, true, 7, true},
        {"centre moved: follows it in 6 symbols", 265.0, true, true, true, kMinHarmonicSymbols, false},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        WordCandidate c;
        c.decision.word = codec::packWord(codec::THRU, 'M', 'A', '3');
        c.atFullScale = t.atFullScale;
        // The call's tones top, top − 1 and top − 2 light the word's tones 0,
        // 3 and 6; elsewhere its tone 0, or (the centre moved) its tones 3 to
        // 7, put the harmonic far off the word's detector.
        const int top = t.movedCentre ? 2 : 7;
        const auto tones = codec::wordTones(c.decision.word);
        int8_t source[kWordSymbols];
        int landings = 0;
        for (int s = 0; s < kWordSymbols; ++s) {
            const int tone = tones[size_t(s)];
            source[s] = int8_t(t.movedCentre ? 3 + s % 5 : 0);
            if (tone % 3 != 0 || landings == t.landings)
                continue;
            // Otherwise another of the three, in turn: no harmonic's order.
            const int lands = t.follows ? tone : (tone + 3 + 3 * (landings % 2)) % 9;
            source[s] = int8_t(top - lands / 3);
            ++landings;
        }
        ASSERT_EQ(landings, std::min(t.landings, 22));
        EXPECT_EQ(harmonicOf(c, {t.wordBin, 1, 4}, source, {}, call, kBinsPerRate), t.product);
    }
}

// A harmonic lying between two of a detector's tones lights both: the −3rd
// of a call at bin 173 falls 2 bins from tones 2 and 3, and 5 and 6, of a
// detector at bin 167 (and 2 bins below its tone 0), so a word taking either
// tone wherever it lands is drawn from it, while a word whose tones are its
// own is not; the same where the word lies half a symbol off the call's
// grid, each of its symbols lit by the harmonics of the two it straddles.
// The 9th and higher harmonics sweep a detector nine or more tone steps per
// step of the call's and land on one of its tones at most: there a word is
// a product only where chance would hardly make it follow (6 of 7
// symbols), not where it might (4 of 6), and never over too few symbols.
TEST(DemodAcceptance, AWordLitWhereAHarmonicLandsIsAClippingProduct) {
    constexpr int kBinsPerRate = 768;
    const TonePosition call{173.0, 1, 4};
    const uint32_t word = codec::packWord(codec::THRU, 'M', 'A', '3');
    const auto tones = codec::wordTones(word);
    auto candidate = [&] {
        WordCandidate c;
        c.decision.word = word;
        c.atFullScale = true;
        return c;
    };
    {
        // The call's tone 6 puts the −3rd harmonic between tones 2 and 3, 5
        // between 5 and 6, 7 below tone 0, 0 nowhere near the detector.
        int8_t drawn[kWordSymbols];
        int8_t independent[kWordSymbols];
        const auto other = codec::wordTones(codec::packWord(codec::TO, 'X', 'Y', 'Z'));
        int landings = 0;
        for (int s = 0; s < kWordSymbols; ++s) {
            const int tone = tones[size_t(s)];
            drawn[s] = int8_t(tone == 2 || tone == 3 ? 6 : tone == 5 || tone == 6 ? 5 : tone == 0 ? 7 : 0);
            landings += drawn[s] != 0 ? 1 : 0;
            independent[s] = int8_t(other[size_t(s)]);
        }
        ASSERT_GE(landings, 2 * kMinHarmonicSymbols);
        EXPECT_TRUE(harmonicOf(candidate(), {167.0, 1, 4}, drawn, {}, call, kBinsPerRate));
        EXPECT_FALSE(harmonicOf(candidate(), {167.0, 1, 4}, independent, {}, call, kBinsPerRate));
        // Half a symbol off: the landing tone sent first or second, the
        // other symbol's tone landing nowhere.
        int8_t none[kWordSymbols];
        std::fill(std::begin(none), std::end(none), int8_t(-1));
        StraddledTones straddledDrawn;
        StraddledTones straddledIndependent;
        for (int s = 0; s < kWordSymbols; ++s) {
            const bool firstLands = s % 2 == 0;
            straddledDrawn.first[s] = firstLands ? drawn[s] : 0;
            straddledDrawn.second[s] = firstLands ? 0 : drawn[s];
            straddledIndependent.first[s] = independent[s];
            straddledIndependent.second[s] = int8_t(other[size_t((s + 1) % kWordSymbols)]);
        }
        EXPECT_TRUE(harmonicOf(candidate(), {167.0, 1, 4}, none, straddledDrawn, call, kBinsPerRate));
        EXPECT_FALSE(harmonicOf(candidate(), {167.0, 1, 4}, none, straddledIndependent, call, kBinsPerRate));
        EXPECT_FALSE(harmonicOf(candidate(), {167.0, 1, 4}, none, {}, call, kBinsPerRate)); // nothing known
    }
    // The −11th harmonic of the call's tone 0 lands on tone 3 of a detector
    // at bin −379 (over the band's fold), where no other harmonic of tone 0
    // or 4 lands.
    struct Case {
        const char *what;
        int follows; // symbols with the call's tone 0 where the word's tone is 3
        int misses;  // and where it is another
        bool product;
    };
    const Case cases[] = {
        {"6 of 7", 6, 1, true},
        {"4 of 6", 4, 2, false},
        {"5 of 5, too few symbols", kMinHarmonicSymbols - 1, 0, false},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        int8_t source[kWordSymbols];
        int follows = 0;
        int misses = 0;
        for (int s = 0; s < kWordSymbols; ++s) {
            const bool three = tones[size_t(s)] == 3;
            const bool lands = three ? follows++ < t.follows : misses++ < t.misses;
            source[s] = int8_t(lands ? 0 : 4);
        }
        ASSERT_GE(follows, t.follows);
        EXPECT_EQ(harmonicOf(candidate(), {-379.0, 1, 4}, source, {}, call, kBinsPerRate), t.product);
    }
}

// A product is lit where the harmonics reach its detector and seldom
// elsewhere; a real word at full scale is lit in most of its symbols. A word
// following the −11th harmonic in 6 of 7 symbols (as above) is the call's
// product while lit in under half of the symbols where the call's tone is
// known and no harmonic of it reaches the word's tones, but sent itself from
// half of them on; symbols where the call's tone is not known tell nothing.
TEST(DemodAcceptance, AWordAtFullScaleLitWhereNoHarmonicReachesIsSentItself) {
    constexpr int kBinsPerRate = 768;
    const TonePosition call{173.0, 1, 4};
    const uint32_t word = codec::packWord(codec::THRU, 'M', 'A', '3');
    const auto tones = codec::wordTones(word);
    struct Case {
        const char *what;
        int litElsewhere; // of the symbols no harmonic reaches, those where the word's tone is lit
        bool sourceKnown; // the call's tone known in those symbols
        bool product;
    };
    constexpr int kReached = 7;
    constexpr int kUnreached = kWordSymbols - kReached;
    const Case cases[] = {
        {"lit only where the harmonic lands", 0, true, true},
        {"lit in just under half of the rest", kUnreached / 2 - 1, true, true},
        {"lit in half of the rest", kUnreached / 2, true, false},
        {"lit throughout", kUnreached, true, false},
        {"lit throughout, the call's tone unknown elsewhere", kUnreached, false, true},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        WordCandidate c;
        c.decision.word = word;
        c.atFullScale = true;
        int8_t source[kWordSymbols];
        int follows = 0;
        int misses = 0;
        int litElsewhere = 0;
        int reached = 0;
        for (int s = 0; s < kWordSymbols; ++s) {
            const bool three = tones[size_t(s)] == 3;
            const bool lands = three ? follows++ < 6 : misses++ < 1;
            reached += lands ? 1 : 0;
            source[s] = int8_t(lands ? 0 : t.sourceKnown ? 4 : -1);
            if (lands || litElsewhere++ < t.litElsewhere)
                c.litSymbols |= uint64_t(1) << s;
        }
        ASSERT_EQ(reached, kReached); // 6 follow, 1 misses
        EXPECT_EQ(harmonicOf(c, {-379.0, 1, 4}, source, {}, call, kBinsPerRate), t.product);
    }
}

// An overdriven transmitter's audio harmonics lie at its dial plus 3, 5, 7,
// … times each tone's audio, on its sideband: of a call with tone 0 at bin
// 100 (dial 88, tone steps of 4 bins), the 3rd of tones 4, 5 and 6 lands on
// tones 1, 4 and 7 of a detector at bin 168. A word there whose tone is the
// harmonic's where one lands is the call's product at any level, on either
// sideband; one whose tones differ there, or with too few such symbols, is
// not, nor is a word where no harmonic lands. Of a call whose tones lie a
// tone step above its channel's, the dial moved with them (to 88) where the
// error arises after the clipping, and the harmonics land as before; where
// the tones themselves are off, the dial is the channel's (84) and the 3rd
// lands 8 bins higher, on the same tones of a detector at 176. At full scale,
// where a word's lit symbols are known, one lit also where no harmonic
// reaches is sent itself, as beside a converter's harmonics.
TEST(DemodAcceptance, AWordFollowingAnOverdrivenTransmittersHarmonicIsItsProduct) {
    constexpr int kBinsPerRate = 768;
    struct Case {
        const char *what;
        int direction;
        bool follows; // the word's tone is the 3rd harmonic's, else another it lights
        int landings; // symbols in which the harmonic lands on the word's tones
        bool product;
        double error = 0;        // the call's frequency error, bins
        bool inTheTones = false; // the word's detector where that error in the tones puts the harmonic
        bool atFullScale = false;
        bool litElsewhere = false; // lit in the symbols no harmonic reaches (at full scale)
    };
    const Case cases[] = {
        {"follows the 3rd harmonic", 1, true, kWordSymbols, true},
        {"the same on LSB", -1, true, kWordSymbols, true},
        {"other tones where the harmonic lands", 1, false, kWordSymbols, false},
        {"follows it in just enough symbols", 1, true, kMinHarmonicSymbols, true},
        {"follows it in too few symbols", 1, true, kMinHarmonicSymbols - 1, false},
        {"a call off frequency after its clipping", 1, true, kWordSymbols, true, 4},
        {"a call whose tones are off", 1, true, kWordSymbols, true, 4, true},
        {"the same on LSB", -1, true, kWordSymbols, true, 4, true},
        {"other tones where that harmonic lands", 1, false, kWordSymbols, false, 4, true},
        {"at full scale, lit only where it lands", 1, true, kWordSymbols, true, 0, false, true, false},
        {"at full scale, lit where it does not reach too", 1, true, kWordSymbols, false, 0, false, true,
         true},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        const TonePosition call{100.0 * t.direction, t.direction, 4, t.error * t.direction};
        const double wordBin = 168.0 + (t.inTheTones ? 2 * t.error : 0.0);
        const TonePosition word{wordBin * t.direction, t.direction, 4};
        WordCandidate c;
        c.decision.word = codec::packWord(codec::TIS, 'M', '2', 'H');
        c.atFullScale = t.atFullScale;
        const auto tones = codec::wordTones(c.decision.word);
        int8_t source[kWordSymbols];
        int landings = 0;
        for (int s = 0; s < kWordSymbols; ++s) {
            // The call's tone 3 puts no harmonic on the detector.
            const int tone = tones[size_t(s)];
            source[s] = 3;
            if (t.litElsewhere)
                c.litSymbols |= uint64_t(1) << s;
            if (tone % 3 != 1 || landings == t.landings)
                continue;
            const int lit = t.follows ? tone : (tone + 3) % 9; // 1, 4 or 7
            source[s] = int8_t(4 + lit / 3);
            c.litSymbols |= uint64_t(1) << s;
            ++landings;
        }
        EXPECT_TRUE(splatterLands(word, call, kBinsPerRate));
        EXPECT_EQ(splatterOf(c, word, source, {}, call, kBinsPerRate), t.product);
    }
    EXPECT_FALSE(splatterLands({400.0, 1, 4}, {100.0, 1, 4}, kBinsPerRate));
    // The 3rd of the call's tone 2 lands on tone 2 of a detector at bin 140:
    // a word there sending tone 2 wherever the call does (two real words
    // with characters in common) tells nothing, while one at bin 136 sending
    // tone 6 where the call sends 3 (the 3rd of tone 3 lands there) follows
    // the harmonic.
    WordCandidate c;
    c.decision.word = codec::packWord(codec::TIS, 'M', '2', 'H');
    const auto tones = codec::wordTones(c.decision.word);
    int8_t same[kWordSymbols];
    int8_t drawn[kWordSymbols];
    for (int s = 0; s < kWordSymbols; ++s) {
        same[s] = int8_t(tones[size_t(s)] == 2 ? 2 : 7); // the call's tone 7 lands nowhere near
        drawn[s] = int8_t(tones[size_t(s)] == 6 ? 3 : 7);
    }
    ASSERT_GE(std::count(std::begin(same), std::end(same), 2), kMinHarmonicSymbols);
    ASSERT_GE(std::count(std::begin(drawn), std::end(drawn), 3), kMinHarmonicSymbols);
    EXPECT_FALSE(splatterOf(c, {140.0, 1, 4}, same, {}, {100.0, 1, 4}, kBinsPerRate));
    EXPECT_TRUE(splatterOf(c, {136.0, 1, 4}, drawn, {}, {100.0, 1, 4}, kBinsPerRate));
}

// An overdriven transmitter sends all its harmonics at once. Of a call with
// tone 0 at bin 100 (dial 88), the 5th of tone 5, the 7th of tone 3, the 9th
// of tone 1 and the 13th of tone 0 land on tones 4, 6, 0 and 3 of a detector
// at bin 232, and nothing else does. A word there following each in three
// symbols (too few to tell for one harmonic alone) follows them together;
// one with other tones where they land, following them in too few symbols in
// all, or in 8 of 12 (as real words do by chance now and then), does not.
TEST(DemodAcceptance, AWordFollowingSeveralOfATransmittersHarmonicsAtOnceIsItsProduct) {
    constexpr int kBinsPerRate = 768;
    constexpr int8_t kQuiet = 7; // the call's tone 7 lands nowhere on the detector
    const std::pair<int, int> lights[] = {
        {5, 4}, {3, 6}, {1, 0}, {0, 3}}; // the call's tone, the word's it lights
    struct Case {
        const char *what;
        int follows; // symbols of each harmonic in which the word's tone is the one lit
        int misses;  // and in which it is another
        bool product;
    };
    const Case cases[] = {
        {"three symbols of each of four harmonics", 3, 0, true},
        {"other tones where they land", 0, 3, false},
        {"too few symbols in all", 1, 0, false},
        {"8 of 12 symbols", 2, 1, false},
    };
    WordCandidate c;
    c.decision.word = codec::packWord(codec::TIS, 'K', '8', 'M');
    const auto tones = codec::wordTones(c.decision.word);
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        int8_t source[kWordSymbols];
        std::fill(std::begin(source), std::end(source), kQuiet);
        for (const auto &[sent, lit] : lights) {
            int follows = 0;
            int misses = 0;
            for (int s = 0; s < kWordSymbols; ++s) {
                int &landings = tones[size_t(s)] == lit ? follows : misses;
                const int wanted = tones[size_t(s)] == lit ? t.follows : t.misses;
                if (source[s] != kQuiet || landings == wanted)
                    continue;
                source[s] = int8_t(sent);
                ++landings;
            }
            ASSERT_EQ(follows, t.follows);
            ASSERT_EQ(misses, t.misses);
        }
        EXPECT_EQ(splatterOf(c, {232.0, 1, 4}, source, {}, {100.0, 1, 4}, kBinsPerRate), t.product);
    }
}

// Of two readings of one transmission at once on neighbouring detectors, at
// full scale the one whose typical symbol fits better is the word (a faded
// DATA Y@@ beside THRU W@@, read on the next bin through two symbols a
// clipping product lit); off full scale, the same word, or a word read a
// third of a word off the other's grid, the one of higher score.
TEST(DemodAcceptance, AtFullScaleTheReadingWithTheBetterTypicalSymbolIsTheWord) {
    struct Case {
        const char *what;
        bool atFullScale;
        bool sameWord;
        float typicalFit; // c's; the other reading's is 3.17
        bool worse;       // c, of the higher score, is the worse reading
        int64_t late = 0; // c's first frame after the other's
    };
    const Case cases[] = {
        {"at full scale, a worse typical symbol", true, false, 1.55f, true},
        {"the same, a frame late", true, false, 1.55f, true, 1},
        {"off full scale", false, false, 1.55f, false},
        {"at full scale, a better typical symbol too", true, false, 3.5f, false},
        {"at full scale, the same word", true, true, 1.55f, false},
        {"at full scale, a third of a word late", true, false, 1.55f, false, kWordTicks / 3},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        WordCandidate c;
        c.decision.word = codec::packWord(codec::THRU, 'W', '@', '@');
        c.score = 4.4f;
        c.endTick = 1000 + t.late;
        WordCandidate other;
        other.endTick = 1000;
        other.decision.word = t.sameWord ? c.decision.word : codec::packWord(codec::DATA, 'Y', '@', '@');
        other.score = 2.8f;
        other.typicalFit = 3.17f;
        c.atFullScale = other.atFullScale = t.atFullScale;
        if (t.atFullScale)
            c.typicalFit = t.typicalFit;
        else
            other.typicalFit = 0; // not measured off full scale
        EXPECT_EQ(typicalFitDecides(c, other), t.atFullScale && !t.sameWord && t.late <= kSameTimeTicks);
        EXPECT_EQ(worseReading(c, other), t.worse);
        EXPECT_EQ(worseReading(other, c), !t.worse);
    }
}

} // namespace
