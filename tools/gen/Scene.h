#pragma once
// Wide-band complex baseband recording with ALE transmissions on chosen dial
// frequencies, for tests and benchmarks.
//
// Each transmission is 8-FSK (8 ms symbols, tones 750…2500 Hz, phase-continuous)
// synthesized directly as a complex tone at its baseband offset: on USB audio a
// lies at RF dial + a, on LSB at RF |dial| − a, and the recording's sample 0
// sits at centreHz. Complex white Gaussian noise is added; a transmission's SNR
// is its signal power over the noise power inside 3 kHz. Output samples are
// complex floats in full-scale units (noise RMS kNoiseRms), deterministic for a
// seed whatever the block sizes asked for.

#include <complex>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace alegen {

struct Transmission {
    int64_t channel = 0;         // channel number reported in the truth
    double dialHz = 0;           // signed dial frequency: > 0 USB, < 0 LSB
    double startSeconds = 0;     // first symbol, seconds after the recording's first sample
    std::vector<uint32_t> words; // 24-bit ALE words, sent back to back
    double snrDb = 10;           // signal power / noise power in 3 kHz
    double offsetHz = 0;         // transmitter frequency error, as heard in the audio
    bool fading = false;         // two equal Rayleigh paths 2 ms apart, 1 Hz fading
    // An overdriven transmitter: its clipped audio carries the odd harmonics
    // 3, 5, … up to this one of each tone (amplitude 1/n of the tone's), and
    // its transmit filter lets those above 3 kHz audio through splatterFilterDb
    // down. 0: a clean transmitter.
    int splatterHarmonics = 0;
    double splatterFilterDb = 30;
};

// A steady unmodulated carrier at an RF frequency.
struct Carrier {
    double hz = 0;
    double snrDb = 0; // its power over the noise power in 3 kHz
};

// Impulsive noise: bursts of white noise `seconds` long, one at a random
// place in every 1/perSecond seconds, `aboveNoiseDb` above the noise power.
struct Clicks {
    double perSecond = 0; // 0: none
    double seconds = 200e-6;
    double aboveNoiseDb = 40;
};

// A stretch of exact silence: every sample from `from` to `to` seconds is 0
// (a receiver unplugged or muted, a recorder writing zeros).
struct Silence {
    double from = 0;
    double to = 0;
};

struct SceneSpec {
    double sampleRate = 48000; // nominal complex samples per second
    double centreHz = 0;       // RF frequency of the recording's centre
    double startUnix = 0;      // Unix seconds of sample 0 (nominal time base)
    double seconds = 10;       // length of the recording
    double ppm = 0;            // recorder clock error: true rate = nominal × (1 + ppm·1e-6)
    bool noise = true;
    uint64_t seed = 1;
    std::vector<Transmission> transmissions;
    std::vector<Carrier> carriers;
    Clicks clicks;
    std::vector<Silence> silences;
    // The receiver's converter: I and Q each clipped to ±clipLevel (full-scale
    // units, so 1 is the integer formats' full scale), before any silence.
    // 0: no clipping.
    double clipLevel = 0;
    // An 8-bit unsigned converter whose codes a recorder stores with their
    // offset removed, (code - 127.4) / 128: every sample on its 256 steps,
    // held at about -0.995 and +0.997 past them (clipLevel is then unused).
    bool eightBitOffset = false;
    // A receiver that tunes its converter's output digitally: the recording's
    // centre lies this far above the converter's, and the clipped samples are
    // moved down by as much, so that none of them lies at the rails (any
    // digital filtering after the converter does alike). 0: none.
    double tunedAfterClipHz = 0;
};

// The SNR (in 3 kHz) at which a transmission or carrier's tones have this
// amplitude in full-scale units at the sample rate.
double snrDbForAmplitude(double sampleRate, double amplitude);

// One word sent, as a decoder working on the nominal sample rate reports it.
struct TruthWord {
    int64_t channel = 0;
    double dialHz = 0;
    int preamble = 0;
    uint8_t chars[3] = {0, 0, 0};
    uint32_t word = 0;
    double startUnix = 0;     // startUnix + firstSample / nominal rate
    double firstSample = 0;   // sample position of the word's first symbol
    std::string text() const; // the three characters, non-printable ones as "."
};

class SceneGenerator {
public:
    static constexpr float kNoiseRms = 0.05f;

    explicit SceneGenerator(SceneSpec setup);
    ~SceneGenerator();
    SceneGenerator(const SceneGenerator &) = delete;
    SceneGenerator &operator=(const SceneGenerator &) = delete;

    const SceneSpec &setup() const { return setup_; }
    int64_t totalSamples() const { return total_; }
    // Words wholly inside the recording, in time order (ties by channel).
    const std::vector<TruthWord> &truth() const { return truth_; }

    // Next samples in order; returns how many (0 at the end). Usable as a SampleSource.
    size_t fill(std::span<std::complex<float>> out);
    // Samples [first, first + out.size()) clipped to the recording; returns how many.
    size_t render(int64_t first, std::span<std::complex<float>> out) const;
    void rewind() { position_ = 0; }

private:
    struct Tx;
    struct TxComponent;
    struct TxPath;
    TxComponent component(const Transmission &t, int n, double amplitude) const;
    void renderRange(int64_t first, std::span<std::complex<float>> out) const;
    void addNoise(int64_t first, std::span<std::complex<float>> out) const;
    void addTransmission(const Tx &tx, int64_t first, std::span<std::complex<float>> out) const;
    void addComponent(const Tx &tx, const TxComponent &c, const TxPath &path, int64_t first,
                      std::span<std::complex<float>> out) const;
    void addCarrier(const Carrier &carrier, int64_t first, std::span<std::complex<float>> out) const;
    void addClicks(int64_t first, std::span<std::complex<float>> out) const;
    void clip(std::span<std::complex<float>> out) const;
    void tuneAfterClip(int64_t first, std::span<std::complex<float>> out) const;
    // RF frequency of the converter's centre (tunedAfterClipHz below the recording's).
    double converterCentreHz() const { return setup_.centreHz - setup_.tunedAfterClipHz; }
    void silence(int64_t first, std::span<std::complex<float>> out) const;
    std::pair<int64_t, int64_t> silentSamples(const Silence &s) const; // [first, end)
    // Whether any sample of [firstSample, endSample) is silenced.
    bool silencedWithin(double firstSample, double endSample) const;

    SceneSpec setup_;
    double trueRate_ = 0;
    int64_t total_ = 0;
    int64_t position_ = 0;
    std::vector<std::unique_ptr<Tx>> txs_;
    std::vector<TruthWord> truth_;
};

// Writes the truth as tab-separated text with a header line:
// time, channel, dial_hz, preamble, name, chars_hex, text.
// A call from `from` to `to` (the full TO address twice, then TIS) on a dial
// frequency, starting `startSeconds` into the recording.
Transmission callTransmission(double dialHz, double startSeconds, const std::string &to,
                              const std::string &from, double snrDb = 15);

void writeTruthTsv(const std::filesystem::path &path, const std::vector<TruthWord> &truth);
std::string truthTsv(const std::vector<TruthWord> &truth);

} // namespace alegen
