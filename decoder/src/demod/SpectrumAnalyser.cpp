/*
 * Turns a stretch of complex samples into one row of packed bin energies: window, zero-fill,
 * forward transform, then squared magnitudes of the wanted bins. configure must run first, as it
 * sets the window, the bin table and the plan that frame reads. frame changes no member and works
 * in buffers of its own thread, while plans are shared by length across the process.
 */
#include "demod/SpectrumAnalyser.h"

#include <fftw3.h>

#include <map>
#include <memory>
#include <mutex>

#include "demod/AnalysisWindow.h"
#include "demod/EnergyRing.h"

namespace aledec::demod {
namespace {

// FFTW's planner is not thread-safe; executing a plan on new arrays is.
std::mutex &plannerMutex()
{
    static std::mutex m;
    return m;
}

struct FftwFree {
    void operator()(fftwf_complex *p) const { fftwf_free(p); }
};
using FftwBuffer = std::unique_ptr<fftwf_complex[], FftwFree>;

// Plans are kept for the life of the process, one per transform length.
fftwf_plan planFor(int length)
{
    std::lock_guard lock(plannerMutex());
    static std::map<int, fftwf_plan> plans;
    auto it = plans.find(length);
    if (it != plans.end())
        return it->second;
    // Planning with FFTW_MEASURE overwrites its arrays, so it gets throwaway ones. They may be
    // freed on return because frame passes its own arrays at execution.
    FftwBuffer in(fftwf_alloc_complex(size_t(length)));
    FftwBuffer out(fftwf_alloc_complex(size_t(length)));
    // Measuring pays off for the long transforms of wide-band recordings only.
    const unsigned flags = length >= 8192 ? FFTW_MEASURE : FFTW_ESTIMATE;
    fftwf_plan plan = fftwf_plan_dft_1d(length, in.get(), out.get(), FFTW_FORWARD, flags);
    plans.emplace(length, plan);
    return plan;
}

// Per-thread transform buffers (FFTW-aligned like the plan's own arrays).
struct Scratch {
    int length = 0;
    FftwBuffer in;
    FftwBuffer out;
};

Scratch &scratchFor(int length)
{
    thread_local Scratch s;
    // Only the last length is kept, so a thread alternating between lengths allocates anew each
    // time.
    if (s.length != length) {
        s.in.reset(fftwf_alloc_complex(size_t(length)));
        s.out.reset(fftwf_alloc_complex(size_t(length)));
        s.length = length;
    }
    return s;
}

} // namespace

void SpectrumAnalyser::configure(const SpectrumGeometry &geometry, int64_t windowType, int firstBin, int width)
{
    geometry_ = geometry;
    window_ = analysisWindow(windowType, geometry.windowLength);
    binIndex_.resize(size_t(std::max(width, 0)));
    const int n = geometry.fftLength;
    for (int j = 0; j < width; ++j) {
        const int k = firstBin + j;
        // Negative bins lie in the upper half of the transform's output: with n = 8, bin -3 gives
        // (-3 + 8) % 8 = 5.
        binIndex_[size_t(j)] = ((k % n) + n) % n;
    }
    plan_ = n > 0 ? planFor(n) : nullptr;
}

void SpectrumAnalyser::frame(const std::complex<float> *samples, uint16_t *row) const
{
    if (!plan_)
        return;
    const int n = geometry_.fftLength;
    const int w = geometry_.windowLength;
    Scratch &s = scratchFor(n);
    fftwf_complex *in = s.in.get();
    for (int i = 0; i < w; ++i) {
        in[i][0] = samples[i].real() * window_[size_t(i)];
        in[i][1] = samples[i].imag() * window_[size_t(i)];
    }
    // The buffer still holds whatever the thread last put there, or nothing defined after an
    // allocation, so the tail is cleared for every frame.
    for (int i = w; i < n; ++i) {
        in[i][0] = 0.0f;
        in[i][1] = 0.0f;
    }
    fftwf_execute_dft(static_cast<fftwf_plan>(plan_), in, s.out.get());
    const fftwf_complex *out = s.out.get();
    const size_t width = binIndex_.size();
    for (size_t j = 0; j < width; ++j) {
        const fftwf_complex &x = out[binIndex_[j]];
        row[j] = packEnergy(x[0] * x[0] + x[1] * x[1]);
    }
}

} // namespace aledec::demod
