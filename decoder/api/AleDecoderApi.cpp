// The eight C entry points: each forwards to the one engine of the process
// and lets no exception cross the C boundary (a failed call is ignored and
// answers as the contract's neutral value).
#include "aledecoder.h"
#include "engine/Engine.h"

namespace {

aledec::Engine &engine() {
    static aledec::Engine instance;
    return instance;
}

template <typename Call>
int64_t guarded(int64_t onFailure, Call call) noexcept {
    try {
        return call();
    } catch (...) {
        return onFailure;
    }
}

} // namespace

extern "C" {

int64_t set_debug_build(int64_t on) {
    return guarded(0, [&] {
        engine().setDebugOutput(on != 0);
        return int64_t{0};
    });
}

int64_t ale_harrow_settings(int64_t /*one*/, int64_t debugDecodes, int64_t toneType) {
    return guarded(0, [&] {
        engine().setSettings(debugDecodes != 0, toneType);
        return int64_t{0};
    });
}

int64_t ale_harrow_init(int64_t threads, int64_t priority, int64_t /*reserved*/) {
    return guarded(0, [&] {
        engine().configureThreads(threads, priority);
        return int64_t{0};
    });
}

int64_t my_fft_process_iq_file_init(int64_t sampleRate, int64_t centreHz, const double *channels,
                                    int64_t fftLength, int64_t windowType, double usableBandwidth,
                                    double startTime) {
    return guarded(0, [&] {
        engine().startRecording(sampleRate, centreHz, channels, fftLength, windowType, usableBandwidth,
                                startTime);
        return int64_t{0};
    });
}

int64_t add_data_for_fft_harrow(const uint8_t *block, int64_t bitsPerSample, int64_t sampleRate) {
    return guarded(0, [&] {
        engine().addBlock(block, bitsPerSample, sampleRate);
        return int64_t{0};
    });
}

int64_t IsReadDataThreadFinished(void) {
    return guarded(1, [] { return engine().ready() ? int64_t{1} : int64_t{0}; });
}

int64_t ReadAcarsDecodeText(char *buffer, int64_t capacity, int64_t /*reserved*/) {
    return guarded(0, [&] { return engine().readLines(buffer, capacity); });
}

int64_t ale_hrw_file_done(int64_t /*reserved*/) {
    return guarded(0, [] {
        engine().endRecording();
        return int64_t{0};
    });
}

} // extern "C"
