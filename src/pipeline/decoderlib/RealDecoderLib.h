#pragma once
// The decoder library loaded with dlopen. The file is the one named by the
// environment variable ALE_DECODER_LIBRARY when set, else libaledecoder.so
// next to the executable (a build), else in the program's private folder under
// the install prefix (an installed program), else in ../lib from the
// executable. The file is loaded at the first call and every call looks its
// entry point up by name; a missing file or entry point raises
// FunctionNotFound (and the next call tries again).

#include "core/Errors.h"
#include "pipeline/decoderlib/DecoderLib.h"

#include <QString>
#include <QStringList>

namespace ale {

inline constexpr char kDecoderLibraryFileName[] = "libaledecoder.so";
inline constexpr char kDecoderLibraryEnvironment[] = "ALE_DECODER_LIBRARY";

// The install's private folder of the library, seen from the executable's folder appDir.
QString decoderLibraryPrivateFolder(const QString &appDir);

// The files looked for, in this order, where the environment names none:
// appDir/libaledecoder.so, the private folder's and appDir/../lib's.
QStringList decoderLibraryCandidates(const QString &appDir);

// The file to load: envValue when not empty, else the first of the
// candidates that exists; when none does, the private folder's, the file an
// installed program lacks.
QString chooseDecoderLibraryPath(const QString &envValue, const QString &appDir);

class RealDecoderLib final : public DecoderLib {
public:
    // The file by the rule above, decided at the first call.
    RealDecoderLib();
    // This file.
    explicit RealDecoderLib(const QString &path);
    ~RealDecoderLib() override;
    RealDecoderLib(const RealDecoderLib &) = delete;
    RealDecoderLib &operator=(const RealDecoderLib &) = delete;

    // The file loaded or to be loaded (empty before the first call when chosen by the rule).
    QString libraryPath() const { return path_; }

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
    // The address of the named entry point; throws FunctionNotFound.
    void *entry(const char *name);
    // Why the file could not be loaded: each place looked at where the file
    // is at none of them, else the loader's reason.
    FunctionNotFound loadFailure() const;
    template <typename Fn>
    Fn resolve(const char *name) {
        return reinterpret_cast<Fn>(entry(name));
    }

    QString path_;
    QStringList lookedAt_; // the candidates, where the rule chose the file
    void *handle_ = nullptr;
};

} // namespace ale
