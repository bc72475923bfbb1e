// programbench: the whole program's processing speed. Starts the program
// in-process as main() does (offscreen, preferences of a first run in a
// temporary home, the real decoder library), queues one recording through
// "Open I/Q Files..." and measures from that command until the queue is
// empty and feeding is off. The program hands the decoder library at most
// one one-second block per 50 ms feed tick, so 20x real time is its ceiling.
//
//   programbench [--seconds 60] [--rate 2400000] [--threads N] [--file PATH] [--fresh] [--json FILE]
//   programbench --watch-files 5000 [--idle-seconds 20] [--json FILE]
//
// Without --file it generates a 16-bit SDR# recording (default 60 s at
// 2.4 MS/s, a few calls) in a temporary folder. The default channel list is
// used: USB, x.0 and x.5 kHz. It prints the real-time factor and where the
// time goes: the wait for the first status tick, ticks at which the library
// was ready or still busy, the main thread's work per feed tick and the time
// spent inside each decoder-library call. The recording is processed twice:
// right after start-up, and again as every later recording of a run is,
// once the library's one-off start-up work is done; then the library alone
// runs on the same recording and channel list, fed as fast as it takes
// blocks. With --file the recording is processed once and the decode area
// printed, so a recording's messages can be checked.
//
// With --watch-files N it measures instead what watching a folder costs
// while nothing arrives: the CPU time of the whole process over the idle
// seconds, with 2 files in the folder and with N, in one run; then the bytes
// the program writes while it processes one 30 s recording that arrives in
// the folder of N files (read from /proc/self/io; the record of the folder
// is all it writes then, the decode log being off).

#include "AleFrames.h"
#include "BenchReport.h"
#include "RecordingWriters.h"
#include "Scene.h"

#include "app/PrefsFile.h"
#include "config/Settings.h"
#include "mainwindow/Window1.h"
#include "pipeline/decoderlib/RealDecoderLib.h"
#include "program/ProgramDriver.h"
#include "program/ProgramServices.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <time.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Where the samples of a generated SDR# recording begin.
constexpr int64_t kSdrSharpDataStart = 46;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

struct Options {
    double seconds = 60;
    double rate = 2'400'000;
    int threads = 0; // 0: the program's default
    std::string file;
    bool fresh = false; // plan the FFTs from nothing, as a machine's first start does
    std::string json;   // write the figures to this file as JSON
    int watchFiles = 0; // measure watching a folder of this many files instead
    double idleSeconds = 20;
};

benchreport::Report gReport("programbench");

struct UsageError {
    std::string message;
};

double numberArg(std::string_view text) {
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !(v > 0))
        throw UsageError{"bad number: " + std::string(text)};
    return v;
}

Options parse(int argc, char **argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&]() -> std::string_view {
            if (i + 1 >= argc)
                throw UsageError{"missing value after " + std::string(arg)};
            return argv[++i];
        };
        if (arg == "--seconds")
            o.seconds = numberArg(value());
        else if (arg == "--rate")
            o.rate = numberArg(value());
        else if (arg == "--threads")
            o.threads = int(numberArg(value()));
        else if (arg == "--file")
            o.file = std::string(value());
        else if (arg == "--json")
            o.json = std::string(value());
        else if (arg == "--watch-files")
            o.watchFiles = int(numberArg(value()));
        else if (arg == "--idle-seconds")
            o.idleSeconds = numberArg(value());
        else if (arg == "--fresh")
            o.fresh = true;
        else
            throw UsageError{"unknown option: " + std::string(arg)};
    }
    return o;
}

// Time spent in one decoder-library entry point, on the main thread.
struct CallTime {
    int64_t calls = 0;
    double seconds = 0;
    double longest = 0;
};

// The arguments the program started the library with on its recording.
struct FileInitArgs {
    int64_t sampleRate = 0, centreHz = 0, fftLength = 0, windowType = 0;
    double usableBandwidth = 0, startTime = 0;
    std::vector<double> channels; // ends with its 0.0
    int64_t bits = 0;
};

// Forwards to the real library and times every call.
class TimedDecoderLib final : public ale::DecoderLib {
public:
    explicit TimedDecoderLib(ale::DecoderLib &real) : real_(real) {}

    CallTime fileInit, addData, ready, pull, done;
    int64_t readyAnswers = 0, busyAnswers = 0;
    Clock::time_point firstBlock{}, lastBlock{}, started{};
    FileInitArgs args;

    int64_t set_debug_build(int64_t on) override { return real_.set_debug_build(on); }
    int64_t ale_harrow_settings(int64_t one, int64_t debugDecodes, int64_t toneType) override {
        return real_.ale_harrow_settings(one, debugDecodes, toneType);
    }
    int64_t ale_harrow_init(int64_t threads, int64_t priority, int64_t reserved) override {
        return real_.ale_harrow_init(threads, priority, reserved);
    }
    int64_t my_fft_process_iq_file_init(int64_t sampleRate, int64_t centreHz, const double *channels,
                                        int64_t fftLength, int64_t windowType, double usableBandwidth,
                                        double startTime) override {
        started = Clock::now();
        args = {sampleRate, centreHz, fftLength, windowType, usableBandwidth, startTime, {}, 0};
        for (int64_t i = 0; channels && i < 1'000'000; ++i) {
            args.channels.push_back(channels[i]);
            if (channels[i] == 0.0)
                break;
        }
        return timed(fileInit, [&] {
            return real_.my_fft_process_iq_file_init(sampleRate, centreHz, channels, fftLength, windowType,
                                                     usableBandwidth, startTime);
        });
    }
    int64_t add_data_for_fft_harrow(const uint8_t *block, int64_t bits, int64_t sampleRate) override {
        if (addData.calls == 0)
            firstBlock = Clock::now();
        args.bits = bits;
        const int64_t r =
            timed(addData, [&] { return real_.add_data_for_fft_harrow(block, bits, sampleRate); });
        lastBlock = Clock::now();
        return r;
    }
    int64_t IsReadDataThreadFinished() override {
        const int64_t r = timed(ready, [&] { return real_.IsReadDataThreadFinished(); });
        (r == 1 ? readyAnswers : busyAnswers) += 1;
        return r;
    }
    int64_t ReadAcarsDecodeText(char *buffer, int64_t capacity, int64_t reserved) override {
        return timed(pull, [&] { return real_.ReadAcarsDecodeText(buffer, capacity, reserved); });
    }
    int64_t ale_hrw_file_done(int64_t reserved) override {
        return timed(done, [&] { return real_.ale_hrw_file_done(reserved); });
    }

private:
    template <typename F>
    int64_t timed(CallTime &t, F &&call) {
        const auto start = Clock::now();
        const int64_t r = call();
        const double took = secondsSince(start);
        t.calls += 1;
        t.seconds += took;
        t.longest = std::max(t.longest, took);
        return r;
    }
    ale::DecoderLib &real_;
};

// Times the main thread's work in every feed tick: an event filter sees the
// tick's timer event before the action, a later connection runs after it.
class TickTimer : public QObject {
public:
    explicit TickTimer(QTimer *feed) {
        feed->installEventFilter(this);
        QObject::connect(feed, &QTimer::timeout, this, [this] {
            const double took = secondsSince(tickStart_);
            ticks += 1;
            total += took;
            longest = std::max(longest, took);
        });
    }
    int64_t ticks = 0;
    double total = 0, longest = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Timer)
            tickStart_ = Clock::now();
        return false;
    }

private:
    Clock::time_point tickStart_{};
};

// A 16-bit SDR# recording at the centre 7.1 MHz with a few calls.
QString generateRecording(const Options &o, const QString &folder) {
    alegen::SceneSpec scene;
    scene.sampleRate = o.rate;
    scene.centreHz = 7'100'000;
    scene.startUnix = 1'767'225'600;
    scene.seconds = o.seconds;
    const double dials[] = {7'102'500, 7'055'000, 7'140'500, 7'012'000, 7'188'500};
    for (size_t i = 0; i < std::size(dials); ++i) {
        alegen::CallSpec call;
        call.to = "AB" + std::to_string(i);
        call.from = "XY" + std::to_string(i);
        call.scanWords = 3;
        alegen::Transmission tx;
        tx.channel = int64_t(i);
        tx.dialHz = dials[i];
        tx.startSeconds = 2.0 + 9.0 * double(i);
        tx.words = alegen::callWords(call);
        tx.snrDb = 12;
        if (tx.startSeconds + 10 < o.seconds)
            scene.transmissions.push_back(tx);
    }
    alegen::SceneGenerator generator(scene);
    const alerec::RecordingSpec setup{folder.toStdString(), int64_t(scene.startUnix), scene.centreHz, o.rate,
                                      alerec::SampleFormat::Int16};
    return QString::fromStdString(alerec::writeSdrSharpWav(setup, [&](std::span<std::complex<float>> out) {
                                      return generator.fill(out);
                                  }).string());
}

// The library alone on the same recording and channel list: each block is
// handed over as soon as the previous one is done (polled every 0.2 ms), so
// the time per block is the library's own, without the 50 ms feed tick.
void decoderAlone(ale::DecoderLib &lib, const FileInitArgs &args, const QString &recording,
                  int64_t dataStart) {
    QFile file(recording);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(dataStart) || args.bits == 0)
        return;
    const int64_t blockBytes = args.sampleRate * 2 * (args.bits / 8);
    lib.my_fft_process_iq_file_init(args.sampleRate, args.centreHz, args.channels.data(), args.fftLength,
                                    args.windowType, args.usableBandwidth, args.startTime);
    std::vector<char> text(50'000);
    std::vector<double> times;
    for (;;) {
        const QByteArray block = file.read(blockBytes);
        if (block.size() < blockBytes)
            break;
        const auto start = Clock::now();
        lib.add_data_for_fft_harrow(reinterpret_cast<const uint8_t *>(block.constData()), args.bits,
                                    args.sampleRate);
        while (lib.IsReadDataThreadFinished() != 1)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        times.push_back(secondsSince(start));
        while (lib.ReadAcarsDecodeText(text.data(), 49'000, 0) > 0) {
        }
    }
    lib.ale_hrw_file_done(0);
    if (times.empty())
        return;
    double total = 0;
    for (double t : times)
        total += t;
    const auto over = std::count_if(times.begin(), times.end(), [](double t) { return t > 0.050; });
    std::sort(times.begin(), times.end());
    std::cout << "the library alone, same recording and channel list: " << std::setprecision(1)
              << total / double(times.size()) * 1e3 << " ms per block (median "
              << times[times.size() / 2] * 1e3 << ", longest " << times.back() * 1e3 << " ms), "
              << double(times.size()) / total << "x real time;\n"
              << "  " << over << " of " << times.size()
              << " blocks took over 50 ms: in the program each of those waits for a second feed tick\n";
    gReport.add("library_alone/ms_per_block", total / double(times.size()) * 1e3, "ms",
                benchreport::Better::Lower);
}

void printCall(const char *name, const CallTime &t) {
    std::cout << "  " << std::left << std::setw(30) << name << std::right << std::setw(7) << t.calls
              << " calls " << std::setw(9) << std::fixed << std::setprecision(3) << t.seconds * 1e3
              << " ms, longest " << t.longest * 1e3 << " ms\n";
}

// One recording through "Open I/Q Files...", from the command until the
// queue is empty and feeding is off; prints the figures. False when the
// recording was not processed.
bool measure(ale::ProgramDriver &program, ale::DecoderLib &real, const QString &recording, const char *title,
             const char *key, FileInitArgs *args) {
    TimedDecoderLib timed(real);
    ale::setDecoderLib(&timed);
    TickTimer ticks(program.window().TimerDataFeed());
    const auto opened = Clock::now();
    const bool chosen = program.openIqFiles({recording});
    const bool ended = chosen && program.runUntil([&] { return program.idle(); }, 3'600'000);
    const double elapsed = secondsSince(opened);
    ale::setDecoderLib(&real);
    if (!ended || timed.addData.calls == 0) {
        std::cerr << "programbench: the recording was not processed\n" << program.decodeText().toStdString();
        return false;
    }
    *args = timed.args;

    const double recordingSeconds = double(program.window().pipeline()->theProcessingStats().seconds);
    const double firstWait = std::chrono::duration<double>(timed.firstBlock - opened).count();
    const double feeding = std::chrono::duration<double>(timed.lastBlock - timed.firstBlock).count();
    const double fromStart = elapsed - std::chrono::duration<double>(timed.started - opened).count();
    std::cout << std::fixed << std::setprecision(2) << "\n" << title << ":\n";
    std::cout << "recording " << recordingSeconds << " s processed in " << elapsed
              << " s from Open: " << std::setprecision(1) << recordingSeconds / elapsed
              << "x real time (ceiling 20x)\n"
              << std::setprecision(2) << "  from the status tick that opened it: " << fromStart << " s, "
              << std::setprecision(1) << recordingSeconds / fromStart << "x\n"
              << std::setprecision(3);
    std::cout << "where the time goes:\n";
    std::cout << "  Open to the first block handed over   " << firstWait
              << " s (status tick every 500 ms, opening)\n";
    std::cout << "  first to last block handed over       " << feeding << " s for " << timed.addData.calls
              << " blocks ("
              << (timed.addData.calls > 1 ? feeding / double(timed.addData.calls - 1) * 1e3 : 0)
              << " ms per block; 50 ms at the ceiling)\n";
    std::cout << "  last block to feeding off              " << elapsed - firstWait - feeding << " s\n";
    std::cout << "  feed ticks " << ticks.ticks << ": library ready " << timed.readyAnswers << ", busy "
              << timed.busyAnswers << "\n";
    std::cout << "  main thread per feed tick              mean "
              << (ticks.ticks ? ticks.total / double(ticks.ticks) * 1e3 : 0) << " ms, longest "
              << ticks.longest * 1e3 << " ms, total " << ticks.total << " s\n";
    std::cout << "decoder-library calls on the main thread:\n";
    printCall("my_fft_process_iq_file_init", timed.fileInit);
    printCall("add_data_for_fft_harrow", timed.addData);
    printCall("IsReadDataThreadFinished", timed.ready);
    printCall("ReadAcarsDecodeText", timed.pull);
    printCall("ale_hrw_file_done", timed.done);
    const std::string figure = std::string(key) + "/";
    gReport.add(figure + "real_time_factor_from_open", recordingSeconds / elapsed, "x",
                benchreport::Better::Higher);
    gReport.add(figure + "real_time_factor_from_status_tick", recordingSeconds / fromStart, "x",
                benchreport::Better::Higher);
    gReport.add(figure + "main_thread_ms_per_feed_tick",
                ticks.ticks ? ticks.total / double(ticks.ticks) * 1e3 : 0, "ms", benchreport::Better::Lower);
    return true;
}

// CPU seconds the whole process has used.
double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Bytes the process has handed to write calls so far.
int64_t bytesWritten() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// A folder of `count` small files that are no recordings.
QString folderOfFiles(const QString &root, const QString &name, int count) {
    const QString folder = root + QLatin1Char('/') + name;
    QDir().mkpath(folder);
    const QByteArray bytes(1000, 'x');
    for (int i = 0; i < count; ++i) {
        QFile file(folder + QStringLiteral("/old %1.dat").arg(i, 5, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write " + file.fileName().toStdString());
    }
    return folder;
}

ale::Settings watchSettings() {
    ale::Settings settings = ale::firstRunSettings(ale::callsignFolderDefault());
    settings.noUpdateCheck = true;
    settings.prefsFileWaitTime = 1;
    settings.prefsDeleteAfterProcessing = true;
    return settings;
}

// The program watching `folder` with nothing arriving: CPU seconds a minute.
// The program's own event loop for a while, with no check of the driver's
// polling in it.
void runFor(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// The program watching `folder` with nothing arriving: CPU seconds a minute.
double idleWatchCost(ale::ProgramDriver &program, const QString &folder, double seconds) {
    if (!program.waitOpened(60'000) || !program.watchFolder(folder))
        throw std::runtime_error("the program did not watch " + folder.toStdString());
    runFor(3); // the switch-on and its first scans
    const double before = processCpuSeconds();
    runFor(seconds);
    return (processCpuSeconds() - before) * 60.0 / seconds;
}

int runWatch(const Options &o, QTemporaryDir &home) {
    const QString few = folderOfFiles(home.path(), QStringLiteral("few"), 2);
    const QString many = folderOfFiles(home.path(), QStringLiteral("many"), o.watchFiles);
    ale::RealDecoderLib real;
    ale::setDecoderLib(&real);
    double fewCost = 0;
    {
        ale::ProgramDriver program(watchSettings());
        fewCost = idleWatchCost(program, few, o.idleSeconds);
    }
    ale::ProgramDriver program(watchSettings());
    const double manyCost = idleWatchCost(program, many, o.idleSeconds);
    std::cout << std::fixed << std::setprecision(3) << "idle watching, CPU seconds a minute: 2 files "
              << fewCost << ", " << o.watchFiles << " files " << manyCost << " (" << std::setprecision(2)
              << manyCost / fewCost << "x)\n";

    // One 30 s recording arrives whole (renamed into the folder).
    Options recordingOptions = o;
    recordingOptions.seconds = 30;
    recordingOptions.rate = 48'000;
    const QString staging = home.path() + QStringLiteral("/staging");
    QDir().mkpath(staging);
    const QString staged = generateRecording(recordingOptions, staging);
    const QString arrived = many + QLatin1Char('/') + QFileInfo(staged).fileName();
    const int64_t before = bytesWritten();
    if (!QFile::rename(staged, arrived))
        throw std::runtime_error("cannot move the recording into the folder");
    const bool processed =
        program.runUntil([&] { return program.idle() && !QFileInfo::exists(arrived); }, 600'000);
    runFor(3); // the scans that see it gone
    const int64_t written = bytesWritten() - before;
    if (!processed) {
        std::cerr << "programbench: the recording was not processed\n" << program.decodeText().toStdString();
        return 1;
    }
    std::cout << "one 30 s recording processed and deleted in the folder of " << o.watchFiles
              << " files: " << written << " bytes written\n";
    const std::string files = std::to_string(o.watchFiles);
    gReport.add("watch_idle/cpu_s_per_min_2_files", fewCost, "s", benchreport::Better::Lower);
    gReport.add("watch_idle/cpu_s_per_min_" + files + "_files", manyCost, "s", benchreport::Better::Lower);
    gReport.add("watch_idle/" + files + "_files_over_2_files", manyCost / fewCost, "x",
                benchreport::Better::Lower);
    gReport.add("watch_one_recording/bytes_written_" + files + "_files", double(written), "B",
                benchreport::Better::Lower);
    ale::setDecoderLib(nullptr);
    return o.json.empty() || gReport.write(o.json) ? 0 : 1;
}

int run(const Options &o, QTemporaryDir &home) {
    if (o.watchFiles > 0)
        return runWatch(o, home);
    QString recording = QString::fromStdString(o.file);
    if (recording.isEmpty()) {
        const auto start = Clock::now();
        recording = generateRecording(o, home.path());
        std::cout << "generated " << QFileInfo(recording).fileName().toStdString() << " (" << o.seconds
                  << " s at " << o.rate / 1e6 << " MS/s, 16-bit) in " << std::setprecision(1) << std::fixed
                  << secondsSince(start) << " s\n";
    }

    ale::RealDecoderLib real;
    ale::setDecoderLib(&real);
    ale::Settings settings = ale::firstRunSettings(ale::callsignFolderDefault());
    settings.noUpdateCheck = true;
    if (o.threads > 0)
        settings.prefsNumThreads = o.threads;
    ale::ProgramDriver program(settings);
    if (!program.waitOpened(60'000)) {
        std::cerr << "programbench: the program did not open\n";
        return 1;
    }
    FileInitArgs args;
    if (!measure(program, real, recording, "first recording after start", "first_recording", &args))
        return 1;
    std::cout << "channels " << program.window().numberOfFrequencyEntries() << ", decoder threads "
              << settings.prefsNumThreads << "\n";
    if (!o.file.empty()) {
        std::cout << "decode area:\n" << program.decodeText().toStdString() << "\n";
    } else {
        // What every later recording of a run sees: the library's one-off
        // start-up work is done.
        if (!measure(program, real, recording, "the same recording again", "later_recording", &args))
            return 1;
        std::cout << "\n";
        decoderAlone(real, args, recording, kSdrSharpDataStart);
    }
    ale::setDecoderLib(nullptr);
    return o.json.empty() || gReport.write(o.json) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    Options options;
    try {
        options = parse(argc, argv);
    } catch (const UsageError &e) {
        std::cerr << "programbench: " << e.message << "\n";
        return 2;
    }
    // The decoder's FFT measurements stay in the user's cache, as they do for
    // the program, so only a machine's first run pays for planning; --fresh
    // plans from nothing, as the first start on a machine does.
    if (!std::getenv("ALEDECODER_FFTW_WISDOM")) {
        const char *cache = std::getenv("XDG_CACHE_HOME");
        const char *realHome = std::getenv("HOME");
        const std::string folder = cache && *cache ? std::string(cache)
                                   : realHome      ? std::string(realHome) + "/.cache"
                                                   : std::string();
        const std::string wisdom =
            options.fresh || folder.empty() ? std::string() : folder + "/ale-harrower/fftw-wisdom";
        setenv("ALEDECODER_FFTW_WISDOM", wisdom.c_str(), 1);
    }
    // A home of its own: the benchmark never touches the user's preferences.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    const QByteArray root = home.path().toUtf8();
    setenv("HOME", root.constData(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (root + "/.local/share").constData(), 1);
    setenv("XDG_DOCUMENTS_DIR", (root + "/Documents").constData(), 1);
    setenv("XDG_RUNTIME_DIR", root.constData(), 1);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv(ale::kDecoderLibraryEnvironment))
        setenv(ale::kDecoderLibraryEnvironment, ALEDECODER_SO, 1);
    QApplication application(argc, argv);
    try {
        return run(options, home);
    } catch (const std::exception &e) {
        std::cerr << "programbench: " << e.what() << "\n";
        return 1;
    }
}
