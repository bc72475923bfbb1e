#pragma once
// The boundary between the library's engine (threads, sample unpacking, line
// queue) and the demodulator that turns baseband samples into ALE words.

#include <atomic>
#include <complex>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace aledec {

// What my_fft_process_iq_file_init hands over, copied.
struct RecordingParams {
    double sampleRate = 0;        // complex samples per second
    double centreHz = 0;          // RF frequency of the recording's centre
    std::vector<double> channels; // signed dial frequencies in Hz; index = channel number
    int64_t fftLength = 0;
    int64_t windowType = 0;     // 0..6
    double usableBandwidth = 0; // Hz
    double startTime = 0;       // Unix seconds of sample 0
};

// What ale_harrow_settings hands over; applies from the next block.
struct Settings {
    bool debugDecodes = false;
    int64_t toneType = 0; // 0..5
};

// How a decoded word fitted its tones and code, for diagnostics (the
// benchmark's listings); never part of an output line.
struct WordFit {
    enum Role : uint8_t { Alone, Before, Held, Follower, Locked };
    float contrast = 0;       // mean energy of the word's tones over that of the empty ones
    float spreadContrast = 0; // the same against the empty tones' spread
    int agreement = -1;       // symbols whose strongest tone is the word's (-1: not counted)
    int corrections[2] = {0, 0};
    float discrepancy[2] = {0, 0};
    float margin[2] = {0, 0};
    Role role = Alone;    // how the detector came to report it
    float typicalFit = 0; // read at the recording's full scale only (else 0): the median symbol's fit
};

// One decoded word.
struct DecodedWord {
    int64_t channel = 0;     // index into RecordingParams::channels
    int64_t sampleIndex = 0; // first sample of the word's first symbol, counted from sample 0
    int preamble = 0;        // 0..7
    uint8_t chars[3] = {0, 0, 0};
    int ber = 0; // non-unanimous votes, 0..48
    WordFit fit;
};

// How a recording stores its samples: interleaved I then Q, little-endian.
enum class SampleFormat { Int16, Int24, Float32, Int32 };

// One block as the recording stores it, not yet unpacked.
struct RawSamples {
    std::span<const uint8_t> bytes;
    SampleFormat format = SampleFormat::Int16;
};

// Set by the engine when the recording is re-initialised or ended.
class CancelToken {
public:
    bool cancelled() const { return flag_.load(std::memory_order_relaxed); }
    void cancel() { flag_.store(true, std::memory_order_relaxed); }

private:
    std::atomic<bool> flag_{false};
};

// Runs fn(i) for i in [0, n) on the library's worker threads and returns when all are done.
using ParallelFor = std::function<void(std::size_t n, const std::function<void(std::size_t)> &fn)>;

// fn(i) for i in [0, n): through parallelFor, or on this thread when there is none.
inline void forEachIndex(const ParallelFor &parallelFor, std::size_t n,
                         const std::function<void(std::size_t)> &fn) {
    if (parallelFor) {
        parallelFor(n, fn);
        return;
    }
    for (std::size_t i = 0; i < n; ++i)
        fn(i);
}

class Demodulator {
public:
    virtual ~Demodulator() = default;
    // Called once per recording before its first block.
    virtual void start(const RecordingParams &params) = 0;
    // One block of complex samples continuing the previous block. Appends the
    // words whose decision completed in this block to out, in time order per
    // channel. Returns early (output then ignored) when cancel is set.
    virtual void process(std::span<const std::complex<float>> samples, const Settings &settings,
                         const ParallelFor &parallelFor, const CancelToken &cancel,
                         std::vector<DecodedWord> &out) = 0;
    // The same for a block still in the recording's format: a demodulator that
    // unpacks samples where it reads them saves a pass over the whole block.
    // By default the block is unpacked (unpackSamples) and handed to process().
    virtual void processRaw(const RawSamples &block, const Settings &settings, const ParallelFor &parallelFor,
                            const CancelToken &cancel, std::vector<DecodedWord> &out);
};

std::unique_ptr<Demodulator> makeDemodulator();

} // namespace aledec
