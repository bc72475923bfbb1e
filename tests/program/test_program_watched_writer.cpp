// The whole program watching a folder that a recorder writes into: the
// recorder pauses longer than the wait with its file still open, as a disk
// flush or a slow writer does. The file must not be taken until the recorder
// closes it; then it is processed whole, every message shown, and deleted.

#include "GeneratedRecordings.h"
#include "ProgramTestSupport.h"

#include "app/PrefsFile.h"
#include "mainwindow/Window1.h"
#include "pipeline/decoderlib/RealDecoderLib.h"
#include "program/ProgramDriver.h"
#include "program/ProgramServices.h"
#include "queue/DirectoryWatcher.h"
#include "queue/OpenForWriting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ale::e2e {
namespace {

constexpr int kDeadTime = 4;
constexpr int kRunTimeoutMs = 900'000; // a hang fails the test; speed is never asserted
constexpr int64_t kT0 = 1'700'000'000;

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ProgramWatchedWriter, FileStillOpenIsTakenOnlyOnceClosedThenProcessedWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString incoming = dir.filePath(QStringLiteral("incoming"));
    const QString staging = dir.filePath(QStringLiteral("staging"));
    ASSERT_TRUE(QDir().mkpath(incoming) && QDir().mkpath(staging));
    {
        QFile probe(dir.filePath(QStringLiteral("probe")));
        ASSERT_TRUE(probe.open(QIODevice::WriteOnly));
        if (openForWriting(probe.fileName()) != WriterState::Writing)
            GTEST_SKIP() << "this file system takes no leases";
    }

    useBuiltDecoderLibrary();
    Settings settings = firstRunSettings(callsignFolderDefault());
    settings.prefsDoLsb = true;
    settings.prefsNumThreads = 2;
    settings.prefsEndOfTxDeadTime = kDeadTime;
    settings.prefsDeleteAfterProcessing = true;
    settings.prefsFileWaitTime = 1;
    settings.noUpdateCheck = true;

    RecordingPlan plan;
    plan.writer = Writer::SdrSharp;
    plan.centreHz = 7'000'000;
    plan.startUnix = kT0 + 50'000;
    plan.calls = {{7'010'000, 1.0, "AWR", "BWR"}, {-6'985'500, 1.6, "", "CWR"}, {7'023'500, 2.3, "", "DWR"}};
    const WrittenRecording staged = writeRecording(plan, staging, kDeadTime);
    const QByteArray bytes = readAll(staged.path);
    ASSERT_FALSE(bytes.isEmpty());
    const QString name = QFileInfo(staged.path).fileName();
    const QString target = QDir(incoming).filePath(name);

    ProgramDriver program(settings);
    ASSERT_TRUE(program.waitOpened(60'000));
    ASSERT_TRUE(program.watchFolder(incoming));

    // The recorder writes a third of the recording, then pauses with the file open.
    QFile recorder(target);
    ASSERT_TRUE(recorder.open(QIODevice::WriteOnly));
    const qsizetype part = bytes.size() / 3;
    ASSERT_EQ(recorder.write(bytes.left(part)), part);
    ASSERT_TRUE(recorder.flush());
    const auto label = [&] { return program.window().CheckingForNewFilesLabel()->text(); };
    ASSERT_TRUE(program.runUntil([&] { return label() == watchertext::stillOpen(name); }, 60'000))
        << "the half-written file was not held back: " << label().toStdString() << '\n'
        << program.decodeText().toStdString();
    EXPECT_TRUE(program.idle());
    EXPECT_TRUE(messagesIn(program.decodeText()).empty());

    // It goes on and closes the file: taken, processed to its end, deleted.
    ASSERT_EQ(recorder.write(bytes.mid(part)), bytes.size() - part);
    recorder.close();
    ASSERT_TRUE(program.runUntil([&] { return program.idle() && !QFileInfo::exists(target); }, kRunTimeoutMs))
        << "the finished recording was not processed and deleted\n"
        << program.decodeText().toStdString();
    QStringList others;
    EXPECT_EQ(sorted(messagesIn(program.decodeText(), &others)), sorted(staged.expected))
        << program.decodeText().toStdString();
    EXPECT_TRUE(others.isEmpty()) << others.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace ale::e2e
