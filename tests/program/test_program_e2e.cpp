// The whole program, started in-process as main() starts it, offscreen, with
// the real decoder library and preferences written for the test: generated
// recordings of several recorders and sample formats, with calls on many
// channels of both sidebands, are queued through "Open I/Q Files..." and
// through a watched folder. The messages in the decode area and in the
// automatic log must be exactly those the generator sent, and delete after
// processing must delete exactly the recordings fed to their end.

#include "ProgramEndToEnd.h"
#include "queue/DirectoryWatcher.h"

namespace ale {
namespace e2e {
namespace {

TEST_F(ProgramEndToEnd, OpenedRecordingsOfEveryRecorderGiveExactlyTheirCalls) {
    const QString folder = dir.path();
    const WrittenRecording sdrSharp =
        write(plan(Writer::SdrSharp, SampleFormat::Int24, 7'000'000, kT0, "SA"), folder);
    const WrittenRecording gqrx =
        write(plan(Writer::GqrxRaw, SampleFormat::Float32, 10'000'000, kT0 + 3600, "GQ"), folder);
    const WrittenRecording sdrpp =
        write(plan(Writer::Sdrpp, SampleFormat::Int16, 14'000'000, kT0 + 7200, "PP"), folder);
    const WrittenRecording sdrConnect =
        write(plan(Writer::SdrConnectRiff, SampleFormat::Int32, 5'000'000, kT0 + 10'800, "SC"), folder);
    const WrittenRecording sdrConsole =
        write(plan(Writer::SdrConsoleWav, SampleFormat::Int16, 9'000'000, kT0 + 12'600, "CW"), folder);
    const WrittenRecording sdrConsoleRf64 =
        write(plan(Writer::SdrConsoleRf64, SampleFormat::Int24, 11'000'000, kT0 + 14'400, "CR"), folder);
    // WinRadio recordings are recognised but never read: rejected with one line, kept.
    const WrittenRecording winRadio =
        write(plan(Writer::WinRadio, SampleFormat::Int16, 7'000'000, kT0 + 1800, "WR"), folder);

    ProgramDriver program(settings);
    ASSERT_TRUE(program.waitOpened(60'000));
    // Chosen out of time order: the queue processes them by start time.
    ASSERT_TRUE(program.openIqFiles({sdrConsoleRf64.path, sdrConnect.path, winRadio.path, sdrpp.path,
                                     gqrx.path, sdrConsole.path, sdrSharp.path}));
    ASSERT_TRUE(program.runUntil([&] { return program.idle(); }, kRunTimeoutMs)) << "processing did not end";

    std::vector<Message> expected;
    for (const WrittenRecording *fed :
         {&sdrSharp, &gqrx, &sdrpp, &sdrConnect, &sdrConsole, &sdrConsoleRf64}) {
        expected.insert(expected.end(), fed->expected.begin(), fed->expected.end());
        EXPECT_FALSE(QFileInfo::exists(fed->path))
            << "fed to its end, so deleted: " << fed->path.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(winRadio.path)) << "a rejected recording is never deleted";
    expectMessages(program, expected,
                   {QStringLiteral("Skipped file ") + QFileInfo(winRadio.path).fileName() +
                    QStringLiteral(": not a recording this program reads (WinRadio recordings are "
                                   "recognised but not read)")});

    // Every message here is closed by the time-out, so the lines follow the
    // recordings' time order.
    const std::vector<Message> shown = messagesIn(program.decodeText());
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end(),
                               [](const Message &a, const Message &b) { return a.time < b.time; }));
}

// Headers whose fields are all there but cannot describe a recording: each
// is skipped with its reason and kept, and the recording after them is fed.
TEST_F(ProgramEndToEnd, RecordingsWhoseHeadersContradictThemselvesAreSkippedWithTheReason) {
    const QString folder = dir.path();
    const auto patch = [](const QString &path, qint64 offset, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(offset));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    const auto utf16 = [](const char *text) {
        QByteArray units;
        for (const char *c = text; *c; ++c)
            units.append(*c).append('\0');
        return units;
    };
    // An ELAD recording whose format chunk gives 1,000 samples per second.
    const WrittenRecording elad =
        write(plan(Writer::Elad, SampleFormat::Int16, 8'000'000, kT0, "EL"), folder);
    patch(elad.path, 24, QByteArray("\xe8\x03\x00\x00", 4));
    // An SDR Console rate written with an exponent, which the header text's numbers do not have.
    const WrittenRecording console =
        write(plan(Writer::SdrConsoleWav, SampleFormat::Int16, 9'000'000, kT0 + 1800, "CW"), folder);
    QFile consoleFile(console.path);
    ASSERT_TRUE(consoleFile.open(QIODevice::ReadOnly));
    const qsizetype rateAt = consoleFile.read(3000).indexOf(utf16("SampleRate=\"96000\""));
    consoleFile.close();
    ASSERT_GT(rateAt, 0);
    patch(console.path, rateAt, utf16("SampleRate=\"9.6e4\""));
    // An SDR++ name with a negative centre frequency.
    const WrittenRecording sdrpp =
        write(plan(Writer::Sdrpp, SampleFormat::Int16, 7'000'000, kT0 + 3600, "PP"), folder);
    const QString negative = QDir(folder).filePath(
        QFileInfo(sdrpp.path).fileName().replace(QStringLiteral("baseband_"), QStringLiteral("baseband_-")));
    ASSERT_TRUE(QFile::rename(sdrpp.path, negative));
    const WrittenRecording good =
        write(plan(Writer::SdrSharp, SampleFormat::Int16, 10'000'000, kT0 + 5400, "OK"), folder);

    ProgramDriver program(settings);
    ASSERT_TRUE(program.waitOpened(60'000));
    ASSERT_TRUE(program.openIqFiles({good.path, negative, console.path, elad.path}));
    ASSERT_TRUE(program.runUntil([&] { return program.idle(); }, kRunTimeoutMs)) << "processing did not end";

    for (const QString &kept : {elad.path, console.path, negative})
        EXPECT_TRUE(QFileInfo::exists(kept)) << "skipped, so kept: " << kept.toStdString();
    EXPECT_FALSE(QFileInfo::exists(good.path));
    const auto skipped = [](const QString &path, const char *reason) {
        return QStringLiteral("Skipped file ") + QFileInfo(path).fileName() + QStringLiteral(": ") +
               QString::fromLatin1(reason);
    };
    expectMessages(program, good.expected,
                   {skipped(elad.path, "a sample rate of 1000 Hz is too low for an ALE channel"),
                    skipped(console.path, "a sample rate of 9.6 Hz is too low for an ALE channel"),
                    skipped(negative, "a centre frequency of -7000000 Hz is not positive")});
}

TEST_F(ProgramEndToEnd, WatchedFolderFeedsNewRecordingsOnly) {
    settings.prefsFileWaitTime = 1;
    const QString incoming = dir.filePath(QStringLiteral("incoming"));
    const QString staging = dir.filePath(QStringLiteral("staging"));
    ASSERT_TRUE(QDir().mkpath(incoming) && QDir().mkpath(staging));
    // Already there when watching starts: never taken.
    const WrittenRecording before =
        write(plan(Writer::SdrSharp, SampleFormat::Int16, 7'000'000, kT0 + 20'000, "OL"), incoming);

    ProgramDriver program(settings);
    ASSERT_TRUE(program.waitOpened(60'000));
    ASSERT_TRUE(program.watchFolder(incoming));

    // The receiver program's recordings appear in the folder whole.
    std::vector<WrittenRecording> arrived;
    arrived.push_back(
        write(plan(Writer::SdrConnectRf64, SampleFormat::Float32, 3'600'000, kT0 + 30'000, "RF"), staging));
    arrived.push_back(
        write(plan(Writer::SdrSharp, SampleFormat::Int32, 18'100'000, kT0 + 40'000, "SI"), staging));
    std::vector<Message> expected;
    for (WrittenRecording &recording : arrived) {
        ASSERT_NO_FATAL_FAILURE(moveInto(recording, incoming));
        expected.insert(expected.end(), recording.expected.begin(), recording.expected.end());
    }

    ASSERT_TRUE(runUntilAllDeleted(program, arrived))
        << "the new recordings were not all processed and deleted\n"
        << program.decodeText().toStdString();
    EXPECT_TRUE(QFileInfo::exists(before.path)) << "present before watching began, so never taken";
    expectMessages(program, expected, {watchertext::leftAloneLine(1, incoming)});
}

} // namespace
} // namespace e2e
} // namespace ale
