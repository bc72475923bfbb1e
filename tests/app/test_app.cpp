/*
 * Drives the application object through start-up, quit and its menu commands with the decoder
 * library, dialogs, decode area and main window replaced by fakes. A fixture owns the fakes and
 * the settings, and a test passes them to an App on its own stack, so they outlive it. Start-up
 * runs in a fixed order that the tests pin down: decoder library first, then the preferences file,
 * then the main window. Results are read back from recorded calls, counters, the decode text,
 * standard error and the preferences file, so what a test puts in that file has to be written
 * before Event_Open.
 */
#include "app/App.h"
#include "app/PrefsFile.h"
#include "config/Version.h"
#include "core/DecodeArea.h"
#include "core/FakeDialogs.h"
#include "pipeline/decoderlib/FakeDecoderLib.h"
#include "tests/support/BlockedPrefsFolder.h"

#include <QFile>
#include <QWidget>
#include <gtest/gtest.h>

using namespace ale;

namespace {

// Counts the calls that reach the main window. The QWidget is held by value, so a QApplication
// must exist before the fixture is built, and callers of widget() must not delete what they get.
class FakeMainWindow : public MainWindowAccess {
public:
    QWidget window;
    int appearanceApplied = 0;
    int toggles = 0;
    QWidget *widget() override { return &window; }
    void SetFontsAndStuff() override { ++appearanceApplied; }
    void ToggleAutoScrollMessages() override { ++toggles; }
};

// GoogleTest builds a new fixture for each test, so counters and fakes start fresh. The
// preferences file is shared on disk, which is why it is removed both before and after.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(prefsFilePath());
        // Counts each request for the window, so a test can tell that a failed start never reached
        // it.
        services_.Window1 = [this] {
            ++windowRequests_;
            return &mainWindow_;
        };
        services_.CheckForTheLatestVersion = [this] { ++versionChecks_; };
    }
    void TearDown() override { QFile::remove(prefsFilePath()); }

    // App works on this object rather than on a copy: tests change it after start-up and see the
    // change written out or acted on.
    Settings settings_;
    FakeDecoderLib lib_;
    FakeMainWindow mainWindow_;
    AppServices services_;
    FakeDialogs dialogs_;
    RecordingDecodeArea decodeText_;
    int windowRequests_ = 0;
    int versionChecks_ = 0;
};

} // namespace

TEST_F(AppTest, StartsInOrderAndWritesThePreferences) {
    Settings stored = firstRunSettings(callsignFolderDefault());
    stored.prefsDebugDecodes = true;
    stored.prefsFftToneType = 5;
    writePrefs(stored, prefsFilePath());

    App app(services_, settings_, dialogs_, lib_, decodeText_);
    ASSERT_TRUE(app.Event_Open());
    EXPECT_EQ(lib_.callNames(), (std::vector<std::string>{"set_debug_build", "ale_harrow_settings"}));
    EXPECT_EQ(lib_.calls[0].ints, (std::vector<int64_t>{1}));
    // The last two values follow the stored preferences: debug decodes on gives 1 and tone type
    // gives 5. A first start, with nothing stored, gives 0 and 0 in the same places.
    EXPECT_EQ(lib_.calls[1].ints, (std::vector<int64_t>{1, 1, 5}));
    EXPECT_EQ(app.wavType().dialogFilter(), QStringLiteral("WAV File (*.wav *.WAV)"));
    EXPECT_NE(app.callsigns(), nullptr);
    EXPECT_EQ(versionChecks_, 1);
    EXPECT_EQ(windowRequests_, 1);
    EXPECT_TRUE(mainWindow_.window.isVisible());
    EXPECT_EQ(app.w(), &mainWindow_);

    // The quit request writes what changed since the start.
    settings_.prefsUtcOffset = -5;
    EXPECT_FALSE(app.Event_CancelClose());
    // Read into a fresh object, because settings_ already holds -5 and would match even if nothing
    // had been written.
    Settings reread;
    readPrefs(reread, prefsFilePath());
    EXPECT_EQ(reread.prefsUtcOffset, -5);
}

TEST_F(AppTest, FirstStartWritesDefaultsAndSkipsTheVersionCheckWhenAsked) {
    App first(services_, settings_, dialogs_, lib_, decodeText_);
    ASSERT_TRUE(first.Event_Open());
    EXPECT_TRUE(QFile::exists(prefsFilePath()));
    EXPECT_EQ(lib_.calls[1].ints, (std::vector<int64_t>{1, 0, 0}));
    EXPECT_EQ(versionChecks_, 1);

    settings_.noUpdateCheck = true;
    // The flag has to reach the file, since the second App reads its preferences from there at
    // start-up. The count then stays at the 1 left by the first start.
    first.WritePrefs();
    App second(services_, settings_, dialogs_, lib_, decodeText_);
    ASSERT_TRUE(second.Event_Open());
    EXPECT_EQ(versionChecks_, 1);
}

TEST_F(AppTest, MissingDecoderLibraryStopsStartUpWithOneMessage) {
    // The first library call fails, which is why the message is expected to name set_debug_build.
    lib_.missing = true;
    App app(services_, settings_, dialogs_, lib_, decodeText_);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(app.Event_Open());
    const std::string standardError = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(QFile::exists(prefsFilePath())); // the library is asked before the preferences
    EXPECT_EQ(windowRequests_, 0);
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_TRUE(dialogs_.messages[0].startsWith(QStringLiteral(ALE_PRODUCT_TITLE " could not start.\n")));
    EXPECT_TRUE(dialogs_.messages[0].contains(QStringLiteral("set_debug_build")));
    // The same reason on standard error, for a start from a terminal or a launcher.
    EXPECT_EQ(standardError, dialogs_.messages[0].toStdString() + "\n");
}

// A damaged setting is named on standard error as the preferences are read
// and in the decode area once the main window has opened.
TEST_F(AppTest, ASettingResetIsReportedOnStandardErrorAndInTheDecodeArea) {
    Settings stored = firstRunSettings(callsignFolderDefault());
    // writePrefs stores the 40 as it is; the range is checked on reading, where 40 falls outside 0
    // to 11 and becomes 0.
    stored.prefsFileType = 40;
    writePrefs(stored, prefsFilePath());

    App app(services_, settings_, dialogs_, lib_, decodeText_);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.Event_Open());
    const QString standardError = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(settings_.prefsFileType, 0);
    const QString line =
        QStringLiteral("Preferences: the setting \"I/Q File Format\" held 40, outside 0 to 11; "
                       "it is reset to 0\n");
    EXPECT_EQ(standardError, line);
    EXPECT_EQ(decodeText_.text, line);
}

namespace {
// Gives the raw bytes for an exact comparison. A file that can't be opened gives an empty array,
// the same as an empty file.
QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

TEST_F(AppTest, FailedStartUpLeavesTheUsersPreferencesAlone) {
    Settings stored = firstRunSettings(callsignFolderDefault());
    stored.prefsDoLsb = true;
    stored.prefsNumThreads = 9;
    stored.prefsUtcOffset = -5;
    writePrefs(stored, prefsFilePath());
    const QByteArray before = fileBytes(prefsFilePath());

    lib_.missing = true; // start-up stops before the preferences are read
    App app(services_, settings_, dialogs_, lib_, decodeText_);
    EXPECT_FALSE(app.Event_Open());
    // After a failed start settings_ was never loaded from the file, so writing it at quit would
    // replace the stored values with unrelated ones.
    EXPECT_FALSE(app.Event_CancelClose());
    EXPECT_EQ(fileBytes(prefsFilePath()), before);
}

// The preferences folder's place is taken by a file, so nothing can be
// written there (whoever runs the test, root included).
TEST_F(AppTest, UnwritablePreferencesNeverStopTheProgramNorHoldItsQuit) {
    const test::BlockedPrefsFolder blocked;
    ASSERT_TRUE(blocked.blocked());
    App app(services_, settings_, dialogs_, lib_, decodeText_);
    EXPECT_TRUE(app.Event_Open());
    EXPECT_EQ(windowRequests_, 1);
    ASSERT_EQ(dialogs_.messages.size(), 1);
    // An empty detail gives just the fixed opening of the text, so the check holds whatever reason
    // follows it.
    EXPECT_TRUE(dialogs_.messages[0].startsWith(prefsNotWrittenText(QString())));

    // At quit nobody is asked anything: the failure goes to standard error
    // and to the decode area.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(app.Event_CancelClose());
    const QString errorOutput = QString::fromLocal8Bit(testing::internal::GetCapturedStderr().c_str());
    // The one call is the start-up message; a second would mean that quitting had opened a dialog.
    EXPECT_EQ(dialogs_.calls.size(), 1);
    EXPECT_TRUE(errorOutput.startsWith(prefsNotWrittenText(QString()))) << errorOutput.toStdString();
    EXPECT_TRUE(decodeText_.text.startsWith(prefsNotWrittenText(QString())));
    EXPECT_TRUE(decodeText_.text.endsWith(lineEnd()));
}

TEST_F(AppTest, FailingVersionCheckDoesNotStopStartUp) {
    // Replaces the counting callback from SetUp. The exception has to be caught inside Event_Open,
    // or it would end the test before the window is requested.
    services_.CheckForTheLatestVersion = [] { throw std::runtime_error("no network"); };
    App app(services_, settings_, dialogs_, lib_, decodeText_);
    EXPECT_TRUE(app.Event_Open());
    EXPECT_EQ(windowRequests_, 1);
}

TEST_F(AppTest, ColourCommandsStoreTheChoiceAndApplyIt) {
    App app(services_, settings_, dialogs_, lib_, decodeText_);
    ASSERT_TRUE(app.Event_Open());
    settings_.prefsTextColor = Rgb{1, 2, 3};
    dialogs_.colourAnswers.push_back(Rgb{200, 100, 50});
    EXPECT_TRUE(app._EditSetTextColor_Action());
    EXPECT_EQ(settings_.prefsTextColor, (Rgb{200, 100, 50}));
    // The counter runs from the start of the test, so 1 also shows that start-up itself did not
    // call SetFontsAndStuff.
    EXPECT_EQ(mainWindow_.appearanceApplied, 1);

    const Rgb background = settings_.prefsBackgroundColor;
    // The only queued colour went to the text command, so the fake has no answer left. Both the
    // stored colour and the counter must stay as they were.
    EXPECT_TRUE(app._EditSetTextBackgroundColor_Action()); // cancelled
    EXPECT_EQ(settings_.prefsBackgroundColor, background);
    EXPECT_EQ(mainWindow_.appearanceApplied, 1);
    EXPECT_TRUE(dialogs_.calls.contains(QStringLiteral("pickColour: Select the text background color")));

    EXPECT_TRUE(app._EditAutoScrollMessagesWindows_Action());
    EXPECT_EQ(mainWindow_.toggles, 1);
}

TEST_F(AppTest, AboutBoxShowsTheVersionAndTheWebsiteButtonOnlyWithAPage) {
    App app(services_, settings_, dialogs_, lib_, decodeText_);
    // Action stands for the OK button, so no page may be opened.
    dialogs_.choices.push_back(DialogChoice::Action);
    EXPECT_TRUE(app._EditEditAboutTessalyALEHW_Action());
    ASSERT_EQ(dialogs_.dialogSpecs.size(), 1);
    const DialogSpec &about = dialogs_.dialogSpecs[0];
    EXPECT_TRUE(about.message.startsWith(QStringLiteral(ALE_PRODUCT_TITLE " " ALE_VERSION_TEXT)));
    EXPECT_EQ(about.actionButton, QStringLiteral("OK"));
    // Compared with what aboutBox builds for the configured page, so the check holds with or
    // without one.
    EXPECT_EQ(about.alternateButton, aboutBox(productPageUrl()).alternateButton);
    EXPECT_TRUE(about.cancelButton.isEmpty());
    EXPECT_TRUE(dialogs_.openedUrls.isEmpty());

    EXPECT_EQ(aboutBox(QString()).alternateButton, QString());
    EXPECT_EQ(aboutBox(QStringLiteral("https://example.org/harrower")).alternateButton,
              QStringLiteral("Visit Website"));
}

TEST_F(AppTest, SearchParameterDocumentsAndDefaultFile) {
    QStringList opened, applied;
    // These callbacks refer to local lists and stay in services_ after the body ends, so nothing
    // may call them during TearDown.
    services_.openSearchParametersWindow = [&](const QString &p) { opened << p; };
    services_.loadAndCloseSearchParameters = [&](const QString &p) { applied << p; };
    App app(services_, settings_, dialogs_, lib_, decodeText_);
    EXPECT_TRUE(app._FileNewSearchParametersWindow_Action());
    EXPECT_TRUE(app._FileOpenSearchParametersWindow_Action()); // cancelled: nothing opens
    dialogs_.openFileAnswers.push_back({QStringLiteral("/tmp/params.txt")});
    EXPECT_TRUE(app._FileOpenSearchParametersWindow_Action());
    // Three commands leave two entries: the new window passes an empty path, the cancelled one
    // adds nothing, and the last passes the chosen file.
    EXPECT_EQ(opened, (QStringList{QString(), QStringLiteral("/tmp/params.txt")}));

    settings_.prefsDefaultParametersFile = QStringLiteral("/no/such/file.txt");
    app.LoadDefaultParametersFile();
    settings_.prefsDefaultParametersFile = prefsFilePath();
    // Event_Open is not called here and SetUp removed the file, so it is written now to give the
    // second load an existing path. The missing file before it must leave no entry in applied.
    writePrefs(settings_, prefsFilePath());
    app.LoadDefaultParametersFile();
    EXPECT_EQ(applied, QStringList{prefsFilePath()});
}
