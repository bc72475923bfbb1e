// Writes the fuzz targets' first corpora: small recordings of every format
// the generator writes (behind the choice bytes fuzz_recording reads), a
// preferences record, a callsign file, a decode replay, a search-parameters
// file and a few decoder inputs.
//
//   fuzz_seeds FOLDER     (FOLDER/<target>/<seed>)

#include "FuzzSupport.h"
#include "NamedRecordingWriters.h"
#include "RecordingWriters.h"
#include "SdrConsoleWriters.h"
#include "VendorChunkWriters.h"

#include "app/PrefsFile.h"
#include "search/SearchParametersFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>

namespace {

using Writer =
    std::function<std::filesystem::path(const alerec::RecordingSpec &, const alerec::SampleSource &)>;

struct RecordingSeed {
    const char *seed;
    int nameIndex; // index into fuzz_recording's name table
    Writer write;
    alerec::SampleFormat format;
};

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

// The choice bytes fuzz_recording reads before the file: name, forced type
// Auto, UTC offset 0, data offset 0, bandwidth percent 0.
QByteArray recordingChoices(int nameIndex) {
    return QByteArray(1, char(nameIndex)) + fuzz::encodePick(0, -1) + char(0) + fuzz::encodePick(0, -24) +
           char(0) + fuzz::encodePick(0, -1);
}

void recordingSeeds(const QString &folder) {
    QTemporaryDir scratch;
    const alerec::SampleSource noise = [rng = std::mt19937(1),
                                        left = 2400](std::span<std::complex<float>> out) mutable {
        std::normal_distribution<float> n(0.0f, 0.1f);
        const size_t count = std::min<size_t>(out.size(), size_t(left));
        for (size_t i = 0; i < count; ++i)
            out[i] = {n(rng), n(rng)};
        left -= int(count);
        return count;
    };
    // A writer of recordings with vendor chunks, at its own rate when given.
    const auto vendor = [](alerec::VendorChunkLayout layout, double rate = 0) -> Writer {
        return [layout, rate](const alerec::RecordingSpec &s, const alerec::SampleSource &src) {
            alerec::RecordingSpec setup = s;
            if (rate > 0)
                setup.sampleRate = rate;
            return alerec::writeVendorChunkWav(setup, src, layout);
        };
    };
    using alerec::VendorChunkLayout;
    const RecordingSeed seeds[] = {
        {"sdrsharp16", 6, alerec::writeSdrSharpWav, alerec::SampleFormat::Int16},
        {"sdrsharp24", 6, alerec::writeSdrSharpWav, alerec::SampleFormat::Int24},
        {"baseband", 2, alerec::writeSdrSharpBasebandWav, alerec::SampleFormat::Int16},
        {"gqrxraw", 4, alerec::writeGqrxRaw, alerec::SampleFormat::Float32},
        {"sdrpp", 8, alerec::writeSdrppWav, alerec::SampleFormat::Float32},
        {"sdrconnect", 0,
         [](const alerec::RecordingSpec &s, const alerec::SampleSource &src) {
             return alerec::writeSdrConnectWav(s, src, alerec::SdrConnectLayout::Riff);
         },
         alerec::SampleFormat::Int32},
        {"sdrconnect64", 0,
         [](const alerec::RecordingSpec &s, const alerec::SampleSource &src) {
             return alerec::writeSdrConnectWav(s, src, alerec::SdrConnectLayout::Rf64);
         },
         alerec::SampleFormat::Float32},
        {"winradio", 9, alerec::writeWinRadioDdc, alerec::SampleFormat::Int16},
        {"rfspace", 10, vendor(VendorChunkLayout::RfSpace), alerec::SampleFormat::Int24},
        {"rfspacedata", 10, vendor(VendorChunkLayout::RfSpaceData), alerec::SampleFormat::Int16},
        {"perseus", 10, vendor(VendorChunkLayout::Perseus, 125000), alerec::SampleFormat::Int32},
        {"elad", 10, vendor(VendorChunkLayout::Elad), alerec::SampleFormat::Int16},
        {"studio1", 10, vendor(VendorChunkLayout::Studio1), alerec::SampleFormat::Int16},
        {"studio1format2", 10, vendor(VendorChunkLayout::Studio1Format2), alerec::SampleFormat::Int24},
        {"sdrconsole", 10,
         [](const alerec::RecordingSpec &s, const alerec::SampleSource &src) {
             return alerec::writeSdrConsoleWav(s, src, alerec::SdrConsoleLayout::Wav);
         },
         alerec::SampleFormat::Int16},
        {"sdrconsole64", 10,
         [](const alerec::RecordingSpec &s, const alerec::SampleSource &src) {
             return alerec::writeSdrConsoleWav(s, src, alerec::SdrConsoleLayout::Rf64);
         },
         alerec::SampleFormat::Int24},
    };
    for (const RecordingSeed &seed : seeds) {
        alerec::RecordingSpec setup;
        setup.folder = scratch.path().toStdString();
        setup.startUnix = 1767225600;
        setup.centreHz = 7100000;
        setup.sampleRate = 48000;
        setup.format = seed.format;
        put(folder, QString::fromLatin1(seed.seed),
            recordingChoices(seed.nameIndex) + readAll(seed.write(setup, noise)));
    }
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
    recordingSeeds(root + "/recording");
    fileSeeds(root);
    return 0;
}
