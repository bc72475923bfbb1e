// The whole program, started in-process as main() starts it, offscreen, with
// the real decoder library and preferences written for the test: generated
// recordings of several recorders and sample formats, with calls on many
// channels of both sidebands, are queued through "Open I/Q Files..." and
// through a watched folder. The messages in the decode area and in the
// automatic log must be exactly those the generator sent, and delete after
// processing must delete exactly the recordings fed to their end.

#include "ProgramEndToEnd.h"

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
                    QStringLiteral(": not a recording this program reads")});

    // Every message here is closed by the time-out, so the lines follow the
    // recordings' time order.
    const std::vector<Message> shown = messagesIn(program.decodeText());
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end(),
                               [](const Message &a, const Message &b) { return a.time < b.time; }));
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
        const QString moved = QDir(incoming).filePath(QFileInfo(recording.path).fileName());
        ASSERT_TRUE(QFile::rename(recording.path, moved));
        recording.path = moved;
        expected.insert(expected.end(), recording.expected.begin(), recording.expected.end());
    }

    const bool done = program.runUntil(
        [&] {
            return program.idle() &&
                   std::none_of(arrived.begin(), arrived.end(),
                                [](const WrittenRecording &r) { return QFileInfo::exists(r.path); });
        },
        kRunTimeoutMs);
    ASSERT_TRUE(done) << "the new recordings were not all processed and deleted\n"
                      << program.decodeText().toStdString();
    EXPECT_TRUE(QFileInfo::exists(before.path)) << "present before watching began, so never taken";
    expectMessages(program, expected);
}

} // namespace
} // namespace e2e
} // namespace ale
