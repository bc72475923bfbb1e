#pragma once
// The wide-band ALE demodulator: baseband samples of a whole recording in,
// ALE words on every listed channel out.
//
//  1. One shared short-time spectrum (BandAnalyser): an 8 ms frame every
//     2 ms, transformed on a 62.5 Hz grid (the FFT length setting), windowed by
//     the window type setting; the energies of the bins that channels use go
//     into a ring of the last ~0.9 s of frames (EnergyRing), each divided by
//     its bin's noise floor (BinFloor), after a noise blanker has cut clicks
//     out of the frame, and every detector's hard decision (DetectorTribits).
//     Within 8.5 kHz of a strong signal (12.5 kHz while one is 58 dB above
//     the quiet level) the bins are read through a Hann taper as well, where
//     that takes the strong signal's leakage out of them (BandAnalyser).
//     Each frame's newest samples tell whether the converter is held at its
//     rails (ConverterRails), which the word rules and the soft decision's
//     cap act on.
//  2. Tone detectors (ChannelPlan): per sideband and bin, eight bins 250 Hz
//     apart; each channel is served by the detectors within ±60 Hz of its
//     nominal tones.
//  3. Word search per detector (WordSearch): symbol timing and word alignment
//     by testing every frame as a word end, soft decisions by the tone type
//     setting (ToneDecision), Golay decoding, acceptance and lock.
//  4. Collisions between detectors (CollisionFilter).
//  5. The channel of each word: the listed one nearest to the tone 0 measured
//     from the word (ToneOffset, ChannelPlan).
//
// What the recording parameters mean here: the FFT length picks the frequency
// grid (BandGeometry), the window type the frame window (AnalysisWindow),
// the tone type of the settings the soft metric (ToneDecision). The usable
// bandwidth needs no handling of its own: the app lists channels inside it,
// and listed channels outside the recorded band are skipped (ChannelPlan).
// A word's sample index is the first sample of the frame that holds its
// first symbol (within 1 ms of the symbol's start).
//
// Work goes in chunks of up to kChunkTicks frames, two stages overlapped: in
// one parallel section the frames of a chunk are transformed while the
// detectors, split into groups, advance through the chunk transformed before
// it and the bins' floors, split into ranges, are updated from that chunk; the last chunk of a block is
// scanned alone, so every word found in a block is reported with it. Samples, spectrum frames and detector
// states carry over from block to block, so words may straddle blocks.

#include <complex>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "demod/BandAnalyser.h"
#include "demod/BandGeometry.h"
#include "demod/BinFloor.h"
#include "demod/ChannelPlan.h"
#include "demod/CollisionFilter.h"
#include "demod/ConverterRails.h"
#include "demod/DetectorTribits.h"
#include "demod/EnergyRing.h"
#include "demod/ToneOffset.h"
#include "demod/WordSearch.h"
#include "engine/Demodulator.h"

namespace aledec::demod {

inline constexpr int kChunkTicks = 48;
inline constexpr int kDetectorsPerTask = 1024;
inline constexpr int kFloorBinsPerTask = int(BinFloor::kUpdateBins);

class WidebandDemodulator final : public Demodulator {
public:
    void start(const RecordingParams &params) override;
    void process(std::span<const std::complex<float>> samples, const Settings &settings,
                 const ParallelFor &parallelFor, const CancelToken &cancel,
                 std::vector<DecodedWord> &out) override;
    // Reads the recording's samples straight from the block's bytes: each
    // frame unpacks its own samples, so the whole block is never unpacked
    // to memory and read back.
    void processRaw(const RawSamples &block, const Settings &settings, const ParallelFor &parallelFor,
                    const CancelToken &cancel, std::vector<DecodedWord> &out) override;

    // For tests and the benchmark.
    const ChannelPlan &plan() const { return plan_; }
    const BandGeometry &geometry() const { return geometry_; }
    std::size_t memoryBytes() const;

private:
    // The block being processed: complex samples, or the recording's bytes
    // unpacked where they are read.
    struct BlockSamples {
        const std::complex<float> *floats = nullptr;
        RawSamples raw;
        std::size_t size = 0; // complex samples
        // Samples [first, first + count) of the block to out.
        void read(std::size_t first, std::size_t count, std::complex<float> *out) const;
    };
    void run(const BlockSamples &block, const Settings &settings, const ParallelFor &parallelFor,
             const CancelToken &cancel, std::vector<DecodedWord> &out);
    bool runStep(int64_t transformFrames, const Settings &settings, const ParallelFor &parallelFor,
                 const CancelToken &cancel, std::vector<DecodedWord> &out);
    void scanTask(const WordSearch &search, std::size_t task, int64_t firstTick, int64_t frames);
    // A step's words wait for the collision filter, which takes them during
    // the next step's parallel section (or at the block's end).
    struct Settling {
        std::vector<WordCandidate> words;
        int64_t tick = 0;
        bool blockEnd = false;
        bool due = false;
        std::vector<WordCandidate> settled;
    };
    Settling settling_;
    void gatherWords();
    void settle(const ParallelFor &parallelFor);
    void emitSettled(std::vector<DecodedWord> &out);
    void settleNow(const ParallelFor &parallelFor, std::vector<DecodedWord> &out);
    float noiseLevelAt(const Detector &d) const;
    DecodedWord toDecodedWord(const WordCandidate &c) const;

    BandGeometry geometry_;
    ChannelPlan plan_;
    BandAnalyser analyser_;
    EnergyRing ring_;
    BinFloor floor_;
    CollisionFilter collisions_;
    ToneOffset toneOffset_;
    DetectorBank bank_;
    DetectorTribits tribits_;
    std::vector<std::vector<WordCandidate>> taskWords_;
    std::size_t floorTasks_ = 0;
    ConverterRails rails_;
    std::vector<ConverterRails::Look> railLooks_; // of the frames transformed in a step
    void transformFrame(int64_t tick, ConverterRails::Look &look);
    // Samples [first, first + count) of the recording, from the kept tail, then from the block.
    void readSamples(int64_t first, int64_t count, std::complex<float> *out) const;

    std::vector<std::complex<float>> tail_; // samples from bufferStart_ up to the block
    BlockSamples block_;                    // the block being processed
    int64_t bufferStart_ = 0;               // recording index of tail_[0]
    int64_t nextTick_ = 0;                  // next frame to transform
    int64_t scanTick_ = 0;                  // next frame the detectors advance through
};

} // namespace aledec::demod
