// unitbench: single-thread cost of the demodulator's hot units on noise, on
// the geometry of a 2.4 MS/s recording with USB x.0/x.5 channels.
//
//   unitbench [--json FILE] [--repeats N]
//
// spectrum_frame   one 8 ms frame: fill, window, transform, pack, hard decisions
// pack_energies    |x|^2 of one frame's stored bins, packed to 16 bits
// hard_decisions   the hard symbol of every detector position of one frame
// detector_scan    one detector through one frame (word search on noise)
// golay_decode     one 24-bit codeword
// golay_soft       one half word's 24 soft values, Chase-decoded
//
// Each figure is the best of several repeats (the least disturbed by other
// work on the machine), in nanoseconds per operation.

#include <algorithm>
#include <chrono>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "BenchReport.h"
#include "codec/Golay.h"
#include "demod/BandAnalyser.h"
#include "demod/BandGeometry.h"
#include "demod/BinFloor.h"
#include "demod/ChannelPlan.h"
#include "demod/DetectorTribits.h"
#include "demod/EnergyRing.h"
#include "demod/WordSearch.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace aledec::demod;

constexpr double kSampleRate = 2.4e6;
constexpr double kCentreHz = 7.1e6;
constexpr int64_t kFftLength = 65536; // the app's default resolution at this rate
// Frames handed over per timed call in benchScan. The ring there gives tribits to twice this
// number of rows, 96, and both figures of that function are divided by it to get a cost per frame.
constexpr int kScanFrames = 48;

// Nanoseconds per operation of `run` (which performs `ops` operations), the
// best of `repeats` timings of at least 0.2 s each.
double nanosecondsPerOp(const std::function<void()> &run, double ops, int repeats) {
    // Starts above any real timing, so the first repeat replaces it. With repeats below 1 the loop
    // is skipped and 1e300 comes back; main clamps the option to 1 or more.
    double best = 1e300;
    for (int r = 0; r < repeats; ++r) {
        int64_t calls = 0;
        const auto t0 = Clock::now();
        double elapsed = 0;
        // The body runs before the first time check, so calls is at least 1 and the division below
        // is defined. The clock is read after every call and its cost counts in the figure, so a
        // very short body should do many operations per call and pass that number as ops.
        do {
            run();
            ++calls;
            elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
        } while (elapsed < 0.2);
        // Seconds to nanoseconds, over all operations of this repeat: 50 calls of 4096 operations
        // in 0.2 s give 0.2e9 / 204800, about 977 ns. The minimum is kept because other work on
        // the machine can only lengthen a timing.
        best = std::min(best, elapsed * 1e9 / (double(calls) * ops));
    }
    return best;
}

// Multiples of 500 Hz in the middle 80% of the band, lower edge included and upper edge left out:
// 7.1 MHz plus or minus 0.96 MHz gives 6,140,000 to 8,059,500 Hz, 3840 channels.
std::vector<double> usbChannels() {
    std::vector<double> list;
    const double low = kCentreHz - 0.4 * kSampleRate;
    const double high = kCentreHz + 0.4 * kSampleRate;
    for (double f = std::ceil(low / 500.0) * 500.0; f < high; f += 500.0)
        list.push_back(f);
    return list;
}

// Complex Gaussian noise, standard deviation 1000 in each part. The fixed seed repeats the same
// samples on every run of one build, but the standard leaves the algorithm of normal_distribution
// open, so another standard library may give other values.
std::vector<std::complex<float>> noise(std::size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> n(0.0f, 1000.0f);
    std::vector<std::complex<float>> out(count);
    for (auto &v : out)
        v = {n(rng), n(rng)};
    return out;
}

// Input shared read-only by the spectrum and scan benchmarks. Members are initialised in the order
// they are declared, and plan reads channels and geometry while samples reads geometry, so these
// must stay above their users.
struct Bench {
    BandGeometry geometry = makeGeometry(kSampleRate, kFftLength);
    std::vector<double> channels = usbChannels();
    ChannelPlan plan = makeChannelPlan(channels, kCentreHz, geometry);
    std::vector<std::complex<float>> samples = noise(std::size_t(geometry.windowLength), 1);
};

void benchSpectrum(const Bench &b, int repeats, benchreport::Report &report) {
    BandAnalyser analyser;
    analyser.configure(b.geometry, 0, b.plan.firstBin, b.plan.width);
    std::vector<uint16_t> row(std::size_t(b.plan.width));
    std::vector<uint8_t> hard(std::size_t(b.plan.width));
    // The copy of the samples into the analyser's buffer is part of the timed frame. The buffer
    // must have room for windowLength values, the size of b.samples.
    const auto fill = [&](std::complex<float> *in) { std::copy(b.samples.begin(), b.samples.end(), in); };
    report.add("spectrum_frame",
               nanosecondsPerOp([&] { analyser.frame(fill, row.data(), hard.data()); }, 1, repeats), "ns",
               benchreport::Better::Lower);

    // A copy, because b is const and blankClicks takes a writable pointer. It is not refilled
    // between calls, so each call gets the buffer as the one before left it.
    std::vector<std::complex<float>> frame = b.samples;
    report.add("blank_clicks", nanosecondsPerOp([&] { blankClicks(frame.data(), frame.size()); }, 1, repeats),
               "ns", benchreport::Better::Lower);

    // The standard lets an array of std::complex<float> be read as alternating real and imaginary
    // floats, which the cast below relies on. The count passed is in complex bins, not floats.
    const std::vector<std::complex<float>> bins = noise(std::size_t(b.plan.width), 2);
    report.add(
        "pack_energies",
        nanosecondsPerOp(
            [&] { packEnergies(reinterpret_cast<const float *>(bins.data()), bins.size(), row.data()); }, 1,
            repeats),
        "ns", benchreport::Better::Lower);
    // Reads the row that pack_energies has just filled with packed noise, so this has to come
    // after it.
    report.add(
        "hard_decisions",
        nanosecondsPerOp([&] { hardDecisions(row.data(), row.size(), b.geometry.toneStep, hard.data()); }, 1,
                         repeats),
        "ns", benchreport::Better::Lower);
}

void benchScan(const Bench &b, int repeats, benchreport::Report &report) {
    EnergyRing ring;
    ring.reset(kSearchDepthTicks + 2 * kScanFrames + 2, 2 * kScanFrames, b.plan.firstBin, b.plan.width,
               b.plan.detectors.size());
    // The squared magnitude of complex Gaussian noise is exponentially distributed, so energies
    // can be drawn directly without running a transform.
    std::mt19937 rng(3);
    std::exponential_distribution<float> energy(1.0f);
    for (int r = 0; r < ring.rows(); ++r) {
        uint16_t *row = ring.row(r);
        for (int i = 0; i < ring.width(); ++i)
            row[i] = packEnergy(energy(rng));
    }
    // The scan's other input: hard decisions are made from each of the first 96 energy rows, and
    // the detectors' tribits picked from them into the same row of the ring. It is done once,
    // outside the timing.
    DetectorTribits tribits;
    tribits.reset(b.plan.detectors, b.plan.firstBin);
    std::vector<uint8_t> hard(std::size_t(ring.width()));
    for (int r = 0; r < 2 * kScanFrames; ++r) {
        hardDecisions(ring.row(r), std::size_t(ring.width()), b.geometry.toneStep, hard.data());
        tribits.pick(hard.data(), ring.tribits(r));
    }
    DetectorBank bank;
    bank.reset(b.plan.detectors);
    ToneOffset offset;
    offset.configure(b.geometry, 0);
    const WordSearch search(ring, 0, offset);
    std::vector<WordCandidate> words;
    // Runs on through all calls and repeats, 48 ticks at a time, so bank sees consecutive ticks
    // while the ring keeps the same noise.
    int64_t tick = kSearchDepthTicks;
    // One operation is one detector through one frame.
    const double ops = double(b.plan.detectors.size()) * kScanFrames;
    report.add("detector_scan",
               nanosecondsPerOp(
                   [&] {
                       // Keeps the list from growing over thousands of calls; clear leaves the
                       // capacity, so later calls seldom pay for allocation.
                       words.clear();
                       search.advance(b.plan.detectors, bank, 0, b.plan.detectors.size(), tick, kScanFrames,
                                      words);
                       tick += kScanFrames;
                   },
                   ops, repeats),
               "ns", benchreport::Better::Lower);

    // The floor update of one step's frames, per frame (all stored bins).
    BinFloor floor;
    floor.reset(ring.width());
    floor.update(ring, 0, kScanFrames, 0, size_t(ring.width())); // the first floor
    floor.advance();
    report.add("floor_update",
               nanosecondsPerOp(
                   [&] {
                       floor.update(ring, 0, kScanFrames, 0, size_t(ring.width()));
                       floor.advance();
                   },
                   kScanFrames, repeats),
               "ns", benchreport::Better::Lower);
}

void benchGolay(int repeats, benchreport::Report &report) {
    std::mt19937 rng(4);
    std::vector<uint32_t> words(4096);
    // Random 24-bit values, not encoded codewords, so the decoder meets arbitrary error patterns.
    for (auto &w : words)
        w = rng() & 0xFFFFFFu;
    // Collects the decoders' results so that the compiler cannot drop the calls as unused; the
    // test at the end makes the sum count. Unsigned overflow simply wraps.
    uint32_t sink = 0;
    report.add("golay_decode",
               nanosecondsPerOp(
                   [&] {
                       for (uint32_t w : words)
                           sink += aledec::codec::golayDecode(w).data;
                   },
                   double(words.size()), repeats),
               "ns", benchreport::Better::Lower);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    std::vector<float> soft(words.size() * 24);
    // Lowest bit first, a 1 as +1 and a 0 as -1, plus noise of standard deviation 1. For example,
    // i = 53 is bit 5 of word 2.
    for (size_t i = 0; i < soft.size(); ++i)
        soft[i] = (((words[i / 24] >> (i % 24)) & 1u) ? 1.0f : -1.0f) + gauss(rng);
    report.add("golay_soft",
               nanosecondsPerOp(
                   [&] {
                       for (size_t i = 0; i < words.size(); ++i)
                           sink += aledec::codec::golayDecodeSoft(soft.data() + i * 24).data;
                   },
                   double(words.size()), repeats),
               "ns", benchreport::Better::Lower);
    if (sink == 1)
        std::printf(" ");
}

} // namespace

int main(int argc, char **argv) {
    std::string jsonPath;
    int repeats = 5;
    // An option given last without its value falls through to the usage text and exit code 2. Text
    // that is not a number reads as 0 and is clamped to 1 repeat.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--json" && i + 1 < argc) {
            jsonPath = argv[++i];
        } else if (a == "--repeats" && i + 1 < argc) {
            repeats = std::clamp(std::atoi(argv[++i]), 1, 100);
        } else {
            std::fprintf(stderr, "usage: unitbench [--json FILE] [--repeats N]\n");
            return 2;
        }
    }
    const Bench bench;
    benchreport::Report report("unitbench");
    benchSpectrum(bench, repeats, report);
    benchScan(bench, repeats, report);
    benchGolay(repeats, report);
    std::printf("2.4 MS/s, %zu USB channels, %zu detectors, %d bins stored, best of %d\n",
                bench.channels.size(), bench.plan.detectors.size(), bench.plan.width, repeats);
    for (const benchreport::Figure &f : report.figures())
        std::printf("%-16s %10.1f %s\n", f.name.c_str(), f.value, f.unit.c_str());
    // The || binds tighter than the ?:, so the exit code is 0 when no file was asked for or the
    // write succeeded, and 1 when it failed. The table is already printed by then.
    return jsonPath.empty() || report.write(jsonPath) ? 0 : 1;
}
