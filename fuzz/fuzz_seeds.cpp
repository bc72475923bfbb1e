// Writes the fuzz targets' first corpora: small recordings of every format
// the generator writes (behind the choice bytes fuzz_recording reads), each
// checked to reach its reader's first sample (the exit status is 1 when one
// does not), a preferences record, a callsign file, a decode replay, a
// search-parameters file and a few decoder inputs.
//
//   fuzz_seeds FOLDER     (FOLDER/<target>/<seed>)

#include "FuzzSupport.h"
#include "NamedRecordingWriters.h"
#include "RecordingInput.h"
#include "RecordingWriters.h"
#include "SdrConsoleWriters.h"
#include "VendorChunkWriters.h"

#include "app/PrefsFile.h"
#include "core/ByteView.h"
#include "core/FakeDialogs.h"
#include "recording/Recognition.h"
#include "recording/RecordingFileClass.h"
#include "search/SearchParametersFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>

namespace {

using Writer =
    std::function<std::filesystem::path(const alerec::RecordingSpec &, const alerec::SampleSource &)>;

struct RecordingSeed {
    const char *seed;
    const char *name; // one of fuzz_recording's names
    Writer write;
    alerec::SampleFormat format;
    ale::RecorderReader reader; // the reader the seed must reach
    bool described = true;      // false where the reader leaves every recording undescribed
};

// Samples in each recording seed: more than the header block holds in every
// format, so each seed is a whole header block followed by samples.
constexpr int kSeedSamples = 2400;

void put(const QString &folder, const QString &name, const QByteArray &bytes) {
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
}

QByteArray readAll(const std::filesystem::path &path) {
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gaussian noise of its own for each seed, so no seed is left without samples.
alerec::SampleSource noise() {
    return [rng = std::mt19937(1), left = size_t(kSeedSamples)](std::span<std::complex<float>> out) mutable {
        std::normal_distribution<float> n(0.0f, 0.1f);
        const size_t count = std::min(out.size(), left);
        for (size_t i = 0; i < count; ++i)
            out[i] = {n(rng), n(rng)};
        left -= count;
        return count;
    };
}

// Why the seed, read back the way fuzz_recording reads its input, would not
// reach its reader's first sample; nothing when it does.
std::optional<QString> seedFault(const RecordingSeed &seed, const QByteArray &bytes, const QString &scratch) {
    fuzz::Input in(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
    fuzz::RecordingInput input = fuzz::recordingInput(in);
    if (input.file.size() <= ale::kHeaderBlockSize)
        return QStringLiteral("%1 bytes, not more than the header block").arg(input.file.size());
    const ale::Recognition recognition = ale::recogniseRecording(
        input.name, ale::ByteView(input.file.left(ale::kHeaderBlockSize)), input.settings.prefsFileType);
    if (recognition.reader != seed.reader)
        return QStringLiteral("recognised as reader %1, not %2")
            .arg(int(recognition.reader))
            .arg(int(seed.reader));
    const QString path = scratch + QLatin1Char('/') + input.name;
    put(scratch, input.name, input.file);
    ale::FakeDialogs dialogs;
    ale::RecordingFileClass recording(input.settings, dialogs, fuzz::nullDecodeArea());
    fuzz::openAndRead(recording, path);
    QFile::remove(path);
    if (seed.described && (recording.data_len == 0 || recording.bits_per_sample == 0))
        return QStringLiteral("the reader stopped before the first sample: %1")
            .arg(dialogs.messages.join(QStringLiteral("; ")));
    return std::nullopt;
}

// Writes the recording seeds; returns false when one does not reach its reader.
bool recordingSeeds(const QString &folder) {
    QTemporaryDir scratch;
    // A writer of recordings with vendor chunks, at its own rate when given.
    const auto vendor = [](alerec::VendorChunkLayout layout, double rate = 0) -> Writer {
        return [layout, rate](const alerec::RecordingSpec &s, const alerec::SampleSource &src) {
            alerec::RecordingSpec setup = s;
            if (rate > 0)
                setup.sampleRate = rate;
            return alerec::writeVendorChunkWav(setup, src, layout);
        };
    };
    using alerec::SampleFormat;
    using alerec::VendorChunkLayout;
    using R = ale::RecorderReader;
    const char *const sdrSharp = "SDRSharp_20231114_221320Z_7100000Hz_IQ.wav";
    const char *const plain = "recording.wav";
    const RecordingSeed seeds[] = {
        {"sdrsharp16", sdrSharp, alerec::writeSdrSharpWav, SampleFormat::Int16, R::SdrSharp},
        {"sdrsharp24", sdrSharp, alerec::writeSdrSharpWav, SampleFormat::Int24, R::SdrSharp},
        {"baseband", "14-05-09_7100000Hz.wav", alerec::writeSdrSharpBasebandWav, SampleFormat::Int16,
         R::SdrSharpBaseband},
        {"gqrxraw", "gqrx_20231114_221320_7100000_96000_fc.raw", alerec::writeGqrxRaw, SampleFormat::Float32,
         R::Gqrx},
        {"sdrpp", "baseband_7100000Hz_13-45-12_25-12-2021.wav", alerec::writeSdrppWav, SampleFormat::Float32,
         R::Sdrpp},
        {"sdrconnect", "SDRconnect_IQ_20231114_221320_7100000Hz.wav",
         [](const alerec::RecordingSpec &s, const alerec::SampleSource &src) {
             return alerec::writeSdrConnectWav(s, src, alerec::SdrConnectLayout::Riff);
         },
         SampleFormat::Int32, R::SDRconnect},
        {"sdrconnect64", "SDRconnect_IQ_20231114_221320_7100000Hz.wav",
         [](const alerec::RecordingSpec &s, const alerec::SampleSource &src) {
             return alerec::writeSdrConnectWav(s, src, alerec::SdrConnectLayout::Rf64);
         },
         SampleFormat::Float32, R::SDRconnect},
        {"winradio", "capture.ddc", alerec::writeWinRadioDdc, SampleFormat::Int16, R::WinRadio, false},
        {"rfspace", plain, vendor(VendorChunkLayout::RfSpace), SampleFormat::Int24, R::RfSpace},
        {"rfspacedata", plain, vendor(VendorChunkLayout::RfSpaceData), SampleFormat::Int16, R::RfSpace},
        {"perseus", plain, vendor(VendorChunkLayout::Perseus, 125000), SampleFormat::Int32, R::Perseus},
        {"elad", plain, vendor(VendorChunkLayout::Elad), SampleFormat::Int16, R::Elad},
        {"studio1", plain, vendor(VendorChunkLayout::Studio1), SampleFormat::Int16, R::Studio1},
        {"studio1format2", plain, vendor(VendorChunkLayout::Studio1Format2), SampleFormat::Int24,
         R::Studio1Format2},
        {"sdrconsole", plain,
         [](const alerec::RecordingSpec &s, const alerec::SampleSource &src) {
             return alerec::writeSdrConsoleWav(s, src, alerec::SdrConsoleLayout::Wav);
         },
         SampleFormat::Int16, R::SdrRadio},
        {"sdrconsole64", plain,
         [](const alerec::RecordingSpec &s, const alerec::SampleSource &src) {
             return alerec::writeSdrConsoleWav(s, src, alerec::SdrConsoleLayout::Rf64);
         },
         SampleFormat::Int24, R::SdrRadio64},
    };
    bool allReach = true;
    for (const RecordingSeed &seed : seeds) {
        alerec::RecordingSpec setup;
        setup.folder = scratch.filePath(QStringLiteral("written")).toStdString();
        std::filesystem::create_directories(setup.folder);
        setup.startUnix = 1767225600;
        setup.centreHz = 7100000;
        setup.sampleRate = 48000;
        setup.format = seed.format;
        const std::filesystem::path written = seed.write(setup, noise());
        const QByteArray bytes = fuzz::recordingChoices(QString::fromLatin1(seed.name)) + readAll(written);
        std::filesystem::remove(written);
        put(folder, QString::fromLatin1(seed.seed), bytes);
        if (const std::optional<QString> fault =
                seedFault(seed, bytes, scratch.filePath(QStringLiteral("read")))) {
            std::fprintf(stderr, "seed %s does not reach its reader: %s\n", seed.seed, qPrintable(*fault));
            allReach = false;
        }
    }
    // Names made from the input that once named folders: a name choice above
    // the table, a length of one or two, then the dots.
    put(folder, QStringLiteral("dot-name"), QByteArray("\xF0\x00\x00.", 4));
    put(folder, QStringLiteral("dot-dot-name"), QByteArray("\xF0\x00\x01..", 5));
    return allReach;
}

void fileSeeds(const QString &root) {
    ale::Settings settings = ale::firstRunSettings(QStringLiteral("/home/user/Documents/ale_callsigns"));
    put(root + "/prefs", "first-run", ale::encodePrefs(settings));
    settings.prefsIqMonitorDirectory = QStringLiteral("/home/user/callsigns/\xC3\xA9t\xC3\xA9.txt");
    settings.prefsUtcOffset = -5;
    put(root + "/prefs", "edited", ale::encodePrefs(settings));

    // fuzz_callsigns: lookup level, layout, info flag, message choice, then the file.
    const QByteArray callsignChoices = fuzz::encodePick(2, 0) + fuzz::encodePick(0, 0) + char(1) + char(0);
    put(root + "/callsigns", "store",
        callsignChoices + "callsigns\r\nABC\tAlpha Bravo Charlie\tFixed station\r\nXYZ\tDUPLICATE\t\n"
                          "W1A\tNet control\nK4Q\n\xEF\xBB\xBFodd\tline\twith\textra\tfields\n");

    // fuzz_replay: dead time, minimum words, layout, four flags, then the file.
    const QByteArray replayChoices =
        fuzz::encodePick(4, -1) + fuzz::encodePick(0, -1) + fuzz::encodePick(0, 0) + QByteArray(4, '\0');
    put(root + "/replay", "two-calls",
        replayChoices + "3\n-7100000\n7100000\n14109000\n"
                        "1767225600.0     12414243 0\n"
                        "1767225600.4     22585958 1\n"
                        "1767225601.0     15414243 0\n"
                        "1767225601.4     25515253 3\n"
                        "1767225609.0     03444546 0\n");

    // fuzz_search_params: band low and width, then the file.
    ale::SearchParametersDocument document;
    document.boxes = {true, true, true, false, false, false, false, true, false, false, false, false};
    document.includeRows = {QStringLiteral("7000-7300"), QStringLiteral("14109")};
    document.excludeRows = {QStringLiteral("7100")};
    put(root + "/search_params", "document",
        fuzz::encodePick(6900, 0) + fuzz::encodePick(500, 0) + ale::searchParametersFileText(document));

    // fuzz_decoder: settings, rate, centre, channels, then samples.
    QByteArray decoder = fuzz::encodePick(1, 0) + char(0) + fuzz::encodePick(0, -2) +
                         fuzz::encodePick(8000, 0) + char(0) + fuzz::encodePick(7100, 0) +
                         fuzz::encodePick(2, 0);
    for (int i = 0; i < 2; ++i)
        decoder += char(i * 2) + fuzz::encodePick(1000 * i, -30'000);
    decoder += fuzz::encodePick(2048, -1) + fuzz::encodePick(0, -1) + char(0) + QByteArray(8, '\0') +
               char(0) + fuzz::encodePick(1, 0);
    for (int i = 0; i < 512; ++i)
        decoder += char((i * 37) & 0xFF);
    put(root + "/decoder", "noise", decoder);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const bool recordingsReach = recordingSeeds(root + "/recording");
    fileSeeds(root);
    return recordingsReach ? 0 : 1;
}
