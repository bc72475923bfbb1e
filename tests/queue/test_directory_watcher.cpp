#include "queue/DirectoryWatcher.h"

#include "config/Settings.h"
#include "core/DecodeArea.h"
#include "core/Errors.h"
#include "core/FakeDialogs.h"
#include "core/LineEnd.h"
#include "queue/OpenForWriting.h"
#include "queue/RecordingQueue.h"
#include "tests/recording/RecordingTestSupport.h"
#include "tests/support/OtherUserWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace ale {
namespace {

class FakeHost : public DirectoryWatcherHost {
public:
    QStringList labels;
    QList<bool> checkMarks;
    void setCheckingForNewFilesLabel(const QString &text) override { labels << text; }
    void setMonitorCheckMark(bool checked) override { checkMarks << checked; }
    QString label() const { return labels.isEmpty() ? QString() : labels.last(); }
};

// A real temporary folder watched with the default wait of 3 seconds. The
// queue learns no start times and every finished file counts as a
// recording, so no recognition runs unless a test asks for it.
class DirectoryWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("watched")));
        folder = root.filePath(QStringLiteral("watched"));
        settings.prefsIqMonitorDirectory = folder;
        settings.prefsFileWaitTime = 3;
        watcher.setRecordingCheck(everyFileARecording);
        watcher.setClock([this] { return clockNs(); });
    }

    // The clock of the watcher: the system's, moved on by a second at every
    // tick that ticks() runs.
    int64_t clockNs() const {
        return QDateTime::currentMSecsSinceEpoch() * 1'000'000 + simulatedMs * 1'000'000;
    }
    // Sets a file's modification time to that clock's now, less ageSeconds.
    void touch(const QString &name, int64_t ageSeconds = 0) {
        const int64_t ns = clockNs() - ageSeconds * 1'000'000'000;
        const timespec times[2] = {{ns / 1'000'000'000, ns % 1'000'000'000},
                                   {ns / 1'000'000'000, ns % 1'000'000'000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path(name)).constData(), times, 0), 0);
    }

    static FoundRecording everyFileARecording(const QString &) { return FoundRecording{}; }
    // Every file a recording, and those named as Gqrx names its raw files headerless.
    static FoundRecording gqrxNamesHeaderless(const QString &file) {
        FoundRecording found;
        found.headerless = QFileInfo(file).fileName().startsWith(QLatin1String("gqrx_"));
        return found;
    }

    QString path(const QString &name) const { return folder + QLatin1Char('/') + name; }

    // Writes a file of the watched folder anew with these bytes.
    void writeFile(const QString &name, const QByteArray &bytes) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    void useRealRecognition() {
        watcher.setRecordingCheck(
            [this](const QString &file) { return recogniseFoundFile(file, settings, dialogs, decodeText); });
    }

    // Writes (or appends) bytes to a file of the watched folder.
    void write(const QString &name, qint64 bytes, bool append = false) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(append ? QIODevice::Append : QIODevice::WriteOnly));
        ASSERT_EQ(file.write(QByteArray(bytes, 'x')), bytes);
    }

    void switchOn() {
        ASSERT_TRUE(watcher._FileMonitorIQFileDirectory_Action());
        ASSERT_TRUE(watcher.checkingForNewFiles());
    }

    // Runs ticks and returns the status line after each.
    QStringList ticks(int count, const std::function<void(int)> &beforeTick = {}) {
        QStringList seen;
        for (int i = 0; i < count; ++i) {
            if (beforeTick)
                beforeTick(i);
            simulatedMs += 1000;
            watcher.CheckForNewFIleTimer_Action();
            seen << host.label();
        }
        return seen;
    }

    // The record of the folder lives here from run to run.
    QString store() const { return root.filePath(QStringLiteral("memory")); }

    // An empty watched folder with no record of it, nothing queued or shown:
    // for each row of a table.
    void startAfresh() {
        QDir(folder).removeRecursively();
        for (const char *suffix : {"", " (changes)", " (folder before)", " (unreadable)"})
            QFile::remove(store() + QLatin1String(suffix));
        ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("watched")));
        queue.clear();
        decodeText.text.clear();
    }

    // A run before this one: a watcher with the same record switched on,
    // doing what `during` does, then gone as after a kill.
    void earlierRun(const std::function<void(DirectoryWatcher &)> &during) {
        DirectoryWatcher earlier{host, queue, settings, dialogs, decodeText};
        earlier.setRecordingCheck(everyFileARecording);
        earlier.setMemoryStore(store());
        ASSERT_TRUE(earlier._FileMonitorIQFileDirectory_Action());
        earlier.CheckForNewFIleTimer_Action();
        during(earlier);
    }

    // A later run with the same record, watching from its start.
    std::unique_ptr<DirectoryWatcher> laterRun() {
        auto later = std::make_unique<DirectoryWatcher>(host, queue, settings, dialogs, decodeText);
        later->setRecordingCheck(everyFileARecording);
        later->setMemoryStore(store());
        EXPECT_TRUE(later->_FileMonitorIQFileDirectory_Action());
        return later;
    }

    // Puts a copy of the file in its place with the same bytes and times, to
    // the nanosecond, as cp -p does; or other bytes of the same size.
    void copyBackWithItsTime(const QString &name, const QByteArray &otherBytes = {}) {
        const QByteArray original = QFile::encodeName(path(name));
        struct stat before {};
        ASSERT_EQ(::stat(original.constData(), &before), 0);
        const QString copy = path(name) + QStringLiteral(".copy");
        ASSERT_TRUE(QFile::copy(path(name), copy));
        if (!otherBytes.isEmpty()) {
            ASSERT_EQ(otherBytes.size(), before.st_size);
            writeBytes(copy, otherBytes);
        }
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0), 0);
        ASSERT_TRUE(QFile::remove(path(name)));
        ASSERT_TRUE(QFile::rename(copy, path(name)));
        struct stat after {};
        ASSERT_EQ(::stat(original.constData(), &after), 0);
        ASSERT_EQ(after.st_size, before.st_size);
        ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }

    static QByteArray readBytes(const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeBytes(const QString &file, const QByteArray &bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    const FolderRecord &record() const { return watcher.record(); }

    QStringList queuedNames() const {
        QStringList names;
        for (const QString &file : queue.iqFilesToOpen())
            names << QFileInfo(file).fileName();
        return names;
    }

    // The five ticks of the default wait after a file was taken or last grew.
    static QStringList waitTexts(const QString &name) {
        return {watchertext::verifying(name, 0), watchertext::verifying(name, 1),
                watchertext::verifying(name, 2), watchertext::verifying(name, 3),
                watchertext::readyToProcess(name)};
    }

    QTemporaryDir root;
    QString folder;
    Settings settings;
    FakeDialogs dialogs;
    RecordingDecodeArea decodeText;
    FakeHost host;
    RecordingQueue queue{[](const QString &) { return uint64_t{0}; }};
    DirectoryWatcher watcher{host, queue, settings, dialogs, decodeText};
    int64_t simulatedMs = 0;
};

TEST_F(DirectoryWatcherTest, WatchingIsOffWhenMadeAndOnlyEmptiesTheStatusLine) {
    write(QStringLiteral("a.wav"), 10);
    EXPECT_FALSE(watcher.checkingForNewFiles());
    EXPECT_EQ(ticks(3), QStringList({QString(), QString(), QString()}));
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_TRUE(record().files.isEmpty());
    EXPECT_TRUE(host.checkMarks.isEmpty());
}

TEST_F(DirectoryWatcherTest, FileCopiedInSlowlyIsQueuedOnlyAfterItStopsGrowing) {
    write(QStringLiteral("a.wav"), 10);
    write(QStringLiteral("b.wav"), 10);
    switchOn();
    EXPECT_EQ(host.checkMarks, QList<bool>({true}));
    const QString native = QDir::toNativeSeparators(folder);
    EXPECT_EQ(ticks(1), QStringList({watchertext::checkingIn(native)}));

    write(QStringLiteral("c.wav"), 1000);
    EXPECT_EQ(ticks(1), QStringList({watchertext::foundNewFile(QStringLiteral("c.wav"))}));
    // Growing at every tick: watched, never test-opened.
    const QStringList growing = ticks(3, [&](int) { write(QStringLiteral("c.wav"), 600'000, true); });
    EXPECT_EQ(growing.last(), watchertext::watchingNewFile(QStringLiteral("c.wav"), 1000 + 3 * 600'000));
    EXPECT_TRUE(queue.isEmpty());

    // Then the wait of 3 seconds counts 0 to 3 and the fifth quiet tick queues it.
    EXPECT_EQ(ticks(5), waitTexts(QStringLiteral("c.wav")));
    EXPECT_EQ(queuedNames(), QStringList({QStringLiteral("c.wav")}));
    EXPECT_FALSE(watcher.currentNewFile().has_value());
    EXPECT_EQ(watcher.currentNewFileLength(), 0u);

    // The snapshot's files are never queued; one line said so.
    ticks(10);
    EXPECT_EQ(queuedNames(), QStringList({QStringLiteral("c.wav")}));
    EXPECT_EQ(decodeText.text, watchertext::leftAloneLine(2, folder) + QLatin1Char('\n'));
}

TEST_F(DirectoryWatcherTest, StatusTextsRoundMegabytesHalfUp) {
    const struct {
        uint64_t length;
        const char *text;
    } cases[] = {{0, "Watching new file: f 0 MB"},
                 {1'572'864, "Watching new file: f 2 MB"},
                 {1'572'863, "Watching new file: f 1 MB"}};
    for (const auto &c : cases)
        EXPECT_EQ(watchertext::watchingNewFile(QStringLiteral("f"), c.length), QString::fromLatin1(c.text));
    EXPECT_EQ(watchertext::verifying(QStringLiteral("f"), 1),
              QStringLiteral("Verifying new file is finished: f 1 seconds"));
}

TEST_F(DirectoryWatcherTest, TwoNewFilesAreQueuedOneAfterTheOther) {
    switchOn();
    ticks(1);
    write(QStringLiteral("x.wav"), 5);
    write(QStringLiteral("y.wav"), 5);
    EXPECT_EQ(ticks(1).last(), watchertext::foundNewFile(QStringLiteral("x.wav")));
    // The scan right after x's hand-over, in the same tick, takes y.
    QStringList seen = ticks(5);
    EXPECT_EQ(seen.last(), watchertext::foundNewFile(QStringLiteral("y.wav")));
    EXPECT_EQ(host.labels.at(host.labels.size() - 2), watchertext::readyToProcess(QStringLiteral("x.wav")));
    EXPECT_EQ(queuedNames(), QStringList({QStringLiteral("x.wav")}));
    ticks(5);
    EXPECT_EQ(queuedNames(), QStringList({QStringLiteral("x.wav"), QStringLiteral("y.wav")}));
}

TEST_F(DirectoryWatcherTest, ShrinkingCountsAsNotGrownAndFailedTestOpenRestartsTheWait) {
    int textOpens = 0;
    watcher.setOpenProbe([&](const QString &, DirectoryWatcher::OpenKind kind) {
        if (kind == DirectoryWatcher::OpenKind::Text && ++textOpens == 1)
            throw IoError(13, QStringLiteral("busy"));
    });
    switchOn();
    ticks(1);
    write(QStringLiteral("s.wav"), 100);
    ticks(1);
    ticks(2);
    write(QStringLiteral("s.wav"), 40); // shorter than the largest length seen
    EXPECT_EQ(ticks(1).last(), watchertext::verifying(QStringLiteral("s.wav"), 2));
    EXPECT_EQ(watcher.currentNewFileLength(), 100u);

    ticks(2);
    // The writer still holds it: the wait starts again from 0.
    EXPECT_EQ(host.label(), watchertext::stillOpen(QStringLiteral("s.wav")));
    EXPECT_EQ(watcher.newFileFinishedCounter(), 0);
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(ticks(5), waitTexts(QStringLiteral("s.wav")));
    EXPECT_EQ(queuedNames(), QStringList({QStringLiteral("s.wav")}));
}

TEST(OpenForWriting, RefusedLeaseMeansAWriterOnlyWhenTheFileIsOpenForWriting) {
    const struct {
        int error;
        WriterState state;
    } cases[] = {{EAGAIN, WriterState::Writing},    {EBUSY, WriterState::Writing},
                 {EACCES, WriterState::CannotTell}, {EPERM, WriterState::CannotTell},
                 {EINVAL, WriterState::CannotTell}, {ENOLCK, WriterState::CannotTell}};
    for (const auto &c : cases)
        EXPECT_EQ(refusedLeaseMeaning(c.error), c.state) << c.error;
    EXPECT_EQ(openForWriting(QStringLiteral("/no/such/file")), WriterState::CannotTell);
}

// A recorder that pauses longer than the wait (a disk flush, say) with its
// file still open for writing.
TEST_F(DirectoryWatcherTest, FileItsWriterHoldsOpenIsNotTakenUntilClosed) {
    switchOn();
    ticks(1);
    QFile writer(path(QStringLiteral("live.wav")));
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
    ASSERT_EQ(writer.write(QByteArray(1000, 'x')), 1000);
    ASSERT_TRUE(writer.flush());
    const WriterState whileOpen = openForWriting(writer.fileName());
    if (whileOpen == WriterState::CannotTell)
        GTEST_SKIP() << "this file system takes no leases";
    EXPECT_EQ(whileOpen, WriterState::Writing);

    EXPECT_EQ(ticks(1).last(), watchertext::foundNewFile(QStringLiteral("live.wav")));
    const QStringList paused = ticks(15);
    EXPECT_TRUE(paused.contains(watchertext::stillOpen(QStringLiteral("live.wav"))));
    EXPECT_TRUE(queue.isEmpty());

    ASSERT_EQ(writer.write(QByteArray(500, 'y')), 500);
    writer.close();
    EXPECT_EQ(openForWriting(writer.fileName()), WriterState::NoWriter);
    EXPECT_EQ(ticks(1).last(), watchertext::watchingNewFile(QStringLiteral("live.wav"), 1500));
    EXPECT_EQ(ticks(5), waitTexts(QStringLiteral("live.wav")));
    EXPECT_EQ(queuedNames(), QStringList({QStringLiteral("live.wav")}));
}

// A recorder pauses longer than the wait with its file open, then writes the
// rest and closes it. The program running as an ordinary user cannot tell
// whether another user's recorder holds a file: a headerless one, which would
// look complete, is taken only once it has been quiet for the longer time; one
// with a header is taken after the wait as before (its header tells a
// recording cut short from a whole one). Either way the recording is taken
// whole when its header cannot vouch for it.
TEST_F(DirectoryWatcherTest, PausedWriterOfAnotherUserHasItsHeaderlessFileTakenWhole) {
    const struct {
        const char *what;
        bool otherUser;
        const char *name;
        bool takenInPause; // queued during the pause, after the wait
    } rows[] = {
        {"writer of the same user, headerless", false, "gqrx_20231114_221320_7100000_48000_fc.raw", false},
        {"writer of another user, headerless", true, "gqrx_20231114_231320_7100000_48000_fc.raw", false},
        {"writer of another user, with a header", true, "SDRSharp_20231114_221320Z_7100000Hz_IQ.wav", true},
    };
    watcher.setRecordingCheck(gqrxNamesHeaderless);
    // The other user's recorder must reach the folder.
    ASSERT_TRUE(QFile::setPermissions(root.path(), QFileDevice::Permissions(0x7755)));
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
    const test::WithoutLeaseCapability asAnOrdinaryUser;
    switchOn();
    ticks(1);
    const QByteArray first(1000, 'x');
    const QByteArray rest(500, 'y');
    int skipped = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        if (row.otherUser && !test::canActAsAnotherUser()) {
            ++skipped;
            continue;
        }
        const QString name = QString::fromLatin1(row.name);
        std::optional<test::OtherUserWriter> otherUser;
        QFile sameUser(path(name));
        if (row.otherUser) {
            otherUser.emplace(path(name), first);
            ASSERT_TRUE(otherUser->started());
            touch(name);
        } else {
            ASSERT_TRUE(sameUser.open(QIODevice::WriteOnly));
            ASSERT_EQ(sameUser.write(first), first.size());
            ASSERT_TRUE(sameUser.flush());
        }
        const WriterState state = openForWriting(path(name));
        if (state == (row.otherUser ? WriterState::Writing : WriterState::CannotTell))
            GTEST_SKIP() << "this file system takes no leases, or this process may take any";
        queue.clear();
        decodeText.text.clear();

        EXPECT_EQ(ticks(1).last(), watchertext::foundNewFile(name));
        const QStringList paused = ticks(20);
        EXPECT_EQ(queuedNames(), row.takenInPause ? QStringList{name} : QStringList{})
            << paused.join(QLatin1Char('\n')).toStdString();
        const QString told = watchertext::unknownWriterLine(path(name), 40) + lineEnd();
        EXPECT_EQ(decodeText.text.count(told), row.otherUser && !row.takenInPause ? 1 : 0)
            << decodeText.text.toStdString();

        if (row.otherUser) {
            ASSERT_TRUE(otherUser->finish(rest));
            touch(name);
        } else {
            ASSERT_EQ(sameUser.write(rest), rest.size());
            sameUser.close();
        }
        ticks(60);
        const auto taken = record().files.constFind(path(name));
        ASSERT_NE(taken, record().files.cend());
        if (!row.takenInPause) {
            EXPECT_EQ(queuedNames(), QStringList{name});
            EXPECT_EQ(taken->version.size, first.size() + rest.size()) << "taken before its writer was done";
        }
    }
    if (skipped > 0)
        GTEST_SKIP() << "only root can run a writer of another user";
}

// Headerless recordings of a writer the program cannot ask wait for their
// own quiet time, counted from their modification time, each on its own: a
// recording finished long ago (while the program was not running, say) is
// taken after the wait, and one still too fresh holds up no file behind it.
// One line, once, says why such files wait.
TEST_F(DirectoryWatcherTest, HeaderlessFilesOfAWriterThatCannotBeToldWaitByTheirOwnQuietTimeAlone) {
    if (!test::canActAsAnotherUser())
        GTEST_SKIP() << "only root can give a file to another user";
    struct File {
        const char *name;
        int64_t ageSeconds; // its modification time that long before it is found
        int queuedFrom; // the tick (counted from the one that finds the first file) that queues it, at least
        int queuedBy;   // and at most
    };
    const struct {
        const char *what;
        std::vector<File> files; // written one after the other, all before the first tick
    } rows[] = {
        {"another user's headerless recording finished long ago",
         {{"gqrx_20231114_201320_7100000_48000_fc.raw", 3600, 0, 7}}},
        {"another user's headerless recording just written",
         {{"gqrx_20231114_211320_7100000_48000_fc.raw", 0, 40, 48}}},
        {"a recording behind one just written is not held up",
         {{"gqrx_20231114_221320_7100000_48000_fc.raw", 0, 40, 48}, {"with_a_header.wav", 0, 0, 14}}},
        {"another user's recording with a header just written", {{"with_a_header_too.wav", 0, 0, 7}}},
    };
    watcher.setRecordingCheck(gqrxNamesHeaderless);
    const test::WithoutLeaseCapability asAnOrdinaryUser;
    switchOn();
    ticks(1);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        queue.clear();
        for (const File &f : row.files) {
            const QString name = QString::fromLatin1(f.name);
            write(name, 1000);
            ASSERT_EQ(::chown(QFile::encodeName(path(name)).constData(), test::kNobody, test::kNobody), 0);
            touch(name, f.ageSeconds);
            if (openForWriting(path(name)) != WriterState::CannotTell)
                GTEST_SKIP() << "this process may take leases on any file";
        }
        std::map<QString, int> queuedAt;
        for (int tick = 0; tick < 60 && queuedAt.size() < row.files.size(); ++tick) {
            ticks(1);
            for (const QString &name : queuedNames())
                queuedAt.emplace(name, tick);
        }
        for (const File &f : row.files) {
            SCOPED_TRACE(f.name);
            const auto at = queuedAt.find(QString::fromLatin1(f.name));
            ASSERT_NE(at, queuedAt.end()) << "never queued";
            EXPECT_GE(at->second, f.queuedFrom);
            EXPECT_LE(at->second, f.queuedBy);
        }
    }
    EXPECT_EQ(decodeText.text.count(QStringLiteral(" may still be open for writing")), 1)
        << decodeText.text.toStdString();
}

// An SDR# recording of one second by its byte rate (4,000 bytes a second), at
// the lowest sample rate a recording may have.
QByteArray sdrSharpRecording(uint32_t riffSize, uint32_t dataSize) {
    return test::HeaderBlock(8000)
        .text(0, "RIFF")
        .u32(4, riffSize)
        .text(8, "WAVEfmt ")
        .u32(16, 18)
        .u16(20, 1)
        .u16(22, 2)
        .u32(24, 4000)
        .u32(28, 4000)
        .u16(32, 4)
        .u16(34, 16)
        .text(38, "data")
        .u32(42, dataSize)
        .bytes();
}

// A recorder that wrote its header (promising 30 seconds) and paused: a
// reader takes the file, but no sample has come yet.
TEST_F(DirectoryWatcherTest, PlaceholderHeaderIsSetAsideUntilTheRecordingIsComplete) {
    useRealRecognition();
    const QString placeholder = QStringLiteral("SDRSharp_20231114_221320Z_7100000Hz_IQ.wav");
    const QString other = QStringLiteral("SDRSharp_20231114_231320Z_7200000Hz_IQ.wav");
    switchOn();
    ticks(1);
    writeFile(placeholder, sdrSharpRecording(30 * 4000 + 38, 30 * 4000).left(46));
    ticks(1);
    ticks(5);
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(host.label(), watchertext::notYetARecording(placeholder));
    EXPECT_EQ(decodeText.text,
              watchertext::notYetARecordingLine(path(placeholder), QStringLiteral("no sample data")) +
                  QLatin1Char('\n'));

    // Set aside, it holds up no other file and is not taken while unchanged.
    writeFile(other, sdrSharpRecording(7992, 7954));
    ticks(20);
    EXPECT_EQ(queuedNames(), QStringList({other}));

    // The recorder writes the real sizes over the placeholders at the end.
    writeFile(placeholder, sdrSharpRecording(7992, 7954));
    QFile rewritten(path(placeholder));
    ASSERT_TRUE(rewritten.open(QIODevice::ReadWrite));
    ASSERT_TRUE(rewritten.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60),
                                      QFileDevice::FileModificationTime));
    rewritten.close();
    EXPECT_EQ(ticks(1).last(), watchertext::foundNewFile(placeholder));
    EXPECT_EQ(ticks(5), waitTexts(placeholder));
    EXPECT_EQ(queuedNames(), QStringList({other, placeholder}));
    EXPECT_EQ(decodeText.text,
              watchertext::notYetARecordingLine(path(placeholder), QStringLiteral("no sample data")) +
                  QLatin1Char('\n'));
}

// Files that are no recording: each gets one line naming it and the reason,
// never a message box (nobody is there to click it), and is set aside until
// it changes while the files behind it go on.
TEST_F(DirectoryWatcherTest, StrayFilesAreSetAsideWithALineNeverAMessageBox) {
    useRealRecognition();
    const QString notRead = QStringLiteral("not a recording this program reads");
    const QString recording = QStringLiteral("SDRSharp_20231114_231320Z_7200000Hz_IQ.wav");
    // In the order the folder lists them.
    const struct {
        QString name;
        QByteArray bytes;
        QString reason;
    } cases[] = {
        // Named as SDR#, but float samples without a header.
        {QStringLiteral("SDRSharp_20231114_221320Z_7100000Hz_IQ.wav"), QByteArray(8000, '\x3f'),
         notRead + QStringLiteral(" (it has no WAV header)")},
        {QStringLiteral("a_notes.txt"), QByteArray(6000, 'n'), notRead + QStringLiteral(" (No RIFF Field)")},
        {QStringLiteral("b_form.wav"), QByteArray("RIFF\0\0\0\0AIFFfmt ", 16) + QByteArray(5000, '\0'),
         notRead + QStringLiteral(" (No WAVEfmt Field: _AIFFfmt _)")},
        {QStringLiteral("c_empty.wav"), QByteArray(), notRead + QStringLiteral(" (it is empty)")},
        {QStringLiteral("capture.ddc"), QByteArray(8000, '\0'),
         notRead + QStringLiteral(" (WinRadio recordings are recognised but not read)")},
        {QStringLiteral("d_header_only.wav"), sdrSharpRecording(38, 0).left(46),
         notRead + QStringLiteral(" (its 46 bytes are too few for a recording's header)")},
    };
    switchOn();
    ticks(1);
    QString expectedText;
    for (const auto &c : cases) {
        writeFile(c.name, c.bytes);
        expectedText += watchertext::notARecordingLine(path(c.name), c.reason) + QLatin1Char('\n');
    }
    writeFile(recording, sdrSharpRecording(7992, 7954));
    ticks(40);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(queuedNames(), QStringList({recording}));
    EXPECT_EQ(decodeText.text, expectedText);

    // Unchanged, they stay aside; a changed one is looked at again.
    writeFile(cases[0].name, QByteArray(7000, 'm'));
    ticks(10);
    EXPECT_EQ(decodeText.text, expectedText +
                                   watchertext::notARecordingLine(path(cases[0].name), cases[0].reason) +
                                   QLatin1Char('\n'));
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// A recorder that closes its file, pauses and opens it again to append, or
// writes it anew after it was processed and deleted: each time the file
// changes under its handled name once the pipeline is done with it, it is a
// new recording. While it waits in the queue it is not taken twice.
TEST_F(DirectoryWatcherTest, HandledNameThatChangesIsTakenAgainOnceFinished) {
    switchOn();
    ticks(1);
    const QString name = QStringLiteral("gqrx_20231114_221320_7100000_96000_fc.raw");
    write(name, 1000);
    ticks(10);
    ASSERT_EQ(queuedNames(), QStringList({name}));
    EXPECT_TRUE(watcher.isPending(path(name)));

    // The writer appends while the file waits: not taken while pending.
    write(name, 500, true);
    ticks(10);
    EXPECT_EQ(queuedNames(), QStringList({name}));

    // Done with (say kept as cut short): the grown file is a new recording.
    watcher.recordingFinished(path(name));
    EXPECT_FALSE(watcher.isPending(path(name)));
    ticks(10);
    EXPECT_EQ(queuedNames(), QStringList({name, name}));

    // Processed and deleted, then written anew under the same name.
    watcher.recordingFinished(path(name));
    ASSERT_TRUE(QFile::remove(path(name)));
    ticks(2);
    write(name, 1000);
    ticks(10);
    EXPECT_EQ(queuedNames(), QStringList({name, name, name}));

    // Finished and unchanged: never taken again.
    watcher.recordingFinished(path(name));
    ticks(10);
    EXPECT_EQ(queue.size(), 3);
}

// A recording the program processed and deleted is forgotten wholly: the
// same recording written again under its name (a plain copy, cp -p, a
// recorder that reuses a name) is new, in the program's own order (deleted,
// then its end noted) and across a restart.
TEST_F(DirectoryWatcherTest, RecordingWrittenAgainUnderANameTheProgramDeletedIsNew) {
    const QString name = QStringLiteral("SDRSharp_20231114_221320Z_7100000Hz_IQ.wav");
    const QByteArray bytes(1000, 'r');
    const struct {
        const char *what;
        bool withItsTime; // cp -p
        bool restart;     // the program stops before the copy, and starts again
    } cases[] = {
        {"a plain copy", false, false},
        {"cp -p", true, false},
        {"cp -p while the program was not running", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        startAfresh();
        auto run = laterRun();
        run->CheckForNewFIleTimer_Action();
        writeFile(name, bytes);
        for (int i = 0; i < 20 && queue.isEmpty(); ++i)
            run->CheckForNewFIleTimer_Action();
        ASSERT_EQ(queuedNames(), QStringList{name});
        const timespec times[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path(name)).constData(), times, 0), 0);
        // The pipeline deletes it, then notes its end.
        ASSERT_TRUE(QFile::remove(path(name)));
        run->recordingFinished(path(name));
        queue.clear();
        if (c.restart)
            run.reset();
        writeFile(name, bytes);
        if (c.withItsTime) {
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path(name)).constData(), times, 0), 0);
        }
        if (!run)
            run = laterRun();
        for (int i = 0; i < 20 && queue.isEmpty(); ++i)
            run->CheckForNewFIleTimer_Action();
        EXPECT_EQ(queuedNames(), QStringList{name});
        EXPECT_FALSE(decodeText.text.contains(QStringLiteral("left alone"))) << decodeText.text.toStdString();
    }
}

// No bound on what the record remembers makes a file left alone new: any
// number of them moved out and back, while the program watches or while it
// is not running, stay left alone.
TEST_F(DirectoryWatcherTest, ManyLeftAloneFilesAwayAndBackStayLeftAlone) {
    const QString aside = root.filePath(QStringLiteral("aside"));
    const auto name = [](int i) { return QStringLiteral("left%1.wav").arg(i, 3, 10, QLatin1Char('0')); };
    const auto move = [&](int from, int to, bool out) {
        for (int i = from; i < to; ++i) {
            const QString there = aside + QLatin1Char('/') + name(i);
            ASSERT_TRUE(out ? QFile::rename(path(name(i)), there) : QFile::rename(there, path(name(i))));
        }
    };
    for (const bool backWhileDown : {false, true}) {
        SCOPED_TRACE(backWhileDown ? "back while the program is not running" : "back while it watches");
        startAfresh();
        QDir(aside).removeRecursively();
        ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("aside")));
        for (int i = 0; i < 70; ++i)
            write(name(i), 10);
        queue.clear();
        auto run = laterRun();
        ASSERT_EQ(run->record().files.size(), 70);
        for (int i = 0; i < 5; ++i)
            run->CheckForNewFIleTimer_Action();
        move(0, 6, true);
        for (int i = 0; i < 5; ++i)
            run->CheckForNewFIleTimer_Action();
        move(6, 70, true);
        for (int i = 0; i < 5; ++i)
            run->CheckForNewFIleTimer_Action();
        if (backWhileDown)
            run.reset();
        move(0, 70, false);
        if (!run)
            run = laterRun();
        for (int i = 0; i < 30; ++i)
            run->CheckForNewFIleTimer_Action();
        EXPECT_TRUE(queue.isEmpty()) << queuedNames().join(QLatin1Char(' ')).toStdString();
        for (int i = 0; i < 70; ++i)
            EXPECT_EQ(run->record().files.value(path(name(i))).state, RecordState::LeftAlone) << i;
    }
}

// A stand-in (an empty folder where a disk is not mounted yet) that gets a
// recording, twice, and then the real folder back: its record is the one
// the program goes on from, so what arrived while it was away is taken and
// a kept recording keeps its state.
TEST_F(DirectoryWatcherTest, RealFolderKeepsItsRecordAfterTwoStandInRuns) {
    constexpr double kLoggedUntil = 3'900'000'000.5;
    write(QStringLiteral("left.wav"), 10);
    earlierRun([&](DirectoryWatcher &earlier) {
        write(QStringLiteral("kept.wav"), 10);
        for (int i = 0; i < 20 && queue.isEmpty(); ++i)
            earlier.CheckForNewFIleTimer_Action();
        ASSERT_EQ(queuedNames(), QStringList{QStringLiteral("kept.wav")});
        earlier.noteLogged(path(QStringLiteral("kept.wav")), kLoggedUntil);
        earlier.recordingFinished(path(QStringLiteral("kept.wav")), RecordingOutcome::KeptCutShort);
    });
    ASSERT_TRUE(QDir(root.path()).rename(QStringLiteral("watched"), QStringLiteral("real")));
    for (const char *arrived : {"on_stand_in1.wav", "on_stand_in2.wav"}) {
        SCOPED_TRACE(arrived);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("watched")));
        queue.clear();
        const std::unique_ptr<DirectoryWatcher> standIn = laterRun();
        standIn->CheckForNewFIleTimer_Action();
        write(QString::fromLatin1(arrived), 10);
        for (int i = 0; i < 20 && queue.isEmpty(); ++i)
            standIn->CheckForNewFIleTimer_Action();
        ASSERT_EQ(queuedNames(), QStringList{QString::fromLatin1(arrived)});
        standIn->recordingFinished(path(QString::fromLatin1(arrived)));
    }
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QDir(root.path()).rename(QStringLiteral("real"), QStringLiteral("watched")));
    write(QStringLiteral("kept.wav"), 10, true); // completed meanwhile
    write(QStringLiteral("while_down.wav"), 10);
    queue.clear();
    decodeText.text.clear();
    const std::unique_ptr<DirectoryWatcher> back = laterRun();
    for (int i = 0; i < 20; ++i)
        back->CheckForNewFIleTimer_Action();
    EXPECT_EQ(queuedNames(), QStringList({QStringLiteral("kept.wav"), QStringLiteral("while_down.wav")}));
    EXPECT_EQ(back->loggedUntil(path(QStringLiteral("kept.wav"))), kLoggedUntil);
    EXPECT_EQ(decodeText.text, watchertext::grewWhileStoppedLine(path(QStringLiteral("kept.wav"))) +
                                   QLatin1Char('\n') + watchertext::leftAloneBeforeLine(1, folder) +
                                   QLatin1Char('\n'));
}

// A kept recording is either the recording whose decodes were logged or a
// new one, and its content says which: written further, it is taken again
// with what of it is in the log kept there; rewritten in place with another
// beginning (same inode, same size), it is a new recording, logged whole.
TEST_F(DirectoryWatcherTest, KeptRecordingIsTheOneLoggedOrANewOneByItsContent) {
    constexpr double kLoggedUntil = 3'900'000'000.5;
    const QString name = QStringLiteral("kept.wav");
    const struct {
        const char *what;
        std::function<void()> whileDown;
        std::function<QString()> line;
        std::optional<double> logged;
    } cases[] = {
        {"written further", [&] { write(name, 500, true); },
         [&] { return watchertext::grewWhileStoppedLine(path(name)); }, kLoggedUntil},
        {"rewritten in place, another first block",
         [&] {
             QFile file(path(name));
             ASSERT_TRUE(file.open(QIODevice::ReadWrite)); // the same inode and size
             ASSERT_EQ(file.write(QByteArray(1000, 'o')), 1000);
         },
         [&] { return watchertext::changedWhileStoppedLine(path(name)); }, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        startAfresh();
        earlierRun([&](DirectoryWatcher &earlier) {
            writeFile(name, QByteArray(1000, 'k'));
            for (int i = 0; i < 20 && queue.isEmpty(); ++i)
                earlier.CheckForNewFIleTimer_Action();
            ASSERT_EQ(queuedNames(), QStringList{name});
            earlier.noteLogged(path(name), kLoggedUntil);
            earlier.recordingFinished(path(name), RecordingOutcome::KeptCutShort);
        });
        const ino_t inode = QFileInfo(path(name)).exists() ? fileVersionOf(path(name))->inode : 0;
        c.whileDown();
        ASSERT_EQ(fileVersionOf(path(name))->inode, inode);
        queue.clear();
        decodeText.text.clear();
        const std::unique_ptr<DirectoryWatcher> next = laterRun();
        EXPECT_EQ(decodeText.text, c.line() + QLatin1Char('\n'));
        for (int i = 0; i < 20 && queue.isEmpty(); ++i)
            next->CheckForNewFIleTimer_Action();
        ASSERT_EQ(queuedNames(), QStringList{name});
        EXPECT_EQ(next->loggedUntil(path(name)), c.logged);
    }
}

// A record kept in part (a folder past the record's size limit) keeps every
// file seen but not yet handed over: one the program was watching when it
// stopped, and another user's headerless recording waiting its quiet time,
// are taken after the restart, though written before the record.
TEST_F(DirectoryWatcherTest, RecordKeptInPartKeepsTheFilesNotYetHandedOver) {
    const QString watched = QStringLiteral("watched.wav");
    const QString quiet = QStringLiteral("gqrx_20231114_221320_7100000_48000_fc.raw");
    const bool otherUser = test::canActAsAnotherUser();
    write(QStringLiteral("left.wav"), 10);
    std::optional<test::WithoutLeaseCapability> asAnOrdinaryUser;
    if (otherUser)
        asAnOrdinaryUser.emplace();
    earlierRun([&](DirectoryWatcher &earlier) {
        earlier.setRecordingCheck(gqrxNamesHeaderless);
        if (otherUser) {
            write(quiet, 1000);
            ASSERT_EQ(::chown(QFile::encodeName(path(quiet)).constData(), test::kNobody, test::kNobody), 0);
            for (int i = 0; i < 10; ++i)
                earlier.CheckForNewFIleTimer_Action();
            ASSERT_TRUE(earlier.record().files.contains(path(quiet)));
            ASSERT_TRUE(queue.isEmpty()) << "waits its quiet time";
        }
        write(watched, 1000);
        for (int i = 0; i < 3; ++i)
            earlier.CheckForNewFIleTimer_Action();
        ASSERT_EQ(earlier.currentNewFile(), path(watched));
    });
    // Past the limit: only what guards a file fits.
    const std::optional<FolderRecord> whole = WatchedFolderMemory(store()).takeEarlierRun();
    ASSERT_TRUE(whole.has_value());
    FolderRecord guards = *whole;
    guards.partial = true;
    guards.files.removeIf([](const auto &file) { return file.value().state == RecordState::LeftAlone; });
    const std::optional<FolderRecord> part = partOfRecord(*whole, encodeFolderRecord(guards).size());
    ASSERT_EQ(part, guards);
    writeBytes(store(), encodeFolderRecord(*part));
    QFile::remove(store() + QStringLiteral(" (changes)"));
    // Every file was written before the record: the time rule alone would leave them alone.
    const timespec old[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
    for (const QString &name : {watched, quiet, QStringLiteral("left.wav")})
        if (QFileInfo::exists(path(name))) {
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path(name)).constData(), old, 0), 0);
        }
    queue.clear();
    watcher.setRecordingCheck(gqrxNamesHeaderless);
    watcher.setMemoryStore(store());
    switchOn();
    ticks(30);
    QStringList expected{watched};
    if (otherUser)
        expected.prepend(quiet); // finished first
    EXPECT_EQ(queuedNames(), expected);
    EXPECT_EQ(record().files.value(path(QStringLiteral("left.wav"))).state, RecordState::LeftAlone);
    if (!otherUser)
        GTEST_SKIP() << "only root can give a file to another user; the file being watched held";
}

// Finished recordings are taken in the order they finished, whatever their
// names: one finished before a steady stream of arrivals whose names sort
// first, and still being written while it waits, waits no longer than its
// quiet time and the files that finished before it.
TEST_F(DirectoryWatcherTest, FinishedRecordingsAreTakenInTheOrderTheyFinishedWhateverTheirNames) {
    const struct {
        const char *what;
        const char *name;
        bool otherUser; // another user's headerless recording: waits its quiet time, 40 s
        int queuedBy;   // ticks after it was written
    } rows[] = {
        {"a finished recording of this user", "zz_finished.wav", false, 7},
        {"another user's finished headerless recording", "gqrx_20231114_221320_7100000_48000_fc.raw", true,
         40 + 2 * 7},
    };
    watcher.setRecordingCheck(gqrxNamesHeaderless);
    const test::WithoutLeaseCapability asAnOrdinaryUser;
    switchOn();
    ticks(1);
    int stream = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        if (row.otherUser && !test::canActAsAnotherUser())
            continue;
        queue.clear();
        const QString name = QString::fromLatin1(row.name);
        write(name, 1000);
        if (row.otherUser) {
            ASSERT_EQ(::chown(QFile::encodeName(path(name)).constData(), test::kNobody, test::kNobody), 0);
        }
        // A recorder starts a recording every other second, each written for
        // six seconds, under names that sort before it.
        int queuedAt = -1;
        for (int tick = 0; tick < 120 && queuedAt < 0; ++tick) {
            ticks(1, [&](int) {
                if (tick % 2 == 0)
                    write(QStringLiteral("SDRSharp_%1.wav").arg(stream++, 4, 10, QLatin1Char('0')), 100);
                for (int back = 1; back <= 3 && stream - back >= 0; ++back)
                    write(QStringLiteral("SDRSharp_%1.wav").arg(stream - back, 4, 10, QLatin1Char('0')), 100,
                          true);
            });
            if (queuedNames().contains(name))
                queuedAt = tick;
        }
        EXPECT_GE(queuedAt, 0) << "never taken";
        EXPECT_LE(queuedAt, row.queuedBy);
        if (row.otherUser) {
            EXPECT_GT(queue.size(), 1) << "the stream's finished recordings are taken while it waits";
        }
    }
}

TEST(ListingSchedule, ListsWhenTheFolderChangedOrMayHaveUnseenEntries) {
    const FileVersion still{4096, 1'000, 2, std::nullopt};
    FileVersion touched = still;
    touched.modifiedNs += 1;
    const QString a = QStringLiteral("/a");
    const struct Step {
        const char *what;
        int64_t passedMs;
        QString folder;
        std::optional<FileVersion> state;
        bool listAgainBefore;
        bool due;
    } steps[] = {
        {"the first scan", 1000, a, still, false, true},
        {"unchanged, within the settling time", 1000, a, still, false, true},
        {"unchanged, within the settling time still", 1000, a, still, false, true},
        {"unchanged and settled", 1000, a, still, false, false},
        {"unchanged and settled, again", 1000, a, still, false, false},
        {"an entry was taken before", 1000, a, still, true, true},
        {"unchanged after that", 1000, a, still, false, false},
        {"the folder changed", 1000, a, touched, false, true},
        {"settling after the change", 2000, a, touched, false, true},
        {"settled after the change", 1000, a, touched, false, false},
        {"another folder", 1000, QStringLiteral("/b"), touched, false, true},
        {"a folder that cannot be looked at", 5000, QStringLiteral("/b"), std::nullopt, false, true},
        {"nor now", 5000, QStringLiteral("/b"), std::nullopt, false, true},
        {"back, settling", 1000, a, still, false, true},
        {"settled", 3000, a, still, false, false},
        {"nearly five minutes without a listing", 296'999, a, still, false, false},
        {"five minutes without a listing", 1, a, still, false, true},
        {"listed a moment ago", 1000, a, still, false, false},
    };
    ListingSchedule schedule;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        schedule.passed(step.passedMs);
        if (step.listAgainBefore)
            schedule.listAgain();
        EXPECT_EQ(schedule.due(step.folder, step.state), step.due);
    }
}

// While the folder is not listed (nothing made, removed or renamed in it for
// a while), a handled file written in place is still a new version, and a
// new file still found.
TEST_F(DirectoryWatcherTest, QuietFolderStillShowsRewrittenAndNewFiles) {
    switchOn();
    ticks(1);
    const QString name = QStringLiteral("kept.wav");
    write(name, 1000);
    ticks(10);
    ASSERT_EQ(queuedNames(), QStringList({name}));
    watcher.recordingFinished(path(name), RecordingOutcome::KeptCutShort);
    ticks(30);
    write(name, 500, true);
    ticks(7);
    EXPECT_EQ(queuedNames(), QStringList({name, name}));
    watcher.recordingFinished(path(name));
    ticks(30);
    write(QStringLiteral("new.wav"), 1000);
    ticks(7);
    EXPECT_EQ(queuedNames(), QStringList({name, name, QStringLiteral("new.wav")}));
}

// What a run leaves in the record of the folder decides what the next run
// takes when watching starts: recordings it had not finished are taken again
// at once; files written, renamed, changed or copied back while it was not
// running are watched like any new file (one still being written is taken
// only once finished); files unchanged since are left alone, with one line.
TEST_F(DirectoryWatcherTest, NextRunTakesWhatArrivedChangedOrWasUnfinishedWhileItWasNotRunning) {
    write(QStringLiteral("untouched.wav"), 10);
    write(QStringLiteral("untouched.txt"), 10);
    earlierRun([&](DirectoryWatcher &earlier) {
        for (const char *name : {"interrupted.wav", "queued.wav", "finished.wav", "copied.wav", "gone.wav"})
            write(QString::fromLatin1(name), 10);
        for (int i = 0; i < 60 && queue.size() < 5; ++i)
            earlier.CheckForNewFIleTimer_Action();
        ASSERT_EQ(queue.size(), 5);
        for (const char *name : {"finished.wav", "copied.wav", "gone.wav"})
            earlier.recordingFinished(path(QString::fromLatin1(name)));
    });
    // While the program is not running.
    write(QStringLiteral("arrived.wav"), 10);
    write(QStringLiteral("finished.wav"), 10, true); // reopened and appended to
    write(QStringLiteral("late.wav.part"), 10);
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("late.wav.part")), path(QStringLiteral("late.wav"))));
    copyBackWithItsTime(QStringLiteral("copied.wav"), QByteArray(10, 'y'));
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("gone.wav"))));
    write(QStringLiteral("a_writing.wav"), 10);
    queue.clear();
    decodeText.text.clear();

    watcher.setMemoryStore(store());
    switchOn();
    EXPECT_EQ(queuedNames(), QStringList({QStringLiteral("interrupted.wav"), QStringLiteral("queued.wav")}));
    EXPECT_EQ(decodeText.text,
              watchertext::changedWhileStoppedLine(path(QStringLiteral("copied.wav"))) + QLatin1Char('\n') +
                  watchertext::grewWhileStoppedLine(path(QStringLiteral("finished.wav"))) +
                  QLatin1Char('\n') + watchertext::takenAgainLine(path(QStringLiteral("interrupted.wav"))) +
                  QLatin1Char('\n') + watchertext::takenAgainLine(path(QStringLiteral("queued.wav"))) +
                  QLatin1Char('\n') + watchertext::leftAloneBeforeLine(2, folder) + QLatin1Char('\n'));
    // The recorder still writes one of them: it is not taken, and holds up
    // none of the others, which are taken in the order they finished.
    ticks(8, [&](int) { write(QStringLiteral("a_writing.wav"), 10, true); });
    EXPECT_FALSE(queuedNames().contains(QStringLiteral("a_writing.wav")));
    ticks(40);
    EXPECT_EQ(queuedNames(), QStringList({QStringLiteral("interrupted.wav"), QStringLiteral("queued.wav"),
                                          QStringLiteral("copied.wav"), QStringLiteral("arrived.wav"),
                                          QStringLiteral("finished.wav"), QStringLiteral("late.wav"),
                                          QStringLiteral("a_writing.wav")}));
    // Removed by someone else: kept for its return.
    EXPECT_EQ(record().files.value(path(QStringLiteral("gone.wav"))).state, RecordState::Done);

    // Finished in this run, unchanged files are left alone by the next.
    for (const QString &file : queue.iqFilesToOpen())
        watcher.recordingFinished(file);
    queue.clear();
    DirectoryWatcher third{host, queue, settings, dialogs, decodeText};
    third.setRecordingCheck(everyFileARecording);
    third.setMemoryStore(store());
    ASSERT_TRUE(third._FileMonitorIQFileDirectory_Action());
    for (int i = 0; i < 20; ++i)
        third.CheckForNewFIleTimer_Action();
    EXPECT_TRUE(queue.isEmpty());
}

// A folder without a record (the first start, or a record of another
// folder): everything there is left alone, and remembered so.
TEST_F(DirectoryWatcherTest, FolderWithoutARecordIsLeftAloneAndRecorded) {
    write(QStringLiteral("old.wav"), 10);
    earlierRun([&](DirectoryWatcher &) {});
    write(QStringLiteral("while_down.wav"), 10);
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("other")));
    settings.prefsIqMonitorDirectory = root.filePath(QStringLiteral("other"));
    watcher.setMemoryStore(store());
    switchOn();
    ticks(10);
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(record().folder, root.filePath(QStringLiteral("other")));
    EXPECT_TRUE(record().files.isEmpty());
}

// A copy put back under a handled name with its old size and modification
// time (cp -p, rsync -t, a move from another folder) is a new version when
// its bytes differ; with the same bytes (a backup put back) it is not.
TEST_F(DirectoryWatcherTest, CopyWithTheSameSizeAndTimeIsANewVersionOnlyWhenItsBytesDiffer) {
    switchOn();
    ticks(1);
    write(QStringLiteral("c.wav"), 1000);
    ticks(10);
    ASSERT_EQ(queuedNames(), QStringList({QStringLiteral("c.wav")}));
    watcher.recordingFinished(path(QStringLiteral("c.wav")));
    copyBackWithItsTime(QStringLiteral("c.wav"));
    ticks(10);
    EXPECT_EQ(queuedNames(), QStringList({QStringLiteral("c.wav")}));
    copyBackWithItsTime(QStringLiteral("c.wav"), QByteArray(1000, 'z'));
    ticks(10);
    EXPECT_EQ(queuedNames(), QStringList({QStringLiteral("c.wav"), QStringLiteral("c.wav")}));
}

// Changes of a file's status are no new recording, for a file left alone
// and for one processed (and kept, Delete off) alike, while the program runs
// and while it is not running: permissions, a hard link a backup tool makes,
// its time moved back, a rename away and back.
TEST_F(DirectoryWatcherTest, StatusChangedOnlyIsNoNewRecordingInARunOrAcrossARestart) {
    write(QStringLiteral("left.wav"), 10);
    earlierRun([&](DirectoryWatcher &earlier) {
        write(QStringLiteral("done.wav"), 10);
        for (int i = 0; i < 30 && queue.isEmpty(); ++i)
            earlier.CheckForNewFIleTimer_Action();
        ASSERT_EQ(queuedNames(), QStringList({QStringLiteral("done.wav")}));
        earlier.recordingFinished(path(QStringLiteral("done.wav")));
    });
    queue.clear();
    int round = 0;
    const auto changeStatus = [&] {
        ++round;
        for (const char *name : {"left.wav", "done.wav"}) {
            const QString file = path(QString::fromLatin1(name));
            const QByteArray native = QFile::encodeName(file);
            ASSERT_EQ(::chmod(native.constData(), round % 2 ? 0600 : 0644), 0);
            const QByteArray link =
                QFile::encodeName(root.filePath(QStringLiteral("backup-%1-").arg(round))) + name;
            ASSERT_EQ(::link(native.constData(), link.constData()), 0);
            const timespec times[2] = {{1'600'000'000 + round, 0}, {1'600'000'000 + round, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
            const QString away = root.filePath(QStringLiteral("away"));
            ASSERT_TRUE(QFile::rename(file, away));
            ASSERT_TRUE(QFile::rename(away, file));
        }
    };
    changeStatus(); // while the program is not running
    decodeText.text.clear();
    watcher.setMemoryStore(store());
    switchOn();
    EXPECT_EQ(decodeText.text, watchertext::leftAloneBeforeLine(1, folder) + QLatin1Char('\n'))
        << "left.wav alone";
    ticks(10);
    changeStatus(); // while it runs
    ticks(10);
    EXPECT_TRUE(queue.isEmpty()) << queuedNames().join(QLatin1Char(' ')).toStdString();

    // Nor at the next start, after both.
    changeStatus();
    const std::unique_ptr<DirectoryWatcher> third = laterRun();
    for (int i = 0; i < 10; ++i)
        third->CheckForNewFIleTimer_Action();
    EXPECT_TRUE(queue.isEmpty()) << queuedNames().join(QLatin1Char(' ')).toStdString();
}

// A recording kept with its reason stays remembered as kept: taken again
// when it changes, in this run or after a restart; one kept because the
// decode log could not be written is taken again when the log can be
// written, at the next start or once a log works in the same run.
TEST_F(DirectoryWatcherTest, KeptRecordingsAreRememberedWithTheirReasonAndTakenAgain) {
    bool logWorks = false;
    earlierRun([&](DirectoryWatcher &earlier) {
        earlier.setDecodeLogCheck([&] { return logWorks; });
        for (const char *name : {"cut.wav", "grew.wav", "log1.wav", "log2.wav"})
            write(QString::fromLatin1(name), 10);
        for (int i = 0; i < 60 && queue.size() < 4; ++i)
            earlier.CheckForNewFIleTimer_Action();
        ASSERT_EQ(queue.size(), 4);
        earlier.recordingFinished(path(QStringLiteral("cut.wav")), RecordingOutcome::KeptCutShort);
        earlier.recordingFinished(path(QStringLiteral("grew.wav")), RecordingOutcome::KeptGrew);
        earlier.recordingFinished(path(QStringLiteral("log1.wav")), RecordingOutcome::KeptForLog);
        earlier.recordingFinished(path(QStringLiteral("log2.wav")), RecordingOutcome::KeptForLog);
    });
    const std::optional<FolderRecord> stored = WatchedFolderMemory(store()).takeEarlierRun();
    ASSERT_TRUE(stored.has_value());
    const RecordEntry cut = stored->files.value(path(QStringLiteral("cut.wav")));
    EXPECT_EQ(cut.state, RecordState::Kept);
    EXPECT_EQ(cut.reason, QStringLiteral("cut short"));
    const RecordEntry log1 = stored->files.value(path(QStringLiteral("log1.wav")));
    EXPECT_EQ(log1.state, RecordState::KeptForLog);
    EXPECT_EQ(log1.reason, QStringLiteral("the decode log could not be written"));
    queue.clear();
    decodeText.text.clear();

    // The log still fails at the next start: nothing is taken; then the
    // recorder completes the cut-short file, and the log works again.
    watcher.setDecodeLogCheck([&] { return logWorks; });
    watcher.setMemoryStore(store());
    switchOn();
    ticks(10);
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(decodeText.text, QString()) << "kept files wait for a change: none is left alone";
    write(QStringLiteral("cut.wav"), 10, true);
    ticks(10);
    EXPECT_EQ(queuedNames(), QStringList({QStringLiteral("cut.wav")}));
    logWorks = true;
    watcher.decodeLogWorksAgain();
    EXPECT_EQ(queuedNames(), QStringList({QStringLiteral("cut.wav"), QStringLiteral("log1.wav"),
                                          QStringLiteral("log2.wav")}));
    EXPECT_TRUE(decodeText.text.endsWith(watchertext::retakenForLogLine(path(QStringLiteral("log2.wav"))) +
                                         QLatin1Char('\n')));
    ticks(10);
    EXPECT_EQ(queue.size(), 3);

    // Kept for the log again, and the log works at the next start.
    watcher.recordingFinished(path(QStringLiteral("log1.wav")), RecordingOutcome::KeptForLog);
    queue.clear();
    DirectoryWatcher third{host, queue, settings, dialogs, decodeText};
    third.setRecordingCheck(everyFileARecording);
    third.setMemoryStore(store());
    ASSERT_TRUE(third._FileMonitorIQFileDirectory_Action());
    EXPECT_EQ(queuedNames(), QStringList({QStringLiteral("cut.wav"), QStringLiteral("log2.wav"),
                                          QStringLiteral("log1.wav")}))
        << "in progress, then kept for the log";
}

// A record kept for a folder that is not the one there now (made again,
// another disk, a restored copy) is no record of it: its files are left
// alone, with a line saying why. A folder found empty (a disk not mounted
// yet, its files moved aside) keeps its record for when they are back; so
// does a file seen to leave: back, it is judged as the file it was.
TEST_F(DirectoryWatcherTest, RecordIsOfTheFolderItselfAndOutlivesARunThatFindsItEmpty) {
    const QString aside = root.filePath(QStringLiteral("aside"));
    constexpr double kLoggedUntil = 3'900'000'000.5; // of kept.wav, when it was kept
    // The folder's files moved aside, an empty folder in its place; and back.
    const auto moveAside = [&] {
        ASSERT_TRUE(QDir(root.path()).rename(QStringLiteral("watched"), QStringLiteral("aside")));
        ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("watched")));
    };
    const auto moveBack = [&] {
        ASSERT_TRUE(QDir(folder).removeRecursively());
        ASSERT_TRUE(QDir(root.path()).rename(QStringLiteral("aside"), QStringLiteral("watched")));
    };
    // The three files moved out of the folder, a file of another name there
    // still; and back.
    const QStringList three = {QStringLiteral("left.wav"), QStringLiteral("done.wav"),
                               QStringLiteral("kept.wav")};
    const auto moveFilesOut = [&] {
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("aside")));
        for (const QString &name : three)
            ASSERT_TRUE(QFile::rename(path(name), aside + QLatin1Char('/') + name));
    };
    const auto moveFilesBack = [&] {
        for (const QString &name : three)
            ASSERT_TRUE(QFile::rename(aside + QLatin1Char('/') + name, path(name)));
    };
    const auto tickWatcher = [](DirectoryWatcher &watcher) {
        for (int i = 0; i < 20; ++i)
            watcher.CheckForNewFIleTimer_Action();
    };
    const struct {
        const char *what;
        std::function<void()> whileDown;                    // before the next run
        std::function<void(DirectoryWatcher &)> duringNext; // while the next run watches
        std::function<void()> betweenRuns;                  // after it, before the one after
        QStringList queued;                                 // by the run after the next
        QString lines;                                      // shown by the next run
    } cases[] = {
        {"folder replaced",
         [&] {
             ASSERT_TRUE(QDir(folder).removeRecursively());
             ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("watched")));
             for (const char *name : {"left.wav", "done.wav", "kept.wav", "archive.wav"})
                 write(QString::fromLatin1(name), 20);
         },
         {},
         {},
         {},
         watchertext::otherFolderLine(folder) + QLatin1Char('\n') + watchertext::leftAloneLine(4, folder) +
             QLatin1Char('\n')},
        {"folder empty for one run",
         moveAside,
         {},
         [&] {
             moveBack();
             write(QStringLiteral("kept.wav"), 10, true); // completed meanwhile
         },
         {QStringLiteral("kept.wav")},
         QString()},
        {"folder empty at the start, its files back while watched",
         moveAside,
         [&](DirectoryWatcher &) { moveBack(); },
         {},
         {},
         QString()},
        {"stand-in with a recording, then the real folder",
         moveAside,
         [&](DirectoryWatcher &next) {
             write(QStringLiteral("arrived.wav"), 10);
             tickWatcher(next);
             next.recordingFinished(path(QStringLiteral("arrived.wav")));
             queue.clear();
         },
         [&] {
             moveBack();
             write(QStringLiteral("kept.wav"), 10, true); // completed meanwhile
             write(QStringLiteral("while_down.wav"), 10);
         },
         {QStringLiteral("kept.wav"), QStringLiteral("while_down.wav")},
         QString()},
        {"moved out while watched, back while down",
         [] {},
         [&](DirectoryWatcher &) { moveFilesOut(); },
         [&] {
             moveFilesBack();
             write(QStringLiteral("kept.wav"), 10, true); // completed meanwhile
         },
         {QStringLiteral("kept.wav")},
         watchertext::leftAloneBeforeLine(2, folder) + QLatin1Char('\n')},
        {"moved out and back while watched, Delete off",
         [] {},
         [&](DirectoryWatcher &next) {
             moveFilesOut();
             tickWatcher(next);
             moveFilesBack();
         },
         {},
         {},
         watchertext::leftAloneBeforeLine(2, folder) + QLatin1Char('\n')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        startAfresh();
        QDir(aside).removeRecursively();
        write(QStringLiteral("left.wav"), 10);
        write(QStringLiteral("other.wav"), 10);
        earlierRun([&](DirectoryWatcher &earlier) {
            write(QStringLiteral("done.wav"), 10);
            write(QStringLiteral("kept.wav"), 10);
            for (int i = 0; i < 60 && queue.size() < 2; ++i)
                earlier.CheckForNewFIleTimer_Action();
            ASSERT_EQ(queue.size(), 2);
            earlier.recordingFinished(path(QStringLiteral("done.wav")));
            earlier.noteLogged(path(QStringLiteral("kept.wav")), kLoggedUntil);
            earlier.recordingFinished(path(QStringLiteral("kept.wav")), RecordingOutcome::KeptCutShort);
        });
        queue.clear();
        c.whileDown();
        decodeText.text.clear();
        {
            const std::unique_ptr<DirectoryWatcher> next = laterRun();
            for (int i = 0; i < 20; ++i)
                next->CheckForNewFIleTimer_Action();
            if (c.duringNext) {
                c.duringNext(*next);
                tickWatcher(*next);
            }
        }
        EXPECT_TRUE(queue.isEmpty()) << queuedNames().join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(decodeText.text, c.lines);
        if (c.betweenRuns)
            c.betweenRuns();
        const std::unique_ptr<DirectoryWatcher> after = laterRun();
        for (int i = 0; i < 20; ++i)
            after->CheckForNewFIleTimer_Action();
        EXPECT_EQ(queuedNames(), c.queued);
        if (c.queued.contains(QStringLiteral("kept.wav"))) {
            EXPECT_EQ(after->loggedUntil(path(QStringLiteral("kept.wav"))), kLoggedUntil)
                << "what of it is in the log stays there once";
        }
        queue.clear();
    }
}

// A damaged record loses the word of some files: each is taken only when it
// was written after the record was, otherwise left alone; lines say which.
// A record of no bytes is damaged, and so are changes that followed the
// record and are missing or belong to another record.
TEST_F(DirectoryWatcherTest, DamagedRecordTakesOnlyFilesWrittenAfterIt) {
    constexpr int64_t kRecordWritten = 1'700'000'000;
    const auto setModified = [](const QString &file, int64_t seconds) {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    };
    // Left alone when the record was written whole; kept.wav taken and kept
    // after, which only the changes hold.
    const QStringList names = {QStringLiteral("left1.wav"), QStringLiteral("left2.wav"),
                               QStringLiteral("left3.wav")};
    const QString kept = QStringLiteral("kept.wav");
    const QString changes = store() + QStringLiteral(" (changes)");
    // The last is no damage: a record kept in part holds what matters and
    // its time, and the files it does not hold are judged by the same rule,
    // without lines naming them.
    enum class Damage { CutShort, Unreadable, Empty, ChangesRemoved, ChangesOfAnother, KeptInPart };
    const struct {
        const char *what;
        Damage damage;
    } cases[] = {{"record cut short", Damage::CutShort},
                 {"record unreadable", Damage::Unreadable},
                 {"record of 0 bytes", Damage::Empty},
                 {"changes removed", Damage::ChangesRemoved},
                 {"changes of another record", Damage::ChangesOfAnother},
                 {"record kept in part (a folder past the limit)", Damage::KeptInPart}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        startAfresh();
        for (const QString &name : names)
            write(name, 10);
        earlierRun([&](DirectoryWatcher &earlier) {
            write(kept, 10);
            for (int i = 0; i < 20 && queue.isEmpty(); ++i)
                earlier.CheckForNewFIleTimer_Action();
            ASSERT_EQ(queuedNames(), QStringList{kept});
            earlier.recordingFinished(path(kept), RecordingOutcome::KeptCutShort);
        });
        QByteArray bytes = readBytes(store());
        ASSERT_FALSE(bytes.contains(QFile::encodeName(path(kept)))) << "kept.wav is in the changes only";
        QStringList lost = {kept};
        switch (c.damage) {
        case Damage::CutShort: {
            // Cut in the middle of an entry: that one and those after it are lost.
            const qsizetype cut = bytes.indexOf(QFile::encodeName(path(names[1])));
            ASSERT_GT(cut, 0);
            for (const QString &name : names)
                if (bytes.indexOf(QFile::encodeName(path(name))) >= cut)
                    lost << name;
            writeBytes(store(), bytes.left(cut + 5));
            break;
        }
        case Damage::Unreadable: writeBytes(store(), QByteArray("\x01\x02 not a record")); break;
        case Damage::Empty: writeBytes(store(), QByteArray()); break;
        case Damage::ChangesRemoved: ASSERT_TRUE(QFile::remove(changes)); break;
        case Damage::ChangesOfAnother: {
            QByteArray other = readBytes(changes);
            const qsizetype hash = other.indexOf('\n') + 1;
            other[hash] = other[hash] == '0' ? '1' : '0';
            writeBytes(changes, other);
            break;
        }
        case Damage::KeptInPart: {
            const std::optional<FolderRecord> whole = WatchedFolderMemory(store()).takeEarlierRun();
            ASSERT_TRUE(whole.has_value());
            // Past the limit with the files left alone: only what guards a file fits.
            FolderRecord guards = *whole;
            guards.partial = true;
            guards.files.removeIf(
                [](const auto &file) { return file.value().state == RecordState::LeftAlone; });
            const std::optional<FolderRecord> part = partOfRecord(*whole, encodeFolderRecord(guards).size());
            ASSERT_EQ(part, guards);
            writeBytes(store(), encodeFolderRecord(*part));
            ASSERT_TRUE(QFile::remove(changes));
            lost.clear();
            break;
        }
        }
        if (c.damage == Damage::Unreadable || c.damage == Damage::Empty)
            lost << names;
        lost.sort();
        setModified(store(), kRecordWritten);
        if (QFileInfo::exists(changes))
            setModified(changes, kRecordWritten);
        for (const QString &name : names + QStringList{kept})
            setModified(path(name), kRecordWritten - 100);
        write(QStringLiteral("arrived.wav"), 10);
        setModified(path(QStringLiteral("arrived.wav")), kRecordWritten + 100);
        queue.clear();
        decodeText.text.clear();

        const std::unique_ptr<DirectoryWatcher> next = laterRun();
        for (int i = 0; i < 20; ++i)
            next->CheckForNewFIleTimer_Action();
        EXPECT_EQ(queuedNames(), QStringList({QStringLiteral("arrived.wav")}));
        if (c.damage == Damage::KeptInPart) {
            EXPECT_FALSE(decodeText.text.contains(QStringLiteral("was damaged")))
                << decodeText.text.toStdString();
            EXPECT_EQ(next->record().files.value(path(kept)).state, RecordState::Kept);
            EXPECT_TRUE(decodeText.text.contains(watchertext::leftAloneBeforeLine(3, folder)))
                << decodeText.text.toStdString();
            queue.clear();
            continue;
        }
        EXPECT_TRUE(decodeText.text.contains(
            watchertext::damagedRecordTakenLine(folder, {QStringLiteral("arrived.wav")})))
            << decodeText.text.toStdString();
        EXPECT_TRUE(decodeText.text.contains(watchertext::damagedRecordLeftAloneLine(folder, lost)))
            << decodeText.text.toStdString();
        EXPECT_TRUE(decodeText.text.contains(watchertext::leftAloneBeforeLine(4, folder)))
            << decodeText.text.toStdString();
        queue.clear();
    }
}

// A headerless recording whose first part was processed and deleted: where
// its data ended is kept in the record, so that its rest, written under the
// same name, is told it in the same run and across a restart alike.
TEST_F(DirectoryWatcherTest, HeaderlessRecordingKeepsWhereItsDataEndedForItsRest) {
    constexpr double kEnd = 1'700'000'009.5;
    const QString name = QStringLiteral("gqrx_20231114_221320_7100000_48000_fc.raw");
    const struct {
        const char *what;
        bool seenGone; // a scan saw the first part gone before the program stopped
        bool restart;  // the program stops after the first part, and starts again
        bool restWhileDown;
    } cases[] = {
        {"headerless, rest in the same run", true, false, false},
        {"headerless across a restart, rest while down", true, true, true},
        {"headerless across a restart, stopped before a scan, rest while down", false, true, true},
        {"headerless across a restart, rest after the start", false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        startAfresh();
        auto first = laterRun();
        first->CheckForNewFIleTimer_Action();
        write(name, 900);
        for (int i = 0; i < 20 && queue.isEmpty(); ++i)
            first->CheckForNewFIleTimer_Action();
        ASSERT_EQ(queuedNames(), QStringList({name}));
        EXPECT_EQ(first->headerlessEndBefore(path(name)), std::nullopt);
        // Processed to its end and deleted.
        first->noteHeaderlessEnd(path(name), kEnd);
        ASSERT_TRUE(QFile::remove(path(name)));
        first->recordingFinished(path(name));
        queue.clear();
        if (c.seenGone)
            first->CheckForNewFIleTimer_Action();
        if (c.restart)
            first.reset();
        if (c.restWhileDown)
            write(name, 300);
        auto next = c.restart ? laterRun() : std::move(first);
        next->CheckForNewFIleTimer_Action();
        if (!c.restWhileDown)
            write(name, 300);
        for (int i = 0; i < 20 && queue.isEmpty(); ++i)
            next->CheckForNewFIleTimer_Action();
        ASSERT_EQ(queuedNames(), QStringList({name}));
        EXPECT_EQ(next->headerlessEndBefore(path(name)), kEnd);
        // Its rest processed to its end and kept: the next part starts after it.
        next->noteHeaderlessEnd(path(name), kEnd + 3);
        next->recordingFinished(path(name), RecordingOutcome::KeptCutShort);
        next.reset();
        const std::optional<FolderRecord> stored = WatchedFolderMemory(store()).takeEarlierRun();
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->files.value(path(name)).fedUntil, kEnd + 3);
    }
}

// Stopped or taken out of the queue by Abort: not taken again after a
// restart, unless it changes.
TEST_F(DirectoryWatcherTest, AbortedRecordingsAreNotTakenAgainAfterARestart) {
    earlierRun([&](DirectoryWatcher &earlier) {
        write(QStringLiteral("stopped.wav"), 10);
        write(QStringLiteral("removed.wav"), 10);
        for (int i = 0; i < 30 && queue.size() < 2; ++i)
            earlier.CheckForNewFIleTimer_Action();
        ASSERT_EQ(queue.size(), 2);
        earlier.recordingFinished(path(QStringLiteral("stopped.wav")), RecordingOutcome::Aborted);
        earlier.recordingFinished(path(QStringLiteral("removed.wav")), RecordingOutcome::Aborted);
    });
    queue.clear();
    write(QStringLiteral("removed.wav"), 10, true);
    watcher.setMemoryStore(store());
    switchOn();
    ticks(10);
    EXPECT_EQ(queuedNames(), QStringList({QStringLiteral("removed.wav")}));
}

// The record cannot be written: said once, and once more when it can be
// written again. A damaged record loses what cannot be read, never writes
// it back; a file that is no record at all is set aside.
TEST_F(DirectoryWatcherTest, RecordThatCannotBeWrittenOrReadIsReportedOnce) {
    const QString blocked = root.filePath(QStringLiteral("blocked/memory"));
    watcher.setMemoryStore(blocked);
    switchOn();
    ticks(1);
    for (const char *name : {"a.wav", "b.wav"})
        write(QString::fromLatin1(name), 10);
    ticks(20);
    ASSERT_EQ(queue.size(), 2);
    watcher.recordingFinished(path(QStringLiteral("a.wav")));
    EXPECT_EQ(decodeText.text.count(QStringLiteral("Could not note the recordings in progress")), 1)
        << decodeText.text.toStdString();
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("blocked")));
    watcher.recordingFinished(path(QStringLiteral("b.wav")));
    write(QStringLiteral("c.wav"), 10);
    ticks(10);
    EXPECT_EQ(decodeText.text.count(memorytext::writtenAgain()), 1) << decodeText.text.toStdString();
    EXPECT_EQ(decodeText.text.count(QStringLiteral("Could not note")), 1);

    // Damaged bytes in the record (where c.wav's entry was written, the
    // whole record or its changes): the readable rest is kept.
    static const char damaged[] = "\xff\xfe/watched/\xc3(bad\0done 1 2 3 4 5 -\0\0";
    const QByteArray garbage(damaged, sizeof damaged - 1);
    const QByteArray entryOfC = QFile::encodeName(path(QStringLiteral("c.wav")));
    const QString changes = blocked + QStringLiteral(" (changes)");
    const QString holder = readBytes(blocked).contains(entryOfC) ? blocked : changes;
    QByteArray bytes = readBytes(holder);
    // In the changes, before the change that holds the entry: its kind, its length and a colon.
    const qsizetype at =
        holder == blocked
            ? bytes.indexOf(entryOfC)
            : bytes.lastIndexOf('S', bytes.lastIndexOf(":ALE Harrower", bytes.indexOf(entryOfC)));
    ASSERT_GT(at, 0);
    bytes.insert(at, garbage);
    writeBytes(holder, bytes);
    decodeText.text.clear();
    DirectoryWatcher next{host, queue, settings, dialogs, decodeText};
    next.setRecordingCheck(everyFileARecording);
    next.setMemoryStore(blocked);
    EXPECT_EQ(decodeText.text, memorytext::dropped(1, blocked) + QLatin1Char('\n'));
    queue.clear();
    ASSERT_TRUE(next._FileMonitorIQFileDirectory_Action());
    EXPECT_EQ(queuedNames(), QStringList({QStringLiteral("c.wav")})) << "still in progress";
    EXPECT_FALSE(readBytes(blocked).contains("\xef\xbf\xbd")) << "no replacement characters written back";
    EXPECT_FALSE(readBytes(blocked).contains("bad"));

    // Not a record at all.
    static const char noRecord[] = "\x01\x02 not a record";
    writeBytes(blocked, QByteArray(noRecord, sizeof noRecord - 1));
    decodeText.text.clear();
    DirectoryWatcher fourth{host, queue, settings, dialogs, decodeText};
    fourth.setRecordingCheck(everyFileARecording);
    fourth.setMemoryStore(blocked);
    EXPECT_EQ(decodeText.text,
              memorytext::setAside(blocked, blocked + QStringLiteral(" (unreadable)")) + QLatin1Char('\n'));
    EXPECT_FALSE(QFileInfo::exists(blocked));
    EXPECT_EQ(readBytes(blocked + QStringLiteral(" (unreadable)")),
              QByteArray(noRecord, sizeof noRecord - 1));
}

// A name whose bytes are not UTF-8 cannot be handed back to the file system:
// said once, and the files behind it go on. A stored folder path of that kind
// is named as the reason watching cannot start.
TEST_F(DirectoryWatcherTest, NamesThatAreNotUtf8AreReportedNeverIgnoredSilently) {
    switchOn();
    ticks(1);
    const QByteArray raw = QFile::encodeName(folder) + QByteArray("/rec\xff\xfe.raw");
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "abc", 3), 3);
    ::close(fd);
    write(QStringLiteral("z.wav"), 10);
    ticks(20);
    EXPECT_EQ(queuedNames(), QStringList({QStringLiteral("z.wav")}));
    const QString shown =
        folder + QStringLiteral("/rec") + QFile::decodeName(QByteArray("\xff\xfe")) + QStringLiteral(".raw");
    EXPECT_EQ(decodeText.text, watchertext::undecodableNameLine(shown) + QLatin1Char('\n'));

    const QString badFolder = QFile::decodeName(QFile::encodeName(root.path()) + QByteArray("/w\xff"));
    ASSERT_EQ(::mkdir((QFile::encodeName(root.path()) + QByteArray("/w\xff")).constData(), 0755), 0);
    ASSERT_TRUE(watcher._FileMonitorIQFileDirectory_Action()); // off
    settings.prefsIqMonitorDirectory = badFolder;
    dialogs.messages.clear();
    ASSERT_TRUE(watcher._FileMonitorIQFileDirectory_Action());
    EXPECT_EQ(dialogs.messages, QStringList({watchertext::undecodableFolder(badFolder)}));
    // Qt cannot remove what it cannot name.
    EXPECT_EQ(::unlink(raw.constData()), 0);
    EXPECT_EQ(::rmdir((QFile::encodeName(root.path()) + QByteArray("/w\xff")).constData()), 0);
}

TEST_F(DirectoryWatcherTest, VanishedFileAndSubFolderDoNotBlockLaterFiles) {
    switchOn();
    ticks(1);
    write(QStringLiteral("p.wav"), 10);
    EXPECT_EQ(ticks(1).last(), watchertext::foundNewFile(QStringLiteral("p.wav")));
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("p.wav"))));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("a_sub")));
    write(QStringLiteral("q.wav"), 10);

    // The vanished file is forgotten and the same tick takes the next file,
    // passing over the sub-folder listed before it.
    EXPECT_EQ(ticks(1).last(), watchertext::foundNewFile(QStringLiteral("q.wav")));
    EXPECT_EQ(ticks(5), waitTexts(QStringLiteral("q.wav")));
    ticks(10);
    EXPECT_EQ(queuedNames(), QStringList({QStringLiteral("q.wav")}));
    EXPECT_FALSE(record().files.contains(path(QStringLiteral("a_sub"))));
    EXPECT_TRUE(decodeText.text.isEmpty());
}

TEST_F(DirectoryWatcherTest, HiddenAndPartialFilesFollowTheSameRules) {
    switchOn();
    ticks(1);
    // A recorder writes under a temporary name and renames when done.
    write(QStringLiteral("rec.wav.part"), 10);
    ticks(2, [&](int) { write(QStringLiteral("rec.wav.part"), 10, true); });
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("rec.wav.part")), path(QStringLiteral("rec.wav"))));
    write(QStringLiteral(".hidden.wav"), 10);
    ticks(20);
    QStringList queued = queuedNames();
    queued.sort();
    EXPECT_EQ(queued, QStringList({QStringLiteral(".hidden.wav"), QStringLiteral("rec.wav")}));
}

TEST_F(DirectoryWatcherTest, FinishedFileThatCannotBeOpenedIsReportedOnceAndSkipped) {
    watcher.setOpenProbe([](const QString &file, DirectoryWatcher::OpenKind kind) {
        if (kind == DirectoryWatcher::OpenKind::BinaryReadOnly && file.endsWith(QStringLiteral("bad.wav")))
            throw IoError(5, QStringLiteral("denied"));
    });
    switchOn();
    ticks(1);
    write(QStringLiteral("bad.wav"), 10);
    write(QStringLiteral("good.wav"), 10);
    ticks(20);
    EXPECT_EQ(queuedNames(), QStringList({QStringLiteral("good.wav")}));
    EXPECT_EQ(decodeText.text, QDir::toNativeSeparators(path(QStringLiteral("bad.wav"))) +
                                   QStringLiteral(" cannot be opened, perhaps it is still in use? Skipping.\n"
                                                  "Error: 5 denied\n"));
}

TEST_F(DirectoryWatcherTest, FailedSnapshotShowsItsMessageAndLeavesWatchingOff) {
    write(QStringLiteral("plain"), 1);
    const QString missing = root.filePath(QStringLiteral("missing"));
    const QString plain = path(QStringLiteral("plain"));
    const QString malformed = folder + QChar(u'\0') + QStringLiteral("x");
    const struct {
        QString path;
        QString message;
    } cases[] = {{missing, watchertext::doesNotExist(missing)},
                 {QString(), watchertext::doesNotExist(QString())},
                 {plain, watchertext::notADirectory(plain)},
                 {malformed, watchertext::couldNotOpenDirectory(malformed)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        dialogs.messages.clear();
        settings.prefsIqMonitorDirectory = c.path;
        EXPECT_TRUE(watcher._FileMonitorIQFileDirectory_Action());
        EXPECT_EQ(dialogs.messages, QStringList({c.message}));
        EXPECT_FALSE(watcher.checkingForNewFiles());
    }
    EXPECT_TRUE(host.checkMarks.isEmpty());
    EXPECT_EQ(ticks(1), QStringList({QString()}));
}

TEST_F(DirectoryWatcherTest, RemovedFolderIsReportedAtEveryTickUntilItReturns) {
    switchOn();
    ticks(1);
    write(QStringLiteral("w.wav"), 10);
    ticks(1);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_EQ(ticks(3), QStringList(3, watchertext::notADirectory(QStringLiteral("watched"))));
    EXPECT_EQ(watcher.currentNewFile(), path(QStringLiteral("w.wav")));

    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("watched")));
    write(QStringLiteral("w2.wav"), 10);
    ticks(20);
    EXPECT_EQ(queuedNames(), QStringList({QStringLiteral("w2.wav")}));
}

TEST_F(DirectoryWatcherTest, SwitchingOffAndOnForgetsTheWatchedFileAndKnownNamesStayKnown) {
    switchOn();
    ticks(1);
    write(QStringLiteral("old.wav"), 10);
    ticks(1);
    ASSERT_TRUE(watcher._FileMonitorIQFileDirectory_Action());
    EXPECT_FALSE(watcher.checkingForNewFiles());
    EXPECT_TRUE(watcher.currentNewFile().has_value()) << "switching off resets nothing";
    write(QStringLiteral("while_off.wav"), 10);
    switchOn();
    EXPECT_EQ(host.checkMarks, QList<bool>({true, false, true}));
    EXPECT_FALSE(watcher.currentNewFile().has_value());

    // A known name written again is not taken.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("old.wav"))));
    write(QStringLiteral("old.wav"), 20);
    ticks(20);
    EXPECT_TRUE(queue.isEmpty());
}

TEST_F(DirectoryWatcherTest, ChangedFolderIsListedFromTheNextTick) {
    switchOn();
    ticks(1);
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("other")));
    const QString other = root.filePath(QStringLiteral("other"));
    for (const char *name : {"m.wav", "n.wav"}) {
        QFile file(other + QLatin1Char('/') + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    dialogs.folderAnswers.push_back(other);
    EXPECT_TRUE(watcher._FileSetDirectoryToMonitorForNewIQFiles_Action());
    EXPECT_EQ(settings.prefsIqMonitorDirectory, other);
    ticks(20);
    EXPECT_EQ(queuedNames(), QStringList({QStringLiteral("m.wav"), QStringLiteral("n.wav")}));
}

TEST_F(DirectoryWatcherTest, FolderDialogStartsAtTheStoredFolderAndCancelKeepsIt) {
    const struct {
        QString stored;
        QString initial;
    } cases[] = {{folder, QDir::toNativeSeparators(folder)}, {QStringLiteral("/a"), QString()}};
    for (const auto &c : cases) {
        dialogs.initialFolders.clear();
        dialogs.calls.clear();
        settings.prefsIqMonitorDirectory = c.stored;
        EXPECT_TRUE(watcher._FileSetDirectoryToMonitorForNewIQFiles_Action());
        EXPECT_EQ(dialogs.calls,
                  QStringList({QStringLiteral("chooseFolder: ") + watchertext::kChooseFolderTitle}));
        EXPECT_EQ(dialogs.initialFolders, QStringList({c.initial}));
        EXPECT_EQ(settings.prefsIqMonitorDirectory, c.stored) << "cancelled";
    }
}

} // namespace
} // namespace ale
