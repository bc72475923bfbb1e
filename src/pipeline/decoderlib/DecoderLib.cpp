/*
 * Decides which decoder library the program's calls reach: one installed through setDecoderLib, or
 * else a single RealDecoderLib created on first need. programDecoderLib hands out a relay that
 * asks decoderLib() again at each call, so code that keeps the relay's reference follows a later
 * change of the installed library.
 */
#include "pipeline/decoderlib/DecoderLib.h"

#include "pipeline/decoderlib/RealDecoderLib.h"

namespace ale {
namespace {
// Not owned: an installed library has to outlive its use here, or be taken out with nullptr before
// it is destroyed.
DecoderLib *gDecoderLib = nullptr;
} // namespace

DecoderLib &decoderLib() {
    if (gDecoderLib)
        return *gDecoderLib;
    // Built only when no replacement is installed, so a test that installs a fake first never
    // creates the real one.
    static RealDecoderLib real;
    return real;
}

void setDecoderLib(DecoderLib *lib) { gDecoderLib = lib; }

namespace {
// Must not itself be passed to setDecoderLib: decoderLib() would then return the relay, and each
// call would recurse without end.
class InstalledDecoderLib final : public DecoderLib {
public:
    int64_t set_debug_build(int64_t on) override { return decoderLib().set_debug_build(on); }
    int64_t ale_harrow_settings(int64_t one, int64_t debugDecodes, int64_t toneType) override {
        return decoderLib().ale_harrow_settings(one, debugDecodes, toneType);
    }
    int64_t ale_harrow_init(int64_t threads, int64_t priority, int64_t reserved) override {
        return decoderLib().ale_harrow_init(threads, priority, reserved);
    }
    int64_t my_fft_process_iq_file_init(int64_t sampleRate, int64_t centreHz, const double *channels,
                                        int64_t fftLength, int64_t windowType, double usableBandwidth,
                                        double startTime) override {
        return decoderLib().my_fft_process_iq_file_init(sampleRate, centreHz, channels, fftLength, windowType,
                                                        usableBandwidth, startTime);
    }
    int64_t add_data_for_fft_harrow(const uint8_t *block, int64_t bitsPerSample,
                                    int64_t sampleRate) override {
        return decoderLib().add_data_for_fft_harrow(block, bitsPerSample, sampleRate);
    }
    int64_t IsReadDataThreadFinished() override { return decoderLib().IsReadDataThreadFinished(); }
    int64_t ReadAcarsDecodeText(char *buffer, int64_t capacity, int64_t reserved) override {
        return decoderLib().ReadAcarsDecodeText(buffer, capacity, reserved);
    }
    int64_t ale_hrw_file_done(int64_t reserved) override { return decoderLib().ale_hrw_file_done(reserved); }
};
} // namespace

DecoderLib &programDecoderLib() {
    static InstalledDecoderLib relay;
    return relay;
}

} // namespace ale
