// The new-version offer opens by itself at start, from a version server on
// 127.0.0.1, while the watched folder's recordings are processed. It is shown
// as the program shows it, on screen: processing and watching go on while it
// stays open, and the main window's title keeps following the progress.

#include "ProgramEndToEnd.h"

#include "VersionOfferOnScreen.h"
#include "core/Reentrancy.h"
#include "pipeline/PipelineTexts.h"
#include "tests/support/LocalHttpServer.h"

namespace ale {
namespace e2e {
namespace {

// Questions on screen as the program shows them; files and folders scripted.
class QuestionsOnScreen : public OfferOnScreen {
public:
    DialogChoice modalDialog(const DialogSpec &dialog) override { return screen_.modalDialog(dialog); }
};

TEST_F(ProgramEndToEnd, TheVersionOfferLeavesProcessingAndWatchingRunning) {
    settings.noUpdateCheck = false;
    settings.lastUpdateCheckVersion = 0;
    settings.prefsFileWaitTime = 1;
    const QString incoming = dir.filePath(QStringLiteral("incoming"));
    const QString staging = dir.filePath(QStringLiteral("staging"));
    ASSERT_TRUE(QDir().mkpath(incoming) && QDir().mkpath(staging));
    test::LocalHttpServer server; // holds its answer until processing has begun
    ASSERT_TRUE(server.listen());
    const ScopedVersionServer versionServer(server.host());

    ProgramDriver program(settings);
    ScopedDialogs<QuestionsOnScreen> dialogs;
    ASSERT_TRUE(program.waitOpened(60'000));
    ASSERT_TRUE(program.runUntil([&] { return !server.requestLines.isEmpty(); }, 60'000));
    dialogs.folderAnswers.push_back(incoming);
    ASSERT_TRUE(program.choose(QStringLiteral("FileSetDirectoryToMonitorForNewIQFiles")) &&
                program.choose(QStringLiteral("FileMonitorIQFileDirectory")));

    // The first recording arrives and is being processed when the reply comes.
    std::vector<WrittenRecording> arrived;
    const auto arrive = [&](const RecordingPlan &p) {
        WrittenRecording recording = write(p, staging);
        const QString moved = QDir(incoming).filePath(QFileInfo(recording.path).fileName());
        ASSERT_TRUE(QFile::rename(recording.path, moved));
        recording.path = moved;
        arrived.push_back(recording);
    };
    arrive(plan(Writer::SdrSharp, SampleFormat::Int16, 7'000'000, kT0, "OA"));
    const QString processing = kProductTitle + QStringLiteral(" - Processing ");
    ASSERT_TRUE(
        program.runUntil([&] { return program.window().windowTitle().startsWith(processing); }, 60'000));
    server.response = test::httpResponse(200, "9.9.9");
    server.answerWaiting();
    // An offer shown in a nested event loop of its own holds the program's
    // timers: it is then answered at once, and the test fails.
    bool stalled = false;
    const auto noteStall = [&] {
        if (QMessageBox *offer = openOffer(); offer && reentrancy::busy()) {
            stalled = true;
            press(offer, QStringLiteral("Not Now"));
        }
    };
    ASSERT_TRUE(program.runUntil(
        [&] {
            noteStall();
            return stalled || openOffer() != nullptr;
        },
        60'000));
    ASSERT_FALSE(stalled) << "processing waited for the offer";

    // With the offer open, a second recording arrives in the watched folder.
    arrive(plan(Writer::SdrSharp, SampleFormat::Int16, 14'000'000, kT0 + 3600, "OB"));
    QStringList titles;
    const bool done = program.runUntil(
        [&] {
            noteStall();
            const QString title = program.window().windowTitle();
            if (openOffer() && title.startsWith(processing) && !titles.contains(title))
                titles.append(title);
            return program.idle() &&
                   std::none_of(arrived.begin(), arrived.end(),
                                [](const WrittenRecording &r) { return QFileInfo::exists(r.path); });
        },
        kRunTimeoutMs);
    EXPECT_FALSE(stalled) << "processing waited for the offer";
    ASSERT_TRUE(done) << program.decodeText().toStdString();
    QMessageBox *offer = openOffer();
    ASSERT_NE(offer, nullptr) << "the recordings were processed with the offer open";
    EXPECT_GE(titles.size(), 2) << titles.join(QLatin1Char('\n')).toStdString();

    std::vector<Message> expected;
    for (const WrittenRecording &recording : arrived)
        expected.insert(expected.end(), recording.expected.begin(), recording.expected.end());
    expectMessages(program, expected);

    press(offer, QStringLiteral("Skip This Version"));
    EXPECT_EQ(appSettings().lastUpdateCheckVersion, 999);
    EXPECT_EQ(server.requestLines.size(), 1);
}

} // namespace
} // namespace e2e
} // namespace ale
