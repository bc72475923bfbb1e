#pragma once
// The app's side of the decoder library: its eight entry points as one
// interface, so the pipeline and the windows call the real library in the
// program and a fake in tests. Every integer is int64_t, as in the C header.

#include <cstdint>

namespace ale {

class DecoderLib {
public:
    virtual ~DecoderLib() = default;

    virtual int64_t set_debug_build(int64_t on) = 0;
    virtual int64_t ale_harrow_settings(int64_t one, int64_t debugDecodes, int64_t toneType) = 0;
    virtual int64_t ale_harrow_init(int64_t threads, int64_t priority, int64_t reserved) = 0;
    virtual int64_t my_fft_process_iq_file_init(int64_t sampleRate, int64_t centreHz, const double *channels,
                                                int64_t fftLength, int64_t windowType, double usableBandwidth,
                                                double startTime) = 0;
    virtual int64_t add_data_for_fft_harrow(const uint8_t *block, int64_t bitsPerSample,
                                            int64_t sampleRate) = 0;
    virtual int64_t IsReadDataThreadFinished() = 0;
    virtual int64_t ReadAcarsDecodeText(char *buffer, int64_t capacity, int64_t reserved) = 0;
    virtual int64_t ale_hrw_file_done(int64_t reserved) = 0;
};

} // namespace ale
