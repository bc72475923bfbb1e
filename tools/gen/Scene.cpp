// Synthesis of the generated recording: counter-based noise, per-transmission
// phase-continuous tones at their baseband offsets, optional two-path fading.
#include "Scene.h"

#include "AleFrames.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <numbers>
#include <thread>

#include "codec/AleWord.h"

namespace alegen {

using namespace aledec::codec;

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kFadeRate = 100.0;   // fading gains are drawn at this rate and interpolated
constexpr double kPathDelay = 0.002;  // second path
constexpr double kFadeSpreadHz = 1.0; // two-sigma Doppler spread

uint64_t splitmix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A complex Gaussian value of unit power from a 64-bit random number (Box-Muller).
std::complex<float> gaussianPair(uint64_t r) {
    const float u1 = (float(uint32_t(r >> 40)) + 0.5f) * (1.0f / 16777216.0f); // (0, 1)
    const float u2 = float(uint32_t(r & 0xFFFFFF)) * (1.0f / 16777216.0f);
    const float radius = std::sqrt(-std::log(u1)); // E|z|² = 1
    const float angle = float(kTwoPi) * u2;
    return {radius * std::cos(angle), radius * std::sin(angle)};
}

// Rayleigh tap process: complex white Gaussian at kFadeRate through a Gaussian
// filter whose power spectrum has the given two-sigma width; unit mean power.
std::vector<std::complex<float>> fadingGains(size_t count, uint64_t seed) {
    const double sigmaF = kFadeSpreadHz / 2.0;
    const double sigmaT = 1.0 / (2.0 * std::numbers::pi * std::numbers::sqrt2 * sigmaF) * kFadeRate;
    const int half = int(std::ceil(4.0 * sigmaT));
    std::vector<double> kernel(size_t(2 * half + 1));
    double energy = 0;
    for (int i = -half; i <= half; ++i) {
        const double v = std::exp(-double(i) * i / (2.0 * sigmaT * sigmaT));
        kernel[size_t(i + half)] = v;
        energy += v * v;
    }
    for (double &v : kernel)
        v /= std::sqrt(energy);
    std::vector<std::complex<float>> white(count + kernel.size());
    for (size_t i = 0; i < white.size(); ++i)
        white[i] = gaussianPair(splitmix(seed ^ (i * 0xD1B54A32D192ED03ull)));
    std::vector<std::complex<float>> out(count);
    for (size_t i = 0; i < count; ++i) {
        std::complex<double> acc = 0;
        for (size_t k = 0; k < kernel.size(); ++k)
            acc += kernel[k] * std::complex<double>(white[i + k]);
        out[i] = std::complex<float>(acc);
    }
    return out;
}

// Adds ph·step^(k−from) to out[k − base] for k in [begin, end), begin ≥ from,
// with four interleaved float rotators so the additions do not wait on one long
// multiply chain. The rotators always start at from, so a sample's value does
// not depend on where begin lies; the drift over a run of a few thousand
// samples stays far below 1e-3.
void addRotatingTone(std::complex<double> ph, std::complex<double> step, int64_t from, int64_t begin,
                     int64_t end, std::complex<float> *out, int64_t base) {
    constexpr int kLanes = 4;
    float re[kLanes], im[kLanes];
    for (int l = 0; l < kLanes; ++l) {
        re[l] = float(ph.real());
        im[l] = float(ph.imag());
        ph *= step;
    }
    const std::complex<double> step4 = step * step * step * step;
    const float sr = float(step4.real());
    const float si = float(step4.imag());
    for (int64_t k = from; k < end; k += kLanes) {
        for (int l = 0; l < kLanes; ++l) {
            if (k + l >= begin && k + l < end)
                out[k + l - base] += std::complex<float>(re[l], im[l]);
            const float t = re[l] * sr - im[l] * si;
            im[l] = re[l] * si + im[l] * sr;
            re[l] = t;
        }
    }
}

} // namespace

// The tones, and of an overdriven transmitter each harmonic of them: one
// phase-continuous component each.
struct SceneGenerator::TxComponent {
    std::vector<double> amplitude; // of each symbol
    std::vector<double> freq;      // baseband frequency of each symbol, Hz
    std::vector<double> phase;     // phase at each symbol's start, radians
};

struct SceneGenerator::TxPath {
    double delay = 0;
    std::vector<std::complex<float>> gains; // at kFadeRate from start + delay; empty = constant gain 1
    float scale = 1;
};

struct SceneGenerator::Tx {
    using Component = TxComponent;
    using Path = TxPath;
    double start = 0; // true seconds of the first symbol
    std::vector<Component> components;
    std::vector<Path> paths;
};

std::string TruthWord::text() const {
    std::string s;
    for (uint8_t c : chars)
        s += (c >= 0x20 && c < 0x7F) ? char(c) : '.';
    return s;
}

// Harmonic n of a transmission's tones (1: the tones themselves): amplitude
// 1/n of the tones' as clipping makes it, and splatterFilterDb lower where it
// lies above the transmit filter's 3 kHz.
SceneGenerator::TxComponent SceneGenerator::component(const Transmission &t, int n, double amplitude) const {
    TxComponent c;
    const double filtered = std::pow(10.0, -t.splatterFilterDb / 20.0);
    const bool usb = t.dialHz >= 0;
    const double dial = std::fabs(t.dialHz);
    double phase = 0;
    for (uint32_t word : t.words) {
        for (uint8_t tone : wordTones(word)) {
            const double audio = n * (toneHz(tone) + t.offsetHz);
            const double f = (usb ? dial + audio : dial - audio) - converterCentreHz();
            c.amplitude.push_back(amplitude / n * (audio > 3000.0 ? filtered : 1.0));
            c.freq.push_back(f);
            c.phase.push_back(phase);
            phase = std::fmod(phase + kTwoPi * f * kSymbolSeconds, kTwoPi);
        }
    }
    return c;
}

SceneGenerator::SceneGenerator(SceneSpec setup) : setup_(std::move(setup)) {
    const double rate = setup_.sampleRate > 0 && std::isfinite(setup_.sampleRate) ? setup_.sampleRate : 0.0;
    trueRate_ = rate * (1.0 + setup_.ppm * 1e-6);
    const double samples = std::isfinite(setup_.seconds) ? std::max(0.0, setup_.seconds) * rate : 0.0;
    total_ = samples < 9.0e18 ? int64_t(samples) : 0;
    if (rate <= 0 || !(trueRate_ > 0))
        return;

    const double noisePerHz = double(kNoiseRms) * kNoiseRms / rate;
    uint64_t txSeed = splitmix(setup_.seed ^ 0x5EEDF00Dull);
    for (const Transmission &t : setup_.transmissions) {
        auto tx = std::make_unique<Tx>();
        tx->start = t.startSeconds;
        const double amplitude = std::sqrt(std::pow(10.0, t.snrDb / 10.0) * noisePerHz * 3000.0);
        for (int n = 1; n == 1 || n <= t.splatterHarmonics; n += 2)
            tx->components.push_back(component(t, n, amplitude));
        const size_t symbols = tx->components.front().freq.size();
        if (t.fading) {
            const size_t count = size_t(double(symbols) * kSymbolSeconds * kFadeRate) + 3;
            for (double delay : {0.0, kPathDelay}) {
                txSeed = splitmix(txSeed);
                tx->paths.push_back({delay, fadingGains(count, txSeed), float(std::sqrt(0.5))});
            }
        } else {
            tx->paths.push_back({0.0, {}, 1.0f});
        }
        txs_.push_back(std::move(tx));

        const double firstSampleOfTx = t.startSeconds * trueRate_;
        for (size_t w = 0; w < t.words.size(); ++w) {
            TruthWord tw;
            tw.channel = t.channel;
            tw.dialHz = t.dialHz;
            tw.word = t.words[w] & 0xFFFFFF;
            const WordFields f = unpackWord(tw.word);
            tw.preamble = f.preamble;
            std::copy(std::begin(f.chars), std::end(f.chars), tw.chars);
            tw.firstSample = firstSampleOfTx + double(w) * kWordSeconds * trueRate_;
            tw.startUnix = setup_.startUnix + tw.firstSample / rate;
            const double end = tw.firstSample + kWordSeconds * trueRate_;
            if (tw.firstSample >= 0 && end <= double(total_) && !silencedWithin(tw.firstSample, end))
                truth_.push_back(tw);
        }
    }
    std::stable_sort(truth_.begin(), truth_.end(), [](const TruthWord &a, const TruthWord &b) {
        return a.firstSample != b.firstSample ? a.firstSample < b.firstSample : a.channel < b.channel;
    });
}

SceneGenerator::~SceneGenerator() = default;

size_t SceneGenerator::fill(std::span<std::complex<float>> out) {
    const size_t n = render(position_, out);
    position_ += int64_t(n);
    return n;
}

size_t SceneGenerator::render(int64_t first, std::span<std::complex<float>> out) const {
    if (first < 0 || first >= total_)
        return 0;
    const size_t n = size_t(std::min<int64_t>(int64_t(out.size()), total_ - first));
    out = out.first(n);
    // Every sample depends on its index only, so large blocks are split among threads.
    const size_t threads =
        std::clamp<size_t>(n / 32768, 1, std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    if (threads == 1) {
        renderRange(first, out);
        return n;
    }
    std::vector<std::thread> pool;
    const size_t step = (n + threads - 1) / threads;
    for (size_t t = 0; t < threads; ++t) {
        const size_t begin = std::min(n, t * step);
        const size_t end = std::min(n, begin + step);
        pool.emplace_back([this, first, begin, end, out] {
            renderRange(first + int64_t(begin), out.subspan(begin, end - begin));
        });
    }
    for (std::thread &th : pool)
        th.join();
    return n;
}

void SceneGenerator::renderRange(int64_t first, std::span<std::complex<float>> out) const {
    std::fill(out.begin(), out.end(), std::complex<float>());
    if (setup_.noise)
        addNoise(first, out);
    for (const auto &tx : txs_)
        addTransmission(*tx, first, out);
    for (const Carrier &c : setup_.carriers)
        addCarrier(c, first, out);
    if (setup_.clicks.perSecond > 0)
        addClicks(first, out);
    if (setup_.clipLevel > 0 || setup_.eightBitOffset)
        clip(out);
    if (setup_.tunedAfterClipHz != 0)
        tuneAfterClip(first, out);
    if (!setup_.silences.empty())
        silence(first, out);
}

// A converter past full scale: each of I and Q alone is held at the clip level.
// Sample n moved down by tunedAfterClipHz, its phase taken from n alone, so
// the samples do not depend on the block split.
void SceneGenerator::tuneAfterClip(int64_t first, std::span<std::complex<float>> out) const {
    const double f = -setup_.tunedAfterClipHz;
    for (size_t i = 0; i < out.size(); ++i) {
        const double cycles = std::fmod(f * double(first + int64_t(i)) / trueRate_, 1.0);
        out[i] *= std::complex<float>(std::polar(1.0, kTwoPi * cycles));
    }
}

void SceneGenerator::clip(std::span<std::complex<float>> out) const {
    if (setup_.eightBitOffset) {
        constexpr float kOffset = 127.4f;
        const auto code = [](float v) {
            return (std::clamp(std::round(v * 128.0f + kOffset), 0.0f, 255.0f) - kOffset) / 128.0f;
        };
        for (std::complex<float> &s : out)
            s = {code(s.real()), code(s.imag())};
        return;
    }
    const float level = float(setup_.clipLevel);
    for (std::complex<float> &s : out)
        s = {std::clamp(s.real(), -level, level), std::clamp(s.imag(), -level, level)};
}

// The samples of a silence, by their index.
std::pair<int64_t, int64_t> SceneGenerator::silentSamples(const Silence &s) const {
    const auto at = [this](double seconds) {
        return int64_t(std::clamp(std::ceil(seconds * setup_.sampleRate), 0.0, double(total_)));
    };
    return {at(s.from), at(s.to)};
}

bool SceneGenerator::silencedWithin(double firstSample, double endSample) const {
    return std::any_of(setup_.silences.begin(), setup_.silences.end(), [&](const Silence &s) {
        const auto [from, to] = silentSamples(s);
        return double(from) < endSample && firstSample < double(to);
    });
}

void SceneGenerator::silence(int64_t first, std::span<std::complex<float>> out) const {
    const int64_t last = first + int64_t(out.size());
    for (const Silence &s : setup_.silences) {
        const auto [from, to] = silentSamples(s);
        for (int64_t i = std::max(first, from); i < std::min(last, to); ++i)
            out[size_t(i - first)] = {};
    }
}

// Runs of about 1 ms at fixed sample positions, each starting from its exact
// phase, so the samples do not depend on the block split.
void SceneGenerator::addCarrier(const Carrier &carrier, int64_t first,
                                std::span<std::complex<float>> out) const {
    const double rate = trueRate_;
    const double noisePerHz = double(kNoiseRms) * kNoiseRms / setup_.sampleRate;
    const double amplitude = std::sqrt(std::pow(10.0, carrier.snrDb / 10.0) * noisePerHz * 3000.0);
    const double f = carrier.hz - converterCentreHz();
    const std::complex<double> step = std::polar(1.0, kTwoPi * f / rate);
    const int64_t last = first + int64_t(out.size());
    const int64_t run = std::max<int64_t>(1, int64_t(rate * 0.001));
    for (int64_t n = first / run * run; n < last; n += run) {
        const double cycles = std::fmod(f * double(n) / rate, 1.0);
        addRotatingTone(std::polar(amplitude, kTwoPi * cycles), step, n, std::max(n, first),
                        std::min(n + run, last), out.data(), first);
    }
}

double snrDbForAmplitude(double sampleRate, double amplitude) {
    const double noisePerHz = double(SceneGenerator::kNoiseRms) * SceneGenerator::kNoiseRms / sampleRate;
    return 10.0 * std::log10(amplitude * amplitude / (noisePerHz * 3000.0));
}

// Click k lies in [k, k + 1) / perSecond at a place drawn from the seed and k;
// its samples, like the noise's, depend on the seed and their index only.
void SceneGenerator::addClicks(int64_t first, std::span<std::complex<float>> out) const {
    const Clicks &c = setup_.clicks;
    const double rate = setup_.sampleRate;
    const double period = 1.0 / c.perSecond;
    const double length = std::max(1.0, std::round(c.seconds * rate));
    const float amplitude = kNoiseRms * float(std::pow(10.0, c.aboveNoiseDb / 20.0));
    const uint64_t seed = splitmix(setup_.seed ^ 0xC11C4ull);
    const int64_t last = first + int64_t(out.size());
    const int64_t kFirst = std::max<int64_t>(0, int64_t(std::floor(double(first) / rate / period)) - 1);
    for (int64_t k = kFirst; double(k) * period * rate < double(last); ++k) {
        const double u = double(splitmix(seed + uint64_t(k)) >> 11) * 0x1.0p-53;
        const int64_t start =
            int64_t((double(k) + u * std::max(0.0, 1.0 - length / rate / period)) * period * rate);
        const int64_t from = std::max(first, start);
        const int64_t to = std::min(last, start + int64_t(length));
        for (int64_t i = from; i < to; ++i)
            out[size_t(i - first)] +=
                amplitude * gaussianPair(splitmix(seed ^ (uint64_t(i) * 0xD1B54A32D192ED03ull)));
    }
}

// Noise of sample i depends on the seed and i only.
void SceneGenerator::addNoise(int64_t first, std::span<std::complex<float>> out) const {
    const uint64_t seed = splitmix(setup_.seed);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] +=
            kNoiseRms * gaussianPair(splitmix(seed + uint64_t(first + int64_t(i)) * 0x9E3779B97F4A7C15ull));
}

void SceneGenerator::addTransmission(const Tx &tx, int64_t first, std::span<std::complex<float>> out) const {
    for (const Tx::Component &c : tx.components)
        for (const Tx::Path &path : tx.paths)
            addComponent(tx, c, path, first, out);
}

// One component of a transmission along one path; components beyond the
// recorded band (which a receiver's filter removes) add nothing.
void SceneGenerator::addComponent(const Tx &tx, const Tx::Component &c, const Tx::Path &path, int64_t first,
                                  std::span<std::complex<float>> out) const {
    const double rate = trueRate_;
    const int64_t last = first + int64_t(out.size()); // exclusive
    const int64_t symbols = int64_t(c.freq.size());
    const double t0 = tx.start + path.delay;
    const double blockStart = double(first) / rate - t0;
    const double blockEnd = double(last) / rate - t0;
    if (blockEnd <= 0 || blockStart >= double(symbols) * kSymbolSeconds)
        return;
    const int64_t jFirst = std::max<int64_t>(0, int64_t(std::floor(blockStart / kSymbolSeconds)));
    const int64_t jLast = std::min<int64_t>(symbols - 1, int64_t(std::floor(blockEnd / kSymbolSeconds)));
    for (int64_t j = jFirst; j <= jLast; ++j) {
        const double symStart = t0 + double(j) * kSymbolSeconds;
        const int64_t nBegin = std::max(first, int64_t(std::ceil(symStart * rate)));
        const int64_t nEnd = std::min(last, int64_t(std::ceil((symStart + kSymbolSeconds) * rate)));
        const double f = c.freq[size_t(j)];
        if (std::fabs(f) >= 0.5 * setup_.sampleRate)
            continue;
        const std::complex<double> step = std::polar(1.0, kTwoPi * f / rate);
        // Runs of about 1 ms from the symbol's first sample: exact phase at each
        // run's start, gain held for the run. Runs do not depend on the block
        // split, so neither do the samples.
        const int64_t symFirst = int64_t(std::ceil(symStart * rate));
        const int64_t run = std::max<int64_t>(1, int64_t(rate * 0.001));
        const int64_t runFirst = symFirst + (nBegin - symFirst) / run * run;
        for (int64_t n = runFirst; n < nEnd; n += run) {
            const int64_t runEnd = n + run;
            const double dt = double(n) / rate - symStart;
            std::complex<double> ph =
                std::polar(c.amplitude[size_t(j)], c.phase[size_t(j)] + kTwoPi * f * dt);
            if (!path.gains.empty()) {
                const double pos = (double(2 * n + run) * 0.5 / rate - t0) * kFadeRate;
                const size_t i = size_t(std::clamp(pos, 0.0, double(path.gains.size() - 2)));
                const double frac = std::clamp(pos - double(i), 0.0, 1.0);
                const std::complex<double> g = std::complex<double>(path.gains[i]) * (1.0 - frac) +
                                               std::complex<double>(path.gains[i + 1]) * frac;
                ph *= g * double(path.scale);
            }
            addRotatingTone(ph, step, n, nBegin, std::min(runEnd, nEnd), out.data(), first);
        }
    }
}

std::string truthTsv(const std::vector<TruthWord> &truth) {
    auto fixed = [](double v, int decimals) {
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
        return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
    };
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string s = "time\tchannel\tdial_hz\tpreamble\tname\tchars_hex\ttext\n";
    for (const TruthWord &w : truth) {
        s += fixed(w.startUnix, 4) + '\t' + std::to_string(w.channel) + '\t' + fixed(w.dialHz, 1) + '\t' +
             std::to_string(w.preamble) + '\t' + std::string(preambleName(w.preamble)) + '\t';
        for (uint8_t c : w.chars) {
            s += hex[(c >> 4) & 0xF];
            s += hex[c & 0xF];
        }
        s += '\t' + w.text() + '\n';
    }
    return s;
}

void writeTruthTsv(const std::filesystem::path &path, const std::vector<TruthWord> &truth) {
    const std::string text = truthTsv(truth);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

Transmission callTransmission(double dialHz, double startSeconds, const std::string &to,
                              const std::string &from, double snrDb) {
    CallSpec call;
    call.to = to;
    call.from = from;
    Transmission tx;
    tx.dialHz = dialHz;
    tx.startSeconds = startSeconds;
    tx.words = callWords(call);
    tx.snrDb = snrDb;
    return tx;
}

} // namespace alegen
