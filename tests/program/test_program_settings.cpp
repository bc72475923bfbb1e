// The whole program with the settings window: settings switched on through
// "Settings..." take effect on the next recording, and quitting with the
// window open keeps its edits in the preferences file.

#include "GeneratedRecordings.h"
#include "ProgramTestSupport.h"

#include "app/PrefsFile.h"
#include "callsigns/CallsignFolder.h"
#include "callsigns/CallsignsMenu.h"
#include "mainwindow/Window1.h"
#include "menus/MainMenuBar.h"
#include "menus/MenuItem.h"
#include "pipeline/decoderlib/RealDecoderLib.h"
#include "program/ProgramDriver.h"
#include "program/ProgramServices.h"
#include "settings/WindowPreferences.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace ale::e2e {
namespace {

// Used both as the program's end-of-transmission setting and as the dead time given to
// writeRecording, so that the recordings fit the settings they are decoded with.
constexpr int kDeadTime = 4;
// Generous: a hang fails the test, speed is never asserted.
constexpr int kRunTimeoutMs = 600'000;
// Five words: the fifth completes the sounding without waiting for the time-out.
constexpr const char *kLongAddress = "ABCDEFGHIJKLMNO";

class ProgramSettings : public ::testing::Test {
protected:
    // Builds a callsign folder with one file, then settings under which a first recording shows no
    // callsign details and no file notes and is not deleted. Each test switches on from there what
    // it needs.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        useBuiltDecoderLibrary();
        const QString callsigns = dir.filePath(QStringLiteral("callsigns"));
        ASSERT_TRUE(QDir().mkpath(callsigns));
        QFile file(QDir(callsigns).filePath(QStringLiteral("stations.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The marker line comes first, then one line per station: the callsign and two detail
        // fields, separated by tabs. The details are shown joined by blanks, as in "XYZ { River
        // Net Near the ford }".
        file.write((kCallsignMarker + QStringLiteral("\nXYZ\tRiver Net\tNear the ford\n") +
                    QString::fromLatin1(kLongAddress) + QStringLiteral("\tHill Post\tAbove the falls\n"))
                       .toUtf8());
        file.close();
        // Assigns the whole struct, so it has to come before the single fields set below; after
        // them it would undo them.
        settings = firstRunSettings(callsignFolderDefault());
        settings.prefsNumThreads = 2;
        settings.prefsEndOfTxDeadTime = kDeadTime;
        settings.prefsCallsignsDirectory = callsigns;
        // Has the callsign file loaded without a menu choice. The test that picks the file from
        // the menu clears this first.
        settings.prefsDefaultCallsignFile = kLoadAll;
        settings.prefsLookupCallsigns = 0;
        settings.prefsDisplayInfoInDecodeArea = false;
        settings.prefsDeleteAfterProcessing = false;
        settings.noUpdateCheck = true;
    }

    // Writes a recording with a single call from XYZ to ABC and returns its path. Only the start
    // time differs between recordings made here.
    QString record(int64_t startUnix) {
        RecordingPlan plan;
        plan.startUnix = startUnix;
        plan.calls = {{7'010'000, 1.0, "ABC", "XYZ"}};
        return writeRecording(plan, dir.path(), kDeadTime).path;
    }

    // Opens the recording and runs until it is processed.
    void process(ProgramDriver &program, const QString &recording) {
        // A failed ASSERT leaves only this helper, not the test that called it; the test goes on
        // and its own checks then fail as well.
        ASSERT_TRUE(program.openIqFiles({recording}));
        ASSERT_TRUE(program.runUntil([&] { return program.idle(); }, kRunTimeoutMs));
    }

    // Chooses the menu command and returns the window it opened. ASSERT macros need a function
    // returning void, so a missing window is reported by an exception, which ends the test as
    // failed before a null pointer is used.
    WindowPreferences &settingsWindow(ProgramDriver &program) {
        EXPECT_TRUE(program.choose(QStringLiteral("EditSettings")));
        WindowPreferences *window = WindowPreferences::openWindow();
        if (!window)
            throw std::logic_error("no settings window");
        return *window;
    }

    // Chooses a callsign file's item in the Callsigns menu, found by its caption.
    static bool chooseCallsignFile(const QString &fileName) {
        // The file's item is found by comparing captions with the file name, then dispatched as a
        // menu choice on the existing main window. False means that the menu is missing or no
        // caption matches, and the caller asserts on it.
        MainMenuBar &bar = MainMenuBar::instance();
        MenuItem *menu = bar.item(QStringLiteral("CallsignsMenu"));
        if (!menu)
            return false;
        for (int i = 0; i < menu->Count(); ++i) {
            // An entry may be null, so it is tested before its caption is read.
            if (MenuItem *item = menu->Item(i); item && item->text() == fileName) {
                bar.dispatch(item, Window1::existing());
                return true;
            }
        }
        return false;
    }

    QTemporaryDir dir;
    Settings settings;
};

// The first recording is the baseline: processed with everything off, it has to stay on disk and
// show neither details nor file notes. Without it, the checks after the second recording would not
// prove that the edits made the difference.
TEST_F(ProgramSettings, SettingsChangedInTheWindowTakeEffectOnTheNextRecording) {
    ProgramDriver program(settings);
    ASSERT_TRUE(program.waitOpened(60'000));
    const QString first = record(1'700'000'000);
    process(program, first);
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_TRUE(program.decodeText().contains(QStringLiteral("TIS XYZ")));
    EXPECT_FALSE(program.decodeText().contains(QStringLiteral("River Net")));
    EXPECT_FALSE(program.decodeText().contains(QStringLiteral("Starting file")));

    WindowPreferences &window = settingsWindow(program);
    // Each of the three edits has its own evidence below: the "Starting file" note, the callsign
    // details in braces, and the deleted recording.
    window.CheckBoxDisplayDecodingInfo()->setChecked(true);
    window.PopupMenuLookupCallsigns()->setCurrentIndex(2);
    window.CheckBoxDeleteAfterProcessing()->setChecked(true);
    window.close();

    // Starts 3600 seconds after the first, one hour later.
    const QString second = record(1'700'003'600);
    process(program, second);
    const QString text = program.decodeText();
    EXPECT_FALSE(QFileInfo::exists(second));
    // Deletion must not reach back to a recording processed before it was switched on.
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_TRUE(text.contains(QStringLiteral("Starting file ") + QFileInfo(second).fileName()))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Deleted file ") + QDir::toNativeSeparators(second)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("XYZ { River Net Near the ford }"))) << text.toStdString();
}

// A callsign file chosen in the Callsigns menu and "Print Details Also" set
// in the settings window annotate both a message closed by the time-out and
// one completed by its last word, in the decode area and in the log.
TEST_F(ProgramSettings, CallsignDetailsAnnotateMessagesInTheDecodeAreaAndTheLog) {
    // With no default file, the details can only come from the file chosen in the menu. This has
    // to happen before the program is built from the settings.
    settings.prefsDefaultCallsignFile.clear();
    ProgramDriver program(settings);
    ASSERT_TRUE(program.waitOpened(60'000));
    ASSERT_TRUE(chooseCallsignFile(QStringLiteral("stations.txt")));
    WindowPreferences &window = settingsWindow(program);
    window.PopupMenuLookupCallsigns()->setCurrentIndex(2);
    window.close();
    const QString log = dir.filePath(QStringLiteral("decodes.txt"));
    // The answer is queued before the command that asks for a file name, as nobody is there to
    // answer a dialog.
    program.dialogs().saveFileAnswers.push_back(log);
    ASSERT_TRUE(program.choose(QStringLiteral("FileStartLogging")));

    RecordingPlan plan;
    // Two calls 10 kHz apart, one for each way a message ends. The first, "TIS XYZ", is closed by
    // the time-out. The second has no called address and a 15-letter sender, which at three
    // letters a word makes the five words that complete it.
    plan.calls = {{7'010'000, 1.0, "ABC", "XYZ"}, {7'020'000, 1.0, "", kLongAddress}};
    process(program, writeRecording(plan, dir.path(), kDeadTime).path);
    // Logging is stopped before the log is read back below.
    ASSERT_TRUE(program.choose(QStringLiteral("FileStopLogging")));

    const QString closedByTimeOut = QStringLiteral("TIS XYZ { River Net Near the ford }");
    const QString completedByWord = QStringLiteral("TWAS ") + QLatin1String(kLongAddress) +
                                    QStringLiteral(" { Hill Post Above the falls }");
    for (const QString &text : {program.decodeText(), readAll(log)}) {
        EXPECT_TRUE(text.contains(closedByTimeOut)) << text.toStdString();
        EXPECT_TRUE(text.contains(completedByWord)) << text.toStdString();
    }
}

TEST_F(ProgramSettings, QuittingWithTheWindowOpenKeepsItsEdits) {
    ProgramDriver program(settings);
    ASSERT_TRUE(program.waitOpened(60'000));
    WindowPreferences &window = settingsWindow(program);
    // Neither edit is followed by closing the window, so quitting itself has to take them over.
    window.TextFieldUtcOffset()->setText(QStringLiteral("-4"));
    window.TextFieldQTH()->setText(QStringLiteral("JO31"));

    // Posted with no delay, so it runs once exec() below has started the event loop; a quit called
    // directly here, before the loop runs, would have no effect.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    QTimer safety;
    safety.setSingleShot(true);
    // If quitting hangs, this ends the loop after 20 seconds with status 2, so the check for 0
    // fails and the test run does not stall.
    QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    safety.start(20'000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(WindowPreferences::openWindow(), nullptr);

    // Read into a fresh Settings object, so that the values checked come from the preferences file
    // and not from the program's memory. The text "-4" has to arrive as the number -4.
    Settings written;
    readPrefs(written, prefsFilePath());
    EXPECT_EQ(written.prefsUtcOffset, -4);
    EXPECT_EQ(written.prefsLoggingQTH, QStringLiteral("JO31"));
}

} // namespace
} // namespace ale::e2e
