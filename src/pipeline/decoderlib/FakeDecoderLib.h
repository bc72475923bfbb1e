#pragma once
// A stand-in decoder library for tests: records every call in order with its
// arguments, answers IsReadDataThreadFinished from a script and hands out
// scripted decode text.

#include "pipeline/decoderlib/DecoderLib.h"

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace ale {

class FakeDecoderLib final : public DecoderLib {
public:
    struct Call {
        std::string name;
        std::vector<int64_t> ints;      // integer arguments, in order
        std::vector<double> reals;      // floating-point arguments, in order
        const void *pointer = nullptr;  // the list, block or buffer address passed
        std::vector<double> channels;   // my_fft_process_iq_file_init: the list up to its 0.0
        std::vector<uint8_t> blockHead; // add_data_for_fft_harrow: the block's first bytes (up to 16)
    };

    std::vector<Call> calls;
    // IsReadDataThreadFinished answers these in turn, then readyDefault.
    std::deque<int64_t> readyAnswers;
    int64_t readyDefault = 1;
    // Each ReadAcarsDecodeText hands out the front text, at most the
    // capacity of it; what does not fit stays for the next call.
    std::deque<std::string> decodeTexts;
    // Every call raises FunctionNotFound, as when the library file is missing.
    bool missing = false;

    std::vector<std::string> callNames() const;
    int count(std::string_view name) const;
    // The last call of that name, or nullptr.
    const Call *last(std::string_view name) const;

    int64_t set_debug_build(int64_t on) override;
    int64_t ale_harrow_settings(int64_t one, int64_t debugDecodes, int64_t toneType) override;
    int64_t ale_harrow_init(int64_t threads, int64_t priority, int64_t reserved) override;
    int64_t my_fft_process_iq_file_init(int64_t sampleRate, int64_t centreHz, const double *channels,
                                        int64_t fftLength, int64_t windowType, double usableBandwidth,
                                        double startTime) override;
    int64_t add_data_for_fft_harrow(const uint8_t *block, int64_t bitsPerSample, int64_t sampleRate) override;
    int64_t IsReadDataThreadFinished() override;
    int64_t ReadAcarsDecodeText(char *buffer, int64_t capacity, int64_t reserved) override;
    int64_t ale_hrw_file_done(int64_t reserved) override;

private:
    Call &record(const char *name, std::vector<int64_t> ints, std::vector<double> reals = {},
                 const void *pointer = nullptr);
};

} // namespace ale
