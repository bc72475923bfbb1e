/*
 * Calls the decoder library through the dynamic loader, so the program can start without the
 * library file being present. The first call through entry() settles the path, from the
 * constructor, the environment variable or the candidate places, and opens the library; later
 * calls reuse the handle and look up their function by name. A library that cannot be loaded and a
 * function it lacks both surface as FunctionNotFound at the call that needed them.
 */
#include "pipeline/decoderlib/RealDecoderLib.h"

#include "aledecoder.h"
#include "core/Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace ale {
namespace {

QString executableDir() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without an application object Qt cannot give the folder, so the link to the running program
    // is resolved and its last part cut off: /opt/app/bin/prog gives /opt/app/bin.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

// Why the loader could not load the file at path, without the file's name,
// which the loader usually puts first.
QString loadFailureReason(const QString &path) {
    // dlerror() clears its message as it returns it, so it is read once, before any other loader
    // call, and may be null.
    const char *error = dlerror();
    const QString why = error ? QString::fromLocal8Bit(error) : QStringLiteral("unknown reason");
    const QString prefix = path + QStringLiteral(": ");
    return why.startsWith(prefix) ? why.mid(prefix.size()) : why;
}

} // namespace

QString decoderLibraryPrivateFolder(const QString &appDir) {
    // A relative private folder is taken from appDir, an absolute one stands as it is.
    return QDir::cleanPath(QDir(appDir).filePath(QStringLiteral(ALE_DECODER_PRIVATE_DIR)));
}

QStringList decoderLibraryCandidates(const QString &appDir) {
    const QString fileName = QString::fromLatin1(kDecoderLibraryFileName);
    // The order is the order of preference, and chooseDecoderLibraryPath relies on the private
    // folder's entry being at index 1.
    return {QDir(appDir).filePath(fileName), QDir(decoderLibraryPrivateFolder(appDir)).filePath(fileName),
            QDir::cleanPath(QDir(appDir).filePath(QStringLiteral("../lib/") + fileName))};
}

QString chooseDecoderLibraryPath(const QString &envValue, const QString &appDir) {
    // A path from the environment is taken without checking that it exists, so a wrong one is
    // reported as a load failure instead of another library being used silently.
    if (!envValue.isEmpty())
        return envValue;
    const QStringList candidates = decoderLibraryCandidates(appDir);
    for (const QString &candidate : candidates)
        if (QFileInfo::exists(candidate))
            return candidate;
    return candidates[1]; // the private folder's
}

RealDecoderLib::RealDecoderLib() = default;

RealDecoderLib::RealDecoderLib(const QString &path) : path_(path) {}

RealDecoderLib::~RealDecoderLib() {
    // Function addresses obtained from entry() are invalid from here on.
    if (handle_)
        dlclose(handle_);
}

void *RealDecoderLib::entry(const char *name) {
    // After a failed load handle_ stays null, so the next call tries again, but with the path
    // already chosen: the search is not repeated.
    if (!handle_) {
        if (path_.isEmpty()) {
            const QString named = qEnvironmentVariable(kDecoderLibraryEnvironment);
            path_ = chooseDecoderLibraryPath(named, executableDir());
            // Filled only when the places were really searched; loadFailure() tells the two cases
            // apart by it.
            if (named.isEmpty())
                lookedAt_ = decoderLibraryCandidates(executableDir());
        }
        // RTLD_NOW binds the library's functions at once, so an unresolved one fails here and not
        // in the middle of a recording. RTLD_LOCAL keeps its symbols from serving libraries loaded
        // later.
        handle_ = dlopen(QFile::encodeName(path_).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_)
            throw loadFailure();
    }
    dlerror();
    void *address = dlsym(handle_, name);
    if (!address)
        throw FunctionNotFound(QString::fromLatin1(name) + QStringLiteral(" in ") + path_);
    return address;
}

FunctionNotFound RealDecoderLib::loadFailure() const {
    // A search that found no file lists the places. A file that exists but would not load, or a
    // path that was given, gets the loader's own reason, which is why this has to run straight
    // after the failed dlopen.
    if (!lookedAt_.isEmpty() && !QFileInfo::exists(path_))
        return FunctionNotFound::libraryNotLoaded(QString::fromLatin1(kDecoderLibraryFileName),
                                                  QStringLiteral("it is at none of the places looked at: ") +
                                                      lookedAt_.join(QStringLiteral(", ")));
    return FunctionNotFound::libraryNotLoaded(path_, loadFailureReason(path_));
}

int64_t RealDecoderLib::set_debug_build(int64_t on) {
    // decltype takes only the type from the C header's declaration and never uses the function, so
    // the program needs no link to the library. The name in quotes must match the declaration, as
    // the compiler cannot check it.
    return resolve<decltype(&::set_debug_build)>("set_debug_build")(on);
}

int64_t RealDecoderLib::ale_harrow_settings(int64_t one, int64_t debugDecodes, int64_t toneType) {
    return resolve<decltype(&::ale_harrow_settings)>("ale_harrow_settings")(one, debugDecodes, toneType);
}

int64_t RealDecoderLib::ale_harrow_init(int64_t threads, int64_t priority, int64_t reserved) {
    return resolve<decltype(&::ale_harrow_init)>("ale_harrow_init")(threads, priority, reserved);
}

int64_t RealDecoderLib::my_fft_process_iq_file_init(int64_t sampleRate, int64_t centreHz,
                                                    const double *channels, int64_t fftLength,
                                                    int64_t windowType, double usableBandwidth,
                                                    double startTime) {
    return resolve<decltype(&::my_fft_process_iq_file_init)>("my_fft_process_iq_file_init")(
        sampleRate, centreHz, channels, fftLength, windowType, usableBandwidth, startTime);
}

int64_t RealDecoderLib::add_data_for_fft_harrow(const uint8_t *block, int64_t bitsPerSample,
                                                int64_t sampleRate) {
    return resolve<decltype(&::add_data_for_fft_harrow)>("add_data_for_fft_harrow")(block, bitsPerSample,
                                                                                    sampleRate);
}

int64_t RealDecoderLib::IsReadDataThreadFinished() {
    return resolve<decltype(&::IsReadDataThreadFinished)>("IsReadDataThreadFinished")();
}

int64_t RealDecoderLib::ReadAcarsDecodeText(char *buffer, int64_t capacity, int64_t reserved) {
    return resolve<decltype(&::ReadAcarsDecodeText)>("ReadAcarsDecodeText")(buffer, capacity, reserved);
}

int64_t RealDecoderLib::ale_hrw_file_done(int64_t reserved) {
    return resolve<decltype(&::ale_hrw_file_done)>("ale_hrw_file_done")(reserved);
}

} // namespace ale
