// The whole program watching a folder that is fed the way recorders and
// people feed one while nobody is at the screen: finished recordings of
// every recorder format, stray files, a recording whose name contradicts its
// content, cut-short files, a writer that pauses with its file open (one of
// them running as another user, whom the program cannot ask about), writers
// that close their file and open it again to append, files written under a
// temporary name and renamed, files deleted before or after they are taken,
// a recording stopped with Abort, and restarts: a quit, then a kill
// (SIGKILL) of a run of its own in the middle of a recording, while which
// recordings are written into the folder (complete ones, one still being
// written, one renamed from a temporary name, a copy of a processed one put
// back with its times, and the status of a recording left alone since the
// first start changed); the next run starts with its log folder broken,
// which is mended while it runs, completes a recording kept as cut short,
// and has a new-version offer open by itself and stay open. At the end every
// recording has been processed (its messages in the automatic log, once)
// and deleted, or is kept with a line in the decode area that names it and
// the reason; no message box was ever shown, so the folder never stopped.
//
// ALE_SOAK_ROUNDS (default 1) repeats the second run's feed that many times,
// for a longer run by hand.

#include "ProgramEndToEnd.h"
#include "VersionOfferOnScreen.h"

#include "core/Reentrancy.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/OtherUserWriter.h"

#include "queue/DirectoryWatcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace ale::e2e {
namespace {

constexpr int kSeconds = 12;
constexpr double kRate = 48'000;
constexpr int kWatchPeriodMs = 100;

// What must become of a recording fed to the folder.
enum class End {
    Deleted,  // processed to its end, its messages logged
    Kept,     // kept, with a line naming it and the reason
    Gone,     // removed by someone else before it was processed
    LeftAlone // there before watching started: never processed
};

struct Fed {
    WrittenRecording recording; // path: where it lies in the watched folder
    End end = End::Deleted;
    QString reason; // for Kept: part of the line that says why
    // Cut in two by its writer: its calls may be closed at the cut instead.
    bool anyTime = false;
    // How often each of its messages is logged: twice for a recording
    // processed, then copied back and processed again.
    int times = 1;
};

bool sameCall(const Message &a, const Message &b) { return a.frequency == b.frequency && a.text == b.text; }

// One recording of every kind the program reads, each in a sample format
// its recorder writes.
const std::pair<Writer, SampleFormat> kFormats[] = {
    {Writer::SdrSharp, SampleFormat::Int16},
    {Writer::GqrxRaw, SampleFormat::Float32},
    {Writer::Sdrpp, SampleFormat::Int16},
    {Writer::SdrConnectRiff, SampleFormat::Int32},
    {Writer::SdrConnectRf64, SampleFormat::Float32},
    {Writer::RfSpace, SampleFormat::Int24},
    {Writer::RfSpaceData, SampleFormat::Int16},
    {Writer::Perseus, SampleFormat::Int32},
    {Writer::Elad, SampleFormat::Int32},
    {Writer::Studio1, SampleFormat::Int16},
    {Writer::Studio1Format2, SampleFormat::Int24},
    {Writer::SdrConsoleWav, SampleFormat::Int16},
    {Writer::SdrConsoleRf64, SampleFormat::Int24},
};

QByteArray bytesOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes,
                QIODevice::OpenMode mode = QIODevice::WriteOnly) {
    QFile file(path);
    return file.open(mode) && file.write(bytes) == bytes.size();
}

// Puts a copy of `from` at `to` with the same times, to the nanosecond, as cp -p does.
bool copyWithItsTimes(const QString &from, const QString &to) {
    struct stat st {};
    if (::stat(QFile::encodeName(from).constData(), &st) != 0 || !QFile::copy(from, to))
        return false;
    const timespec times[2] = {st.st_atim, st.st_mtim};
    return ::utimensat(AT_FDCWD, QFile::encodeName(to).constData(), times, 0) == 0;
}

// What the run to be killed is told by its parent, in its environment.
constexpr const char *kKilledRunFolder = "ALE_SOAK_KILLED_RUN_FOLDER";  // the soak's folder
constexpr const char *kKilledRunConfig = "ALE_SOAK_KILLED_RUN_CONFIG";  // the preferences' home
constexpr const char *kKilledRunLogged = "ALE_SOAK_KILLED_RUN_LOGGED";  // a message logged before the kill
constexpr const char *kKilledRunFile = "ALE_SOAK_KILLED_RUN_RECORDING"; // the recording being processed
constexpr const char kReadyToBeKilled[] = "ready to be killed";

int soakRounds() {
    bool ok = false;
    const int rounds = qEnvironmentVariableIntValue("ALE_SOAK_ROUNDS", &ok);
    return ok && rounds > 0 ? rounds : 1;
}

class WatchSoak : public ProgramEndToEnd {
protected:
    void SetUp() override {
        ProgramEndToEnd::SetUp();
        settings.prefsDisplayInfoInDecodeArea = true; // "Starting file", "Deleted file": what happened when
        useFolder(dir.path());
    }

    void useFolder(const QString &root) {
        incoming = QDir(root).filePath(QStringLiteral("incoming"));
        staging = QDir(root).filePath(QStringLiteral("staging"));
        logFolder = QDir(root).filePath(QStringLiteral("logs"));
        away = QDir(root).filePath(QStringLiteral("away"));
        settings.prefsAutoLoggingFilePath = QDir(logFolder).filePath(QStringLiteral("automatic log.txt"));
        ASSERT_TRUE(QDir().mkpath(incoming) && QDir().mkpath(staging) && QDir().mkpath(logFolder));
        // A recorder of another user writes there too.
        ASSERT_TRUE(QFile::setPermissions(root, QFileDevice::Permissions(0x7755)));
        ASSERT_TRUE(QFile::setPermissions(incoming, QFileDevice::Permissions(0x7777)));
    }

    // A recording with one sounding, on its own channel and at its own time,
    // and a second one `secondAt` seconds in when that is given; none when
    // secondAt is negative.
    WrittenRecording stage(Writer writer, SampleFormat format, int seconds = kSeconds, double secondAt = 0) {
        // Perseus records only at the rates of its own table.
        const double rate = writer == Writer::Perseus ? 125'000 : kRate;
        const int i = next++;
        RecordingPlan p;
        p.writer = writer;
        p.format = format;
        p.centreHz = 5'000'000 + i * 100'000;
        p.startUnix = kT0 + i * 600;
        p.seconds = seconds;
        p.sampleRate = rate;
        const std::string from{'K', char('A' + i % 26), char('A' + i / 26 % 26)};
        const double dial = i % 2 ? -(p.centreHz - 9'500) : p.centreHz + 10'000;
        if (secondAt >= 0)
            p.calls = {{dial, 1.0, "", from}};
        if (secondAt > 0)
            p.calls.push_back({i % 2 ? p.centreHz + 20'000 : -(p.centreHz - 19'500), secondAt, "",
                               std::string{'Q', from[1], from[2]}});
        return writeRecording(p, staging, kDeadTime);
    }

    QString inFolder(const QString &path) const {
        return QDir(incoming).filePath(QFileInfo(path).fileName());
    }

    // A finished recording appears in the folder at once, as a move does.
    Fed moveIn(WrittenRecording recording) {
        const QString target = inFolder(recording.path);
        EXPECT_TRUE(QFile::rename(recording.path, target));
        recording.path = target;
        return {recording, End::Deleted, {}};
    }

    void start() {
        program = std::make_unique<ProgramDriver>(settings);
        ASSERT_TRUE(program->waitOpened(60'000));
        // Shorter than a user can set (the preferences keep at least 3
        // seconds), so that the test stays short: a file that has not grown
        // for a second is taken.
        appSettings().prefsFileWaitTime = 0;
        program->window().CheckForNewFIleTimer()->setInterval(kWatchPeriodMs);
        ASSERT_TRUE(program->watchFolder(incoming));
    }

    // Ends the running program as a quit does, whatever it is doing.
    void stop() {
        shownBefore += program->decodeText();
        boxes += program->dialogs().messages;
        if (offerDialogs)
            boxes += offerDialogs->messages;
        offerDialogs.reset();
        program.reset();
    }

    void runFor(int ms) {
        QElapsedTimer clock;
        clock.start();
        program->runUntil([&] { return clock.elapsed() >= ms; }, ms + 60'000);
    }

    bool pending(const QString &path) { return program->window().directoryWatcher().isPending(path); }

    QString shown() const { return shownBefore + (program ? program->decodeText() : QString()); }

    // Stray files, and a recording whose name says headerless Gqrx.
    void feedStrays() {
        const QString round = QString::number(next);
        const auto stray = [&](const QString &name, const QByteArray &bytes, const QString &reason) {
            const QString path = QDir(incoming).filePath(name.arg(round));
            ASSERT_TRUE(writeBytes(path, bytes));
            fed.push_back({{path, {}}, End::Kept, reason});
        };
        const QString notRead = QStringLiteral("not a recording this program reads");
        stray(QStringLiteral("notes%1.txt"), QByteArray(6'000, 'n'),
              notRead + QStringLiteral(" (No RIFF Field)"));
        stray(QStringLiteral("empty%1.dat"), QByteArray(), notRead);
        const WrittenRecording header = stage(Writer::SdrSharp, SampleFormat::Int16);
        stray(QStringLiteral("SDRSharp_20231116_0000%1Z_7000000Hz_IQ.wav"), bytesOf(header.path).left(46),
              QStringLiteral("not a complete recording yet (no sample data)"));
        const WrittenRecording wav = stage(Writer::SdrSharp, SampleFormat::Int16);
        stray(QStringLiteral("gqrx_20231116_0100%1_7000000_48000_fc.raw"), bytesOf(wav.path),
              QStringLiteral("its name marks a headerless Gqrx recording"));
        const WrittenRecording ddc = stage(Writer::WinRadio, SampleFormat::Int16);
        fed.push_back({moveIn(ddc).recording, End::Kept, notRead});
    }

    // Every format, each moved in whole; one of them cut short.
    void feedEveryFormat() {
        for (const auto &[writer, format] : kFormats)
            fed.push_back(moveIn(stage(writer, format)));
        WrittenRecording cut = stage(Writer::SdrConsoleWav, SampleFormat::Int16);
        const QByteArray bytes = bytesOf(cut.path);
        ASSERT_TRUE(QFile::resize(cut.path, bytes.size() * 6 / 10));
        fed.push_back({moveIn(cut).recording, End::Kept, QStringLiteral("was cut short")});
    }

    // Written under a temporary name, then renamed; written by a recorder
    // that pauses with the file open.
    void feedWriters() {
        WrittenRecording renamed = stage(Writer::Sdrpp, SampleFormat::Int16);
        const QByteArray bytes = bytesOf(renamed.path);
        const QString part = inFolder(renamed.path) + QStringLiteral(".part");
        ASSERT_TRUE(writeBytes(part, bytes.left(bytes.size() / 2)));
        runFor(300);
        ASSERT_TRUE(writeBytes(part, bytes.mid(bytes.size() / 2), QIODevice::Append));
        ASSERT_TRUE(QFile::rename(part, inFolder(renamed.path)));
        renamed.path = inFolder(renamed.path);
        fed.push_back({renamed, End::Deleted, {}});

        WrittenRecording paused = stage(Writer::SdrConsoleRf64, SampleFormat::Int24);
        const QByteArray pausedBytes = bytesOf(paused.path);
        paused.path = inFolder(paused.path);
        QFile writer(paused.path);
        ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
        ASSERT_EQ(writer.write(pausedBytes.left(pausedBytes.size() / 3)), pausedBytes.size() / 3);
        ASSERT_TRUE(writer.flush());
        runFor(1'500);
        ASSERT_TRUE(writer.write(pausedBytes.mid(pausedBytes.size() / 3)) > 0);
        writer.close();
        fed.push_back({paused, End::Deleted, {}});

        // A headerless recording whose recorder runs as another user and
        // pauses after its first third (before its second call): the program
        // cannot tell that it still holds the file, and takes it whole all
        // the same.
        if (!test::canActAsAnotherUser())
            return;
        WrittenRecording other = stage(Writer::GqrxRaw, SampleFormat::Float32, 20, 8.0);
        const QByteArray otherBytes = bytesOf(other.path);
        other.path = inFolder(other.path);
        // Nothing else to process: it would be taken at once.
        ASSERT_TRUE(program->runUntil([&] { return program->idle(); }, kRunTimeoutMs));
        test::OtherUserWriter otherWriter(other.path, otherBytes.left(otherBytes.size() / 3));
        ASSERT_TRUE(otherWriter.started());
        runFor(2'500);
        ASSERT_TRUE(otherWriter.finish(otherBytes.mid(otherBytes.size() / 3)));
        fed.push_back({other, End::Deleted, {}});
    }

    // A headerless recording whose recorder runs as another user and pauses
    // after its first third (before its second call), with nothing else to
    // do: the program cannot tell that the recorder still holds the file,
    // and takes it whole all the same.
    void feedOtherUsersWriter() {
        if (!test::canActAsAnotherUser())
            return;
        ASSERT_TRUE(program->runUntil(
            [&] {
                return program->idle() && program->window().CheckingForNewFilesLabel()->text().startsWith(
                                              watchertext::checkingIn(QString()));
            },
            kRunTimeoutMs));
        WrittenRecording other = stage(Writer::GqrxRaw, SampleFormat::Float32, 20, 8.0);
        const QByteArray bytes = bytesOf(other.path);
        other.path = inFolder(other.path);
        test::OtherUserWriter writer(other.path, bytes.left(bytes.size() / 3));
        ASSERT_TRUE(writer.started());
        runFor(2'500);
        ASSERT_TRUE(writer.finish(bytes.mid(bytes.size() / 3)));
        fed.push_back({other, End::Deleted, {}});
    }

    // A recorder of another user writes headerless recordings faster than
    // one per quiet time (ten times the wait plus one second: 10 s here),
    // while a recorder of this user keeps writing recordings whose names
    // sort first (SDRSharp_ before gqrx_), each held open while it is
    // written: each headerless one waits for its own quiet time and holds up
    // none of the others, no recording still being written holds up one
    // that finished, and every one is processed. Says how long the finished
    // recording that waited longest waited after its last byte.
    void feedOtherUsersBurst() {
        if (!test::canActAsAnotherUser())
            return;
        constexpr int kBurst = 5;
        const QString quietLine = QStringLiteral(" may still be open for writing");
        const qsizetype toldBefore = shown().count(quietLine);
        QElapsedTimer clock;
        clock.start();
        std::map<QString, qint64> finishedAt; // when each recording got its last byte
        std::map<QString, qint64> doneAt;     // when the program had processed and deleted it
        const auto note = [&] {
            for (const auto &[path, at] : finishedAt)
                if (!doneAt.count(path) && !QFileInfo::exists(path))
                    doneAt[path] = clock.elapsed();
        };
        // This user's recorder: a recording in three pieces, one each tick of
        // the stream, held open in between; the next starts when one ends.
        std::unique_ptr<QFile> streamFile;
        WrittenRecording streamed;
        QByteArray streamBytes;
        int piece = 0;
        const auto streamStep = [&] {
            if (!streamFile) {
                streamed = stage(Writer::SdrSharp, SampleFormat::Int16);
                streamBytes = bytesOf(streamed.path);
                streamed.path = inFolder(streamed.path);
                streamFile = std::make_unique<QFile>(streamed.path);
                ASSERT_TRUE(streamFile->open(QIODevice::WriteOnly));
                piece = 0;
            }
            const qsizetype third = streamBytes.size() / 3;
            const QByteArray bytes =
                piece < 2 ? streamBytes.mid(piece * third, third) : streamBytes.mid(2 * third);
            ASSERT_EQ(streamFile->write(bytes), bytes.size());
            ASSERT_TRUE(streamFile->flush());
            if (++piece == 3) {
                streamFile.reset();
                finishedAt[streamed.path] = clock.elapsed();
                fed.push_back({streamed, End::Deleted, {}});
            }
        };
        const auto runStreaming = [&](int ms) {
            for (int done = 0; done < ms; done += 400) {
                streamStep();
                runFor(std::min(400, ms - done));
                note();
            }
        };
        QString last;
        for (int i = 0; i < kBurst; ++i) {
            WrittenRecording raw = stage(Writer::GqrxRaw, SampleFormat::Float32);
            const QByteArray bytes = bytesOf(raw.path);
            raw.path = inFolder(raw.path);
            test::OtherUserWriter writer(raw.path, bytes.left(bytes.size() / 2));
            ASSERT_TRUE(writer.started());
            runStreaming(500);
            ASSERT_TRUE(writer.finish(bytes.mid(bytes.size() / 2)));
            last = raw.path;
            finishedAt[raw.path] = clock.elapsed();
            fed.push_back({raw, End::Deleted, {}});
            runStreaming(1'500);
        }
        // The stream goes on until the last headerless recording is processed.
        while (!doneAt.count(last) && clock.elapsed() < kRunTimeoutMs)
            runStreaming(400);
        while (streamFile)
            streamStep();
        ASSERT_TRUE(program->runUntil(
            [&] {
                note();
                return doneAt.size() == finishedAt.size();
            },
            kRunTimeoutMs))
            << shown().toStdString();
        const auto longest = std::max_element(finishedAt.begin(), finishedAt.end(), [&](auto &a, auto &b) {
            return doneAt[a.first] - a.second < doneAt[b.first] - b.second;
        });
        std::printf("[ soak ] %d headerless recordings of another user, one every %.1f s, beside %zu "
                    "recordings of this user whose names sort first: the longest wait after a recording's "
                    "last byte was %.1f s (%s; a headerless one waits its quiet time, 10 s)\n",
                    kBurst, 2.0, finishedAt.size() - kBurst,
                    double(doneAt[longest->first] - longest->second) / 1000.0,
                    qPrintable(QFileInfo(longest->first).fileName()));
        EXPECT_LE(shown().count(quietLine) - toldBefore, 1) << "why such files wait is said once";
    }

    // A recording processed and deleted, and the same recording copied in
    // again under its name: processed again.
    void feedDeletedNameAgain() {
        const WrittenRecording recording = stage(Writer::SdrConnectRiff, SampleFormat::Int16);
        const QString again = recording.path + QStringLiteral(".again");
        ASSERT_TRUE(QFile::copy(recording.path, again));
        fed.push_back(moveIn(recording));
        Fed &f = fed.back();
        f.times = 2;
        const QString path = f.recording.path;
        ASSERT_TRUE(
            program->runUntil([&] { return !QFileInfo::exists(path) && program->idle(); }, kRunTimeoutMs))
            << shown().toStdString();
        ASSERT_TRUE(QFile::copy(again, path));
    }

    // Files left alone since the first start, moved out while the program
    // watches (6, then 64 more) and back while it is not running: left alone still.
    void moveLeftAloneOut() {
        ASSERT_TRUE(QDir().mkpath(away));
        for (const std::size_t i : leftAloneMany) {
            const QString &file = fed[i].recording.path;
            ASSERT_TRUE(QFile::rename(file, QDir(away).filePath(QFileInfo(file).fileName())));
            if (i == leftAloneMany[5])
                runFor(1'000);
        }
        runFor(1'000);
    }
    void moveLeftAloneBack() {
        for (const std::size_t i : leftAloneMany) {
            const QString &file = fed[i].recording.path;
            ASSERT_TRUE(QFile::rename(QDir(away).filePath(QFileInfo(file).fileName()), file));
        }
    }

    // Writers that close the file, pause longer than the wait and open it
    // again to append: a WAV recording is first kept as cut short, then
    // taken again once whole; a headerless one is processed as a shorter
    // recording and its rest, written anew after the deletion, is a new one.
    void feedReopeningWriters() {
        WrittenRecording wav = stage(Writer::SdrSharp, SampleFormat::Int16);
        const QByteArray bytes = bytesOf(wav.path);
        wav.path = inFolder(wav.path);
        ASSERT_TRUE(writeBytes(wav.path, bytes.left(bytes.size() / 2)));
        const QString cutLine =
            QStringLiteral("Recording ") + QFileInfo(wav.path).fileName() + QStringLiteral(" was cut short");
        ASSERT_TRUE(program->runUntil([&] { return shown().contains(cutLine); }, kRunTimeoutMs))
            << shown().toStdString();
        ASSERT_TRUE(writeBytes(wav.path, bytes.mid(bytes.size() / 2), QIODevice::Append));
        // The second time round its calls may count as repeats of the first.
        fed.push_back({wav, End::Deleted, {}, true});

        // The sounding is closed within the first nine seconds.
        WrittenRecording raw = stage(Writer::GqrxRaw, SampleFormat::Float32);
        const QByteArray rawBytes = bytesOf(raw.path);
        const qsizetype split = qsizetype(kRate * 8 * 9);
        raw.path = inFolder(raw.path);
        ASSERT_TRUE(writeBytes(raw.path, rawBytes.left(split)));
        ASSERT_TRUE(program->runUntil([&] { return pending(raw.path); }, kRunTimeoutMs));
        ASSERT_TRUE(program->runUntil([&] { return !QFileInfo::exists(raw.path); }, kRunTimeoutMs))
            << shown().toStdString();
        ASSERT_TRUE(writeBytes(raw.path, rawBytes.mid(split), QIODevice::Append));
        fed.push_back({raw, End::Deleted, {}, true});
    }

    // Deleted before it is taken, and deleted while it waits in the queue.
    void feedDeletions() {
        const Fed early = moveIn(stage(Writer::SdrSharp, SampleFormat::Int24));
        ASSERT_TRUE(QFile::remove(early.recording.path));
        fed.push_back({early.recording, End::Gone, {}});
        // A long recording holds the pipeline while the next one waits.
        fed.push_back(moveIn(stage(Writer::Elad, SampleFormat::Int32, 40)));
        const Fed queued = moveIn(stage(Writer::Studio1, SampleFormat::Int16));
        ASSERT_TRUE(program->runUntil([&] { return pending(queued.recording.path); }, kRunTimeoutMs));
        ASSERT_TRUE(QFile::remove(queued.recording.path));
        fed.push_back({queued.recording, End::Gone, {}});
    }

    // Whether the program is feeding the recording at path.
    bool feeding(const QString &path) {
        Window1 &w = program->window();
        return w.feedTimerRunMode() == kTimerMultiple && w.pipeline()->theProcessingStats().file &&
               QFileInfo(*w.pipeline()->theProcessingStats().file).fileName() == QFileInfo(path).fileName() &&
               w.pipeline()->state().bytesReadSoFar > 0;
    }

    // A recorder that closed its file and goes on with it much later: cut
    // short now, kept with its reason; the rest is written after the restarts.
    void feedKeptToComplete() {
        keptToComplete = stage(Writer::SdrSharp, SampleFormat::Int16);
        const QByteArray bytes = bytesOf(keptToComplete.path);
        keptToComplete.path = inFolder(keptToComplete.path);
        const qsizetype cut = bytes.size() * 6 / 10;
        ASSERT_TRUE(writeBytes(keptToComplete.path, bytes.left(cut)));
        keptRest = bytes.mid(cut);
        const QString cutLine = QStringLiteral("Recording ") + QFileInfo(keptToComplete.path).fileName() +
                                QStringLiteral(" was cut short");
        ASSERT_TRUE(program->runUntil([&] { return shown().contains(cutLine); }, kRunTimeoutMs))
            << shown().toStdString();
    }

    void completeKeptRecording() {
        ASSERT_TRUE(writeBytes(keptToComplete.path, keptRest, QIODevice::Append));
        fed.push_back({keptToComplete, End::Deleted, {}, true});
    }

    // Stopped with Abort while it is processed (nothing else waits): kept,
    // and not taken again by the later runs.
    void feedAborted() {
        Fed stopped = moveIn(stage(Writer::Elad, SampleFormat::Int32, 40));
        ASSERT_TRUE(program->runUntil([&] { return feeding(stopped.recording.path); }, kRunTimeoutMs));
        ASSERT_TRUE(program->choose(QStringLiteral("FileAbortProcessing")));
        stopped.end = End::Kept;
        stopped.reason = QStringLiteral("was stopped at");
        fed.push_back(stopped);
    }

    // Processed and deleted now; a copy with its times is put back later.
    void feedToCopyBack() {
        const WrittenRecording recording = stage(Writer::Sdrpp, SampleFormat::Int16);
        copySource = recording.path + QStringLiteral(".kept");
        ASSERT_TRUE(copyWithItsTimes(recording.path, copySource));
        fed.push_back(moveIn(recording));
        copied = fed.size() - 1;
    }

    // Written while no program runs: complete recordings, one renamed from
    // a temporary name, one whose writer still has it open, and the copy.
    void feedWhileDown() {
        fed.push_back(moveIn(stage(Writer::Elad, SampleFormat::Int32)));
        fed.push_back(moveIn(stage(Writer::SdrConnectRf64, SampleFormat::Float32)));
        WrittenRecording renamed = stage(Writer::RfSpace, SampleFormat::Int24);
        const QString part = inFolder(renamed.path) + QStringLiteral(".part");
        ASSERT_TRUE(writeBytes(part, bytesOf(renamed.path)));
        ASSERT_TRUE(QFile::rename(part, inFolder(renamed.path)));
        renamed.path = inFolder(renamed.path);
        fed.push_back({renamed, End::Deleted, {}});

        stillWritten = stage(Writer::Elad, SampleFormat::Int32);
        stillRest = bytesOf(stillWritten.path);
        stillWritten.path = inFolder(stillWritten.path);
        stillWriter = std::make_unique<QFile>(stillWritten.path);
        ASSERT_TRUE(stillWriter->open(QIODevice::WriteOnly));
        ASSERT_EQ(stillWriter->write(stillRest.left(stillRest.size() / 2)), stillRest.size() / 2);
        ASSERT_TRUE(stillWriter->flush());
        stillRest = stillRest.mid(stillRest.size() / 2);

        ASSERT_TRUE(copyWithItsTimes(copySource, fed[copied].recording.path));
        fed[copied].times = 2;
    }

    // Recordings already in the folder when watching first starts: left
    // alone. One of them has its status changed while the program is not
    // running; 70 short ones go away and come back.
    void placeLeftAlone() {
        Fed archive = moveIn(stage(Writer::SdrSharp, SampleFormat::Int16));
        archive.end = End::LeftAlone;
        fed.push_back(archive);
        leftAlone = fed.size() - 1;
        for (int i = 0; i < 70; ++i) {
            Fed shortOne = moveIn(stage(Writer::SdrSharp, SampleFormat::Int16, 2, -1));
            shortOne.end = End::LeftAlone;
            fed.push_back(shortOne);
            leftAloneMany.push_back(fed.size() - 1);
        }
    }

    // Only its status changes while no program runs: its permissions, a hard
    // link that a backup tool makes, its time set back, a rename away and back.
    void changeStatusOfLeftAlone() {
        const QString file = fed[leftAlone].recording.path;
        const QByteArray native = QFile::encodeName(file);
        ASSERT_EQ(::chmod(native.constData(), 0600), 0);
        ASSERT_EQ(
            ::link(native.constData(), QFile::encodeName(staging + QStringLiteral("/backup")).constData()),
            0);
        const timespec times[2] = {{kT0 - 86'400, 0}, {kT0 - 86'400, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
        ASSERT_TRUE(QFile::rename(file, staging + QStringLiteral("/away")));
        ASSERT_TRUE(QFile::rename(staging + QStringLiteral("/away"), file));
    }

    void finishStillWritten() {
        ASSERT_EQ(stillWriter->write(stillRest), stillRest.size());
        stillWriter.reset();
        fed.push_back({stillWritten, End::Deleted, {}, true});
    }

    // The log's folder replaced by a plain file, and put back.
    void breakLogFolder() {
        ASSERT_TRUE(QDir().rename(logFolder, logFolder + QStringLiteral(".aside")));
        ASSERT_TRUE(writeBytes(logFolder, QByteArray("not a folder")));
    }
    void mendLogFolder() {
        ASSERT_TRUE(QFile::remove(logFolder));
        ASSERT_TRUE(QDir().rename(logFolder + QStringLiteral(".aside"), logFolder));
    }

    // Runs the program as a process of its own (this test binary, its
    // WatchSoak.DISABLED_KilledRun) on this folder and these preferences
    // until it feeds `recording` and has logged the message `logged`, then
    // kills it with SIGKILL.
    void runKilled(const QString &recording, const QString &logged) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kKilledRunFolder), dir.path());
        env.insert(QString::fromLatin1(kKilledRunConfig), qEnvironmentVariable("XDG_CONFIG_HOME"));
        env.insert(QString::fromLatin1(kKilledRunFile), recording);
        env.insert(QString::fromLatin1(kKilledRunLogged), logged);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=WatchSoak.DISABLED_KilledRun")});
        ASSERT_TRUE(child.waitForStarted());
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        while (!out.contains(kReadyToBeKilled) && !out.contains("[  FAILED  ]") &&
               child.state() == QProcess::Running && clock.elapsed() < kRunTimeoutMs) {
            child.waitForReadyRead(1000);
            out += child.readAllStandardOutput();
        }
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        child.waitForFinished(60'000);
        out += child.readAllStandardOutput();
        shownBefore += QString::fromUtf8(out);
        ASSERT_TRUE(out.contains(kReadyToBeKilled)) << out.toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    }

    // Processed and deleted, or kept and named with its reason.
    void expectEveryRecordingAccountedFor() {
        const std::vector<Message> logged = messagesIn(readAll(settings.prefsAutoLoggingFilePath));
        std::vector<Message> all;
        const QString text = shown();
        for (const Fed &f : fed) {
            const QString name = QFileInfo(f.recording.path).fileName();
            SCOPED_TRACE(name.toStdString());
            all.insert(all.end(), f.recording.expected.begin(), f.recording.expected.end());
            switch (f.end) {
            case End::Deleted:
                EXPECT_FALSE(QFileInfo::exists(f.recording.path));
                for (const Message &m : f.recording.expected) {
                    EXPECT_TRUE(
                        std::any_of(logged.begin(), logged.end(),
                                    [&](const Message &l) { return f.anyTime ? sameCall(l, m) : l == m; }))
                        << m.text.toStdString() << " at " << m.time.toStdString();
                    // A call cut by its writer may be logged closed at the cut too.
                    const auto times = std::count(logged.begin(), logged.end(), m);
                    if (f.anyTime)
                        EXPECT_LE(times, f.times) << m.text.toStdString() << ": logged once";
                    else
                        EXPECT_EQ(times, f.times) << m.text.toStdString() << ": logged once";
                }
                break;
            case End::Kept: {
                EXPECT_TRUE(QFileInfo::exists(f.recording.path));
                const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\r\n]+")));
                EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
                    return line.contains(name) && line.contains(f.reason);
                })) << f.reason.toStdString();
                break;
            }
            case End::Gone: EXPECT_FALSE(QFileInfo::exists(f.recording.path)); break;
            case End::LeftAlone:
                EXPECT_TRUE(QFileInfo::exists(f.recording.path));
                for (const Message &m : f.recording.expected)
                    EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                                            [&](const Message &l) { return sameCall(l, m); }),
                              0)
                        << m.text.toStdString();
                break;
            }
        }
        // Nothing invented: every logged message was sent (a call of a
        // recording cut short is closed where the data ended).
        for (const Message &m : logged)
            EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const Message &a) { return sameCall(a, m); }))
                << m.frequency.toStdString() << ' ' << m.text.toStdString();
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
        if (HasFailure() || qEnvironmentVariableIsSet("ALE_SOAK_ROUNDS"))
            std::printf("The decode area of both runs:\n%s\n", qPrintable(text));
    }

    // The last scan found nothing new to take.
    bool watcherIdle() {
        Window1 &w = program->window();
        return !w.directoryWatcher().currentNewFile() &&
               w.CheckingForNewFilesLabel()->text().startsWith(
                   QStringLiteral("Checking for new I/Q files in "));
    }

    bool allSettled() {
        return program->idle() && watcherIdle() && std::none_of(fed.begin(), fed.end(), [&](const Fed &f) {
                   return f.end == End::Deleted && QFileInfo::exists(f.recording.path);
               });
    }

    // The program runs as an ordinary user's does: it cannot take leases on
    // another user's files.
    test::WithoutLeaseCapability asAnOrdinaryUser;
    QString incoming;
    QString staging;
    QString logFolder;
    QString away; // where files left alone go for a while
    int next = 0;
    WrittenRecording keptToComplete;
    QByteArray keptRest;
    QString copySource;
    std::size_t copied = 0;
    std::size_t leftAlone = 0;
    std::vector<std::size_t> leftAloneMany;
    WrittenRecording stillWritten;
    QByteArray stillRest;
    std::unique_ptr<QFile> stillWriter;
    std::vector<Fed> fed;
    std::unique_ptr<ProgramDriver> program;
    std::unique_ptr<ScopedDialogs<OfferOnScreen>> offerDialogs; // installed over the program's own
    QString shownBefore;
    QStringList boxes;
};

TEST_F(WatchSoak, EveryRecordingIsProcessedOrKeptWithItsReasonAndTheFolderNeverStops) {
    QElapsedTimer clock;
    clock.start();
    const auto phase = [&](const char *name) {
        std::printf("[ soak ] %s at %.1f s\n", name, double(clock.elapsed()) / 1000.0);
    };
    placeLeftAlone();
    start();
    feedStrays();
    feedEveryFormat();
    phase("every format fed");
    feedWriters();
    phase("writers fed");
    feedReopeningWriters();
    phase("reopening writers done");
    feedDeletions();
    phase("deletions done");
    feedDeletedNameAgain();
    moveLeftAloneOut();
    phase("written again under a deleted name; files left alone moved out");

    feedKeptToComplete();
    feedToCopyBack();
    ASSERT_TRUE(program->runUntil([&] { return allSettled(); }, kRunTimeoutMs)) << shown().toStdString();
    feedOtherUsersWriter();
    phase("writer of another user fed");
    feedOtherUsersBurst();
    phase("another user's headerless recordings fed");
    feedAborted();
    phase("abort done");
    stop();

    // A run of its own, killed while it processes a recording that arrived
    // while no program ran; one of the recording's calls is logged by then.
    const Fed interrupted = moveIn(stage(Writer::SdrConnectRiff, SampleFormat::Int32, 30, 12.0));
    fed.push_back(interrupted);
    const auto first =
        std::min_element(interrupted.recording.expected.begin(), interrupted.recording.expected.end(),
                         [](const Message &a, const Message &b) { return a.time < b.time; });
    ASSERT_NE(first, interrupted.recording.expected.end());
    runKilled(interrupted.recording.path, first->text);
    phase("killed");
    feedWhileDown();
    changeStatusOfLeftAlone();
    moveLeftAloneBack();
    breakLogFolder();

    // The next run asks a version server that names a newer version while
    // the interrupted recording is processed again; the offer stays open.
    test::LocalHttpServer server;
    ASSERT_TRUE(server.listen());
    const ScopedVersionServer versionServer(server.host());
    settings.noUpdateCheck = false;
    settings.lastUpdateCheckVersion = 0;
    start();
    offerDialogs = std::make_unique<ScopedDialogs<OfferOnScreen>>();
    EXPECT_TRUE(program->decodeText().contains(watchertext::takenAgainLine(interrupted.recording.path)))
        << program->decodeText().toStdString();
    EXPECT_TRUE(program->decodeText().contains(QStringLiteral("Could not open logging file")));
    ASSERT_TRUE(program->runUntil([&] { return !server.requestLines.isEmpty(); }, kRunTimeoutMs));
    server.response = test::httpResponse(200, "9.9.9");
    server.answerWaiting();
    ASSERT_TRUE(program->runUntil([&] { return openOffer() != nullptr; }, kRunTimeoutMs));
    EXPECT_FALSE(reentrancy::busy()) << "the offer holds the program's timers";

    runFor(1'500);
    finishStillWritten();
    completeKeptRecording();
    // Processed while the log cannot be written, the interrupted recording is
    // kept; once the log works again it is taken again.
    const QString heldLine =
        QStringLiteral("Recordings are not deleted while the decode log cannot be written: kept ") +
        QDir::toNativeSeparators(interrupted.recording.path);
    ASSERT_TRUE(program->runUntil([&] { return shown().contains(heldLine); }, kRunTimeoutMs))
        << shown().toStdString();
    mendLogFolder();
    offerDialogs->saveFileAnswers.push_back(settings.prefsAutoLoggingFilePath);
    ASSERT_TRUE(program->choose(QStringLiteral("FileStartLogging")));
    phase("log mended");

    const int formats = int(std::size(kFormats));
    for (int round = 0; round < soakRounds(); ++round) {
        for (int i = 0; i < 4; ++i) {
            const auto &[writer, format] = kFormats[(round * 4 + i) % formats];
            fed.push_back(moveIn(stage(writer, format)));
        }
        feedStrays();
    }
    phase("second run fed");
    ASSERT_TRUE(program->runUntil([&] { return allSettled(); }, kRunTimeoutMs)) << shown().toStdString();
    EXPECT_NE(openOffer(), nullptr) << "the folder was processed with the offer open";
    runFor(2 * kWatchPeriodMs); // any line still to come about the last files
    const qint64 elapsedMs = clock.elapsed();
    program->choose(QStringLiteral("FileStopLogging"));
    stop();
    // Closed as a quit closes it, while the application is whole: the test
    // binary's own end takes the application down without a quit.
    delete openOffer();
    expectEveryRecordingAccountedFor();
    std::printf("[ soak ] %zu files fed in %.1f s\n", fed.size(), double(elapsedMs) / 1000.0);
}

// The run the soak test kills (see runKilled); started only by it.
TEST_F(WatchSoak, DISABLED_KilledRun) {
    const QString root = qEnvironmentVariable(kKilledRunFolder);
    ASSERT_FALSE(root.isEmpty()) << "started by the soak test only";
    qputenv("XDG_CONFIG_HOME", qgetenv(kKilledRunConfig));
    useFolder(root);
    start();
    const QString file = qEnvironmentVariable(kKilledRunFile);
    const QString logged = qEnvironmentVariable(kKilledRunLogged);
    const bool ready = program->runUntil(
        [&] {
            const std::vector<Message> inLog = messagesIn(readAll(settings.prefsAutoLoggingFilePath));
            return feeding(file) && std::any_of(inLog.begin(), inLog.end(),
                                                [&](const Message &m) { return m.text == logged; });
        },
        kRunTimeoutMs);
    ASSERT_TRUE(ready) << program->decodeText().toStdString();
    std::printf("%s\n%s\n", qPrintable(program->decodeText()), kReadyToBeKilled);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::minutes(10)); // killed long before
    std::_Exit(3);
}

} // namespace
} // namespace ale::e2e
