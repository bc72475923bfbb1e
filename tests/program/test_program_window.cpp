// The whole program as a user meets it, driven through the menus by item
// name: the Open dialog offers every kind of recording, the log dialogs
// never ask to replace the file they append to, the queue window's title
// after "Abort Processing", and the window titles left as the program sets
// them.

#include "GeneratedRecordings.h"
#include "ProgramTestSupport.h"

#include "app/PrefsFile.h"
#include "config/Version.h"
#include "mainwindow/Window1.h"
#include "pipeline/decoderlib/RealDecoderLib.h"
#include "program/ProgramDriver.h"
#include "program/ProgramServices.h"
#include "queue/QueueEstimate.h"
#include "queue/WindowIqFilesToProcess.h"
#include "recording/Recognition.h"
#include "search/editor/WindowSearchParameters.h"
#include "settings/WindowPreferences.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace ale::e2e {
namespace {

constexpr int kDeadTime = 4;
// Generous: a hang fails the test, speed is never asserted.
constexpr int kRunTimeoutMs = 600'000;

// The patterns of a dialog filter's entries: "Name (*.a *.b);;All (*)".
QStringList patternsOf(const QString &filter) {
    QStringList patterns;
    static const QRegularExpression entry(QStringLiteral(R"(\(([^)]*)\))"));
    for (const QRegularExpressionMatch &match : entry.globalMatch(filter))
        patterns << match.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return patterns;
}

class ProgramWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        useBuiltDecoderLibrary();
        settings = firstRunSettings(callsignFolderDefault());
        settings.prefsNumThreads = 2;
        settings.prefsEndOfTxDeadTime = kDeadTime;
        settings.prefsDeleteAfterProcessing = false;
        settings.noUpdateCheck = true;
    }

    QString record(int64_t startUnix, int seconds) {
        RecordingPlan plan;
        plan.startUnix = startUnix;
        plan.seconds = seconds;
        plan.calls = {{7'010'000, 1.0, "ABC", "XYZ"}};
        return writeRecording(plan, dir.path(), kDeadTime).path;
    }

    QTemporaryDir dir;
    Settings settings;
};

TEST_F(ProgramWindow, OpenDialogOffersEveryKindOfRecordingInOneFilter) {
    ProgramDriver program(settings);
    ASSERT_TRUE(program.waitOpened(60'000));
    ASSERT_TRUE(program.openIqFiles({}));
    ASSERT_FALSE(program.dialogs().filters.isEmpty());
    const QString filter = program.dialogs().filters.last();
    EXPECT_EQ(filter, recordingDialogFilter());
    EXPECT_TRUE(filter.endsWith(QStringLiteral(";;All Files (*)"))) << filter.toStdString();

    // The first entry alone takes every kind the readers recognise.
    const QStringList kinds = patternsOf(filter.section(QStringLiteral(";;"), 0, 0));
    for (const char *name :
         {"SDRSharp_20231114_221320Z_7000000Hz_IQ.wav", "gqrx_20231114_221320_7000000_96000_fc.raw",
          "gqrx_20231114_221320_7000000_96000_fc.sigmf-data", "baseband_7000000Hz_22-13-20_14-11-2023.wav",
          "SDRconnect_IQ_20231114_221320_7000000HZ.wav", "recording.DDC", "RECORDING.WAV"})
        EXPECT_TRUE(QDir::match(kinds, QString::fromLatin1(name))) << name;
}

TEST_F(ProgramWindow, LogFileDialogsNeverAskToReplaceTheFileTheyAppendTo) {
    ProgramDriver program(settings);
    ASSERT_TRUE(program.waitOpened(60'000));
    FakeDialogs &dialogs = program.dialogs();
    ASSERT_TRUE(program.choose(QStringLiteral("FileStartLogging"))); // cancelled
    ASSERT_TRUE(program.choose(QStringLiteral("EditSettings")));
    WindowPreferences *window = WindowPreferences::openWindow();
    ASSERT_NE(window, nullptr);
    window->PushButtonSetAutoLogFile()->click(); // cancelled
    window->close();

    EXPECT_EQ(dialogs.calls.filter(QStringLiteral("saveFile: ")),
              (QStringList{QStringLiteral("saveFile: Select save decodes file"),
                           QStringLiteral("saveFile: Select auto save decodes file")}));
    EXPECT_EQ(dialogs.existingFileModes,
              (QList<ExistingFile>{ExistingFile::AppendTo, ExistingFile::AppendTo}));
}

// After "Abort Processing" nothing is left to process: the queue window
// shows its plain title, not an estimate over an empty queue.
TEST_F(ProgramWindow, QueueWindowShowsNoEstimateAfterAbort) {
    ProgramDriver program(settings);
    ASSERT_TRUE(program.waitOpened(60'000));
    // A finished recording gives the rate an estimate is made at.
    ASSERT_TRUE(program.openIqFiles({record(1'700'000'000, 16)}));
    ASSERT_TRUE(program.runUntil([&] { return program.idle(); }, kRunTimeoutMs));
    ASSERT_GT(program.window().processingTotals().processedFileBytes, 0u);

    ASSERT_TRUE(program.openIqFiles({record(1'700'003'600, 90), record(1'700'007'200, 16)}));
    ASSERT_TRUE(program.runUntil(
        [&] { return program.window().processingTotals().bytesLeftToProcessInCurrentFile > 0; },
        kRunTimeoutMs));
    ASSERT_TRUE(program.choose(QStringLiteral("FileAbortProcessing")));
    ASSERT_TRUE(program.choose(QStringLiteral("FileShowIQFilesAwaitingProcessing")));
    WindowIqFilesToProcess *queueWindow = WindowIqFilesToProcess::openWindow();
    ASSERT_NE(queueWindow, nullptr);
    queueWindow->UpdateList();
    EXPECT_EQ(queueWindow->windowTitle(), kQueueWindowTitle);
    EXPECT_EQ(program.window().processingTotals().bytesLeftToProcessInCurrentFile, 0u);
    queueWindow->close();
}

// Quitting with a changed search-parameters editor open asks once whether to
// save it; Cancel cancels the whole quit, whether it began at the main
// window's close button or at Quit, and every window stays open. "Don't
// Save" then lets the program end.
TEST_F(ProgramWindow, CancelInAnEditorsSavePromptCancelsTheWholeQuit) {
    ProgramDriver program(settings);
    ASSERT_TRUE(program.waitOpened(60'000));
    ASSERT_TRUE(program.program().application()._FileNewSearchParametersWindow_Action());
    QPointer<WindowSearchParameters> editor;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *found = qobject_cast<WindowSearchParameters *>(window))
            editor = found;
    ASSERT_FALSE(editor.isNull());
    editor->CheckBoxLSB()->click();
    ASSERT_TRUE(editor->dirty());
    Window1 &main = program.window();
    FakeDialogs &dialogs = program.dialogs();
    dialogs.choices = {DialogChoice::Cancel, DialogChoice::Cancel, DialogChoice::Alternate};

    // Prompts shown and windows still open after each attempt.
    std::vector<std::pair<qsizetype, bool>> after;
    const auto note = [&] {
        after.emplace_back(dialogs.dialogSpecs.size(), main.isVisible() && editor && editor->isVisible());
    };
    QTimer::singleShot(0, qApp, [&] {
        main.close();
        note();
        program.choose(QStringLiteral("FileQuit"));
        QTimer::singleShot(200, qApp, [&] {
            note();
            program.choose(QStringLiteral("FileQuit"));
        });
    });
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    safety.start(20'000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(after, (std::vector<std::pair<qsizetype, bool>>{{1, true}, {2, true}}));
    EXPECT_EQ(dialogs.dialogSpecs.size(), 3);
    EXPECT_TRUE(editor.isNull() || !editor->isVisible());
}

// The platform appends an application display name to every window title;
// none is set, so a title stays exactly as the program sets it.
TEST(ProgramIdentity, SetsNoDisplayNameForThePlatformToAppend) {
    const QString name = QApplication::applicationName();
    const QString version = QApplication::applicationVersion();
    setProgramIdentity();
    EXPECT_EQ(QApplication::applicationName(), QStringLiteral(ALE_PRODUCT_TITLE));
    // An unset display name follows the application name.
    QApplication::setApplicationName(QStringLiteral("probe"));
    EXPECT_EQ(QApplication::applicationDisplayName(), QStringLiteral("probe"));
    QApplication::setApplicationName(name);
    QApplication::setApplicationVersion(version);
}

} // namespace
} // namespace ale::e2e
