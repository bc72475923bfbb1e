// alefeed: feeds one recording through the decoder library exactly as the
// program does (one-second blocks, ready polling, decode pulls before each
// block, the final pull at the end) and prints every decode line followed by
// its channel's signed frequency in Hz. The real-time factor goes to stderr.
//
//   alefeed FILE [--lsb] [--usb] [--steps 0,5] [--threads N]
//
// Without --lsb/--usb the USB channels are searched; without --steps the
// whole and half kHz (steps 0 and 5). The band is the recording's usable band.

#include "ale/DecodeIntake.h"
#include "ale/DecodeLine.h"
#include "app/PrefsFile.h"
#include "config/Settings.h"
#include "core/DecodeArea.h"
#include "core/Dialogs.h"
#include "core/NumberText.h"
#include "pipeline/HeadlessHost.h"
#include "pipeline/ProcessingPipeline.h"
#include "pipeline/decoderlib/RealDecoderLib.h"
#include "queue/RecordingQueue.h"
#include "search/SearchParametersClass.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <cstdio>
#include <optional>

namespace {

using namespace ale;

struct Options {
    QString file;
    bool lsb = false;
    bool usb = false;
    std::optional<QList<int>> steps;
    int64_t threads = 8;
};

// Writes the whole text: a NUL in it neither ends the output nor loses what follows.
void writeText(std::FILE *to, const QString &text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), to);
}

void printError(const QString &text) { writeText(stderr, text + QLatin1Char('\n')); }

void usage() {
    printError(QStringLiteral("usage: alefeed FILE [--lsb] [--usb] [--steps 0,5] [--threads N]"));
}

std::optional<Options> parseOptions(const QStringList &args) {
    Options options;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QStringLiteral("--lsb")) {
            options.lsb = true;
        } else if (a == QStringLiteral("--usb")) {
            options.usb = true;
        } else if (a == QStringLiteral("--steps") && hasValue) {
            QList<int> steps;
            for (const QString &s : args[++i].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const int64_t step = toInt64(readNumber(s));
                if (step < 0 || step >= SearchParametersClass::kUsedSteps)
                    return std::nullopt;
                steps << static_cast<int>(step);
            }
            options.steps = steps;
        } else if (a == QStringLiteral("--threads") && hasValue) {
            options.threads = std::clamp<int64_t>(toInt64(readNumber(args[++i])), 1, 20);
        } else if (!a.startsWith(QStringLiteral("--")) && options.file.isEmpty()) {
            options.file = a;
        } else {
            return std::nullopt;
        }
    }
    if (options.file.isEmpty())
        return std::nullopt;
    if (!options.lsb && !options.usb)
        options.usb = true;
    return options;
}

SearchParametersClass searchParameters(const Options &options) {
    SearchParametersClass params;
    params.doLSB = options.lsb;
    params.doUSB = options.usb;
    for (int step : options.steps.value_or(QList<int>{0, 5}))
        params.freqSteps[static_cast<std::size_t>(step)] = true;
    return params;
}

// Messages the recording model would show in a box, and decode-area lines,
// go to stderr.
class ConsoleDialogs : public Dialogs {
public:
    void messageBox(const QString &text) override { printError(text); }
    DialogChoice modalDialog(const DialogSpec &dialog) override {
        printError(dialog.message);
        return DialogChoice::Cancel;
    }
    QStringList openFiles(const QString &, const QString &, bool) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &, const QString &, const QString &) override { return {}; }
    std::optional<Rgb> pickColour(const Rgb &, const QString &) override { return std::nullopt; }
    void openUrl(const QString &) override {}
};

class ConsoleDecodeArea : public DecodeArea {
public:
    void appendText(const QString &text) override { writeText(stderr, text); }
};

void printDecodeLine(QStringView piece, const FrequencyList &list) {
    const auto fields = readDecodeLine(piece);
    if (!fields)
        return;
    const std::optional<double> frequency = list.entry(fields->channel);
    const QString text = piece.toString() + QLatin1Char(' ') +
                         (frequency ? decimalText(toInt64(*frequency)) : QStringLiteral("?"));
    writeText(stdout, text + QLatin1Char('\n'));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    const std::optional<Options> options = parseOptions(QCoreApplication::arguments());
    if (!options) {
        usage();
        return 2;
    }

    ConsoleDialogs dialogs;
    ConsoleDecodeArea area;
    Settings settings = firstRunSettings(callsignFolderDefault());
    settings.prefsParseAleWordsOnly = true;
    settings.prefsDisplayInfoInDecodeArea = false;
    settings.prefsDeleteAfterProcessing = false;

    try {
        RealDecoderLib library;
        library.ale_harrow_settings(1, 0, settings.prefsFftToneType);
        library.ale_harrow_init(options->threads, 0, 0);

        HeadlessHost host;
        RecordingQueue queue(settings, dialogs, area);
        DecodeIntake intake(host, settings, area);
        ProcessingPipeline pipeline(host, queue, intake, settings, dialogs, library, area);
        const SearchParametersClass params = searchParameters(*options);
        pipeline.setSearchParameters(&params);
        pipeline.setDecodeLineObserver(printDecodeLine);

        QElapsedTimer clock;
        clock.start();
        if (!pipeline.OpenFile(options->file)) {
            printError(QStringLiteral("alefeed: ") + options->file +
                       QStringLiteral(" is not a recording that can be processed"));
            return 1;
        }
        // Ticks only once the library is ready: the pipeline's watchdog counts
        // busy ticks at the program's pace, and a harness ticking faster would
        // take a slow block for a hung library and start the recording again.
        while (host.feedTimerRunMode() == kTimerMultiple) {
            while (library.IsReadDataThreadFinished() != 1)
                QThread::usleep(500);
            pipeline.TimerDataFeed_Action();
        }
        const double elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        // The seconds fed, as the program's "Ending file" line gives them.
        const int64_t seconds = pipeline.theProcessingStats().seconds;
        std::fflush(stdout);
        printError(QStringLiteral("alefeed: %1 s of recording in %2 s: %3x real time")
                       .arg(seconds)
                       .arg(defaultNumberText(elapsed))
                       .arg(formatNumber(elapsed > 0 ? static_cast<double>(seconds) / elapsed : 0, "##.00")));
    } catch (const std::exception &e) {
        printError(QStringLiteral("alefeed: ") + QString::fromUtf8(e.what()));
        return 1;
    }
    return 0;
}
