// alebench: speed, memory and sensitivity of the wide-band ALE demodulator on
// generated recordings (nothing is read from disk; --json FILE writes the figures).
//
//   alebench [speed] [sensitivity] [settings] [crowded] [noise] [silence] [offsets] [scanning]
//   [clipsweep] [--threads 2,8]
//   [--seconds 20] [--snr -8,-7] [--scenes N] [--quick]
//
// speed        real-time factor for the three recordings of the speed targets
//              (2.4 MS/s 16-bit USB x.0/x.5; 2.4 MS/s 16-bit both sidebands, all
//              ten steps; 10 MS/s float32 USB x.0/x.5) and for a 192 kS/s
//              recording whose converter a call drives 3 times past full scale
//              (no target: its cost beside the others'), per thread count, and
//              the demodulator's memory.
// sensitivity  fraction of words decoded and false words per hour against SNR in
//              3 kHz, white noise and two-path fading, USB and LSB, on x.0, x.5
//              and x.2 kHz channels, carrier offsets up to ±60 Hz.
// settings     words decoded with every tone type and window type at two
//              marginal points.
// crowded      words decoded and false or misplaced words with a +40 dB call
//              beside 0 dB ones (6 s scenes, and +40 dB scanning calls of 20 to
//              60 s with 0 dB calls 3 to 5 kHz away starting before, with and
//              after them, at 48 and 192 kS/s), beside a splattering +45 dB
//              call, beside a call that drives the converter 1.1, 1.4 and 3
//              times past full scale; with a receiver clipping (16-bit,
//              24-bit and float32 recordings): 5-10 dB calls 3 to 40 kHz from
//              a call of 20 to 60 s at 1.1, 1.4, 2, 3 and 6 times full scale,
//              steady and fading, from a carrier at twice full scale, among
//              lightning crashes; a 5 dB call 3 to 10 kHz from a float32 or
//              24-bit call at 1.4 times or a 16-bit one at 1.1 times, and 5 dB
//              calls 30 kHz from them across the 16 offsets of a block; 10 dB
//              calls whose dials lie 100 to 300 Hz off the x.0/x.5 kHz grid
//              (and the words no call sent); a converter clipping at 0.7 of
//              full scale whose output is then tuned digitally; on all ten sub-kHz steps with
//              offsets, with clicks and with a steady carrier on one of a call's tones
//              (--rows NAME: only the rows whose figure name contains NAME;
//              silence too, beside noise). Wrong words are reported with
//              those that carry a word sent on another channel (images).
//              Beside a clipping receiver, also the CPU the demodulator took
//              per recording second (every thread's; the generator's not).
// Sensitivity, crowded and scanning cases run on two sets of seeds and
// geometry: the tuned one and one held out, reported side by side
// (--fresh N: and N more held-out sets, up to 8).
// noise        false words per hour on noise alone over a full channel list.
// silence      CPU per recording second of degenerate recordings beside noise, in
//              one run (192 kS/s, 30 s, both sidebands, all ten steps): exact
//              zeros, zeros for half of it then noise with calls (which must
//              still be found), a constant value, noise far below one step of
//              16-bit and float32; and the words each gives (--threads N: on N
//              threads, else 8).
// offsets      words decoded with every call at one fixed carrier offset, USB and
//              LSB, at one SNR (--snr, default -9), and the offset's cost in dB
//              against the 0 Hz curve measured 1 dB either side (at most 1 dB).
// scanning     words decoded and false words of scanning calls of 20 to 60 s at
//              the sensitivity limit (-9, -8 and -7 dB or --snr), four at a time
//              in a 48 kS/s recording, carrier offsets up to ±60 Hz: one read
//              off its word grid gives another word for as long as it lasts.
// clipsweep    a call 10 and 3 times past a 16-bit converter's full scale alone
//              in the band, its dial 3 to 45 kHz from the centre in 1 kHz steps
//              on both sides, USB and LSB, 192 kS/s and 2.048 MS/s: its own
//              words on its channel, false or misplaced words, its worst place
//              (--rows 192k, 10x_lsb, ...: only those rows; about 16 minutes on
//              3 threads for the two seed sets, most of it at 2.048 MS/s).
// The scenes other than speed and silence run on the first of --threads
// (else 8) threads.
// Without a mode name all but settings, offsets, scanning and clipsweep run.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "AleFrames.h"
#include "BenchReport.h"
#include "SampleFormat.h"
#include "Scene.h"
#include "WordMatch.h"
#include "demod/WidebandDemodulator.h"
#include "engine/WorkerPool.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    bool speed = false;
    bool sensitivity = false;
    bool noise = false;
    bool settings = false;
    bool crowded = false;
    std::vector<int> threads{2, 8};
    bool threadsGiven = false; // silence: on the first of them, else on the library's 8
    double seconds = 20;
    bool quick = false;
    bool offsets = false;   // fixed carrier offsets near threshold
    bool silence = false;   // degenerate recordings beside noise
    bool scanning = false;  // long scanning calls at the sensitivity limit
    bool clipsweep = false; // a clipped call at every place in the band
    bool verbose = false;   // print the missed and wrong words of the scenes
    int onlyCase = 0;       // 1..4: run that speed case only
    std::vector<int> snrs;  // sensitivity: only these SNRs (dB); empty: all
    int scenes = 0;         // sensitivity, scanning: scenes of four calls per cell (0: 6, --quick 2)
    std::string json;       // write the figures to this file as JSON
    std::string rows;       // crowded: only the rows whose figure name contains this
    int fresh = 0;          // sensitivity, crowded, scanning: further held-out seed sets (kFreshSeedSets)
};

benchreport::Report gReport("alebench");

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

long peakRssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

// Dial frequencies the way the app lists them: ascending, LSB entry first,
// every enabled step (k × 100 Hz above each whole kHz) between the edges.
std::vector<double> channelList(double lowHz, double highHz, bool lsb, bool usb,
                                const std::vector<int> &steps) {
    std::vector<double> list;
    for (double khz = std::floor(lowHz / 1000.0); khz * 1000.0 < highHz; khz += 1.0) {
        for (int step : steps) {
            const double f = khz * 1000.0 + step * 100.0;
            if (f < lowHz || f >= highHz)
                continue;
            if (lsb)
                list.push_back(-f);
            if (usb)
                list.push_back(f);
        }
    }
    return list;
}

aledec::RecordingParams paramsFor(const alegen::SceneSpec &setup, std::vector<double> channels) {
    aledec::RecordingParams p;
    p.sampleRate = setup.sampleRate;
    p.centreHz = setup.centreHz;
    p.channels = std::move(channels);
    // The app's FFT length for the rate, at its default resolution.
    const int64_t k = int64_t(setup.sampleRate / 1000.0);
    int64_t fft = 2048;
    for (int64_t limit = 62; k > limit && fft < 1048576; limit = limit * 2 + 1)
        fft *= 2;
    p.fftLength = fft;
    p.windowType = 0;
    p.usableBandwidth = setup.sampleRate * 0.8;
    p.startTime = setup.startUnix;
    return p;
}

// ---------------------------------------------------------------- speed

struct SpeedCase {
    const char *name;
    double sampleRate;
    alerec::SampleFormat format;
    bool lsb;
    std::vector<int> steps;
    double target;
    double overdrive = 0; // > 0: a call this many times past the converter's full scale, which clips
};

// The decoder's name for a generated recording's sample format.
aledec::SampleFormat decoderFormat(alerec::SampleFormat format) {
    switch (format) {
    case alerec::SampleFormat::Int16: return aledec::SampleFormat::Int16;
    case alerec::SampleFormat::Int24: return aledec::SampleFormat::Int24;
    case alerec::SampleFormat::Int32: return aledec::SampleFormat::Int32;
    case alerec::SampleFormat::Float32: break;
    }
    return aledec::SampleFormat::Float32;
}

void runSpeed(const Options &opt) {
    const std::vector<SpeedCase> cases = {
        {"2.4 MS/s 16-bit, USB x.0/x.5", 2.4e6, alerec::SampleFormat::Int16, false, {0, 5}, 100},
        {"2.4 MS/s 16-bit, LSB+USB, all ten steps",
         2.4e6,
         alerec::SampleFormat::Int16,
         true,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         40},
        {"10 MS/s float32, USB x.0/x.5", 10e6, alerec::SampleFormat::Float32, false, {0, 5}, 30},
        {"192 kS/s 16-bit clipping at 3x, LSB+USB",
         192000,
         alerec::SampleFormat::Int16,
         true,
         {0, 5},
         0,
         3.0},
    };
    std::printf("\n== Speed (generated recording, %g s per run; real-time factor = recording seconds / wall "
                "seconds)\n",
                opt.seconds);
    for (size_t c = 0; c < cases.size(); ++c) {
        if (opt.onlyCase > 0 && size_t(opt.onlyCase) != c + 1)
            continue;
        const SpeedCase &sc = cases[c];
        alegen::SceneSpec setup;
        setup.sampleRate = sc.sampleRate;
        setup.centreHz = 10.0e6;
        setup.seconds = 3;
        setup.seed = 7;
        const double usable = sc.sampleRate * 0.8;
        const double low = setup.centreHz - usable / 2;
        const double high = setup.centreHz + usable / 2;
        for (int i = 0; i < 6; ++i) {
            alegen::Transmission tx;
            tx.channel = i;
            tx.dialHz = std::round((low + (i + 1) * usable / 8) / 1000.0) * 1000.0;
            tx.startSeconds = 0.1 + 0.3 * i;
            tx.words = alegen::soundingWords("BENCH", 3, false);
            tx.snrDb = 0;
            setup.transmissions.push_back(tx);
        }
        if (sc.overdrive > 0) {
            alegen::Transmission tx;
            tx.channel = 6;
            tx.dialHz = std::round((low + 7 * usable / 8) / 1000.0) * 1000.0;
            tx.words = alegen::soundingWords("CLIP", 8, false);
            tx.snrDb = alegen::snrDbForAmplitude(sc.sampleRate, sc.overdrive);
            setup.transmissions.push_back(tx);
            setup.clipLevel = 1.0;
        }
        alegen::SceneGenerator gen(setup);
        // One generated second per block, reused cyclically.
        std::vector<std::vector<uint8_t>> blocks;
        std::vector<std::complex<float>> second(size_t(sc.sampleRate));
        for (size_t n = gen.fill(second); n == second.size(); n = gen.fill(second)) {
            blocks.emplace_back();
            alerec::encodeSamples(second, sc.format, blocks.back());
        }
        const auto params = paramsFor(setup, channelList(low, high, sc.lsb, true, sc.steps));
        for (int threads : opt.threads) {
            aledec::WorkerPool pool(threads, 0); // the library's own pool
            double inParallel = 0;               // wall seconds inside parallel sections
            const aledec::ParallelFor pf = [&](size_t n, const std::function<void(size_t)> &fn) {
                const auto p0 = Clock::now();
                pool.parallelFor(n, fn);
                inParallel += std::chrono::duration<double>(Clock::now() - p0).count();
            };
            aledec::demod::WidebandDemodulator demod;
            const auto t0 = Clock::now();
            demod.start(params);
            const double startSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
            aledec::Settings settings;
            aledec::CancelToken cancel;
            std::vector<aledec::DecodedWord> words;
            double busy = 0;
            double worstBlock = 0;
            const double cpu0 = cpuSeconds();
            const int blocksToRun = int(opt.seconds);
            for (int b = 0; b < blocksToRun; ++b) {
                const auto t1 = Clock::now();
                // Like the engine: the demodulator unpacks the recording's bytes itself.
                demod.processRaw({blocks[size_t(b) % blocks.size()], decoderFormat(sc.format)}, settings, pf,
                                 cancel, words);
                const double s = std::chrono::duration<double>(Clock::now() - t1).count();
                busy += s;
                worstBlock = std::max(worstBlock, s);
            }
            const double cpu = (cpuSeconds() - cpu0) / blocksToRun;
            std::printf("%-42s %6zu channels %6zu detectors  %2d threads: %7.1fx real time (target %.0fx)  "
                        "CPU %.3f s per recording second  serial %.0f%%  slowest block %.3f s  start %.2f s  "
                        "demodulator memory %.0f MB\n",
                        sc.name, params.channels.size(), demod.plan().detectors.size(), threads,
                        blocksToRun / busy, sc.target, cpu, 100.0 * (busy - inParallel) / busy, worstBlock,
                        startSeconds, demod.memoryBytes() / 1e6);
            std::fflush(stdout);
            const std::string figure = std::string("speed/") + sc.name + "/" + std::to_string(threads) + "t/";
            gReport.add(figure + "real_time_factor", blocksToRun / busy, "x", benchreport::Better::Higher);
            gReport.add(figure + "cpu_per_second", cpu, "s", benchreport::Better::Lower);
        }
    }
    std::printf("peak resident memory of the benchmark process (generated data included): %.0f MB\n",
                peakRssKb() / 1024.0);
}

// ---------------------------------------------------------------- sensitivity

struct Tally {
    int sent = 0;
    int found = 0;
    int wrong = 0; // words not sent on their channel at that time
    double seconds = 0;
    int misplaced = 0; // of the wrong words: a word sent on another channel at that time (an image)
    int lost = 0;      // words a decoder of their channel alone finds that were missed

    Tally &operator+=(const Tally &t) {
        sent += t.sent;
        found += t.found;
        wrong += t.wrong;
        seconds += t.seconds;
        misplaced += t.misplaced;
        lost += t.lost;
        return *this;
    }
    double percent() const { return 100.0 * found / std::max(1, sent); }
};

std::string randomAddress(std::mt19937_64 &rng) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uniform_int_distribution<int> length(3, 6);
    std::uniform_int_distribution<int> pick(0, 35);
    std::string a;
    for (int n = length(rng); n > 0; --n)
        a += kChars[pick(rng)];
    return a;
}

// The CPU the demodulator took (every thread's) and the recording seconds it
// was given.
struct DecodeCost {
    double cpu = 0;
    double seconds = 0;
};

// The cost of decoding the band in the scenes of the row being measured (not
// of the generator, nor of decoding calls' channels alone).
DecodeCost gBandCost;

// The scene's words, its samples handed over as complex floats, or encoded in
// a recording's sample format (its full scale, steps and rails) and unpacked
// by the demodulator the way the engine feeds it; the decoding's cost is added
// to `cost`.
std::vector<aledec::DecodedWord> decodeScene(alegen::SceneGenerator &gen,
                                             const aledec::RecordingParams &params,
                                             const aledec::ParallelFor &pf, int64_t toneType = 0,
                                             std::optional<alerec::SampleFormat> format = {},
                                             DecodeCost *cost = nullptr) {
    aledec::demod::WidebandDemodulator demod;
    demod.start(params);
    aledec::Settings settings;
    settings.toneType = toneType;
    aledec::CancelToken cancel;
    std::vector<aledec::DecodedWord> words;
    std::vector<std::complex<float>> block(size_t(params.sampleRate));
    std::vector<uint8_t> bytes;
    gen.rewind();
    for (size_t n = gen.fill(block); n > 0; n = gen.fill(block)) {
        const std::span samples(block.data(), n);
        if (format) {
            bytes.clear();
            alerec::encodeSamples(samples, *format, bytes);
        }
        const double cpu0 = cpuSeconds();
        if (format)
            demod.processRaw({bytes, decoderFormat(*format)}, settings, pf, cancel, words);
        else
            demod.process(samples, settings, pf, cancel, words);
        if (cost != nullptr) {
            cost->cpu += cpuSeconds() - cpu0;
            cost->seconds += double(n) / params.sampleRate;
        }
    }
    return words;
}

// Calls on channels of one sideband and one sub-kHz step of a 48 kS/s recording.
bool gVerbose = false;

// Every sensitivity and crowded-band case runs on two sets of seeds and
// geometry: the one the decoder's thresholds were tuned on, and one held out
// (other noise and calls, a centre off the kHz grid, calls on other channels,
// strong calls on x.5 kHz and on LSB where the case allows), which nobody
// tunes against. The held-out figures are reported beside the tuned ones.
struct SeedSet {
    const char *name;
    const char *key; // prefix of its figures' names in the JSON report
    uint64_t salt;   // mixed into every seed
    double centreHz;
    int channelShift;   // added to the channel index of each call
    double dialShiftHz; // added to the strong calls' dials
    bool lsb;           // strong-call scenes on LSB
};
constexpr SeedSet kSeedSets[2] = {{"tuned", "", 0, 7100000, 0, 0, false},
                                  {"held out", "heldout/", 0x6A09E667F3BCC909ull, 10137300, 2, 500, true}};
// Further held-out sets (--fresh N: the first N of them beside the two),
// for telling what a change does at the sensitivity limit from chance: a
// cell of 24 calls there moves by several points with the noise alone.
// Fresh 5 to 8 came after thresholds had been set on 1 to 4: a change tuned
// on the first six sets is checked on them.
constexpr SeedSet kFreshSeedSets[8] = {
    {"fresh 1", "fresh1/", 0xBB67AE8584CAA73Bull, 3596500, 1, 0, true},
    {"fresh 2", "fresh2/", 0x3C6EF372FE94F82Bull, 5371200, 3, 500, false},
    {"fresh 3", "fresh3/", 0xA54FF53A5F1D36F1ull, 14102700, 1, 500, true},
    {"fresh 4", "fresh4/", 0x510E527FADE682D1ull, 18106400, 3, 0, false},
    {"fresh 5", "fresh5/", 0x428A2F98D728AE22ull, 4381700, 2, 0, true},
    {"fresh 6", "fresh6/", 0x7137449123EF65CDull, 8912300, 1, 500, false},
    {"fresh 7", "fresh7/", 0xB5C0FBCFEC4D3B2Full, 12260800, 3, 0, true},
    {"fresh 8", "fresh8/", 0xE9B5DBA58189DBBCull, 16814900, 2, 500, false}};
const SeedSet *gSet = &kSeedSets[0];
std::vector<const SeedSet *> gSeedSets{&kSeedSets[0], &kSeedSets[1]}; // the sets every case runs on

// The 48 kS/s recording of the sensitivity and crowded-band scenes.
alegen::SceneSpec sceneAt48k(uint64_t seed) {
    alegen::SceneSpec setup;
    setup.sampleRate = 48000;
    setup.centreHz = gSet->centreHz;
    setup.seed = seed ^ gSet->salt;
    return setup;
}

// A call between random addresses; the carrier offset is drawn afterwards.
alegen::Transmission randomCall(std::mt19937_64 &rng, int64_t channel, double dial, double start,
                                double snrDb, int scanWords) {
    const alegen::CallSpec call{randomAddress(rng), randomAddress(rng), scanWords, {}, true};
    return {channel, dial, start, alegen::callWords(call), snrDb, 0, false};
}

// Adds impairments to a scene once its calls are placed.
using SceneExtra = std::function<void(alegen::SceneSpec &)>;

// A scene's words against its truth: the tally of the calls that count
// (every false or misplaced word included), and the words found of the one
// on channel `uncounted` (a strong call beside them) apart.
struct SceneTally {
    Tally counted;
    Tally uncounted;
    std::vector<aledec::DecodedWord> words;
};

SceneTally decodeAndSplit(const alegen::SceneSpec &setup, const aledec::RecordingParams &params,
                          const aledec::ParallelFor &pf, const std::string &what, int64_t toneType,
                          int64_t uncounted, std::optional<alerec::SampleFormat> format = {}) {
    alegen::SceneGenerator gen(setup);
    const auto words = decodeScene(gen, params, pf, toneType, format, &gBandCost);
    const auto m = alebench::matchWords(gen.truth(), words, setup.sampleRate);
    if (gVerbose && (m.wrong > 0 || m.missed > 0))
        std::fprintf(stderr, "-- %s, %s seeds:\n%s", what.c_str(), gSet->name, m.report.c_str());
    std::vector<alegen::TruthWord> counted = gen.truth();
    std::erase_if(counted, [&](const alegen::TruthWord &t) { return t.channel == uncounted; });
    const int found = uncounted < 0 ? m.found : alebench::matchWords(counted, words, setup.sampleRate).found;
    const int others = int(gen.truth().size() - counted.size());
    return {{int(counted.size()), found, m.wrong, setup.seconds, m.misplaced},
            {others, m.found - found, 0, setup.seconds},
            words};
}

// Words decoded of the scene's calls (but those on channel `uncounted`, whose
// words need not be found: a strong call beside the ones that count), and
// words decoded that were not sent.
Tally decodeAndMatch(const alegen::SceneSpec &setup, const std::vector<double> &channels,
                     const aledec::ParallelFor &pf, const std::string &what, int64_t toneType = 0,
                     int64_t windowType = 0, int64_t uncounted = -1) {
    auto params = paramsFor(setup, channels);
    params.windowType = windowType;
    return decodeAndSplit(setup, params, pf, what, toneType, uncounted).counted;
}

// A 48 kS/s scene of four calls between random addresses on channels 3, 12,
// 21 and 30 (shifted by the seed set) of one sideband and sub-kHz step,
// starting `spacing` s apart from 0.4 s, carrier offsets uniform in ±60 Hz,
// each with scanWords() words of scanning call; and its channel list.
struct FourCalls {
    alegen::SceneSpec setup;
    std::vector<double> channels;
};
FourCalls fourCalls(std::mt19937_64 &rng, double snrDb, bool lsb, int step, double spacing, bool fading,
                    const std::function<int()> &scanWords) {
    std::uniform_real_distribution<double> offset(-60.0, 60.0);
    FourCalls scene{sceneAt48k(rng()), {}};
    const double centre = scene.setup.centreHz;
    scene.channels = channelList(centre - 19000, centre + 19000, lsb, !lsb, {step});
    double end = 0;
    for (int i = 0; i < 4; ++i) {
        const int64_t channel = int64_t(3 + 9 * i + gSet->channelShift);
        const int scan = scanWords();
        alegen::Transmission tx =
            randomCall(rng, channel, scene.channels[size_t(channel)], 0.4 + spacing * i, snrDb, scan);
        tx.offsetHz = offset(rng);
        tx.fading = fading;
        end = std::max(end, tx.startSeconds + 0.392 * double(tx.words.size()));
        scene.setup.transmissions.push_back(tx);
    }
    scene.setup.seconds = std::ceil(end + 0.6);
    return scene;
}

Tally sensitivityPoint(double snrDb, bool fading, bool lsb, int step, int scenes, uint64_t seed,
                       const aledec::ParallelFor &pf, int64_t toneType = 0, int64_t windowType = 0,
                       const SceneExtra &extra = {}) {
    Tally tally;
    std::mt19937_64 rng(seed ^ gSet->salt);
    for (int sc = 0; sc < scenes; ++sc) {
        FourCalls scene = fourCalls(rng, snrDb, lsb, step, 0.9, fading, [] { return 2; });
        if (extra)
            extra(scene.setup);
        char what[96];
        std::snprintf(what, sizeof what, "%g dB %s %s x.%d scene %d", snrDb, fading ? "fading" : "white",
                      lsb ? "LSB" : "USB", step, sc);
        tally += decodeAndMatch(scene.setup, scene.channels, pf, what, toneType, windowType);
    }
    return tally;
}

void runSensitivity(const Options &opt, const aledec::ParallelFor &pf) {
    const int scenes = opt.scenes > 0 ? opt.scenes : opt.quick ? 2 : 6;
    struct Channel {
        const char *name;
        bool fading;
        std::vector<double> snrs;
    };
    const std::vector<Channel> channels = {
        {"white noise", false, {-10, -9, -8, -7, -6, -5, -4, -2}},
        {"two-path fading (2 ms, 1 Hz)", true, {-4, -2, 0, 2, 4, 6, 10, 15}},
    };
    const int steps[3] = {0, 5, 2};
    for (const auto &ch : channels) {
        std::printf("\n== Sensitivity, %s: fraction of words decoded (false words per hour), carrier offset "
                    "uniform in +-60 Hz, %d calls per cell\n",
                    ch.name, 4 * scenes);
        std::printf("%18s", "SNR 3 kHz, seeds");
        for (const char *sb : {"USB", "LSB"})
            for (int st : steps)
                std::printf("  %s x.%d     ", sb, st);
        std::printf("\n");
        for (double snr : ch.snrs) {
            if (!opt.snrs.empty() && std::find(opt.snrs.begin(), opt.snrs.end(), int(snr)) == opt.snrs.end())
                continue;
            for (const SeedSet *set : gSeedSets) {
                gSet = set;
                std::printf("%6.0f dB %-8s", snr, set->name);
                for (bool lsb : {false, true}) {
                    for (int st : steps) {
                        const Tally t =
                            sensitivityPoint(snr, ch.fading, lsb, st, scenes,
                                             uint64_t(1000 + snr * 10 + st + (lsb ? 100 : 0)), pf);
                        std::printf("  %5.1f%% (%3.0f)", 100.0 * t.found / std::max(1, t.sent),
                                    t.wrong * 3600.0 / std::max(1.0, t.seconds));
                        const std::string cell = std::string(set->key) + "sensitivity/" +
                                                 (ch.fading ? "fading/" : "white/") +
                                                 std::to_string(int(snr)) + "dB/" + (lsb ? "LSB" : "USB") +
                                                 "x." + std::to_string(st) + "/";
                        gReport.add(cell + "words_decoded", 100.0 * t.found / std::max(1, t.sent), "%",
                                    benchreport::Better::Higher);
                        gReport.add(cell + "false_words", t.wrong, "words", benchreport::Better::Lower);
                    }
                }
                std::printf("\n");
                std::fflush(stdout);
            }
        }
    }
    gSet = &kSeedSets[0];
}

// Every tone type and window type at two marginal points.
void runSettings(const Options &opt, const aledec::ParallelFor &pf) {
    const int scenes = opt.quick ? 3 : 8;
    std::printf(
        "\n== Settings: words decoded at -8 dB white noise and at 0 dB on the fading channel (USB x.0 and "
        "LSB x.5, %d calls each)\n",
        8 * scenes);
    auto row = [&](const std::string &what, const std::string &key, int64_t tone, int64_t window) {
        Tally white;
        Tally fading;
        for (bool lsb : {false, true}) {
            white += sensitivityPoint(-8, false, lsb, lsb ? 5 : 0, scenes, 77 + lsb, pf, tone, window);
            fading += sensitivityPoint(0, true, lsb, lsb ? 5 : 0, scenes, 88 + lsb, pf, tone, window);
        }
        std::printf("%-28s white %5.1f%% (%d wrong)   fading %5.1f%% (%d wrong)\n", what.c_str(),
                    white.percent(), white.wrong, fading.percent(), fading.wrong);
        std::fflush(stdout);
        for (const auto &[channel, t] : {std::pair{"white", white}, std::pair{"fading", fading}}) {
            const std::string cell = "settings/" + key + "/" + channel + "/";
            gReport.add(cell + "words_decoded", t.percent(), "%", benchreport::Better::Higher);
            gReport.add(cell + "false_words", t.wrong, "words", benchreport::Better::Lower);
        }
    };
    const char *tones[] = {"Normal", "Closest", "Maximum", "Average", "Weighted", "Range"};
    for (int64_t t = 0; t < 6; ++t)
        row("tone type " + std::to_string(t) + " " + tones[t], "tone" + std::to_string(t), t, 0);
    for (int64_t w = 1; w < 7; ++w)
        row("window type " + std::to_string(w), "window" + std::to_string(w), 0, w);
}

// A 192 kS/s recording of noise and its channel list: both sidebands, every
// step, over 80 % of the band.
struct WideBand {
    alegen::SceneSpec setup;
    std::vector<double> channels;
};

WideBand wideBand(double seconds, uint64_t seed) {
    WideBand band;
    band.setup.sampleRate = 192000;
    band.setup.centreHz = 7100000;
    band.setup.seconds = seconds;
    band.setup.seed = seed;
    const double usable = band.setup.sampleRate * 0.8;
    band.channels = channelList(band.setup.centreHz - usable / 2, band.setup.centreHz + usable / 2, true,
                                true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    return band;
}

void runNoise(const Options &opt, const aledec::ParallelFor &pf) {
    const auto [setup, channels] = wideBand(opt.quick ? 120 : 600, 99);
    alegen::SceneGenerator gen(setup);
    const auto words = decodeScene(gen, paramsFor(setup, channels), pf);
    std::printf(
        "\n== Noise only: %.0f s at 192 kS/s, %zu channels (both sidebands, all steps): %zu words, %.1f "
        "false words per hour\n",
        setup.seconds, channels.size(), words.size(), double(words.size()) * 3600.0 / setup.seconds);
    for (const auto &w : words)
        std::printf("  %s\n", alebench::describeWord(w, setup.sampleRate).c_str());
    gReport.add("noise/false_words_per_hour", double(words.size()) * 3600.0 / setup.seconds, "words/h",
                benchreport::Better::Lower);
}

// ---------------------------------------------------------------- crowded and dirty bands

// false_words counts every word not sent on its channel; wrong_channel_words
// those of them that were sent on another channel at that time (images).
void reportRow(const std::string &name, const std::string &key, const Tally &t, double target) {
    std::printf("%-58s %-8s %5.1f%% of %4d words (target %3.0f%%), %d false or misplaced (%d on a wrong "
                "channel)\n",
                name.c_str(), gSet->name, t.percent(), t.sent, target, t.wrong, t.misplaced);
    std::fflush(stdout);
    const std::string figure = std::string(gSet->key) + "crowded/" + key;
    gReport.add(figure + "/words_decoded", t.percent(), "%", benchreport::Better::Higher);
    gReport.add(figure + "/false_words", t.wrong, "words", benchreport::Better::Lower);
    gReport.add(figure + "/wrong_channel_words", t.misplaced, "words", benchreport::Better::Lower);
}

// The index of `dial` in the channel list (the list's size when it is not listed).
int64_t channelOf(const std::vector<double> &channels, double dial) {
    return int64_t(std::find(channels.begin(), channels.end(), dial) - channels.begin());
}

// A +40 dB call on a USB x.0 channel that moves through the band from scene
// to scene, 0 dB calls 3.5 kHz above it and 5 kHz below it (their tones 1.75
// and 3.25 kHz clear of the strong call's), channels on both sidebands.
Tally strongNeighbour(int scenes, const aledec::ParallelFor &pf) {
    Tally tally;
    std::mt19937_64 rng(4040 ^ gSet->salt);
    std::uniform_real_distribution<double> offset(-45.0, 45.0);
    for (int sc = 0; sc < scenes; ++sc) {
        alegen::SceneSpec setup = sceneAt48k(rng());
        const auto channels = channelList(setup.centreHz - 19000, setup.centreHz + 19000, true, true, {0, 5});
        const double strongDial = std::round((setup.centreHz - 12000) / 1000) * 1000 +
                                  double(4000 * sc % 20000) + gSet->dialShiftHz;
        const double weakDials[2] = {strongDial + 3500, strongDial - 5000};
        setup.transmissions.push_back(
            randomCall(rng, channelOf(channels, strongDial), strongDial, 0.2, 40, 8));
        for (int i = 0; i < 2; ++i)
            setup.transmissions.push_back(
                randomCall(rng, channelOf(channels, weakDials[i]), weakDials[i], 0.5 + 0.3 * i, 0, 2));
        for (alegen::Transmission &tx : setup.transmissions)
            tx.offsetHz = offset(rng);
        setup.seconds = 6;
        tally += decodeAndMatch(setup, channels, pf, "strong neighbour scene " + std::to_string(sc));
    }
    return tally;
}

// USB and LSB channels on all ten sub-kHz steps; calls on random steps of
// different kHz, carrier offsets uniform in +-45 Hz.
Tally allSteps(int scenes, const aledec::ParallelFor &pf) {
    Tally tally;
    std::mt19937_64 rng(1010 ^ gSet->salt);
    std::uniform_real_distribution<double> offset(-45.0, 45.0);
    std::uniform_int_distribution<int> stepOf(0, 9);
    for (int sc = 0; sc < scenes; ++sc) {
        alegen::SceneSpec setup = sceneAt48k(rng());
        const bool lsb = sc % 2 == 1;
        const auto channels = channelList(setup.centreHz - 19000, setup.centreHz + 19000, lsb, !lsb,
                                          {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
        double end = 0;
        for (int i = 0; i < 6; ++i) {
            const int64_t channel = int64_t((3 + 5 * i + gSet->channelShift) * 10 + stepOf(rng));
            alegen::Transmission tx =
                randomCall(rng, channel, channels[size_t(channel)], 0.3 + 0.4 * i, 10, 2);
            tx.offsetHz = offset(rng);
            end = std::max(end, tx.startSeconds + 0.392 * double(tx.words.size()));
            setup.transmissions.push_back(tx);
        }
        setup.seconds = std::ceil(end + 0.6);
        tally += decodeAndMatch(setup, channels, pf, "all steps scene " + std::to_string(sc));
    }
    return tally;
}

// The long scenes: a recording at `rate`, its channel list (both sidebands,
// x.0 and x.5 kHz, over 80 % of the band) and the sideband of its calls.
struct LongScene {
    alegen::SceneSpec setup;
    std::vector<double> channels;
    double sign = 1; // -1: the strong calls and their neighbours on LSB
};

LongScene longScene(double rate, uint64_t seed) {
    LongScene scene;
    scene.setup = sceneAt48k(seed);
    scene.setup.sampleRate = rate;
    const double usable = rate * 0.8;
    scene.channels =
        channelList(scene.setup.centreHz - usable / 2, scene.setup.centreHz + usable / 2, true, true, {0, 5});
    scene.sign = gSet->lsb ? -1 : 1;
    return scene;
}

// A call of the scene on a listed dial (signed: < 0 LSB).
alegen::Transmission longSceneCall(std::mt19937_64 &rng, const LongScene &scene, double dial, double start,
                                   double snrDb, int scanWords) {
    return randomCall(rng, channelOf(scene.channels, dial), dial, start, snrDb, scanWords);
}

// A +40 dB scanning call holding the whole scene (20 to 60 s), 0 dB calls on
// the same sideband `separationHz` above and below its dial: one that starts
// 1.5 s before it, one with it, then four more while it lasts.
Tally strongThatLasts(double rate, double separationHz, int scenes, const aledec::ParallelFor &pf) {
    Tally tally;
    std::mt19937_64 rng(uint64_t(rate) + uint64_t(separationHz) * 7 + 4141);
    std::uniform_real_distribution<double> offset(-45.0, 45.0);
    std::uniform_int_distribution<int> scanWords(46, 145); // 20 to 59 s of words
    for (int sc = 0; sc < scenes; ++sc) {
        LongScene scene = longScene(rate, rng());
        const double centre = scene.sign * scene.setup.centreHz;
        const double strongDial =
            std::round((centre - 0.1 * rate + 2000.0 * sc) / 1000) * 1000 + gSet->dialShiftHz;
        const double strongStart = 2.0;
        alegen::Transmission strong = longSceneCall(rng, scene, strongDial, strongStart, 40, scanWords(rng));
        const double strongSeconds = 0.392 * double(strong.words.size());
        scene.setup.transmissions.push_back(strong);
        const double above = strongDial + separationHz;
        const double below = strongDial - separationHz;
        const struct {
            double dial;
            double start;
        } weak[] = {{above, strongStart - 1.5}, {below, strongStart},      {above, strongStart + 5},
                    {below, strongStart + 9},   {above, strongStart + 13}, {below, strongStart + 17}};
        for (const auto &w : weak)
            scene.setup.transmissions.push_back(longSceneCall(rng, scene, w.dial, w.start, 0, 2));
        for (alegen::Transmission &tx : scene.setup.transmissions)
            tx.offsetHz = offset(rng);
        scene.setup.seconds = std::ceil(strongStart + strongSeconds + 1);
        tally += decodeAndMatch(scene.setup, scene.channels, pf,
                                "strong call that lasts, " + std::to_string(int(separationHz)) +
                                    " Hz, scene " + std::to_string(sc),
                                0, 0, strong.channel);
    }
    return tally;
}

// A +45 dB call from an overdriven transmitter (odd harmonics up to the 15th,
// transmit filter 20 to 35 dB down) lasting 20 s or more, 0 dB calls on the
// same sideband on the side of its dial away from its splatter.
Tally splatter(double rate, int scenes, const aledec::ParallelFor &pf) {
    Tally tally;
    std::mt19937_64 rng(uint64_t(rate) + 4545);
    std::uniform_real_distribution<double> offset(-45.0, 45.0);
    std::uniform_real_distribution<double> filterDb(20.0, 35.0);
    for (int sc = 0; sc < scenes; ++sc) {
        LongScene scene = longScene(rate, rng());
        const double centre = scene.sign * scene.setup.centreHz;
        const double strongDial = std::round((centre - 0.05 * rate) / 1000) * 1000 + gSet->dialShiftHz;
        alegen::Transmission strong = longSceneCall(rng, scene, strongDial, 1.0, 45, 50);
        strong.splatterHarmonics = 15;
        strong.splatterFilterDb = filterDb(rng);
        scene.setup.transmissions.push_back(strong);
        const double below[] = {strongDial - 5000, strongDial - 0.15 * rate, strongDial - 0.25 * rate};
        for (size_t i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                scene.setup.transmissions.push_back(longSceneCall(
                    rng, scene, std::round(below[i] / 500) * 500, 0.5 + 7.0 * k + 1.3 * double(i), 0, 2));
        for (alegen::Transmission &tx : scene.setup.transmissions)
            tx.offsetHz = offset(rng);
        scene.setup.seconds = std::ceil(1.0 + 0.392 * double(strong.words.size()) + 1);
        tally += decodeAndMatch(scene.setup, scene.channels, pf, "splatter scene " + std::to_string(sc), 0, 0,
                                strong.channel);
    }
    return tally;
}

// Whether a weak call's tones on `dial` lie within 3 kHz of one of the
// stronger products of the call on `strongDial` clipped at the converter:
// I and Q clipped alone put each odd harmonic k of its tones (offsets from
// the centre) at +k times them for k = 1, 5, 9, … and at −k times them for
// k = 3, 7, 11, …, folded into the recorded band; up to the 15th they lie
// above the noise. (A weak call under one is masked much of the time.) Only
// the products up to `highestOrder` are looked at.
bool underClippingProduct(double dial, double strongDial, double centreHz, double rate,
                          int highestOrder = 15) {
    const auto toneAt = [&](double d, double audio) { return (d > 0 ? d + audio : -d - audio) - centreHz; };
    const auto folded = [&](double hz) { return hz - rate * std::round(hz / rate); };
    const double weakLow = std::min(toneAt(dial, 750), toneAt(dial, 2500)) - 3000;
    const double weakHigh = std::max(toneAt(dial, 750), toneAt(dial, 2500)) + 3000;
    for (int k = 3; k <= highestOrder; k += 2) {
        const double sign = k % 4 == 1 ? 1.0 : -1.0;
        // The product's span, in steps of 250 Hz across the strong call's tones.
        for (double audio = 700; audio <= 2550; audio += 250.0 / k) {
            const double product = folded(sign * k * toneAt(strongDial, audio));
            if (product >= weakLow && product <= weakHigh)
                return true;
        }
    }
    return false;
}

// A +45 to +55 dB scanning call of about 10 s that drives the receiver's
// converter `overdrive` times past full scale (I and Q each clipped at full
// scale, as a 16-bit converter does), and 10 dB calls elsewhere in the band,
// clear of its stronger clipping products, both sidebands. (Weak beside it:
// at 3 times full scale the converter holds I or Q at its rails four fifths
// of the time, which costs a weak call some 7 dB; 0 dB calls are then lost to
// physics, not to the decoder.) Returns the weak calls' tally (every false
// or misplaced word counted, the clipped call's own too) and the clipped
// call's words in `strong`.
Tally clipped(double rate, double overdrive, int scenes, const aledec::ParallelFor &pf, Tally &strong) {
    Tally tally;
    std::mt19937_64 rng(uint64_t(rate) + uint64_t(overdrive * 10) * 13 + 4646);
    std::uniform_real_distribution<double> offset(-45.0, 45.0);
    std::uniform_real_distribution<double> where(-0.38, 0.38);
    for (int sc = 0; sc < scenes; ++sc) {
        LongScene scene = longScene(rate, rng());
        scene.setup.clipLevel = 1.0;
        const double centre = scene.sign * scene.setup.centreHz;
        const double strongDial =
            std::round((centre + (0.05 + 0.1 * sc) * rate) / 1000) * 1000 + gSet->dialShiftHz;
        alegen::Transmission strongCall = longSceneCall(rng, scene, strongDial, 1.0, 0, 22);
        strongCall.snrDb = alegen::snrDbForAmplitude(rate, overdrive);
        scene.setup.transmissions.push_back(strongCall);
        for (int i = 0, tries = 0; i < 6; ++tries) {
            const double dial = std::round((centre + where(rng) * rate) / 500) * 500;
            if ((std::fabs(dial - strongDial) < 5000 ||
                 underClippingProduct(dial, strongDial, scene.setup.centreHz, rate) ||
                 channelOf(scene.channels, dial) == int64_t(scene.channels.size())) &&
                tries < 10000)
                continue;
            scene.setup.transmissions.push_back(longSceneCall(rng, scene, dial, 0.5 + 1.6 * i, 10, 2));
            ++i;
        }
        for (alegen::Transmission &tx : scene.setup.transmissions)
            tx.offsetHz = offset(rng);
        scene.setup.seconds = std::ceil(1.0 + 0.392 * double(strongCall.words.size()) + 1);
        char what[96];
        std::snprintf(what, sizeof what, "clipped %.1fx scene %d", overdrive, sc);
        const SceneTally t = decodeAndSplit(scene.setup, paramsFor(scene.setup, scene.channels), pf, what, 0,
                                            strongCall.channel);
        tally += t.counted;
        strong += t.uncounted;
    }
    return tally;
}

// Words of the scene's calls (but the one on channel `uncounted`) that the
// demodulator finds when it listens to their channels alone and misses among
// the band's channels (`bandWords`): lost to what it does across channels,
// not to the signal. The calls lie 3 kHz and more apart, so on a list of
// their channels alone none of them disturbs another.
int lostInTheBand(const alegen::SceneSpec &setup, const std::vector<double> &channels, int64_t uncounted,
                  std::optional<alerec::SampleFormat> format,
                  const std::vector<aledec::DecodedWord> &bandWords, const aledec::ParallelFor &pf,
                  const std::string &what) {
    alegen::SceneGenerator gen(setup);
    std::vector<alegen::TruthWord> counted = gen.truth();
    std::erase_if(counted, [&](const alegen::TruthWord &t) { return t.channel == uncounted; });
    std::vector<int64_t> own; // the index in `channels` of each channel listed alone
    auto params = paramsFor(setup, {});
    for (const alegen::Transmission &tx : setup.transmissions) {
        if (tx.channel != uncounted) {
            own.push_back(tx.channel);
            params.channels.push_back(channels[size_t(tx.channel)]);
        }
    }
    std::vector<aledec::DecodedWord> alone = decodeScene(gen, params, pf, 0, format);
    for (aledec::DecodedWord &w : alone)
        w.channel = own[size_t(w.channel)];
    const auto inBand = alebench::matchWords(counted, bandWords, setup.sampleRate);
    const auto byItself = alebench::matchWords(counted, alone, setup.sampleRate);
    int lost = 0;
    for (size_t i = 0; i < counted.size(); ++i) {
        if (byItself.hits[i] && !inBand.hits[i]) {
            ++lost;
            if (gVerbose)
                std::fprintf(stderr,
                             "-- %s, %s seeds: lost in the band, found alone: ch %lld at %.3f s: %s\n",
                             what.c_str(), gSet->name, static_cast<long long>(counted[i].channel),
                             counted[i].firstSample / setup.sampleRate, counted[i].text().c_str());
        }
    }
    return lost;
}

// Draws every transmission's carrier offset, and makes the recording last
// until a second after the last word.
void drawOffsetsAndLength(alegen::SceneSpec &setup, std::uniform_real_distribution<double> &offset,
                          std::mt19937_64 &rng) {
    double end = 0;
    for (alegen::Transmission &tx : setup.transmissions) {
        tx.offsetHz = offset(rng);
        end = std::max(end, tx.startSeconds + 0.392 * double(tx.words.size()));
    }
    setup.seconds = std::ceil(end + 1);
}

// A receiver whose converter is driven past full scale, recorded in `format`
// (I and Q each held at full scale; float32 at ±1.0): by a scanning call of
// 20 to 60 s, steady or fading in and out of clipping, by a steady carrier 12
// kHz from the band's centre, or by lightning crashes. Six 5 to 10 dB calls
// lie 3 to 40 kHz from the call or carrier (from the centre beside crashes),
// USB and LSB by turns, while it clips; beside a call, clear of its products
// up to the 7th (under one a weak call is masked: physics, not the decoder;
// the weaker ones cover most of the band). A clipped carrier mirrors each weak call about itself, and other
// products land further on: those images are in the signal, and are counted
// as words on a wrong channel.
enum class Clipper { Call, Carrier, Crashes };

struct ClipCase {
    Clipper clipper = Clipper::Call;
    double overdrive = 2; // amplitude of the call or carrier over the converter's rails
    alerec::SampleFormat format = alerec::SampleFormat::Int16;
    bool fading = false; // the clipped call
    // Where the converter's rails lie in the recording's full-scale units: at
    // 1, or below it (digital gain after the converter); an 8-bit unsigned
    // converter stored with its offset has its rails at about ±0.995.
    double rails = 1.0;
    bool eightBitOffset = false;
    // A receiver tuning the converter's output digitally by this much, so that
    // no sample lies at its rails (Scene.h).
    double tunedAfterClipHz = 0;
};

// Returns the weak calls' tally (every false or misplaced word counted, the
// clipped call's own too) and the clipped call's words in `strong`.
Tally clippingReceiver(const ClipCase &cc, int scenes, const aledec::ParallelFor &pf, Tally &strong) {
    constexpr double kRate = 192000;
    Tally tally;
    std::mt19937_64 rng((uint64_t(cc.overdrive * 10) * 131 + uint64_t(cc.format) * 17 +
                         uint64_t(cc.clipper) * 7 + uint64_t(cc.fading) + 5252 +
                         uint64_t(std::lround((1.0 - cc.rails) * 1000)) * 7919 +
                         uint64_t(cc.eightBitOffset) * 104729) ^
                        gSet->salt);
    const double rails = cc.eightBitOffset ? 0.996 : cc.rails;
    std::uniform_real_distribution<double> offset(-45.0, 45.0);
    std::uniform_real_distribution<double> weakSnr(5.0, 10.0);
    std::uniform_real_distribution<double> distance(3000.0, 40000.0);
    std::uniform_int_distribution<int> strongScan(46, 145); // 20 to 59 s of words
    std::uniform_int_distribution<int> weakScan(10, 18);
    for (int sc = 0; sc < scenes; ++sc) {
        LongScene scene = longScene(kRate, rng());
        scene.setup.clipLevel = cc.rails;
        scene.setup.eightBitOffset = cc.eightBitOffset;
        scene.setup.tunedAfterClipHz = cc.tunedAfterClipHz;
        const double centre = scene.sign * scene.setup.centreHz;
        double nearHz = scene.setup.centreHz; // RF the weak calls are placed around
        double strongDial = 0;
        int64_t strongChannel = -1;
        double busySeconds = 40; // while the weak calls start
        if (cc.clipper == Clipper::Call) {
            strongDial = std::round((centre + (0.05 + 0.1 * sc) * kRate) / 1000) * 1000 + gSet->dialShiftHz;
            alegen::Transmission call = longSceneCall(rng, scene, strongDial, 1.0, 0, strongScan(rng));
            call.snrDb = alegen::snrDbForAmplitude(kRate, cc.overdrive * rails);
            call.fading = cc.fading;
            scene.setup.transmissions.push_back(call);
            strongChannel = call.channel;
            nearHz = std::fabs(strongDial);
            busySeconds = 0.392 * double(call.words.size());
        } else if (cc.clipper == Clipper::Carrier) {
            nearHz = scene.setup.centreHz + (sc % 2 ? -12000 : 12000);
            scene.setup.carriers.push_back({nearHz, alegen::snrDbForAmplitude(kRate, cc.overdrive * rails)});
        } else {
            scene.setup.clicks = {3, 5e-3, 50}; // 5 ms crashes, far past full scale
        }
        std::vector<double> weakDials;
        for (int i = 0; i < 6;) {
            const double side = rng() % 2 ? 1.0 : -1.0;
            const double sideband = i % 2 ? -1.0 : 1.0;
            const double dial = sideband * std::round((nearHz + side * distance(rng)) / 500) * 500;
            const bool crowded = std::any_of(weakDials.begin(), weakDials.end(), [&](double d) {
                return std::fabs(std::fabs(d) - std::fabs(dial)) < 3000;
            });
            if (crowded || channelOf(scene.channels, dial) == int64_t(scene.channels.size()) ||
                (strongChannel >= 0 &&
                 underClippingProduct(dial, strongDial, scene.setup.centreHz, kRate, 7)))
                continue;
            const double start = 1.0 + i * std::max(0.0, busySeconds - 4) / 6;
            alegen::Transmission weak = longSceneCall(rng, scene, dial, start, weakSnr(rng), weakScan(rng));
            weakDials.push_back(dial);
            scene.setup.transmissions.push_back(weak);
            ++i;
        }
        drawOffsetsAndLength(scene.setup, offset, rng);
        char what[96];
        std::snprintf(what, sizeof what, "clipping %s %.1fx %s%s scene %d",
                      cc.clipper == Clipper::Call      ? "call"
                      : cc.clipper == Clipper::Carrier ? "carrier"
                                                       : "crashes",
                      cc.overdrive, std::string(alerec::formatName(cc.format)).c_str(),
                      cc.fading ? " fading" : "", sc);
        SceneTally t = decodeAndSplit(scene.setup, paramsFor(scene.setup, scene.channels), pf, what, 0,
                                      strongChannel, cc.format);
        t.counted.lost =
            lostInTheBand(scene.setup, scene.channels, strongChannel, cc.format, t.words, pf, what);
        tally += t.counted;
        strong += t.uncounted;
    }
    return tally;
}

// A weak call swept across the bins of one block of the spectrum: scene k
// moves the recording's centre by k bins of the 62.5 Hz grid (k = 0 to 15)
// while the calls keep their dials, so every call's tones meet each of the 16
// places where a block of 16 bins can begin against them. The neighbour
// holds the scene (about 22 s): a +40 dB call 2 kHz from the weak calls'
// dials (its tones 250 Hz from theirs), a splattering +45 dB call 20 kHz away,
// or a call clipped at 1.4 times full scale 30 kHz away. Three weak calls
// follow one another on its sideband, above it, below it and above it again
// (8 dB, 5 dB beside the clipped call), 192 kS/s, both sidebands listed.
// Nothing but the grid changes from scene to scene: the same calls, offsets
// and noise.
enum class Neighbour { Strong, Splatter, Clipping };

struct SweepTally {
    Tally all;
    double fewest = 100; // the lowest share of its words any one offset finds
};

// The clipping neighbour's recording: its sample format and how far past full
// scale the call drives the converter.
struct ClippingSweep {
    alerec::SampleFormat format = alerec::SampleFormat::Int16;
    double overdrive = 1.4;
    double distanceHz = 30000; // of the weak calls from it
    double weakSnrDb = 5;
    // How far each scene moves the centre: 62.5 Hz, a bin, meets every place
    // in a block of sixteen bins; 66.4 Hz also 16 places within a bin.
    double centreStepHz = 62.5;
};

SweepTally offsetSweep(Neighbour neighbour, const aledec::ParallelFor &pf,
                       const ClippingSweep &clipping = {}) {
    constexpr double kRate = 192000;
    constexpr int kOffsets = 16;
    const uint64_t seed = (uint64_t(neighbour) * 977 + 6161 +
                           (clipping.format == alerec::SampleFormat::Int16 && clipping.overdrive == 1.4
                                ? 0
                                : uint64_t(clipping.format) * 131 + uint64_t(clipping.overdrive * 10) * 17)) ^
                          gSet->salt;
    SweepTally sweep;
    for (int k = 0; k < kOffsets; ++k) {
        std::mt19937_64 rng(seed);
        std::uniform_real_distribution<double> offset(-45.0, 45.0);
        std::uniform_int_distribution<int> weakScan(10, 18);
        LongScene scene = longScene(kRate, rng());
        const double baseCentre = scene.setup.centreHz;
        const double centre = scene.sign * baseCentre;
        const double distance = neighbour == Neighbour::Strong     ? 2000
                                : neighbour == Neighbour::Splatter ? 20000
                                                                   : clipping.distanceHz;
        const double strongDial = std::round(centre / 1000) * 1000 + gSet->dialShiftHz;
        scene.setup.centreHz =
            baseCentre + (neighbour == Neighbour::Clipping ? clipping.centreStepHz : 62.5) * k;
        const double usable = kRate * 0.8;
        scene.channels = channelList(scene.setup.centreHz - usable / 2, scene.setup.centreHz + usable / 2,
                                     true, true, {0, 5});
        alegen::Transmission strong = longSceneCall(rng, scene, strongDial, 1.0, 40, 55);
        std::optional<alerec::SampleFormat> format;
        if (neighbour == Neighbour::Splatter) {
            strong.snrDb = 45;
            strong.splatterHarmonics = 15;
            strong.splatterFilterDb = 25;
        } else if (neighbour == Neighbour::Clipping) {
            strong.snrDb = alegen::snrDbForAmplitude(kRate, clipping.overdrive);
            scene.setup.clipLevel = 1.0;
            format = clipping.format;
        }
        scene.setup.transmissions.push_back(strong);
        const double weakSnr = neighbour == Neighbour::Clipping ? clipping.weakSnrDb : 8;
        for (int i = 0; i < 3; ++i) {
            const double weakDial = strongDial + (i % 2 ? -distance : distance);
            scene.setup.transmissions.push_back(
                longSceneCall(rng, scene, weakDial, 1.5 + 7.0 * i, weakSnr, weakScan(rng)));
        }
        drawOffsetsAndLength(scene.setup, offset, rng);
        const std::string what = "offset sweep, bin " + std::to_string(k);
        const SceneTally t = decodeAndSplit(scene.setup, paramsFor(scene.setup, scene.channels), pf, what, 0,
                                            strong.channel, format);
        sweep.all += t.counted;
        sweep.fewest = std::min(sweep.fewest, t.counted.percent());
    }
    return sweep;
}

// One weak call beside a call that drives the converter `overdrive` times
// past full scale, recorded in `format` (I and Q held at full scale; float32
// at ±1.0): scene k puts a 5 dB call of about 20 words on the clipped call's
// sideband 3 to 10 kHz above or below it, clear of its products up to the
// 7th, and moves the centre by 3 bins of the 62.5 Hz grid.
Tally besideClipped(alerec::SampleFormat format, double overdrive, int scenes, const aledec::ParallelFor &pf,
                    Tally &strong) {
    constexpr double kRate = 192000;
    Tally tally;
    std::mt19937_64 rng((uint64_t(overdrive * 10) * 331 + uint64_t(format) * 29 + 8383) ^ gSet->salt);
    std::uniform_real_distribution<double> offset(-45.0, 45.0);
    const double distances[] = {3000, -3000, 4000, -4000, 5000,  -5000,
                                6000, -6000, 8000, -8000, 10000, -10000};
    for (int sc = 0; sc < scenes; ++sc) {
        LongScene scene = longScene(kRate, rng());
        scene.setup.clipLevel = 1.0;
        scene.setup.centreHz += 187.5 * sc;
        const double usable = kRate * 0.8;
        scene.channels = channelList(scene.setup.centreHz - usable / 2, scene.setup.centreHz + usable / 2,
                                     true, true, {0, 5});
        const double centre = scene.sign * scene.setup.centreHz;
        double strongDial = std::round((centre + 0.05 * kRate) / 1000) * 1000 + gSet->dialShiftHz;
        double weakDial = strongDial + distances[sc % 12];
        // Keep the weak call clear of the clipped call's products: move both
        // together by 1 kHz steps until it is.
        for (int tries = 0;
             tries < 40 && underClippingProduct(weakDial, strongDial, scene.setup.centreHz, kRate, 7);
             ++tries) {
            strongDial -= 1000 * scene.sign;
            weakDial -= 1000 * scene.sign;
        }
        alegen::Transmission call = longSceneCall(rng, scene, strongDial, 1.0, 0, 55);
        call.snrDb = alegen::snrDbForAmplitude(kRate, overdrive);
        scene.setup.transmissions.push_back(call);
        scene.setup.transmissions.push_back(longSceneCall(rng, scene, weakDial, 4.0, 5, 14));
        drawOffsetsAndLength(scene.setup, offset, rng);
        char what[96];
        std::snprintf(what, sizeof what, "beside a call clipped at %.1fx %s scene %d", overdrive,
                      std::string(alerec::formatName(format)).c_str(), sc);
        SceneTally t = decodeAndSplit(scene.setup, paramsFor(scene.setup, scene.channels), pf, what, 0,
                                      call.channel, format);
        tally += t.counted;
        strong += t.uncounted;
    }
    return tally;
}

// The index of the listed channel nearest a transmitter's dial as its tones
// show it (a carrier offset moves them), within 500 Hz (else the list's size).
int64_t nearestChannel(const std::vector<double> &channels, const alegen::Transmission &tx) {
    const double heard = tx.dialHz + tx.offsetHz; // USB: dial + offset; LSB: −(|dial| − offset)
    int64_t best = int64_t(channels.size());
    double bestDistance = 500;
    for (size_t i = 0; i < channels.size(); ++i) {
        if ((channels[i] > 0) != (tx.dialHz > 0))
            continue;
        const double distance = std::fabs(channels[i] - heard);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = int64_t(i);
        }
    }
    return best;
}

// Six 10 dB calls whose dials lie 100 to 300 Hz above or below the x.0 and
// x.5 kHz grid, USB and LSB by turns, overlapping in time, in a 192 kS/s
// 16-bit recording listed on both sidebands: each is counted on the listed
// channel nearest its tones. Its words on the other channel beside it are
// misplaced; a word no call sent is a ghost (`ghosts`).
Tally offGridDials(int scenes, const aledec::ParallelFor &pf, int &ghosts) {
    constexpr double kRate = 192000;
    Tally tally;
    std::mt19937_64 rng(7373 ^ gSet->salt);
    std::uniform_real_distribution<double> offset(-45.0, 45.0);
    std::uniform_real_distribution<double> where(-0.38, 0.38);
    std::uniform_real_distribution<double> offGrid(100.0, 300.0);
    std::uniform_int_distribution<int> scan(10, 18);
    for (int sc = 0; sc < scenes; ++sc) {
        LongScene scene = longScene(kRate, rng());
        std::vector<double> used;
        for (int i = 0; i < 6;) {
            const double sideband = i % 2 ? -1.0 : 1.0;
            const double grid = std::round((scene.setup.centreHz + where(rng) * kRate) / 500) * 500;
            const double dial =
                sideband * (grid + (rng() % 2 ? 1.0 : -1.0) * std::round(offGrid(rng) / 10) * 10);
            if (std::any_of(used.begin(), used.end(),
                            [&](double d) { return std::fabs(std::fabs(d) - std::fabs(dial)) < 3000; }))
                continue;
            used.push_back(dial);
            alegen::Transmission tx = randomCall(rng, 0, dial, 0.5 + 1.5 * i, 10, scan(rng));
            tx.offsetHz = offset(rng);
            tx.channel = nearestChannel(scene.channels, tx);
            scene.setup.transmissions.push_back(tx);
            ++i;
        }
        double end = 0;
        for (const alegen::Transmission &tx : scene.setup.transmissions)
            end = std::max(end, tx.startSeconds + 0.392 * double(tx.words.size()));
        scene.setup.seconds = std::ceil(end + 1);
        const SceneTally t =
            decodeAndSplit(scene.setup, paramsFor(scene.setup, scene.channels), pf,
                           "off-grid dials scene " + std::to_string(sc), 0, -1, alerec::SampleFormat::Int16);
        tally += t.counted;
        ghosts += t.counted.wrong - t.counted.misplaced;
    }
    return tally;
}

// Steady carriers, one on a tone of each call (tone chosen by its channel).
void addCarriersOnTones(alegen::SceneSpec &setup, double aboveCallDb) {
    for (const alegen::Transmission &tx : setup.transmissions) {
        const double audio = 750.0 + 250.0 * double(tx.channel % 8) + tx.offsetHz;
        const double hz = tx.dialHz > 0 ? tx.dialHz + audio : -tx.dialHz - audio;
        setup.carriers.push_back({hz, tx.snrDb + aboveCallDb});
    }
}

void runCrowdedSet(const Options &opt, const aledec::ParallelFor &pf);

// Runs one family's scenes on every seed set in turn.
void forEachSeedSet(const Options &opt, const aledec::ParallelFor &pf,
                    void (*runSet)(const Options &, const aledec::ParallelFor &)) {
    for (const SeedSet *set : gSeedSets) {
        gSet = set;
        runSet(opt, pf);
    }
    gSet = &kSeedSets[0];
}

void runCrowded(const Options &opt, const aledec::ParallelFor &pf) {
    std::printf("\n== Crowded and dirty bands (48 kS/s unless named, words decoded on their own channel; "
                "false or misplaced words)\n");
    forEachSeedSet(opt, pf, runCrowdedSet);
}

void runCrowdedSet(const Options &opt, const aledec::ParallelFor &pf) {
    const int scenes = opt.quick ? 3 : 8;
    const int longScenes = opt.quick ? 1 : 3;
    // A row is measured only when --rows names it (or nothing is named).
    auto row = [&](const std::string &name, const std::string &key, const std::function<Tally()> &measure,
                   double target) {
        if (opt.rows.empty() || key.find(opt.rows) != std::string::npos)
            reportRow(name, key, measure(), target);
    };
    for (const double rate : {48000.0, 192000.0}) {
        char rateName[16];
        std::snprintf(rateName, sizeof rateName, "%.0fk", rate / 1000);
        for (const double separation : {3000.0, 3500.0, 4000.0, 4500.0, 5000.0}) {
            char name[96];
            std::snprintf(name, sizeof name, "0 dB calls %.1f kHz from a +40 dB call of 20-60 s, %.0f kS/s",
                          separation / 1000, rate / 1000);
            row(
                name,
                "strong_lasting_" + std::string(rateName) + "_" + std::to_string(int(separation)) + "Hz",
                [&] { return strongThatLasts(rate, separation, longScenes, pf); }, 95);
        }
        row(
            "0 dB calls beside a splattering +45 dB call, " + std::string(rateName) + "S/s",
            "splatter_" + std::string(rateName), [&] { return splatter(rate, longScenes, pf); }, 95);
    }
    // A row beside a clipping receiver: the weak calls' words, those of them
    // lost in the band (when measured), then the clipped call's own (when it
    // has one).
    auto clippedRow = [&](const std::string &name, const std::string &key,
                          const std::function<Tally(Tally &)> &measure, bool lostMeasured = true) {
        Tally strong;
        Tally weak;
        gBandCost = {};
        row(
            name, key,
            [&] {
                weak = measure(strong);
                return weak;
            },
            95);
        if (weak.sent == 0)
            return;
        if (gBandCost.seconds > 0) {
            const double cpu = gBandCost.cpu / gBandCost.seconds;
            std::printf("%-58s %-8s CPU %.3f s per recording second\n", "", gSet->name, cpu);
            gReport.add(std::string(gSet->key) + "crowded/" + key + "/cpu_per_recording_second", cpu, "s",
                        benchreport::Better::Lower);
        }
        if (lostMeasured) {
            std::printf("%-58s %-8s %d words found on their channels alone but not in the band\n", "",
                        gSet->name, weak.lost);
            gReport.add(std::string(gSet->key) + "crowded/" + key + "/words_lost_in_the_band", weak.lost,
                        "words", benchreport::Better::Lower);
        }
        if (strong.sent == 0)
            return;
        std::printf("%-58s %-8s %5.1f%% of %4d words of the clipped call itself\n", "", gSet->name,
                    strong.percent(), strong.sent);
        gReport.add(std::string(gSet->key) + "crowded/" + key + "/clipped_call_words_decoded",
                    strong.percent(), "%", benchreport::Better::Higher);
    };
    for (const double overdrive : {1.1, 1.4, 3.0}) {
        char name[96];
        std::snprintf(name, sizeof name, "10 dB calls beside a call clipped at %.1fx full scale, 192 kS/s",
                      overdrive);
        char key[32];
        std::snprintf(key, sizeof key, "clipped_%.1fx", overdrive);
        clippedRow(
            name, key, [&](Tally &strong) { return clipped(192000, overdrive, longScenes, pf, strong); },
            false);
    }
    for (const alerec::SampleFormat format :
         {alerec::SampleFormat::Int16, alerec::SampleFormat::Int24, alerec::SampleFormat::Float32}) {
        const std::string fmt(alerec::formatName(format));
        for (const double overdrive : {1.1, 1.4, 2.0, 3.0, 6.0}) {
            for (const bool fading : {false, true}) {
                char name[120];
                std::snprintf(name, sizeof name, "5-10 dB calls 3-40 kHz from a %s call clipped at %.1fx, %s",
                              fading ? "fading" : "steady", overdrive, fmt.c_str());
                char key[48];
                std::snprintf(key, sizeof key, "clip_%s_%.1fx_%s", fmt.c_str(), overdrive,
                              fading ? "fading" : "steady");
                clippedRow(name, key, [&](Tally &strong) {
                    return clippingReceiver({Clipper::Call, overdrive, format, fading}, longScenes, pf,
                                            strong);
                });
            }
        }
        clippedRow(
            "5-10 dB calls 3-40 kHz from a carrier clipped at 2.0x, " + fmt, "clip_" + fmt + "_carrier",
            [&](Tally &strong) {
                return clippingReceiver({Clipper::Carrier, 2.0, format, false}, longScenes, pf, strong);
            });
        clippedRow(
            "5-10 dB calls among lightning crashes that clip, " + fmt, "clip_" + fmt + "_crashes",
            [&](Tally &strong) {
                return clippingReceiver({Clipper::Crashes, 1.0, format, false}, longScenes, pf, strong);
            });
    }
    // Converters whose rails are not the recording's full scale, and a call
    // far past them.
    struct RailCase {
        const char *name;
        const char *key;
        alerec::SampleFormat format;
        double rails;
        bool eightBitOffset;
        double overdrive;
        double tunedAfterClipHz = 0;
    };
    const RailCase railCases[] = {
        {"rails at 0.9 of full scale, s16", "rails0.9_s16", alerec::SampleFormat::Int16, 0.9, false, 1.4},
        {"rails at 0.9 of full scale, s16", "rails0.9_s16", alerec::SampleFormat::Int16, 0.9, false, 3.0},
        {"rails at 0.9 of full scale, f32", "rails0.9_f32", alerec::SampleFormat::Float32, 0.9, false, 1.4},
        {"rails at 0.9 of full scale, f32", "rails0.9_f32", alerec::SampleFormat::Float32, 0.9, false, 3.0},
        {"an 8-bit converter stored with its offset", "eightbit_f32", alerec::SampleFormat::Float32, 1.0,
         true, 1.4},
        {"an 8-bit converter stored with its offset", "eightbit_f32", alerec::SampleFormat::Float32, 1.0,
         true, 3.0},
        {"rails at full scale, s16", "clip_s16", alerec::SampleFormat::Int16, 1.0, false, 10.0},
        {"rails at full scale, f32", "clip_f32", alerec::SampleFormat::Float32, 1.0, false, 10.0},
        {"rails at 0.7, tuned 1,234.5 Hz after, s16", "tuned0.7_s16", alerec::SampleFormat::Int16, 0.7, false,
         1.4, 1234.5},
        {"rails at 0.7, tuned 1,234.5 Hz after, s16", "tuned0.7_s16", alerec::SampleFormat::Int16, 0.7, false,
         3.0, 1234.5},
    };
    for (const RailCase &rc : railCases) {
        char name[120];
        std::snprintf(name, sizeof name, "5-10 dB calls from a call at %.1fx, %s", rc.overdrive, rc.name);
        char key[48];
        std::snprintf(key, sizeof key, "%s_%.1fx_steady", rc.key, rc.overdrive);
        clippedRow(name, key, [&](Tally &strong) {
            return clippingReceiver({Clipper::Call, rc.overdrive, rc.format, false, rc.rails,
                                     rc.eightBitOffset, rc.tunedAfterClipHz},
                                    longScenes, pf, strong);
        });
    }
    {
        int ghosts = 0;
        Tally offGrid;
        row(
            "10 dB calls 100-300 Hz off the x.0/x.5 grid, USB and LSB, 192 kS/s", "offgrid_192k",
            [&] {
                offGrid = offGridDials(6, pf, ghosts);
                return offGrid;
            },
            95);
        if (offGrid.sent > 0) {
            std::printf("%-58s %-8s %d words no call sent\n", "", gSet->name, ghosts);
            gReport.add(std::string(gSet->key) + "crowded/offgrid_192k/ghost_words", ghosts, "words",
                        benchreport::Better::Lower);
        }
    }
    // One 5 dB call beside a call clipped a little past full scale.
    const struct {
        alerec::SampleFormat format;
        double overdrive;
    } besideCases[] = {{alerec::SampleFormat::Float32, 1.4},
                       {alerec::SampleFormat::Int24, 1.4},
                       {alerec::SampleFormat::Int16, 1.1}};
    for (const auto &bc : besideCases) {
        const std::string fmt(alerec::formatName(bc.format));
        char name[120];
        std::snprintf(name, sizeof name, "a 5 dB call 3-10 kHz from a call clipped at %.1fx, %s",
                      bc.overdrive, fmt.c_str());
        char key[48];
        std::snprintf(key, sizeof key, "beside_clip_%s_%.1fx", fmt.c_str(), bc.overdrive);
        clippedRow(
            name, key, [&](Tally &strong) { return besideClipped(bc.format, bc.overdrive, 12, pf, strong); },
            false);
    }
    // A weak call at each of the 16 offsets against the blocks of bins.
    const struct {
        const char *name;
        const char *key;
        Neighbour neighbour;
        ClippingSweep clipping;
    } sweeps[] = {
        {"8 dB calls 2 kHz from a +40 dB call, 16 offsets to the bins",
         "sweep_strong",
         Neighbour::Strong,
         {}},
        {"8 dB calls 20 kHz from a splattering +45 dB call, 16 offsets",
         "sweep_splatter",
         Neighbour::Splatter,
         {}},
        {"5 dB calls 30 kHz from a call clipped at 1.4x, 16 offsets",
         "sweep_clipping",
         Neighbour::Clipping,
         {}},
        {"5 dB calls 30 kHz from a call clipped at 1.4x, f32, 16 offsets",
         "sweep_clipping_f32_1.4x",
         Neighbour::Clipping,
         {alerec::SampleFormat::Float32, 1.4}},
        {"5 dB calls 30 kHz from a call clipped at 1.4x, s24, 16 offsets",
         "sweep_clipping_s24_1.4x",
         Neighbour::Clipping,
         {alerec::SampleFormat::Int24, 1.4}},
        {"5 dB calls 30 kHz from a call clipped at 1.1x, s16, 16 offsets",
         "sweep_clipping_s16_1.1x",
         Neighbour::Clipping,
         {alerec::SampleFormat::Int16, 1.1}},
        {"6 dB calls 23 kHz from a call clipped at 1.5x, s16, 16 places in and across bins",
         "sweep_clipping_s16_1.5x_23k",
         Neighbour::Clipping,
         {alerec::SampleFormat::Int16, 1.5, 23000, 6, 66.4}},
    };
    for (const auto &sw : sweeps) {
        SweepTally sweep;
        row(
            sw.name, sw.key,
            [&] {
                sweep = offsetSweep(sw.neighbour, pf, sw.clipping);
                return sweep.all;
            },
            95);
        if (sweep.all.sent == 0)
            continue;
        std::printf("%-58s %-8s %5.1f%% at the offset that finds the fewest\n", "", gSet->name, sweep.fewest);
        gReport.add(std::string(gSet->key) + "crowded/" + sw.key + "/fewest_at_one_offset", sweep.fewest, "%",
                    benchreport::Better::Higher);
    }
    row(
        "0 dB calls beside a +40 dB call (1.75 / 3.25 kHz clear)", "strong_neighbour",
        [&] { return strongNeighbour(scenes, pf); }, 95);
    row(
        "all ten steps, offsets +-45 Hz, 10 dB", "all_steps", [&] { return allSteps(scenes, pf); }, 98);
    for (const double snr : {5.0, 10.0}) {
        const auto clicks = [](alegen::SceneSpec &s) { s.clicks = {50, 200e-6, 40}; };
        row(
            "clicks 200 us, 50/s, +40 dB, " + std::to_string(int(snr)) + " dB",
            "clicks_" + std::to_string(int(snr)) + "dB",
            [&] {
                Tally t;
                for (bool lsb : {false, true})
                    t += sensitivityPoint(snr, false, lsb, lsb ? 5 : 0, scenes / 2 + 1,
                                          505 + uint64_t(snr) + lsb, pf, 0, 0, clicks);
                return t;
            },
            snr < 7 ? 80 : 95);
    }
    row(
        "steady carrier +10 dB on a tone, 10 dB", "carrier",
        [&] {
            Tally carrier;
            for (bool lsb : {false, true})
                carrier += sensitivityPoint(10, false, lsb, lsb ? 5 : 0, scenes / 2 + 1, 606 + lsb, pf, 0, 0,
                                            [](alegen::SceneSpec &s) { addCarriersOnTones(s, 10); });
            return carrier;
        },
        90);
}

// ---------------------------------------------------------------- silence

// A degenerate recording: its scene, the gain its samples get before they
// are encoded, and their format.
struct QuietCase {
    const char *name;
    const char *key;
    alegen::SceneSpec setup;
    float gain = 1;
    alerec::SampleFormat format = alerec::SampleFormat::Int16;
};

// The case's recording, one encoded second per block.
std::vector<std::vector<uint8_t>> encodedSeconds(const QuietCase &qc) {
    alegen::SceneGenerator gen(qc.setup);
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<std::complex<float>> second(size_t(qc.setup.sampleRate));
    for (size_t n = gen.fill(second); n == second.size(); n = gen.fill(second)) {
        for (auto &v : second)
            v *= qc.gain;
        blocks.emplace_back();
        alerec::encodeSamples(second, qc.format, blocks.back());
    }
    return blocks;
}

// CPU seconds per recording second of the blocks through the demodulator
// the way the engine feeds them, and its words. (Never inlined: callgrind
// counts its instructions alone, see runSilence.)
[[gnu::noinline]] double quietCpu(const std::vector<std::vector<uint8_t>> &blocks,
                                  const aledec::RecordingParams &params, alerec::SampleFormat format,
                                  const aledec::ParallelFor &pf, std::vector<aledec::DecodedWord> &words) {
    aledec::demod::WidebandDemodulator demod;
    demod.start(params);
    aledec::Settings settings;
    aledec::CancelToken cancel;
    const double cpu0 = cpuSeconds();
    for (const auto &block : blocks)
        demod.processRaw({block, decoderFormat(format)}, settings, pf, cancel, words);
    return (cpuSeconds() - cpu0) / double(std::max<size_t>(1, blocks.size()));
}

// Instruction counts that no load changes: run under callgrind on one thread,
// counting inside quietCpu only, once per case beside noise (--rows KEY), e.g.
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*quietCpu*'
//            alebench silence --quick --threads 1 --rows zeros
// and take the noise-only run's count (--rows noise) from each.
void runSilence(const Options &opt, const aledec::ParallelFor &pf) {
    auto [base, channels] = wideBand(opt.quick ? 10 : 30, 4242);
    const double usable = base.sampleRate * 0.8;
    // Calls in the second half, the first one starting right after the silent
    // stretch of the half-silent case.
    const double half = base.seconds / 2;
    std::mt19937_64 rng(4243);
    for (int i = 0; i < 4; ++i) {
        const double dial = std::round((base.centreHz - usable / 2 + (i + 1) * usable / 5) / 1000) * 1000;
        base.transmissions.push_back(randomCall(rng, channelOf(channels, (i % 2 ? -1 : 1) * dial),
                                                (i % 2 ? -1 : 1) * dial, half + 0.05 + 0.8 * i, 0, 3));
    }
    alegen::SceneSpec silent = base;
    silent.noise = false;
    silent.transmissions.clear();
    alegen::SceneSpec halfSilent = base;
    halfSilent.silences.push_back({0, half});
    alegen::SceneSpec constant = silent;
    constant.carriers.push_back({base.centreHz, 40}); // 0 Hz from the centre: one constant value
    alegen::SceneSpec noiseOnly = base;
    noiseOnly.transmissions.clear();
    // Noise 0.3 of a 16-bit step (RMS): mostly zeros, now and then one step;
    // and noise of 1e-20 full scale in float32, whose energies are denormal.
    const float subStep = 0.3f / (alegen::SceneGenerator::kNoiseRms * 32767.0f);
    const std::vector<QuietCase> cases = {
        {"noise, calls in its second half", "noise", base},
        {"exact zeros", "zeros", silent},
        {"zeros, then noise with calls", "half_silent", halfSilent},
        {"a constant value", "constant", constant},
        {"noise at 0.3 of a 16-bit step", "below_step_16", noiseOnly, subStep},
        {"noise at 1e-20 of full scale, float32", "below_step_f32", noiseOnly, 1e-22f / 0.05f,
         alerec::SampleFormat::Float32},
    };
    std::printf(
        "\n== Silence: CPU per recording second, %.0f s at 192 kS/s, %zu channels (both sidebands, all "
        "steps), 16-bit unless named\n",
        base.seconds, channels.size());
    double noiseCpu = 0;
    for (const QuietCase &qc : cases) {
        if (!opt.rows.empty() && std::string(qc.key) != "noise" &&
            std::string(qc.key).find(opt.rows) == std::string::npos)
            continue;
        std::vector<aledec::DecodedWord> words;
        const double cpu = quietCpu(encodedSeconds(qc), paramsFor(qc.setup, channels), qc.format, pf, words);
        if (noiseCpu == 0)
            noiseCpu = cpu;
        alegen::SceneGenerator gen(qc.setup);
        const auto m = alebench::matchWords(gen.truth(), words, qc.setup.sampleRate);
        std::printf("%-40s CPU %.3f s per recording second (%.2fx noise's), %d of %zu words, %d false\n",
                    qc.name, cpu, cpu / noiseCpu, m.found, gen.truth().size(), m.wrong);
        if (gVerbose && (m.wrong > 0 || m.missed > 0))
            std::fprintf(stderr, "-- %s:\n%s", qc.name, m.report.c_str());
        std::fflush(stdout);
        const std::string figure = std::string("silence/") + qc.key + "/";
        gReport.add(figure + "cpu_per_second", cpu, "s", benchreport::Better::Lower);
        gReport.add(figure + "cpu_vs_noise", cpu / noiseCpu, "x", benchreport::Better::Lower);
        gReport.add(figure + "false_words", m.wrong, "words", benchreport::Better::Lower);
        if (!gen.truth().empty())
            gReport.add(figure + "words_decoded", 100.0 * m.found / double(gen.truth().size()), "%",
                        benchreport::Better::Higher);
    }
}

std::vector<int> parseList(const char *text) {
    std::vector<int> v;
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ','))
        if (!item.empty())
            v.push_back(std::max(1, std::min(64, std::atoi(item.c_str()))));
    return v;
}

// SNRs in dB, negative ones included.
std::vector<int> parseSnrList(const char *text) {
    std::vector<int> v;
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ','))
        if (!item.empty())
            v.push_back(std::max(-99, std::min(99, std::atoi(item.c_str()))));
    return v;
}

// What a fixed carrier offset costs on each sideband near threshold: words
// decoded with every call at the same offset, and the cost in dB: how far the
// zero-offset curve (measured 1 dB either side) must be followed down to lose
// as many words.
void runOffsets(const Options &opt, const aledec::ParallelFor &pf) {
    const int scenes = opt.quick ? 4 : 12;
    const int snr = opt.snrs.empty() ? -9 : opt.snrs.front();
    const double offsets[] = {-55, -35, -15, 15, 35, 55};
    std::printf("\n== Carrier offset cost, white noise, %d calls per cell, at %d dB against the 0 Hz curve\n",
                4 * scenes, snr);
    for (bool lsb : {false, true}) {
        const auto wordsFound = [&](int snrDb, double offsetHz) {
            const SceneExtra fixed = [offsetHz](alegen::SceneSpec &setup) {
                for (auto &tx : setup.transmissions)
                    tx.offsetHz = offsetHz;
            };
            return sensitivityPoint(snrDb, false, lsb, 0, scenes,
                                    uint64_t(5000 + snrDb * 10 + (lsb ? 100 : 0)), pf, 0, 0, fixed)
                .percent();
        };
        const std::array<double, 3> curve = {wordsFound(snr - 1, 0), wordsFound(snr, 0),
                                             wordsFound(snr + 1, 0)};
        std::printf("%s    0 Hz: %5.1f%% at %d dB, %5.1f%% at %d dB, %5.1f%% at %d dB\n", lsb ? "LSB" : "USB",
                    curve[0], snr - 1, curve[1], snr, curve[2], snr + 1);
        for (double offsetHz : offsets) {
            const double found = wordsFound(snr, offsetHz);
            // Follow the 0 Hz curve (piecewise linear) to where it finds as many words.
            const double lower = curve[1] - curve[0], upper = curve[2] - curve[1];
            double cost = 0;
            if (found < curve[1] && lower > 0)
                cost = std::min(1.0, (curve[1] - found) / lower);
            else if (found > curve[1] && upper > 0)
                cost = -std::min(1.0, (found - curve[1]) / upper);
            std::printf("%s %+4.0f Hz: %5.1f%% at %d dB, cost %+.2f dB\n", lsb ? "LSB" : "USB", offsetHz,
                        found, snr, cost);
            const std::string cell =
                std::string("offsets/") + (lsb ? "LSB" : "USB") + "/" + std::to_string(int(offsetHz)) + "Hz/";
            gReport.add(cell + "words_decoded", found, "%", benchreport::Better::Higher);
            gReport.add(cell + "cost_db", cost, "dB", benchreport::Better::Lower);
        }
        std::fflush(stdout);
    }
}

// Scanning calls of 20 to 60 s at the sensitivity limit, four at a time
// (their starts a second apart), each with its own address and offset: the
// same word hundreds of times, where a window off the word grid decodes too.
Tally longScanningCalls(double snrDb, int scenes, uint64_t seed, const aledec::ParallelFor &pf) {
    Tally tally;
    std::mt19937_64 rng(seed ^ gSet->salt);
    std::uniform_real_distribution<double> seconds(20.0, 60.0);
    for (int sc = 0; sc < scenes; ++sc) {
        const FourCalls scene =
            fourCalls(rng, snrDb, gSet->lsb, 0, 1.0, false, [&] { return int(seconds(rng) / 0.392); });
        char what[80];
        std::snprintf(what, sizeof what, "%g dB scanning calls scene %d", snrDb, sc);
        tally += decodeAndMatch(scene.setup, scene.channels, pf, what);
    }
    return tally;
}

// ---------------------------------------------------------------- clipped call across the band

// A call 10 or 3 times past the converter's full scale (16-bit, I and Q held
// at full scale) and nothing else, its dial 3 to 45 kHz from the centre in
// 1 kHz steps on either side, USB and LSB, at 192 kS/s and 2.048 MS/s: its
// harmonics fold back across the band, at some places onto its own channel or
// its mirror. The call must read whole on its own channel at every place, and
// nothing may be read elsewhere. A row per rate, level and sideband, over both
// sides and every place: the words of the call, the false or misplaced words,
// and the share its worst place reads.
void runClipSweepSet(const Options &opt, const aledec::ParallelFor &pf) {
    for (const double rate : {192000.0, 2048000.0}) {
        for (const double overdrive : {10.0, 3.0}) {
            for (const bool lsb : {false, true}) {
                char key[64];
                std::snprintf(key, sizeof key, "%.0fk_%.0fx_%s", rate / 1000, overdrive, lsb ? "lsb" : "usb");
                if (!opt.rows.empty() && std::string(key).find(opt.rows) == std::string::npos)
                    continue;
                Tally all;
                double fewest = 100;
                int broken = 0; // places where the call is not read whole or a word is read elsewhere
                std::mt19937_64 rng((uint64_t(rate) + uint64_t(overdrive) * 31 + uint64_t(lsb) * 7 + 9191) ^
                                    gSet->salt);
                std::uniform_real_distribution<double> offset(-45.0, 45.0);
                for (int side : {1, -1}) {
                    for (int khz = 3; khz <= 45; ++khz) {
                        alegen::SceneSpec setup = sceneAt48k(rng());
                        setup.sampleRate = rate;
                        setup.clipLevel = 1.0;
                        const double usable = rate * 0.8;
                        const double span = usable / 2;
                        const auto channels =
                            channelList(setup.centreHz - span, setup.centreHz + span, true, true, {0, 5});
                        const double dial = (lsb ? -1.0 : 1.0) *
                                            std::round((setup.centreHz + side * 1000.0 * khz) / 500) * 500;
                        alegen::Transmission tx = randomCall(rng, channelOf(channels, dial), dial, 0.5,
                                                             alegen::snrDbForAmplitude(rate, overdrive), 6);
                        tx.offsetHz = offset(rng);
                        setup.transmissions.push_back(tx);
                        setup.seconds = std::ceil(0.5 + 0.392 * double(tx.words.size()) + 1);
                        char what[96];
                        std::snprintf(what, sizeof what, "clipped call %s at %+d kHz", key, side * khz);
                        alegen::SceneGenerator gen(setup);
                        const auto words =
                            decodeScene(gen, paramsFor(setup, channels), pf, 0, alerec::SampleFormat::Int16);
                        const auto m = alebench::matchWords(gen.truth(), words, rate);
                        if (gVerbose && (m.wrong > 0 || m.missed > 0))
                            std::fprintf(stderr, "-- %s, %s seeds:\n%s", what, gSet->name, m.report.c_str());
                        const Tally t{int(gen.truth().size()), m.found, m.wrong, setup.seconds, m.misplaced};
                        all += t;
                        fewest = std::min(fewest, t.percent());
                        broken += t.found < t.sent || t.wrong > 0;
                    }
                }
                char name[96];
                std::snprintf(name, sizeof name, "a call clipped at %.0fx, %s, %.3f MS/s, 3-45 kHz",
                              overdrive, lsb ? "LSB" : "USB", rate / 1e6);
                std::printf("%-58s %-8s %5.1f%% of %4d words, %d false or misplaced (%d on a wrong channel); "
                            "%5.1f%% at its worst place; %d places not clean\n",
                            name, gSet->name, all.percent(), all.sent, all.wrong, all.misplaced, fewest,
                            broken);
                std::fflush(stdout);
                const std::string figure = std::string(gSet->key) + "clipsweep/" + key;
                gReport.add(figure + "/words_decoded", all.percent(), "%", benchreport::Better::Higher);
                gReport.add(figure + "/false_words", all.wrong, "words", benchreport::Better::Lower);
                gReport.add(figure + "/wrong_channel_words", all.misplaced, "words",
                            benchreport::Better::Lower);
                gReport.add(figure + "/fewest_at_one_place", fewest, "%", benchreport::Better::Higher);
                gReport.add(figure + "/places_not_clean", broken, "places", benchreport::Better::Lower);
            }
        }
    }
}

void runClipSweep(const Options &opt, const aledec::ParallelFor &pf) {
    std::printf("\n== A clipped call across the band (its own words on its channel; false or misplaced "
                "words)\n");
    forEachSeedSet(opt, pf, runClipSweepSet);
}

void runScanning(const Options &opt, const aledec::ParallelFor &pf) {
    const int scenes = opt.scenes > 0 ? opt.scenes : opt.quick ? 2 : 6;
    const std::vector<int> snrs = opt.snrs.empty() ? std::vector<int>{-9, -8, -7} : opt.snrs;
    std::printf("\n== Scanning calls of 20 to 60 s, white noise: words decoded (false words), %d calls per "
                "cell\n%18s",
                4 * scenes, "SNR 3 kHz");
    for (const SeedSet *set : gSeedSets)
        std::printf("  %-16s", set->name);
    std::printf("\n");
    for (int snr : snrs) {
        std::printf("%6d dB          ", snr);
        for (const SeedSet *set : gSeedSets) {
            gSet = set;
            const Tally t = longScanningCalls(snr, scenes, uint64_t(9000 + snr * 10), pf);
            std::printf("  %5.1f%% (%4d)   ", t.percent(), t.wrong);
            const std::string cell = std::string(set->key) + "scanning/" + std::to_string(snr) + "dB/";
            gReport.add(cell + "words_decoded", t.percent(), "%", benchreport::Better::Higher);
            gReport.add(cell + "false_words", t.wrong, "words", benchreport::Better::Lower);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    gSet = &kSeedSets[0];
}

} // namespace

int main(int argc, char **argv) {
    Options opt;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "speed")
            opt.speed = true;
        else if (a == "sensitivity")
            opt.sensitivity = true;
        else if (a == "noise")
            opt.noise = true;
        else if (a == "settings")
            opt.settings = true;
        else if (a == "crowded")
            opt.crowded = true;
        else if (a == "offsets")
            opt.offsets = true;
        else if (a == "silence")
            opt.silence = true;
        else if (a == "scanning")
            opt.scanning = true;
        else if (a == "clipsweep")
            opt.clipsweep = true;
        else if (a == "--quick")
            opt.quick = true;
        else if (a == "--verbose")
            opt.verbose = true;
        else if (a == "--threads" && i + 1 < argc) {
            opt.threads = parseList(argv[++i]);
            opt.threadsGiven = !opt.threads.empty();
        } else if (a == "--case" && i + 1 < argc)
            opt.onlyCase = std::atoi(argv[++i]);
        else if (a == "--snr" && i + 1 < argc)
            opt.snrs = parseSnrList(argv[++i]);
        else if (a == "--scenes" && i + 1 < argc)
            opt.scenes = std::max(1, std::atoi(argv[++i]));
        else if (a == "--rows" && i + 1 < argc)
            opt.rows = argv[++i];
        else if (a == "--fresh" && i + 1 < argc)
            opt.fresh = std::clamp(std::atoi(argv[++i]), 0, int(std::size(kFreshSeedSets)));
        else if (a == "--json" && i + 1 < argc)
            opt.json = argv[++i];
        else if (a == "--seconds" && i + 1 < argc)
            opt.seconds = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr,
                         "usage: alebench [speed] [sensitivity] [settings] [crowded] [noise] [silence] "
                         "[offsets] [scanning] [clipsweep] "
                         "[--threads 2,8] [--seconds 20] "
                         "[--case 1..4] [--snr -8,-7] [--rows NAME] [--fresh 0..8] [--quick] [--verbose] "
                         "[--json FILE]\n");
            return 2;
        }
    }
    gVerbose = opt.verbose;
    for (int k = 0; k < opt.fresh; ++k)
        gSeedSets.push_back(&kFreshSeedSets[k]);
    if (!opt.speed && !opt.sensitivity && !opt.noise && !opt.settings && !opt.crowded && !opt.silence &&
        !opt.offsets && !opt.scanning && !opt.clipsweep)
        opt.speed = opt.sensitivity = opt.noise = opt.crowded = opt.silence = true;
    if (opt.speed)
        runSpeed(opt);
    aledec::WorkerPool pool(opt.threadsGiven ? opt.threads.front() : 8, 0);
    const aledec::ParallelFor pf = pool.asParallelFor();
    if (opt.sensitivity)
        runSensitivity(opt, pf);
    if (opt.settings)
        runSettings(opt, pf);
    if (opt.crowded)
        runCrowded(opt, pf);
    if (opt.noise)
        runNoise(opt, pf);
    if (opt.silence) {
        // (--threads 1 runs it all on this thread: for instruction counts under callgrind)
        aledec::WorkerPool own(opt.threadsGiven ? opt.threads.front() : 8, 0);
        runSilence(opt, own.asParallelFor());
    }
    if (opt.offsets)
        runOffsets(opt, pf);
    if (opt.scanning)
        runScanning(opt, pf);
    if (opt.clipsweep)
        runClipSweep(opt, pf);
    return opt.json.empty() || gReport.write(opt.json) ? 0 : 1;
}
