#pragma once
// The acceptance policy of the word search (WordSearch): what a decoded
// window must show to be reported as a word, as pure functions of the
// candidate (its soft decision and how it fits its tones) and of what its
// detector reported before it. Every threshold is named once below, with the
// case that set it.
//
// Where each part of the policy lives (each part's thresholds named once
// there, with the case that set them):
//   WordSearch.cpp   the scan gates (kCandidateSplitVotes, kNearSplitVotes):
//                    which windows get a full decision at all; a window with a
//                    symbol whose tones tie (EnergyRing, kTieSpread) is none;
//                    acquisition and lock apply the rules here: a strict word
//                    is held until its follower, a repeated word read off its
//                    grid is not taken (readOffGrid), a lock is let go after
//                    two missed words.
//   ToneDecision     the soft decision, and at full scale its cap
//                    (kAmplitudeProductCap, kEnergyProductCap, by tone type):
//                    a clipping product's few strong symbols do not choose
//                    the codeword.
//   WordRules        (here) the tests of one word against its own decision and
//                    its grid's words: strict, relaxed, alone, repeat, the
//                    characters its place allows, contradictions, coin tosses,
//                    fading, and the clipping tests the collision filter asks;
//                    which of the windows a frame apart reads a word
//                    (readsBetter).
//   CollisionFilter  the words of all detectors at one time: one word at one
//                    time per transmitter (kClearlyWorse), a call read off
//                    its channel and grid (kOffChannelFit), splatter
//                    (kFarWorseFit), leakage (kLeakedFit, kLeakageRatio), the
//                    other sideband read in reverse (kMirrorMoreSplitVotes,
//                    kMirrorFit), clipping and splatter products and images;
//                    when a word settles (kSettleTicks, and the wait for a
//                    product's source, kLeaningChanceScale).
//   ImageMemory      what the recent words on two channels mirrored about a
//                    clipped carrier showed of each as a call, by which the
//                    filter tells an image from its call.
//   ConverterRails   whether a frame is held at the converter's rails
//                    (kRailShare, kHeld; EnergyRing keeps it), on which the
//                    clipping tests and the cap act.
//   ChannelPlan      the detectors (a transmitter up to kMaxOffsetHz off its
//                    channel), and the channel a word is reported on
//                    (channelNear: the listed one nearest its tones).
//   LineFormat       a word whose time, channel or preamble is out of range
//                    gives no line (formatDecodeLine).
//
// Weak and strong. A weak word (tone contrast below kWeakContrast) is judged
// by its soft decision: the weight of the bits it overruled, its margin to
// the next best codeword and the tone fit. A strong word must decode within
// hard decoding's reach (more is a neighbour's tones, not a word on this
// grid) and have its tone the strongest in most symbols. At full scale a word
// strong only in a few bright symbols is weak (brightInAFew).
//
// Strict, relaxed, alone, repeat. Acquisition takes a strict word (little
// overruled, few corrections when strong, a clear tone fit, address
// characters); the word one period later, and any word on a lock, passes the
// relaxed rules; a strict word without a follower is reported only when
// nearly perfect (alone); a weak word that repeats one its grid reported
// needs only a tone fit above noise's, and on a lock none where it decoded
// without a correction.
//
// Place and characters. What a word may hold depends on where it stands in
// a transmission (AddressPart): address characters in addresses, the 64-set
// in message text, any 7-bit code in a command's data.
//
// Contradictions and coin tosses. A word contradicting a neighbour on its
// grid, one fading a hundredfold from the word before it, and a relaxed
// decision near its runner-up in a half that overruled much (unless it
// repeats a word) are wrong codewords near the sensitivity limit.
//
// Off its tones. A transmission lying a tone step or more off a detector's
// grid is read there as a word nobody sent: its tones beyond the detector's
// eight show in the bins just beyond them, and the word needed many
// corrections, or the same instants read where its tones lie give a cleaner
// word (offItsTones; off full scale).
//
// Clipping. While the recording is at full scale, or while a call far
// stronger is sent (a converter clipping below full scale leaves no flat
// tops where the samples are tuned or filtered after it), a word whose
// typical symbol fits its tone no better than noise is a clipping product,
// and so is one whose lit symbols that call's tones at the same instants
// tell (at full scale, any stronger word's: drawnFrom, or mappedFrom through
// a table of its tones). At full scale so is one whose lit symbols lie on
// three tones or fewer, or whose lit symbols two stronger words tell
// together (drawnFromPair: their intermodulation); of one word at one time
// on several channels only the strongest is real.
//
// The tone fit compares the energy of the tones the decoded word puts in each
// symbol with that of the seven tones that should then be empty: noise that
// happens to pass the Golay test fits poorly. Where a strong call's leakage
// rather than noise fills the empty tones, their spread is small, and the fit
// is measured against that spread instead.

#include <array>
#include <cstdint>

#include "codec/WordDecision.h"
#include "demod/BandGeometry.h"
#include "engine/Demodulator.h"

namespace aledec::demod {

// ---------------------------------------------------------------- thresholds

// Weak words (tone contrast below kWeakContrast) are judged by the soft
// decision: the weight of the bits it overruled (in average bits, per half)
// and the tone contrast. Noise windows that decode fit their word's tones with
// a contrast below 2.7, a word at the sensitivity limit above 3. Split votes
// beyond kMaxSplitVotes mean the opposite sideband or noise.
// kWeakContrast lies at twice that limit (no single case set it): above it
// noise no longer explains the bits a decision overrules, a neighbour's tones
// in some bins do (see the strong words below). kMaxSplitVotes: noise splits
// 36 of 48 votes on average and 34 or fewer in about three windows in ten, a
// word read in reverse on the other sideband up to 48.
inline constexpr float kWeakContrast = 6.0f;
inline constexpr int kMaxSplitVotes = 34;
// While the recording is at full scale a clipped call's products light a few
// of a weak word's symbols brightly: its mean contrast passes kWeakContrast
// while its typical symbol (the median) stays below kStrongTypicalFit, where a
// steady strong word's lies near its contrast (a faded word just over
// kWeakContrast may lie under it, and is judged as it would be with a little
// less contrast). Such a word is judged by the weak rules, within hard
// decoding's reach (kStrongRelaxedCorrections per half), since its bright
// symbols make the bits it overrules look light. Set where a 5 to 10 dB call
// beside a call clipped at 3 times full scale (contrast 7.7 to 10.7, typical
// fit 2.1 to 3.0, 0 to 3 corrections) lost all its words to the strong
// words' limit of one correction for acquisition; a limit of 4 read fewer
// such words beside calls clipped at 3 and 6 times full scale, and no fewer
// false ones. Symbols bright enough to lift the contrast to
// kBrightFewContrast are a clipped call's own tones on a channel it does not
// use, which the strong rules judge: its word read 8 kHz away with contrast
// 72, typical fit 2.4 and two corrections.
inline constexpr float kStrongTypicalFit = 5.0f;
inline constexpr float kBrightFewContrast = 20.0f;
// kStrictDiscrepancy, kRelaxedDiscrepancy: a strict word acquires a detector
// on nothing else, a relaxed one has a held word or a lock to confirm it, and
// may overrule more. They, kStrictContrast and kMinMargin were set with the
// soft decision on two calls at −8 dB in 3 kHz, where hard decisions lose
// about one word in ten: every word of both, each on its own channel, and no
// other line.
inline constexpr float kStrictDiscrepancy = 1.5f;
inline constexpr float kStrictContrast = 3.2f;
inline constexpr float kRelaxedDiscrepancy = 2.2f;
inline constexpr float kRelaxedContrast = 3.0f;
// Bits overruled in both halves together: beyond this even a weak word is more
// likely a wrong codeword (fading symbols make overruled bits look light).
inline constexpr int kMaxWeakCorrections = 7;
// A strong word, and any word of the hard-decision tone type, must decode
// within hard decoding's reach: a strong one needing more is not an ALE word on
// this detector's grid (a neighbour's tones lying in some of its bins, whose
// few strong symbols make the overruled bits look light). Strict: at most one
// correction per half and few split votes; relaxed: split votes allowed for at
// most 1, 2 and 3 corrections (a word with four or more bit errors is
// miscorrected with three, and many split votes go with many errors).
inline constexpr int kStrongStrictSplitVotes = 25;
inline constexpr int kStrongRelaxedSplitVotes[4] = {30, 30, 27, 22};
inline constexpr int kStrongRelaxedCorrections = 3;
// Split votes count errors as hard decoding sees them; a soft decision tells
// a miscorrection itself: its runner-up lies close. A relaxed strong word
// whose runner-up would overrule kStrongClearMargin more average bits in
// both halves is taken over kStrongRelaxedSplitVotes (up to kMaxSplitVotes,
// beyond which it is the other sideband read in reverse). Set where a 10 dB
// call on the fading channel lost a word in a fade (28 split votes with two
// corrections, runner-up 3.3 and 4.9 bits off). Not at full scale: a
// clipping product's symbols are a real call's and decode as clearly (a call
// clipped at 3 times full scale was read on a wrong channel, margins 4 and
// more).
inline constexpr float kStrongClearMargin = 2.0f;
// A strong word's tone is the strongest of its symbol in most symbols; a few
// of a neighbour's tones lying in some of the detector's bins (a strong call
// next to it) give high contrast while most symbols disagree (19 to 24). A
// faded word with the hard-decision tone type or a low-sidelobe window
// agrees in 26 to 29 now and then.
inline constexpr int kStrongAgreement = 26;
// Near the sensitivity limit a word's soft decision is sometimes a wrong
// codeword that fits nearly as well as the right one. Such a decision is close
// to its runner-up (a small margin), and its characters are random: a word
// outside the address characters needs a clearly better tone fit.
// kMinMargin: the runner-up would overrule at least half an average bit more
// (set with the weak-word thresholds above, on the two calls at −8 dB).
// kTextContrast follows from the characters: a wrong codeword's three are all
// address characters (38 of 128 codes) about once in 38, all message
// characters (64) once in 8, any code always, so outside the address
// characters the characters refuse fewer wrong codewords and the fit must do
// more: a fifth above the relaxed rules' kRelaxedContrast.
inline constexpr float kMinMargin = 0.5f;
inline constexpr float kTextContrast = 3.6f;
// A held word with no follower is reported only when nearly perfect: no
// correction, at most kAloneSplitVotes (noise splits 36 of 48 on average, 6
// or fewer about once in 10^19 windows) and a tone fit of kAloneContrast
// (noise windows that decode fit below 2.7). No case set them: a word alone
// has nothing else to confirm it, so they ask for what neither noise nor a
// wrong codeword shows.
inline constexpr int kAloneSplitVotes = 6;
inline constexpr float kAloneContrast = 8.0f;
// Tone fit above which a word repeating one the lock reported is taken, and
// a held word's follower repeating it (noise windows that decode fit below
// 2.7, see above).
inline constexpr float kRepeatFit = 2.7f;
// Corrections in a half that make a word contradicting its neighbour a wrong
// codeword (contradicts): a decision that needed none or one is kept (set on
// the addresses a call repeats, a scanning call's TO words and a sounding's
// TWAS words read with other characters near the sensitivity limit).
inline constexpr int kContradictingCorrections = 2;
// A transmission's tone fit does not fall this many times from one word to
// the next (fadedTooFast): set where a lock read the noise after a strong
// call's end as a word at the weak-word limit.
inline constexpr float kFadeRatio = 100.0f;
// A converter driven past full scale clips I and Q each, which puts odd
// harmonics of a strong call's tones across the band (+k times their offset
// from the centre for k = 5, 9, …, −k times for k = 3, 7, …, folded into the
// band). Where such a product crosses a detector, a few of its tones are
// strong in the symbols in which the strong call sends the tones that map
// there, and nothing is in the others: a scanning call's repeated word then
// decodes again and again as a wrong word that fits its tones well on
// average. A word's typical symbol (the median) shows its tone no higher than
// noise's there (below 1.4 in the clipped benchmark scenes), a real word's
// at 1.65 and more (fading and leakage-filled ones included), so a word read
// while the recording was at full scale needs this typical fit.
inline constexpr float kClippedTypicalFit = 1.5f;
// A product's tones are lit only in the symbols in which the strong call
// sends the few of its tones that map onto the detector (a harmonic k puts
// them k × 250 Hz apart: at most three within a detector's eight tones), so
// a word drawn from the strong call's symbols has nearly all its lit symbols
// (the word's tone at least kLitFit times the empty tones' mean) on three
// tones or fewer, while a real word spreads them over all eight: at full
// scale the three most lit tones of a reported word held 0.40 to 0.74 of its
// lit symbols (3,693 words beside calls clipped at 1.4 times full scale),
// of most products 0.75 to 0.94; beyond kClippedConcentration it is a product.
// kLitFit follows from noise: a bin of noise alone (its energy spread
// exponentially about its mean) reaches twice the mean in about one symbol in
// seven (e^−2); the shares above were measured with it.
inline constexpr float kLitFit = 2.0f;
inline constexpr float kClippedConcentration = 0.8f;
// A converter whose rails lie below the format's full scale, in a receiver
// that tunes or filters the samples after it, leaves no sample at full scale
// while it clips, yet puts the same products across the band. A product lies
// far below its source (the −3rd harmonic at a third of its amplitude, the
// intermodulation products further down), so a word read while a call
// kClippingSourcePower times its power is sent is a product where its
// typical symbol is no brighter than noise (kClippedTypicalFit), as at full
// scale. Set where a call clipped at 0.7 of full scale, 1.4 times over those
// rails and then tuned 1,234.5 Hz, put DCI nine times on a channel 36 kHz
// from it, 28 to 37 dB below it (typical fits 0.45 to 0.73), and words nobody
// sent on three more channels: 14 of those 15 lines over ten seed sets fit
// below kClippedTypicalFit. Of the real words read off full scale beside such
// calls (16,279 beside that clipped call, splattering +45 dB calls and +40 dB
// calls that last, ten seed sets), the typical fits begin at 1.64. Lit
// symbols on three tones tell nothing here: a real DATA word padded with @
// (B@@, A@@) lights few tones itself, and 26 such words of 8 dB calls 2 kHz
// from a +40 dB call were lost so in another eight seed sets. Beside such a
// call a word whose lit symbols the call's tones at the same instants tell
// (drawnFrom, mappedFrom) is its product too, as at full scale: ATM, read
// once there 40 s into a scene (typical fit 1.59, contrast 5.8), was the
// last word nobody sent beside that call over the ten seed sets, and the
// real words stayed as they were.
inline constexpr float kClippingSourcePower = 100.0f;
// A clipping product's symbols are its source's (the clipped call, or a
// call a clipped carrier mirrors): in each symbol in which the product lies
// on the detector's tones, the tone lit is told by the tone the source sends
// at that instant. A harmonic or an intermodulation product moves k tone
// steps for each of the source's (k = ±1 for a translation or a mirror, ±2,
// ±3 for third-order products; higher ones put at most two tones on a
// detector, caught by kClippedConcentration). drawnShare: the share of a
// word's lit symbols that the best such map (slope 1 to kMaxDrawnSlope
// either way, any offset) from another word's symbols at the same instants
// explains, over at least kMinDrawnSymbols of them (fewer leave a map too
// much freedom). Beside calls and carriers clipped at 1.1 to 6 times full
// scale (the benchmark's clipped scenes, both seed sets), every real word
// scored below 0.6 against any stronger word; the products of a call clipped
// at 1.4 times (THRU 0ME, read again and again with 4 to 8 corrections) 0.67
// to 0.75, and a clipped carrier's mirror images of a call, read as the
// complement of its word (TIS F3N for TO 9L1, two or three corrections), 0.83
// to 0.91: a word whose share reaches kDrawnShare is a product however
// cleanly it decoded, its symbols being the source's whatever codeword the
// decoder made of them.
inline constexpr int kMinDrawnSymbols = 16;
inline constexpr int kMaxDrawnSlope = 3;
inline constexpr float kDrawnShare = 0.6f;
// Two calls clipped together also put their third-order intermodulation
// products (at 2f1 − f2 and 2f2 − f1, and the mirrors of those) on detectors
// far from either: in each symbol the tone lit is told by both calls' tones
// at that instant, a times one's plus b times the other's plus a constant,
// with |a| + |b| = 3 (pairDrawnShare; drawnFromPair asks kMinDrawnSymbols and
// kDrawnShare as for one source). Set where a call clipped at 3 times full
// scale beside a 10 dB call 25 kHz from it put FROM BM0 (two and three
// corrections, read twice) 60 kHz away: 18 of its 25 lit symbols told by
// twice the clipped call's tone less the other call's, against at most 0.38
// by either call alone.
// A call clipped hard puts products of high order far from it too, each tone
// it sends lighting fixed tones of a detector there, in no order a linear map
// tells: the product reads the source's word through a table of tones
// (mappedShare: the share of the lit symbols the best table, from any tone
// the source sends to any of the word's, tells). Over a few symbols any word
// fits some table, so it asks kMinMappedSymbols and nearly all of them told
// (kMappedShare), and the source kMappedPowerRatio above the word, as
// products of such an order lie: a clipped carrier's mirror image of a call,
// as strong as the call or stronger, reads the call's tones through a table
// too (the call 9L1 against its image F3N, 0.92 to 0.97 over 29 to 44
// symbols, 1 to 7 dB above it). Set where a call clipped at 10 times full
// scale, 36 kHz below the centre of a 192 kS/s recording, put HJN 22 kHz
// below it, 34 to 61 dB down, sending tone k XOR 5 where the call sent k in
// 46 of 49 symbols: all or all but one of its 30 to 32 lit symbols told in
// each reading, by linear maps 0.55 to 0.58. Real words beside calls clipped
// at 1.1 to 10 times (the benchmark's clipped rows, five seed sets) scored at
// most 0.81 over 16 symbols against any word 10 dB or more above them, and
// below 0.7 over 20 or more.
inline constexpr int kMinMappedSymbols = 20;
inline constexpr float kMappedShare = 0.9f;
inline constexpr float kMappedPowerRatio = 100.0f;
//
// Where a harmonic lies is told by the physics too: a converter that clips
// I and Q apart turns a tone at baseband bin f into odd harmonics at −3f,
// 5f, −7f, 9f, −11f, … (folded into the band by the sampling), the kth at
// about 1/k of the call's amplitude, so a call 50 dB above the noise puts
// even its 15th far above a weak call. Each sweeps a detector three or more
// tone steps for each of the source's (from the 9th on it lands on one of
// its tones at most), so only a few of the source's tones land on it and the
// map's share over all lit symbols stays low. Where one lands it lights the
// tones within kHarmonicBins of it, one or the two it lies between; a word
// read half a symbol off the source's grid sees the harmonics of both
// symbols each of its symbols straddles. A word is a product of a harmonic
// (or of all of them together, as they are sent: see kTogetherChance)
// when, over at least kMinHarmonicSymbols in which it lands, the word's tone
// is a lit one so often that a word not drawn from it (each of its tones as
// likely) would do so by chance less than kHarmonicChance of the time: THRU
// MA3 beside a call clipped at 6 times full scale (the −3rd, 10 of 13
// symbols), 76T beside one at 3 times (the −3rd between two tones, 18 of
// 22), Z59 (the −11th, 6 of 7: chance 2.4e-5), M1P at 2 times, read half a
// symbol off (27 of 34). A real word follows a harmonic that well only by
// such chance: RXU beside a call at 3 times followed the −15th in 6 of 8
// (8.5e-5), and lost two words of its call. kHarmonicBins (a tone step is 4
// bins) went from 1.5, the nearer tone only, to 3 for 76T, whose −3rd lay
// between two tones and lit both. kMinHarmonicSymbols was set with THRU MA3
// beside a call clipped at 6 times full scale, one of whose readings followed
// the −3rd in 6 of 7 symbols, while no real word at full scale in the
// benchmark's clipped scenes (57,255, both seed sets) followed a stronger
// word's harmonic in more than 5 of 14; Z59 since (6 of 7).
inline constexpr int kClippingHarmonics[] = {-3, 5, -7, 9, -11, 13, -15};
inline constexpr double kHarmonicBins = 3.0;
inline constexpr int kMinHarmonicSymbols = 6;
inline constexpr double kHarmonicChance = 1e-4;
// A receiver that tunes the converter's samples before storing them (a
// digital down-converter) moves the converter's centre off the recording's,
// and the harmonics fold about that centre instead: n·(f − c) + c. A word
// that follows none about the recording's centre is tried about the centre
// its symbols name most often (each pair of tones sent together names the
// one that puts the harmonic on the word's, repeating every 1/|n − 1| of the
// band), judged against kHarmonicChance divided by the centres there are to
// choose from: the band's bins over 2·kHarmonicBins (512 at 192 kS/s), each
// putting the harmonic of the source's tone 0 on other bins. Only the
// harmonics that land on several of a detector's tones are tried
// (kCentreHarmonics): from the 9th on, one lands on one tone at most, a
// fixed table of the source's tones, wherever the centre lies (mappedFrom).
// Set where a call clipped at 3 times rails at 0.7 of full scale, its
// samples tuned 1,234.5 Hz after, gave ILY 20 times in one scene of ten seed
// sets, 8.6 kHz from the call on the other sideband: its readings followed
// the −3rd harmonic about a centre 19.75 bins below the recording's in 20 of
// 39 symbols, each straddling two of the call's (chance 9.3e-8).
inline constexpr int kCentreHarmonics[] = {-3, 5, -7};
// A product is lit where the harmonics reach its detector and seldom
// elsewhere; a real word is lit in most of its symbols wherever the
// harmonics fall. A word at full scale whose tone is lit (kLitFit) in at
// least this share of the symbols no harmonic of the source reaches (and in
// at least kMinHarmonicSymbols of them) is sent itself, whatever it follows.
// Set in the crowded scenes of both seed sets: the 5 dB call 44U beside a
// call clipped at 1.4 times full scale, repeating its word, followed the
// −7th in 6 of 6 symbols (chance 3.8e-6) and lost 12 of 16 words; its
// readings were lit in 0.54 to 1.0 of the other symbols (II9, another real
// word, 0.61), the converter's products in 0.09 to 0.42.
inline constexpr float kSentItselfLitShare = 0.5f;
// A transmitter that clips its own audio (overdriven) sends odd harmonics of
// its tones too, 3, 5, … times their audio (the kth at about 1/k of the
// tone, those beyond 3 kHz as far down as its filter takes them), each on
// its sideband at the dial plus k times the tone's audio: they reach tens of kHz
// from a strong call, on any recording, and light a few tones of detectors
// there in a pattern that repeats with the call's words, so that one word
// may decode there again and again. A +45 dB call whose harmonics up to the
// 15th passed 25 dB down gave TIS M2H 1,064 times on channels 7 to 11 kHz
// from it over the 16 offsets of one seed set (bit errors 20 to 39), the
// readings following its 5th harmonic, some the 7th, 9th or 13th. Such a
// word is judged as harmonicOf judges a converter's products, with the same
// thresholds (kHarmonicBins, kMinHarmonicSymbols, kHarmonicChance). The
// call's frequency error moves its harmonics once where it arises after the
// clipping (the transmitter's or the receiver's tuning) but k times where the
// tones themselves are off (a modem shifting them in audio): each is tried.
// A call 35 Hz off whose 5th harmonic lay 140 Hz from where the first put it
// gave TIS K8M 72 times on another seed set, following it in 7 of 8 symbols.
// Its harmonics all reach a detector at once: some K8M readings followed the
// 5th, 7th, 9th and 11th in 7 of 8, 5 of 6, 5 of 5 and 6 of 6 symbols, each
// by chance about 2e-4, so they are also judged together (followsHarmonic),
// where more tones are lit in more symbols, against kTogetherChance: those
// readings followed them together by chance 3e-12, while a real DATA N@@ at
// −2 dB followed another call's together by chance 6.5e-5 (9 of 16), and
// real words beside calls clipped at 1.1 and 1.4 times full scale followed
// the converter's at 1.1e-5 to 5.9e-5. At full scale, where a word's lit
// symbols are known, one lit where no harmonic reaches is sent itself
// (kSentItselfLitShare), as beside a converter's harmonics: a 5 dB call 3 to
// 10 kHz from a float32 call clipped at 1.4 times full scale (N99) followed
// the clipped call's 5th harmonic, placed with its 34 Hz error in the tones,
// in 7 of 7 symbols (the harmonic between two of its tones: chance 2.9e-5)
// and lost 13 of its words.
inline constexpr int kSplatterHarmonics[] = {3, 5, 7, 9, 11, 13, 15};
inline constexpr double kTogetherChance = 1e-6;
// What the harmonic tests ask of the symbols known: a verdict, or whether
// they lean towards a product, following the harmonics by chance less than
// kLeaningChanceScale times the limits. A word judged before the source's
// word over its last symbols is read (at a block's end) waits for that word
// where they lean; one that does not lean settles, as the recording may end
// with it. The +45 dB call PNR put 0DV 6 kHz from it, where its 3rd to 5th
// harmonics land, a quarter of a word after a PNR began: judged with that
// PNR alone known (15 of its 49 symbols) it passed, with the next one it is
// a product. A hundred times the limits held no real word at a scene's end
// in the benchmark's crowded scenes (six seed sets) and took the one such
// false line left there; ten thousand times held real ones, which the end
// of the recording then lost.
enum class Evidence { Verdict, Leaning };
inline constexpr double kLeaningChanceScale = 100.0;

// A transmission whose dial lies a tone step (250 Hz) or more off a detector's
// grid (100 to 300 Hz off the x.0/x.5 kHz channels, or another sideband's call
// whose tones overlap them) is read there with its tones moved or reversed: the
// codeword decided is one that nobody sent, some of whose symbols the
// transmission's tones beyond the detector's eight leave empty. In those
// symbols a bin one to kBeyondSteps tone steps beyond the detector's lowest or
// highest tone holds the transmission's tone (a call on the other sideband
// overlaps the tones reversed and moved, several of its tones beyond them): far
// above all eight (kOffToneAbove times the brightest, which holds under
// 1/kOffToneEmpty of the mean of the word's own tones) and at about the level
// of the word's own tones (within kOffToneOwnLevel times that mean either way),
// while in most symbols those bins are quiet (under 1/kOffToneQuiet of it). A
// word with kOffToneSymbols such symbols (a tone of eight lands there about
// once in eight symbols) and kOffToneCorrections in both halves together is
// read off its transmission's tones. Set where 10 dB calls 100 to 300 Hz off
// the grid gave 203 lines of words nobody sent over six seed sets (TIS KN8,
// DATA ZUU, 19 to 36 bit errors, 4 to 10 corrections), each reading with 3 to
// 12 such symbols, while a real word overlapped by a call on the other sideband
// (TO 3E1) showed up to 8 such symbols with 0 to 3 corrections. An 8 dB call 2
// kHz from a +40 dB one (5I1, 902) lost words where the strong call's leakage
// filled those bins at the weak word's level (quiet in 13 of 49 symbols) and
// its own tones were dim: hence the quiet bins and the dim eight, which left 63
// of the 203 lines (21 without them) and lost no word of the calls off the
// grid. Not at full scale: there a clipped call's products light those bins now
// and then, and a 5 dB call 3 to 10 kHz from a call clipped at 1.4 times full
// scale showed 3 to 6 such symbols in real words with 4 to 9 corrections (LY2,
// RD3). Noise reaches four times the brightest of eight tones in a faded symbol
// about once in a hundred (six bins looked at). A stronger transmission beside
// a weak word gives no such evidence: where in some symbol a bin beyond holds
// over kOffToneOwnLevel times the word's level (no tone of the word's own
// transmission does) and the bins further out, up to kNeighbourSteps tone steps
// beyond, hold over kOffToneNeighbour times it in some symbol, a neighbour
// lies there whose leakage lights the bins beyond at the weak word's level now
// and then, and no symbol is counted. Set where 8 dB calls 2 kHz from a +40 dB
// call lost 6 words over six seed sets (TO WZV, DATA IE@: 3 to 8 such symbols,
// 4 to 10 corrections), their readings holding bins beyond at 8.2 to 330 times
// their level and further out at 3.9 to 180 times, while of the 448 readings
// of words nobody sent by the calls off the grid 12 held over twice their level
// further out (another call there) and of those only one (IRM) a bin beyond
// over 6 times (6.4); without the bins further out, the 58 readings of those
// words whose brightest bin beyond lies over 6 times their level would have
// been taken.
inline constexpr int kBeyondSteps = 3;
inline constexpr int kNeighbourSteps = 8;
inline constexpr float kOffToneNeighbour = 2.0f;
inline constexpr float kOffToneAbove = 4.0f;
inline constexpr float kOffToneOwnLevel = 6.0f;
inline constexpr float kOffToneEmpty = 2.0f;
inline constexpr float kOffToneQuiet = 3.0f;
inline constexpr int kOffToneSymbols = 3;
inline constexpr int kOffToneCorrections = 4;
// Where the transmission lies whole tone steps off (or reversed across the
// detector, a call on the other sideband), reading the same instants on the
// bins where its tones lie gives the word it sent: a clean one. A word is
// read off its tones when the window read on one of kOtherPlacements decides
// another word with kOtherPlacementVoteGain fewer split votes and no lower
// tone fit (contrast). Set where 10 dB calls 100 to 300 Hz off the grid still
// gave 123 lines of words nobody sent over ten seed sets (HO9, 9Z3, J96, LLJ:
// 18 to 34 split votes, 1 to 11 corrections, too few symbols beyond or too
// few corrections for kOffToneSymbols): for 96 of them a placement read
// another word with 0 to 23 split votes and a tone fit 1.0 to 2.7 times
// theirs, and with those refused (and the words a detector then no longer
// held) 15 lines were left. Of the 3,060 real words of the same scenes none
// had such a placement with a tone fit 0.9 times its own (two at 0.8 times:
// VTL, T37; 15 read their own word better one step over, which does not
// count). A noise window splits 36 votes on average.
//
// Read reversed (a call on the other sideband), how many corrections a word
// needed does not tell: the reversed tones' Gray code differs from the sent
// one in the first bit of every symbol, so every word the call sends reaches
// the decoder with the same bits changed, and each decides as another
// codeword with the corrections that pattern alone needs. A call a step off
// its own channel, read reversed across a detector of the other sideband,
// gave TIS 66O for its TO II0 16 times in one scene with no correction or one
// (16 to 22 split votes, contrast up to 35), while read reversed from nine
// steps over the same windows gave TO II0 with 0 to 5 split votes and a fit
// 1.5 to 2.3 times theirs; alone in a recording, 200 to 260 Hz off the grid,
// that call gave 66O in each of 120 scenes (2,024 lines, nearly all with no
// correction or one). So every word a rule would take with
// kOtherPlacementVoteGain split votes or more is read on the reversed
// placements, and one needing kOtherPlacementCorrections (both halves
// together) on the others too: a shifted reading needs corrections, and a
// real word needing fewer beside a +40 dB call 2 kHz away (L4H, one
// correction) was read three quarters of a step over as that call's leakage,
// another word with 7 fewer split votes and more fit.
//
// A call 0.75 to 0.83 of a tone step off lies between those placements: its
// tones lie three quarters of a step from the detector's, and read there (on
// a grid that resolves a quarter step) its symbols agree. Set where two such
// calls still gave LYY and 2TB over the ten seed sets (17 to 28 split votes,
// 6 and 7 corrections): their windows read three quarters of a step over
// gave other words with 2 to 6 split votes and twice their fit. A word
// splitting more votes than kMaxSplitVotes is taken only as a repeat of a
// word its detector reported beside it, from the same transmission, and is
// not looked at: VQA, a real word at the limit (36 split votes), read three
// quarters of a step over gave another word with 24.
//
// A call that far off its own channel lies two or three steps off the
// channel beside it, five or six of its tones on that detector's: a 10 dB
// call 194 Hz off its channel gave REP 6NM five times on the channel 500 Hz
// beyond, 2.97 steps off (26 to 34 split votes, 2 to 6 corrections), where
// read three steps over the same windows gave its TO MYB with no split vote
// and five times the fit.
inline constexpr int kOtherPlacementCorrections = 2;
inline constexpr int kOtherPlacementVoteGain = 6;
// Where each placement looked at puts the detector's tone n, in quarter tone
// steps from its tone 0 in its tone order: first + direction · n whole steps.
// The tones one step up and one step down, three quarters of a step up and
// down, reversed reaching one or two steps beyond either end, and two and
// three steps up and down.
inline constexpr int kQuartersPerStep = 4;
struct TonePlacement {
    int first; // in quarter steps
    int direction;
};
inline constexpr std::array<TonePlacement, 12> kOtherPlacements{{
    {4, 1},   // a step up
    {-4, 1},  // a step down
    {3, 1},   // three quarters of a step up
    {-3, 1},  // and down
    {32, -1}, // reversed, reaching a step beyond tone 7
    {36, -1}, // two steps
    {24, -1}, // reversed, reaching a step below tone 0
    {20, -1}, // two steps
    {8, 1},   // two steps up
    {-8, 1},  // and down
    {12, 1},  // three steps up
    {-12, 1}, // and down
}};

// Near the sensitivity limit a wrong codeword now and then passes the relaxed
// rules with a half decided nearly as well another way (within this margin
// of its runner-up) while overruling much (more than this weight): a
// follower other than its held word, all that confirms it, and a word the
// lock has not reported lately are not taken so. kUndecidedDiscrepancy lies
// above kStrictDiscrepancy, so a strict word is never a coin toss. Set where
// near the noise limit a word was now and then a coin toss between two: such
// wrong words go at the cost of about 0.4 % of the words at −9 dB in 3 kHz
// (where nine in ten are found).
inline constexpr float kUndecidedDiscrepancy = 1.8f;
inline constexpr float kUndecidedMargin = 1.0f;

// Two words start at the same time when their first frames lie this close
// (6 ms): one transmission read on several detectors, whose grids lie a frame
// or two apart.
inline constexpr int64_t kSameTimeTicks = 3;
// Whether words starting dt frames apart start at the same time.
inline bool startTogether(int64_t dt) { return dt <= kSameTimeTicks && dt >= -kSameTimeTicks; }
// Frames from dt to the nearest whole multiple of period.
inline int64_t offGrid(int64_t dt, int64_t period) {
    const int64_t phase = ((dt % period) + period) % period;
    return phase < period - phase ? phase : period - phase;
}
// Whether words starting dt frames apart lie on one word grid, as the words
// of one transmission do.
inline bool onOneWordGrid(int64_t dt) { return offGrid(dt, kWordTicks) <= kSameTimeTicks; }
// Whether words starting dt frames apart overlap by more than a few frames.
inline bool overlapInTime(int64_t dt) {
    return dt < kWordTicks - kSameTimeTicks && dt > kSameTimeTicks - kWordTicks;
}

// ---------------------------------------------------------------- candidates

// Where a word stands in a transmission (addressPart, partAfter): among its
// addresses, in message text, in a command's data, or unknown (None).
enum class AddressPart : uint8_t { None, Called, Conclusion, MessageText, CommandData };

struct WordCandidate {
    int32_t detector = 0;
    // The level of the noise around the word's tones when it was reported
    // (the median of their bins' base levels, BinFloor::baseLevel), in the
    // units of the recording's energies; 1 where not known.
    float noiseLevel = 1;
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
    // converter may have clipped).
    bool atFullScale = false;
    WordFit::Role role = WordFit::Alone; // how the detector came to report it
    // The symbol measures, known (symbolsMeasured) at full scale and for a
    // word a rule takes, else 0: the median over the symbols of the energy of
    // the word's tone over the empty tones' mean, what a typical symbol shows
    // where the contrast is their mean (typicalFit); the share of the word's
    // lit symbols (its tone at least kLitFit times the empty tones' mean) whose
    // tone is one of the three most often lit (toneConcentration); bit s set
    // where the word's tone is lit in symbol s (litSymbols).
    bool symbolsMeasured = false;
    float typicalFit = 0;
    float toneConcentration = 0;
    uint64_t litSymbols = 0;
    // Symbols in which a bin up to kBeyondSteps tone steps beyond the
    // detector's tones holds a tone at the word's own level far above its
    // eight (offToneSymbols); counted only where mayBeOffItsTones.
    int offToneSymbols = 0;
    // Some placement of the detector's tones (kOtherPlacements) reads another
    // word better (readBetterElsewhere); looked at (placementsRead) only
    // where mayBeReadElsewhere, for a word some rule would take without it.
    bool readBetterElsewhere = false;
    bool placementsRead = false;

    int64_t firstTick() const { return endTick - int64_t(kWordSymbols - 1) * kTicksPerSymbol; }
    // The score in the units of the recording's energies: words on different
    // channels compare by power, where each one's score is measured against
    // the floor of its own bins.
    float power() const { return score * noiseLevel; }
};

// The words a detector last reported on its grid, what a word after them is
// judged against (admitToGrid, newOnLockTaken): newest first, their tone fits
// and end frames; recentCount of them back to back up to the last one,
// keptCount within the last two word periods with at most one missed word
// between two of them.
struct GridHistory {
    int64_t lastEmittedEnd = -1; // end frame of the last word reported
    uint32_t recentWords[3] = {0, 0, 0};
    float recentFits[3] = {0, 0, 0};
    int64_t recentEnds[3] = {0, 0, 0};
    int recentCount = 0;
    int keptCount = 0;
};

// ---------------------------------------------------------------- rules

// The tone fit: the contrast, or where a steady interferer rather than noise
// fills the empty tones (a strong call's leakage), the contrast against their spread.
float toneFit(const WordCandidate &c);

// Whether window a reads its word better than window b, the two a frame or
// two apart on one detector: by tone fit. A strong neighbour's keying
// transients, falling on some frames of every symbol, add about as much to a
// word's tone as to the empty ones there: the score of the window of those
// frames barely moves while its fit falls several-fold (40 to 6 beside a
// +40 dB call 2 kHz away, where the leakage rule then drops it). At full
// scale, by score: there the clipping products set every window's fit, and
// choosing by it raises a clipped call's images on the other sideband above
// the real words they are judged against (a word lost on twelve of the
// benchmark's clipping rows).
bool readsBetter(const WordCandidate &a, const WordCandidate &b);

// Whether c, read at full scale, passes kWeakContrast (but not
// kBrightFewContrast) only by a few bright symbols, its typical symbol below
// kStrongTypicalFit: a weak word.
bool brightInAFew(const WordCandidate &c);
bool acceptsStrict(const WordCandidate &c);
bool acceptsRelaxed(const WordCandidate &c);
bool acceptsAlone(const WordCandidate &c);
// A weak word that repeats an earlier word of its grid (locked, or before a held word).
bool acceptsRepeat(const WordCandidate &c, uint32_t earlier);
// On a lock, a weak word that repeats one of its last words: as acceptsRepeat,
// or decided without a correction in either half, whatever its tone fit. No
// window of noise or of another call decodes to a given word without
// correction (the tone fit guards against windows that need corrections);
// a lightning crash that fills every tone for a symbol or two pulls a
// repeated word's mean fit below kRepeatFit (1.8 to 2.6 among crashes that
// drive the converter past full scale, the word decoded cleanly).
bool acceptsLockedRepeat(const WordCandidate &c, uint32_t earlier);
// A weak follower that repeats the held word: decided as the relaxed rules
// ask, its tone fit only a repeat's (kRepeatFit).
bool acceptsHeldRepeat(const WordCandidate &c, uint32_t held);
// Whether a decision whose first half is this could pass the strict or the
// relaxed rules (a codec::FirstHalfTest, to spare the second half's decoding).
bool firstHalfAcceptable(const codec::WordDecision &d);
// Whether a word's typical symbol (its measures known) is no brighter than
// noise (kClippedTypicalFit), as a clipping product's.
bool typicalSymbolLikeNoise(const WordCandidate &c);
// Whether a word read while the converter was at full scale is one of its
// clipping products: its typical symbol like noise, or its lit symbols on
// three tones or fewer (kClippedConcentration).
bool clippingProduct(const WordCandidate &c);
// Whether a word off full scale, its symbols measured, was read while
// `source`, kClippingSourcePower times its power or more, was sent: a
// converter clipping below full scale may have made it from that call.
bool besideFarStronger(const WordCandidate &c, const WordCandidate &source);
// Whether a word so read is that call's clipping product: its typical symbol
// like noise (kClippingSourcePower).
bool productOfFarStronger(const WordCandidate &c, const WordCandidate &source);
// Whether clipping may have made the word from `source`: read while the
// converter was at full scale, or beside it far stronger (besideFarStronger).
bool clippingMayHaveMade(const WordCandidate &c, const WordCandidate &source);

// What a window holds beyond a detector's eight tones: per symbol, the
// highest energy of the bins one to kBeyondSteps tone steps below its lowest
// tone and above its highest (near); the highest energy in any symbol of the
// bins further out, to kNeighbourSteps steps (fartherPeak).
struct BeyondTones {
    std::array<float, kWordSymbols> near{};
    float fartherPeak = 0;
};
// Of the window's symbols (energies: 49 × 8, the detector's tones), how many
// hold a tone beyond the detector at the level of the word's own tones
// (ownLevel, their mean) and kOffToneAbove times above the brightest of its
// eight; none where a stronger neighbour lies beyond (kOffToneNeighbour).
int offToneSymbols(const float *energies, const BeyondTones &beyond, float ownLevel);
// Whether a word could be read off its transmission's tones: off full scale,
// with kOffToneCorrections, fitting its tones as a word some rule takes
// (kRepeatFit); only then are its symbols beyond the detector counted.
bool mayBeOffItsTones(const WordCandidate &c);
// Whether a word could be read better on another placement of its tones:
// off full scale, with kOtherPlacementVoteGain to kMaxSplitVotes split votes,
// fitting its tones as a word some rule takes (kRepeatFit).
bool mayBeReadElsewhere(const WordCandidate &c);
// Whether placement p is read for such a word: a reversed one always, the
// others where the word needed kOtherPlacementCorrections.
bool placementLookedAt(const WordCandidate &c, const TonePlacement &p);
// How a window reads on another placement of the detector's tones.
struct PlacementReading {
    uint32_t word = 0;
    int splitVotes = 0; // non-unanimous votes
    float contrast = 0; // as WordCandidate::contrast
};
// Whether that reading is of the transmission the word was read from, lying
// where the placement puts its tones (kOtherPlacementVoteGain).
bool readBetterThere(const WordCandidate &c, const PlacementReading &there);
// Whether a word is read from a transmission lying a tone step or more off
// its detector's tones (kOffToneSymbols, readBetterElsewhere).
bool offItsTones(const WordCandidate &c);

// Whether two words are one word at one time while the converter was at
// full scale: a call and what clipping made of it. A clipped strong carrier
// or call mirrors every call about itself, and puts further products beside
// it, each decoded nearly as well as the call itself; two stations never
// send one word at the same instant.
bool sameClippedWord(const WordCandidate &c, const WordCandidate &other);

// A carrier at bin k clipped in I and Q (held at full scale part of each of
// its cycles) passes a call at tone-0 bin b at about 1/3 of its amplitude,
// and puts an image of it reversed in frequency (read on the other sideband)
// at 2k − b and at −2k − b, each at about 0.28, and copies the right way
// round at b ± 4k at about 0.14 (the harmonics of the clipping's on-off
// pattern). Each image is also the other's mirror about the carrier, so a
// pair on opposite sidebands alone does not tell which is the call, and the
// call's image is as strong as the call within a word's noise. The third
// point does: where the call's second image lies if one of them is the call
// (secondImageBin: −2b − m for a call at b and its mirror at m), the call
// has an image nearly as strong as itself, the image only a weak copy.
int secondImageBin(int bin, int mirrorBin);

// Whether a word read while the converter was at full scale is a clipping
// image of `other` (sameClippedWord), reported once, where it is strongest
// as a call: its power plus what else speaks for each as the call
// (cEvidence, otherEvidence: on opposite sidebands, the power found where
// its second image lies, and what the recent words on the same two channels
// showed); the image is the one no stronger than the other. A call and its
// images lie where the clipping's products raise the noise unevenly, so
// their scores (each against its own bins' floor) compare their
// signal-to-noise ratios, not their strengths: beside a carrier clipped at
// twice full scale, a call whose bins' noise lay at twice its image's read a
// score of 9.8 against the image's 10.5 (powers 54 and 31).
bool clippingImage(const WordCandidate &c, const WordCandidate &other, float cEvidence, float otherEvidence);

// Overlays onto `tones` (one per symbol of c, −1 where not known) the tones
// `source` sends in c's symbols, where a symbol of its starts within a frame
// of one of c's and no tone is known there yet.
void overlaySourceTones(const WordCandidate &c, const WordCandidate &source, int8_t (&tones)[kWordSymbols]);
// The tones `source` sends in c's symbols that lie half a symbol off its
// grid, each straddling two of its symbols: the earlier one's in `first`,
// the later one's in `second`, where none is known there yet.
struct StraddledTones {
    int8_t first[kWordSymbols];
    int8_t second[kWordSymbols];
    StraddledTones();
};
void overlayStraddledTones(const WordCandidate &c, const WordCandidate &source, StraddledTones &tones);
// Whether the source's tone in c's symbol s is known: its own, or the two
// it straddles.
bool sourceToneKnown(const int8_t (&sourceTones)[kWordSymbols], const StraddledTones &straddled, int s);
// Of c's lit symbols with a source tone known, how many (`counted`) and the
// share whose tone the best map from the source's tells (see kDrawnShare).
float drawnShare(const WordCandidate &c, const int8_t (&sourceTones)[kWordSymbols], int &counted);
// Whether a word clipping may have made from the source (clippingMayHaveMade)
// is its product, its symbols drawn from sourceTones, the tones the source
// sends in them (kMinDrawnSymbols, kDrawnShare).
bool drawnFrom(const WordCandidate &c, const WordCandidate &source,
               const int8_t (&sourceTones)[kWordSymbols]);
// The same, its tones those of one source word.
bool drawnFrom(const WordCandidate &c, const WordCandidate &source);
// Of c's lit symbols with a source tone known, how many (`counted`) and the
// share whose tone the best table from the source's tells (see kMappedShare).
float mappedShare(const WordCandidate &c, const int8_t (&sourceTones)[kWordSymbols], int &counted);
// Whether a word clipping may have made from the source (clippingMayHaveMade)
// is its product, the tones the source sends (sourceTones) read through a
// table (kMinMappedSymbols, kMappedShare, kMappedPowerRatio).
bool mappedFrom(const WordCandidate &c, const WordCandidate &source,
                const int8_t (&sourceTones)[kWordSymbols]);
// Of c's lit symbols with both sources' tones known, how many (`counted`) and
// the share whose tone the best third-order map from the two tells.
float pairDrawnShare(const WordCandidate &c, const int8_t (&first)[kWordSymbols],
                     const int8_t (&second)[kWordSymbols], int &counted);
// Whether a word read while the converter was at full scale is an
// intermodulation product of two sources (kMinDrawnSymbols, kDrawnShare).
bool drawnFromPair(const WordCandidate &c, const int8_t (&first)[kWordSymbols],
                   const int8_t (&second)[kWordSymbols]);
// Where a detector's tones lie: tone 0's baseband bin (with the word's
// offset from the detector's bins), its sideband, bins per tone step, and
// the transmitter's frequency error: `bin` less its channel's nominal tone 0.
struct TonePosition {
    double bin = 0;
    int direction = 1;
    int toneStep = 4;
    double offset = 0;
};
// Whether a word read while the converter was at full scale at `at` is a
// harmonic of the source at `sourceAt`, which sends sourceTones (−1 where not
// known) in its symbols, and in those half a symbol off its grid the two
// `straddled` tones (kClippingHarmonics), about the recording's centre or
// (a verdict only) one its symbols name, and not lit where none of them
// reaches as a word sent itself is (kSentItselfLitShare); binsPerRate: bins
// across the sample rate, over which the harmonics fold.
bool harmonicOf(const WordCandidate &c, TonePosition at, const int8_t (&sourceTones)[kWordSymbols],
                const StraddledTones &straddled, TonePosition sourceAt, int binsPerRate,
                Evidence evidence = Evidence::Verdict);
// Whether a transmitter's harmonics (kSplatterHarmonics) of the source's tones
// at `sourceAt` land on any tone of a detector at `at`.
bool splatterLands(TonePosition at, TonePosition sourceAt, int binsPerRate);
// Whether a word at `at`, at full scale or not, follows one of those
// harmonics of the source's tones (as harmonicOf).
bool splatterOf(const WordCandidate &c, TonePosition at, const int8_t (&sourceTones)[kWordSymbols],
                const StraddledTones &straddled, TonePosition sourceAt, int binsPerRate,
                Evidence evidence = Evidence::Verdict);

// Of two different words read at once from one transmission on detectors a
// bin or two apart (its tones lie between their bins), whether c is the worse
// reading: while the converter is at full scale, the one whose typical symbol
// (typicalFit) fits its tones worse, since a clipping product lights a few
// symbols far above the rest, which raises a reading's mean score (a faded
// DATA Y@@ read on the next bin as THRU W@@, seven corrections, through two
// such symbols) but not its typical symbol; otherwise the one of lower score.
bool worseReading(const WordCandidate &c, const WordCandidate &other);
// Whether worseReading compares the typical symbols: both read at full
// scale, different words starting at the same time (a detector locked a
// little off the word grid is judged by score).
bool typicalFitDecides(const WordCandidate &c, const WordCandidate &other);

// Whether one half of a decision overruled much and came near its runner-up
// (a coin toss at the sensitivity limit).
bool nearlyUndecided(const codec::WordDecision &d);
// Whether a follower confirms the held word before it: it repeats it, or its
// decision is not nearlyUndecided. After a held word brightInAFew (its own
// decision grown by a clipping receiver's products) another word beyond hard
// decoding's reach (kStrongRelaxedCorrections per half) must also fit as a
// strict word does: a scanning call's repeated word beside a call clipped at
// 6 times full scale was read as a wrong codeword, 4 and 3 corrections, fit
// 3.05; the real other words after such held words fitted 3.8 and more.
bool confirms(const WordCandidate &follower, const WordCandidate &held);
// Whether a locked detector takes a word: one of those kept on its grid
// (admitToGrid) again, or one whose decision is not nearlyUndecided.
bool newOnLockTaken(const GridHistory &h, const WordCandidate &c);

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
bool admitToGrid(GridHistory &h, const WordCandidate &c);

} // namespace aledec::demod
