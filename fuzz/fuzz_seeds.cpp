// Writes the fuzz targets' first corpora: small recordings of every format
// the generator writes (behind the choice bytes fuzz_recording reads), with
// variants whose RIFF or data size is a placeholder (0 or 0xFFFFFFFF), each
// checked to be read past its header by the reader it is meant for: one
// line "past the header: <reader> (<seed>)" each, and the exit status is 1
// when one is not; the same recordings for fuzz_opening; a preferences
// record, a callsign file, a decode replay, a search-parameters file,
// version replies and a few decoder inputs. Beside the recordings, one seed
// per reason a header can give for refusing one, each checked to be refused
// for it: one line "refused as expected: <seed> (<reason>)" each.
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
#include "queue/FolderRecord.h"
#include "recording/Recognition.h"
#include "recording/RecordingFileClass.h"
#include "recording/RiffChunks.h"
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
    const char *readerName;     // its method, as OpenFile calls it
    bool described = true;      // false where the reader leaves every recording undescribed
    int64_t samples = 0;        // 0: kSeedSamples
    int64_t keepBytes = 0;      // the file cut to this many bytes (a recording cut short); 0: whole
};

// The seeds' sample rate, the lowest the program processes, and their
// samples: a little over one second, so that each is a whole recording
// (and more than the header block) and is read past its header.
constexpr double kSeedRate = 4000;
constexpr int kSeedSamples = 5000;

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
alerec::SampleSource noise(int64_t samples) {
    return [rng = std::mt19937(1), left = size_t(samples)](std::span<std::complex<float>> out) mutable {
        std::normal_distribution<float> n(0.0f, 0.1f);
        const size_t count = std::min(out.size(), left);
        for (size_t i = 0; i < count; ++i)
            out[i] = {n(rng), n(rng)};
        left -= count;
        return count;
    };
}

// The setup every recording seed starts from: a little over a second at the
// lowest rate processed, 7100 kHz, 2026-01-01.
alerec::RecordingSpec seedSpec(const QString &folder, alerec::SampleFormat format) {
    alerec::RecordingSpec setup;
    setup.folder = folder.toStdString();
    std::filesystem::create_directories(setup.folder);
    setup.startUnix = 1767225600;
    setup.centreHz = 7100000;
    setup.sampleRate = kSeedRate;
    setup.format = format;
    return setup;
}

// The bytes of a recording written with this setup and samples of noise.
QByteArray writtenFile(const Writer &write, const alerec::RecordingSpec &setup, int64_t samples) {
    const std::filesystem::path written = write(setup, noise(samples));
    QByteArray file = readAll(written);
    std::filesystem::remove(written);
    return file;
}

// Why the seed, read back the way fuzz_recording reads its input, would not
// be read past its header by its reader; nothing when it is.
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
    const int64_t read = fuzz::openAndRead(recording, path);
    QFile::remove(path);
    if (seed.described && read == 0)
        return QStringLiteral("not read past its header: %1 %2")
            .arg(recording.unacceptableReason().value_or(QStringLiteral("no samples after it")),
                 dialogs.messages.join(QStringLiteral("; ")));
    return std::nullopt;
}

// The file with its RIFF size (bytes 4-7) or its "data" chunk's size set to
// value; nothing for a file without that field.
std::optional<QByteArray> withSize(QByteArray file, bool riff, uint32_t value) {
    const ale::ByteView view(file);
    int64_t at = 4;
    if (!riff) {
        const std::optional<ale::RiffChunk> data = ale::findRiffChunk(view, "data");
        if (!data)
            return std::nullopt;
        at = data->headerOffset + 4;
    } else if (!ale::isRiffWave(view)) {
        return std::nullopt;
    }
    for (int i = 0; i < 4; ++i)
        file[qsizetype(at + i)] = char((value >> (8 * i)) & 0xFF);
    return file;
}

struct SizeVariant {
    const char *suffix;
    bool riff;
    uint32_t value;
};

// Sizes a recorder leaves until it closes the file.
const SizeVariant kSizeVariants[] = {
    {"-riff0", true, 0},
    {"-riff-unknown", true, 0xFFFFFFFFu},
    {"-data0", false, 0},
    {"-data-unknown", false, 0xFFFFFFFFu},
};

// Writes the recording seeds into root/recording and, behind the byte
// fuzz_opening reads first, into root/opening; returns false when one is not
// read past its header by its reader.
bool recordingSeeds(const QString &root) {
    const QString folder = root + QStringLiteral("/recording");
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
        {"sdrsharp16", sdrSharp, alerec::writeSdrSharpWav, SampleFormat::Int16, R::SdrSharp,
         "OpenSdrSharpFile"},
        {"sdrsharp24", sdrSharp, alerec::writeSdrSharpWav, SampleFormat::Int24, R::SdrSharp,
         "OpenSdrSharpFile"},
        {"baseband", "14-05-09_7100000Hz.wav", alerec::writeSdrSharpBasebandWav, SampleFormat::Int16,
         R::SdrSharpBaseband, "OpenSdrSharpBasebandRecorderFile"},
        {"gqrxraw", "gqrx_20231114_221320_7100000_4000_fc.raw", alerec::writeGqrxRaw, SampleFormat::Float32,
         R::Gqrx, "OpenGqrxFile"},
        {"sdrpp", "baseband_7100000Hz_13-45-12_25-12-2021.wav", alerec::writeSdrppWav, SampleFormat::Float32,
         R::Sdrpp, "OpenSdrppFile"},
        {"sdrconnect", "SDRconnect_IQ_20231114_221320_7100000Hz.wav",
         [](const alerec::RecordingSpec &s, const alerec::SampleSource &src) {
             return alerec::writeSdrConnectWav(s, src, alerec::SdrConnectLayout::Riff);
         },
         SampleFormat::Int32, R::SDRconnect, "OpenSDRconnectFile"},
        {"sdrconnect64", "SDRconnect_IQ_20231114_221320_7100000Hz.wav",
         [](const alerec::RecordingSpec &s, const alerec::SampleSource &src) {
             return alerec::writeSdrConnectWav(s, src, alerec::SdrConnectLayout::Rf64);
         },
         SampleFormat::Float32, R::SDRconnect, "OpenSDRconnectFile"},
        {"winradio", "capture.ddc", alerec::writeWinRadioDdc, SampleFormat::Int16, R::WinRadio,
         "OpenWinRadio", false},
        {"rfspace", plain, vendor(VendorChunkLayout::RfSpace), SampleFormat::Int24, R::RfSpace,
         "OpenRfSpaceFile"},
        {"rfspacedata", plain, vendor(VendorChunkLayout::RfSpaceData), SampleFormat::Int16, R::RfSpace,
         "OpenRfSpaceFile"},
        // Perseus records at 125 kHz and up: a second would not make a small
        // seed, so this one is cut short after 16,000 bytes of samples.
        {"perseus", plain, vendor(VendorChunkLayout::Perseus, 125000), SampleFormat::Int32, R::Perseus,
         "OpenPerseusFile", true, 137500, 86 + 16000},
        {"elad", plain, vendor(VendorChunkLayout::Elad), SampleFormat::Int16, R::Elad, "OpenEladFile"},
        {"studio1", plain, vendor(VendorChunkLayout::Studio1), SampleFormat::Int16, R::Studio1,
         "OpenStudio1File"},
        {"studio1format2", plain, vendor(VendorChunkLayout::Studio1Format2), SampleFormat::Int24,
         R::Studio1Format2, "OpenStudio1Format2"},
        {"sdrconsole", plain,
         [](const alerec::RecordingSpec &s, const alerec::SampleSource &src) {
             return alerec::writeSdrConsoleWav(s, src, alerec::SdrConsoleLayout::Wav);
         },
         SampleFormat::Int16, R::SdrRadio, "OpenSdrRadioFile"},
        {"sdrconsole64", plain,
         [](const alerec::RecordingSpec &s, const alerec::SampleSource &src) {
             return alerec::writeSdrConsoleWav(s, src, alerec::SdrConsoleLayout::Rf64);
         },
         SampleFormat::Int24, R::SdrRadio64, "OpenSdrRadio64File"},
    };
    bool allReach = true;
    // Writes one seed for both targets and checks it.
    const auto seedBoth = [&](const RecordingSeed &seed, const QString &seedName, const QByteArray &file) {
        const QByteArray bytes = fuzz::recordingChoices(QString::fromLatin1(seed.name)) + file;
        put(folder, seedName, bytes);
        put(root + QStringLiteral("/opening"), seedName, QByteArray(1, '\0') + bytes);
        if (const std::optional<QString> fault =
                seedFault(seed, bytes, scratch.filePath(QStringLiteral("read")))) {
            std::fprintf(stderr, "seed %s does not reach its reader: %s\n", qPrintable(seedName),
                         qPrintable(*fault));
            allReach = false;
        } else if (seed.described) {
            std::printf("past the header: %s (%s)\n", seed.readerName, qPrintable(seedName));
        }
    };
    for (const RecordingSeed &seed : seeds) {
        QByteArray file =
            writtenFile(seed.write, seedSpec(scratch.filePath(QStringLiteral("written")), seed.format),
                        seed.samples ? seed.samples : kSeedSamples);
        if (seed.keepBytes > 0)
            file.truncate(seed.keepBytes);
        const QString name = QString::fromLatin1(seed.seed);
        seedBoth(seed, name, file);
        if (seed.keepBytes > 0)
            continue; // a placeholder would leave less than a second of data
        for (const SizeVariant &v : kSizeVariants)
            if (const std::optional<QByteArray> variant = withSize(file, v.riff, v.value))
                seedBoth(seed, name + QString::fromLatin1(v.suffix), *variant);
    }
    // Names made from the input that once named folders: a name choice above
    // the table, a length of one or two, then the dots.
    put(folder, QStringLiteral("dot-name"), QByteArray("\xF0\x00\x00.", 4));
    put(folder, QStringLiteral("dot-dot-name"), QByteArray("\xF0\x00\x01..", 5));
    return allReach;
}

// A header that describes no recording: the file, the UTC offset and data
// offset fuzz_recording is to use, and the start of the reason it must be
// refused with.
struct RefusalSeed {
    const char *seed;
    const char *name; // one of fuzz_recording's names
    QByteArray file;
    const char *reason;
    int64_t utcOffset = 0;
    uint8_t offsetChoice = 0; // 5: a data offset of 1 MiB, past the end of every seed
};

// The file with `bytes` little-endian bytes of value at offset.
QByteArray patched(QByteArray file, qsizetype offset, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        file[offset + i] = char((value >> (8 * i)) & 0xFF);
    return file;
}

// Writes one seed per reason a reader's header can give for refusing a
// recording (a field missing, fields that contradict each other, a chunk
// that is not there, a setting that moves it out of range) into
// root/recording and root/opening, each checked to be refused for that
// reason when opened as fuzz_recording opens it: one line "refused as
// expected: <seed>" each. Returns false when one is not.
bool refusalSeeds(const QString &root) {
    QTemporaryDir scratch;
    const QString written = scratch.filePath(QStringLiteral("written"));
    using alerec::SampleFormat;
    const auto sdrSharp = [&](double rate, int64_t samples) {
        alerec::RecordingSpec setup = seedSpec(written, SampleFormat::Int16);
        setup.sampleRate = rate;
        return writtenFile(alerec::writeSdrSharpWav, setup, samples);
    };
    const auto sdrConsole = [&](alerec::SdrConsoleLayout layout, int64_t startUnix, double centreHz,
                                int64_t samples) {
        alerec::RecordingSpec setup = seedSpec(written, SampleFormat::Int16);
        setup.startUnix = startUnix;
        setup.centreHz = centreHz;
        return writtenFile(
            [layout](const alerec::RecordingSpec &s, const alerec::SampleSource &src) {
                return alerec::writeSdrConsoleWav(s, src, layout);
            },
            setup, samples);
    };
    const QByteArray elad = writtenFile(
        [](const alerec::RecordingSpec &s, const alerec::SampleSource &src) {
            return alerec::writeVendorChunkWav(s, src, alerec::VendorChunkLayout::Elad);
        },
        seedSpec(written, SampleFormat::Int16), kSeedSamples);
    const std::optional<ale::RiffChunk> eladData = ale::findRiffChunk(ale::ByteView(elad), "data");
    if (!eladData) {
        std::fprintf(stderr, "the ELAD seed has no data chunk\n");
        return false;
    }
    using alerec::SdrConsoleLayout;
    const int64_t start = seedSpec(written, SampleFormat::Int16).startUnix;
    const char *const sdrSharpName = "SDRSharp_20231114_221320Z_7100000Hz_IQ.wav";
    const char *const plain = "recording.wav";
    // No reader gives an end before the start (no duration is negative, and
    // an end after 2106 reads as none), nor a recording without dates: those
    // two refusals guard against a reader yet to come and have no seed.
    const RefusalSeed seeds[] = {
        {"refused-no-samples", plain, sdrConsole(SdrConsoleLayout::Rf64, start, 7100000, 0),
         "no sample data"},
        {"refused-no-bandwidth", plain, patched(elad, 88, 0, 4), "no bandwidth"},
        {"refused-no-centre", plain, patched(elad, 76, 0, 4), "no centre frequency"},
        {"refused-no-width", plain, patched(elad, 34, 0, 2), "no sample width"},
        {"refused-no-duration", sdrSharpName, sdrSharp(kSeedRate, 2000), "no duration"},
        {"refused-no-start", plain, sdrConsole(SdrConsoleLayout::Wav, 0, 7100000, kSeedSamples),
         "no start time"},
        {"refused-utc-offset", plain, sdrConsole(SdrConsoleLayout::Wav, 3600, 7100000, kSeedSamples),
         "no start time: the UTC Offset setting of -2 hours moves it outside 1970 to 2106", -2},
        {"refused-no-end", plain, sdrConsole(SdrConsoleLayout::Wav, 4294967295, 7100000, kSeedSamples),
         "no end time"},
        {"refused-centre-negative", plain, sdrConsole(SdrConsoleLayout::Wav, start, -7100000, kSeedSamples),
         "a centre frequency of "},
        {"refused-rate-low", sdrSharpName, sdrSharp(2000, kSeedSamples),
         "a sample rate of 2000 Hz is too low"},
        {"refused-data-id", plain, patched(elad, eladData->headerOffset, 0, 4),
         "not a recording this program reads (Bad data chunk ID)"},
        {"refused-data-offset", plain, elad, "the Elad data offset setting of 1048576 bytes", 0, 5},
    };
    bool allRefused = true;
    for (const RefusalSeed &seed : seeds) {
        const QString seedName = QString::fromLatin1(seed.seed);
        const QByteArray bytes =
            fuzz::recordingChoices(QString::fromLatin1(seed.name), seed.utcOffset, seed.offsetChoice) +
            seed.file;
        put(root + QStringLiteral("/recording"), seedName, bytes);
        put(root + QStringLiteral("/opening"), seedName, QByteArray(1, '\0') + bytes);

        fuzz::Input in(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
        fuzz::RecordingInput input = fuzz::recordingInput(in);
        put(scratch.path(), input.name, input.file);
        ale::FakeDialogs dialogs;
        ale::RecordingFileClass recording(input.settings, dialogs, fuzz::nullDecodeArea());
        const int64_t read = fuzz::openAndRead(recording, scratch.filePath(input.name));
        recording.CloseFile();
        QFile::remove(scratch.filePath(input.name));
        const QString reason = recording.unacceptableReason().value_or(QStringLiteral("accepted"));
        if (read != 0 || !reason.startsWith(QString::fromLatin1(seed.reason))) {
            std::fprintf(stderr, "seed %s is not refused as expected (\"%s\"): %s\n", seed.seed, seed.reason,
                         qPrintable(reason));
            allRefused = false;
        } else {
            std::printf("refused as expected: %s (%s)\n", seed.seed, qPrintable(reason));
        }
    }
    return allRefused;
}

void fileSeeds(const QString &root) {
    ale::Settings settings = ale::firstRunSettings(QStringLiteral("/home/user/Documents/ale_callsigns"));
    put(root + "/prefs", "first-run", ale::encodePrefs(settings));
    settings.prefsIqMonitorDirectory = QStringLiteral("/home/user/callsigns/\xC3\xA9t\xC3\xA9.txt");
    settings.prefsUtcOffset = -5;
    put(root + "/prefs", "edited", ale::encodePrefs(settings));

    // fuzz_folder_record: a record of each state, and the older list of paths.
    ale::FolderRecord record;
    record.folder = QStringLiteral("/home/user/iq");
    const ale::FileVersion version{1'000'000, 1'700'000'000'123'456'789, 131'077, std::nullopt};
    record.files.insert(QStringLiteral("/home/user/iq/a.wav"),
                        {ale::RecordState::InProgress, version, QString(), 3'909'000'000.5, std::nullopt});
    record.files.insert(
        QStringLiteral("/home/user/iq/b.wav"),
        {ale::RecordState::Kept, version, QStringLiteral("cut short"), std::nullopt, std::nullopt});
    record.files.insert(QStringLiteral("/home/user/iq/c \xC3\xA9.raw"),
                        {ale::RecordState::LeftAlone, version, QString(), std::nullopt, std::nullopt});
    record.files.insert(QStringLiteral("/home/user/iq/d.raw"),
                        {ale::RecordState::Seen, version, QString(), std::nullopt, 1'700'000'009.5});
    put(root + "/folder_record", "record", ale::encodeFolderRecord(record));
    put(root + "/folder_record", "other-folders", ale::encodeOtherFolders({record, ale::FolderRecord{}}));
    put(root + "/folder_record", "paths", QByteArray("/home/user/iq/a.wav\0/home/user/iq/b.wav\0", 40));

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

    // fuzz_version: skipped version, status choice (200), answer (skip), then the body.
    const QByteArray versionChoices = fuzz::encodePick(0, -1) + char(0) + char(1);
    put(root + "/version", "newer", versionChoices + "9.10.2\r\n");
    put(root + "/version", "latest", versionChoices + "latest");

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
    const bool recordingsReach = recordingSeeds(root);
    const bool refusalsReached = refusalSeeds(root);
    fileSeeds(root);
    return recordingsReach && refusalsReached ? 0 : 1;
}
