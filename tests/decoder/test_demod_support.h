#pragma once
// Helpers for the demodulator tests: run generated scenes through the
// demodulator and compare the words with the generator's truth.

#include <atomic>
#include <complex>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "SampleFormat.h"
#include "Scene.h"
#include "engine/Demodulator.h"
#include "tools/bench/WordMatch.h"

namespace demodtest {

// Runs fn(i) for every i on up to `threads` plain threads.
inline aledec::ParallelFor threadedFor(int threads) {
    return [threads](std::size_t n, const std::function<void(std::size_t)> &fn) {
        std::atomic<std::size_t> next{0};
        auto work = [&] {
            for (std::size_t i = next++; i < n; i = next++)
                fn(i);
        };
        std::vector<std::thread> pool;
        for (int t = 1; t < threads; ++t)
            pool.emplace_back(work);
        work();
        for (auto &th : pool)
            th.join();
    };
}

inline aledec::RecordingParams paramsFor(const alegen::SceneSpec &setup, std::vector<double> channels,
                                         int64_t fftLength = 0, int64_t windowType = 0) {
    aledec::RecordingParams p;
    p.sampleRate = setup.sampleRate;
    p.centreHz = setup.centreHz;
    p.channels = std::move(channels);
    p.fftLength = fftLength > 0 ? fftLength : 2048;
    p.windowType = windowType;
    p.usableBandwidth = setup.sampleRate * 0.8;
    p.startTime = setup.startUnix;
    return p;
}

// Feeds the scene block by block (blockSamples each, the last one shorter).
inline std::vector<aledec::DecodedWord> runScene(alegen::SceneGenerator &gen,
                                                 const aledec::RecordingParams &params, int64_t toneType = 0,
                                                 int threads = 1, int64_t blockSamples = 0) {
    auto demod = aledec::makeDemodulator();
    demod->start(params);
    aledec::Settings settings;
    settings.toneType = toneType;
    aledec::CancelToken cancel;
    const auto pf = threadedFor(threads);
    std::vector<std::complex<float>> block(
        size_t(blockSamples > 0 ? blockSamples : int64_t(params.sampleRate)));
    std::vector<aledec::DecodedWord> words;
    gen.rewind();
    for (size_t n = gen.fill(block); n > 0; n = gen.fill(block))
        demod->process(std::span(block.data(), n), settings, pf, cancel, words);
    return words;
}

// Feeds the scene as the engine does: one second at a time, its samples times
// `gain` encoded in `format` (alerec's full-scale units), read by the
// demodulator from those bytes.
inline std::vector<aledec::DecodedWord> runSceneEncoded(alegen::SceneGenerator &gen,
                                                        const aledec::RecordingParams &params,
                                                        alerec::SampleFormat format, float gain = 1,
                                                        int threads = 2) {
    auto demod = aledec::makeDemodulator();
    demod->start(params);
    aledec::CancelToken cancel;
    const auto pf = threadedFor(threads);
    std::vector<std::complex<float>> block(size_t(params.sampleRate));
    std::vector<uint8_t> bytes;
    std::vector<aledec::DecodedWord> words;
    const auto decoderFormat =
        format == alerec::SampleFormat::Int16 ? aledec::SampleFormat::Int16 : aledec::SampleFormat::Float32;
    gen.rewind();
    for (size_t n = gen.fill(block); n > 0; n = gen.fill(block)) {
        for (size_t i = 0; i < n; ++i)
            block[i] *= gain;
        bytes.clear();
        alerec::encodeSamples(std::span(block.data(), n), format, bytes);
        demod->processRaw({bytes, decoderFormat}, {}, pf, cancel, words);
    }
    return words;
}

} // namespace demodtest
