// The main window as the program opens it: controls, timers and texts as
// laid out, the opening's steps and their order, the check boxes, menu
// enabling while idle and while a recording is fed, and a recording opened
// through "Open I/Q Files..." processed to its messages by the real library.

#include "MainWindowTestSupport.h"

#include "mainwindow/MainWindowLayout.h"
#include "pipeline/decoderlib/RealDecoderLib.h"
#include "search/FrequencyList.h"

#include "AleFrames.h"
#include "RecordingWriters.h"
#include "Scene.h"
#include "tests/support/WindowManagerDisplay.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QLabel>
#include <QScreen>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

namespace ale::test {
namespace {

QWidget *controlNamed(Window1 &w, const char *name) { return w.findChild<QWidget *>(QLatin1String(name)); }

TEST_F(MainWindowTest, OpensWithItsControlsTimersAndFirstTexts) {
    Window1 &w = open();
    EXPECT_EQ(&make(), &w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Untitled"));
    EXPECT_EQ(w.centralWidget()->size(), kContentSize);
    EXPECT_EQ(w.minimumSize(), kMinimumSize);
    EXPECT_EQ(w.maximumSize(), kMaximumSize);

    for (const ControlSpec &setup : mainWindowControls()) {
        SCOPED_TRACE(setup.name);
        if (setup.kind == ControlKind::Timer) {
            auto *timer = w.findChild<QTimer *>(QLatin1String(setup.name));
            ASSERT_NE(timer, nullptr);
            EXPECT_EQ(timer->interval(), setup.periodMs);
            EXPECT_EQ(timer->isActive(), setup.repeating);
            continue;
        }
        QWidget *widget = controlNamed(w, setup.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), setup.rect);
    }
    EXPECT_EQ(w.TimerDataFeed()->interval(), 50);
    EXPECT_FALSE(w.TimerDataFeed()->isActive());
    EXPECT_EQ(w.TimerStatus()->interval(), 500);
    EXPECT_EQ(w.CheckForNewFIleTimer()->interval(), 1000);
    EXPECT_EQ(w.TimerUpdateDecoder()->interval(), 1000);

    EXPECT_EQ(w.LabelFeedStatus()->text(), QStringLiteral("-"));
    EXPECT_EQ(w.Label1()->text(), QStringLiteral("0"));
    EXPECT_EQ(w.CheckingForNewFilesLabel()->text(), QStringLiteral("-"));
    EXPECT_FALSE(w.LabelDebugInfo()->isVisible());
    // No recording has given a band yet: sidebands and steps, no count.
    EXPECT_EQ(w.SearchParamLabel()->text(), *searchSwitchesText(w.theSearchParameters()));
    EXPECT_FALSE(w.SearchParamLabel()->text().contains(QStringLiteral("frequencies")));
    EXPECT_NE(w.SearchParamLabel()->text(), QStringLiteral("-"));
    EXPECT_EQ(w.CheckBoxLSB()->text(), QStringLiteral("LSB"));
    EXPECT_EQ(w.CheckBox5kHz()->text(), QStringLiteral("x.5 kHz"));

    QTextEdit *area = w.TextAreaDecode();
    EXPECT_TRUE(area->isReadOnly());
    EXPECT_TRUE(area->toPlainText().isEmpty());
    EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // First start: USB, x.0 kHz and x.5 kHz on, LSB off; the search
    // parameters follow the boxes.
    EXPECT_FALSE(w.CheckBoxLSB()->isChecked());
    EXPECT_TRUE(w.CheckBoxUSB()->isChecked());
    EXPECT_TRUE(w.CheckBox0kHz()->isChecked());
    EXPECT_TRUE(w.CheckBox5kHz()->isChecked());
    const SearchParametersClass &params = *w.theSearchParameters();
    EXPECT_FALSE(params.doLSB);
    EXPECT_TRUE(params.doUSB);
    EXPECT_TRUE(params.freqSteps[0]);
    EXPECT_TRUE(params.freqSteps[5]);
    EXPECT_FALSE(params.freqSteps[1]);

    // The long-lived objects exist; the parser table is empty.
    ASSERT_NE(w.intake(), nullptr);
    EXPECT_EQ(w.intake()->parserDictionary().size(), 0u);
    ASSERT_NE(w.pipeline(), nullptr);
    ASSERT_NE(w.dbArray(), nullptr);
    EXPECT_EQ(w.dbArray()->dBArrayMB.size(), 2'000'000);
    EXPECT_FALSE(w.outputLoggingStream().isOpen());

    // The decoder library was set up once with the thread settings.
    ASSERT_EQ(fake.count("ale_harrow_init"), 1);
    EXPECT_EQ(fake.last("ale_harrow_init")->ints,
              (std::vector<int64_t>{settings.prefsNumThreads, settings.prefsThreadPriority, 0}));

    // Font and size submenus: one item per installed font, sizes 6 to 30.
    MenuItem *sizes = item("EditSetTextSize");
    ASSERT_EQ(sizes->Count(), 25);
    EXPECT_EQ(sizes->Item(0)->text(), QStringLiteral("6"));
    EXPECT_EQ(sizes->Item(24)->text(), QStringLiteral("30"));
    EXPECT_EQ(item("EditSetTextFont")->Count(), QFontDatabase::families().size());
    EXPECT_EQ(item("EditAutoScrollMessagesWindows")->hasCheckMark(), settings.prefsAutoScrollMessagesWindows);
}

// The main window opens whole on its screen at a first start and from a
// saved size no screen can show; CTest runs this on the test screen and
// again on a 1366x768 screen at twice the scale.
TEST_F(MainWindowTest, OpensWholeOnItsScreen) {
    const struct {
        const char *what;
        int64_t left, top, width, height;
    } cases[] = {{"first start", 0, 0, 0, 0}, {"largest size", 100, 50, 2147483647, 2147483647}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        settings.savedXPos = c.left;
        settings.savedYPos = c.top;
        settings.savedWidth = c.width;
        settings.savedHeight = c.height;
        Window1 &w = open();
        waitUntilPlaced(w);
        const QRect area = w.screen()->availableGeometry();
        EXPECT_TRUE(area.contains(w.frameGeometry()))
            << w.frameGeometry().x() << "," << w.frameGeometry().y() << " " << w.frameGeometry().width()
            << "x" << w.frameGeometry().height() << " on " << area.width() << "x" << area.height();
        EXPECT_LE(settings.savedWidth, area.width());
        EXPECT_LE(settings.savedHeight, area.height());
        Window1::destroyInstance();
    }
}

// The same under a window manager, whose title bar and borders are known
// only once the window is framed.
TEST(MainWindowUnderAWindowManager, OpensWhole) {
    WindowManagerDisplay display(1366, 768);
    if (!display.installed())
        GTEST_SKIP() << display.missing().toStdString();
    expectPassesOnDisplay(display, QStringLiteral("MainWindowTest.OpensWholeOnItsScreen"));
}

TEST_F(MainWindowTest, ControlsFollowTheirEdgesWhenTheWindowIsResized) {
    Window1 &w = open();
    const int menuHeight = w.height() - w.centralWidget()->height();
    w.resize(1200, 800 + menuHeight);
    ASSERT_EQ(w.centralWidget()->size(), QSize(1200, 800));
    EXPECT_EQ(w.TextAreaDecode()->geometry(), QRect(20, 72, 1160, 676));
    EXPECT_EQ(w.Label1()->geometry(), QRect(1100, 780, 100, 20));
    EXPECT_EQ(w.CheckingForNewFilesLabel()->geometry(), QRect(20, 760, 860, 20));
    EXPECT_EQ(w.LabelFeedStatus()->geometry(), QRect(880, 8, 100, 20));
    EXPECT_EQ(w.SearchParamLabel()->geometry(), QRect(20, 40, 710, 20));
    EXPECT_EQ(w.CheckBox5kHz()->geometry(), QRect(356, 8, 100, 20));
    // Narrower than the labels: LabelFeedStatus stays where it is, clipped.
    w.resize(900, 616 + menuHeight);
    EXPECT_EQ(w.LabelFeedStatus()->geometry(), QRect(880, 8, 100, 20));
}

TEST_F(MainWindowTest, OpeningReadsAllFourBoxSettingsBeforeSettingTheFirstBox) {
    Settings &s = settings;
    s.prefsDoLsb = true;
    s.prefsDoUsb = false;
    s.prefsDo0kHz = false;
    s.prefsDo5kHz = true;
    Window1 &w = open();
    EXPECT_TRUE(w.CheckBoxLSB()->isChecked());
    EXPECT_FALSE(w.CheckBoxUSB()->isChecked());
    EXPECT_FALSE(w.CheckBox0kHz()->isChecked());
    EXPECT_TRUE(w.CheckBox5kHz()->isChecked());
    EXPECT_TRUE(s.prefsDoLsb && !s.prefsDoUsb && !s.prefsDo0kHz && s.prefsDo5kHz);
    EXPECT_TRUE(w.theSearchParameters()->doLSB);
    EXPECT_TRUE(w.theSearchParameters()->freqSteps[5]);
}

// A library that cannot be loaded stops the opening at its initialisation:
// what comes before has been done, what comes after has not.
TEST_F(MainWindowTest, OpeningStopsAtTheLibraryInitialisationWhenTheLibraryIsMissing) {
    for (const char *menu : {"EditSetTextFont", "EditSetTextSize"})
        while (item(menu)->Count() > 0)
            item(menu)->Remove(item(menu)->Count() - 1);
    Settings &s = settings;
    s.prefsAutoLog = true;
    s.prefsAutoLoggingFilePath = dir.filePath(QStringLiteral("auto.txt"));
    fake.missing = true;
    EXPECT_THROW(make(), FunctionNotFound);
    Window1 *w = Window1::existing();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->CheckBoxUSB()->isChecked());
    EXPECT_TRUE(w->theSearchParameters()->doUSB);
    EXPECT_NE(w->SearchParamLabel()->text(), QStringLiteral("-"));
    EXPECT_NE(w->intake(), nullptr);
    EXPECT_EQ(w->pipeline(), nullptr);
    EXPECT_EQ(item("EditSetTextFont")->Count(), 0);
    EXPECT_EQ(item("EditSetTextSize")->Count(), 0);
    EXPECT_FALSE(w->outputLoggingStream().isOpen());
    EXPECT_FALSE(QFile::exists(s.prefsAutoLoggingFilePath));
    // The timers find no pipeline and do nothing.
    w->TimerStatus_Action();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Untitled"));
}

TEST_F(MainWindowTest, ACheckBoxCopiesAllFourBoxesIntoTheSettingsAndSearchParameters) {
    Window1 &w = open();
    w.CheckBoxLSB()->click();
    EXPECT_TRUE(settings.prefsDoLsb);
    EXPECT_TRUE(w.theSearchParameters()->doLSB);
    w.CheckBox0kHz()->click();
    EXPECT_FALSE(settings.prefsDo0kHz);
    EXPECT_FALSE(w.theSearchParameters()->freqSteps[0]);
    // The summary follows the boxes at once.
    EXPECT_EQ(w.SearchParamLabel()->text(), QStringLiteral("LSB USB   x.5 kHz"));
    w.CheckBoxLSB()->click();
    w.CheckBoxUSB()->click();
    EXPECT_EQ(w.SearchParamLabel()->text(), QStringLiteral("x.5 kHz"));
}

// After a recording the summary counts the channels the boxes give for its
// band; a box changed afterwards recounts them, while the recording being
// fed keeps its own list.
TEST_F(MainWindowTest, ABoxChangedAfterARecordingRecountsTheChannelsOfItsBand) {
    Window1 &w = open();
    dialogs.openFileAnswers.push_back({writeQuietRecording(dir, 5)});
    choose("FileOpenIQFiles");
    w.TimerStatus_Action();
    ASSERT_TRUE(w.TimerDataFeed()->isActive()) << area().toStdString();
    // 8 kS/s around 7000 kHz: the whole kHz 6996 to 7004, each with x.0 and x.5 kHz.
    EXPECT_EQ(w.SearchParamLabel()->text(),
              QStringLiteral("USB   x.0 kHz x.5 kHz   18 frequencies: 6996 to 7004 kHz"));
    w.CheckBox0kHz()->click();
    EXPECT_EQ(w.SearchParamLabel()->text(),
              QStringLiteral("USB   x.5 kHz   9 frequencies: 6996 to 7004 kHz"));
    w.CheckBoxLSB()->click();
    EXPECT_EQ(w.SearchParamLabel()->text(),
              QStringLiteral("LSB USB   x.5 kHz   18 frequencies: 6996 to 7004 kHz"));
    EXPECT_EQ(w.numberOfFrequencyEntries(), 18);
}

TEST_F(MainWindowTest, ATickOfTheStatusTimerSetsTheTitleAndTheWatcherTickEmptiesItsLabel) {
    Window1 &w = open();
    w.TimerStatus_Action();
    EXPECT_NE(w.windowTitle(), QStringLiteral("Untitled"));
    w.CheckForNewFIleTimer_Action();
    EXPECT_EQ(w.CheckingForNewFilesLabel()->text(), QString());
}

// ---- menu enabling ----

struct Enabling {
    const char *item;
    bool enabled;
};

// Every item whose state the main window and the application decide (the
// standard editing items follow the focused widget and are left out).
void expectEnabling(std::initializer_list<Enabling> rows) {
    MainMenuBar &bar = MainMenuBar::instance();
    bar.updateEnabling(Window1::existing());
    for (const Enabling &row : rows) {
        MenuItem *found = bar.item(QLatin1String(row.item));
        ASSERT_NE(found, nullptr) << row.item;
        EXPECT_EQ(found->isEnabled(), row.enabled) << row.item;
    }
}

void expectCommonEnabling() {
    expectEnabling({{"FileFeedDecodes", true},
                    {"FileAbortProcessing", true},
                    {"FileClose", false},
                    {"FileSave", false},
                    {"FileSaveAs", false},
                    {"FileQuit", true},
                    {"EditClearDecodes", true},
                    {"EditClearParsers", true},
                    {"EditSetTextFont", true},
                    {"EditSetTextSize", true},
                    {"CallsignsSetCallsignsDirectory", true},
                    {"CallsignsRescanFiles", true},
                    {"CallsignsSelectAll", true}});
}

TEST_F(MainWindowTest, MenuEnablingFollowsTheLogAndTheLibraryAnswerWhileIdle) {
    open();
    expectCommonEnabling();
    expectEnabling({{"FileOpenIQFiles", true}, {"FileStartLogging", true}, {"FileStopLogging", false}});
    for (const int64_t answer : {0, 2, -1}) {
        fake.readyAnswers = {answer};
        expectEnabling({{"FileOpenIQFiles", false}});
    }
    expectEnabling({{"FileOpenIQFiles", true}});

    dialogs.saveFileAnswers.push_back(dir.filePath(QStringLiteral("log.txt")));
    choose("FileStartLogging");
    ASSERT_TRUE(Window1::existing()->outputLoggingStream().isOpen());
    expectEnabling({{"FileStartLogging", false}, {"FileStopLogging", true}});
    choose("FileStopLogging");
    expectEnabling({{"FileStartLogging", true}, {"FileStopLogging", false}});
}

TEST_F(MainWindowTest, AMissingReadyEntryLeavesOpenIqFilesAsItWasAfterTheLoggingItems) {
    open();
    expectEnabling({{"FileOpenIQFiles", true}});
    dialogs.saveFileAnswers.push_back(dir.filePath(QStringLiteral("log.txt")));
    choose("FileStartLogging");
    fake.missing = true;
    EXPECT_THROW(Window1::existing()->Event_EnableMenuItems(), FunctionNotFound);
    EXPECT_FALSE(item("FileStartLogging")->isEnabled());
    EXPECT_TRUE(item("FileStopLogging")->isEnabled());
    EXPECT_TRUE(item("FileOpenIQFiles")->isEnabled());
}

TEST_F(MainWindowTest, MenuEnablingWhileARecordingIsFed) {
    Window1 &w = open();
    const QString path = writeQuietRecording(dir, 5);
    dialogs.openFileAnswers.push_back({path});
    choose("FileOpenIQFiles");
    ASSERT_EQ(w.queue().size(), 1);
    w.TimerStatus_Action();
    ASSERT_TRUE(w.TimerDataFeed()->isActive()) << area().toStdString();

    expectCommonEnabling();
    expectEnabling({{"FileOpenIQFiles", true}, {"FileStartLogging", true}, {"FileStopLogging", false}});
    fake.readyDefault = 0; // the library is busy with a block
    w.TimerDataFeed_Action();
    EXPECT_EQ(w.LabelFeedStatus()->text(), QStringLiteral("Data feed: 1"));
    expectCommonEnabling();
    expectEnabling({{"FileOpenIQFiles", false}, {"FileAbortProcessing", true}});
    EXPECT_EQ(w.Label1()->text(), QStringLiteral("1"));

    fake.readyDefault = 1;
    choose("FileAbortProcessing");
    EXPECT_FALSE(w.TimerDataFeed()->isActive());
    expectEnabling({{"FileOpenIQFiles", true}, {"FileAbortProcessing", true}});
}

// ---- the whole road with the real library ----

TEST_F(MainWindowTest, ARecordingOpenedThroughTheMenuIsProcessedToItsMessagesByTheRealLibrary) {
    RealDecoderLib real(QStringLiteral(ALEDECODER_SO));
    // The window goes before the library it was made with, however the test ends.
    struct WindowFirst {
        ~WindowFirst() { Window1::destroyInstance(); }
    } windowFirst;
    settings.prefsEndOfTxDeadTime = 4;
    settings.prefsNumThreads = 2;

    alegen::SceneSpec scene;
    scene.sampleRate = 48000;
    scene.centreHz = 7'000'000;
    scene.startUnix = kStart;
    scene.seconds = 10;
    scene.transmissions = {alegen::callTransmission(7'010'000, 0.5, "ABC", "XYZ"),
                           alegen::callTransmission(6'990'500, 1.1, "KLM", "QRS")};
    alegen::SceneGenerator generator(scene);
    const alerec::RecordingSpec setup{dir.path().toStdString(), static_cast<int64_t>(kStart), 7'000'000,
                                      48000, alerec::SampleFormat::Int16};
    const QString path =
        QString::fromStdString(alerec::writeSdrSharpWav(setup, [&](std::span<std::complex<float>> out) {
                                   return generator.fill(out);
                               }).string());

    Window1 &w = open(real);
    dialogs.openFileAnswers.push_back({path});
    choose("FileOpenIQFiles");
    w.TimerStatus_Action();
    ASSERT_TRUE(w.TimerDataFeed()->isActive()) << area().toStdString();
    QElapsedTimer clock;
    clock.start();
    while (w.TimerDataFeed()->isActive() && clock.elapsed() < 120'000) {
        w.TimerDataFeed_Action();
        QThread::msleep(2);
    }
    ASSERT_FALSE(w.TimerDataFeed()->isActive()) << "the recording did not end";
    const QString text = area();
    for (const char *message : {"] TO ABC | TIS XYZ", "] TO KLM | TIS QRS"})
        EXPECT_EQ(text.count(QLatin1String(message)), 1) << message << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[7010.0 USB 2023-11-14 22:13:26 ")));
    EXPECT_FALSE(text.contains(QStringLiteral("Invalid channel number")));

    // The recording gave the band: a box changed afterwards keeps it and
    // recounts its channels (none without a sideband).
    const QString summary = w.SearchParamLabel()->text();
    const qsizetype count = summary.indexOf(QStringLiteral(" frequencies: "));
    ASSERT_GT(count, 0) << summary.toStdString();
    const QString band = summary.mid(count);
    w.CheckBoxUSB()->click();
    EXPECT_FALSE(w.SearchParamLabel()->text().contains(QStringLiteral("USB")));
    EXPECT_TRUE(w.SearchParamLabel()->text().endsWith(QStringLiteral("   0") + band))
        << w.SearchParamLabel()->text().toStdString();
}

} // namespace
} // namespace ale::test

namespace ale::test {
namespace {

TEST_F(MainWindowTest, TheDirectoryWatcherCommandsReachTheWatcher) {
    Window1 &w = open();
    dialogs.folderAnswers.push_back(dir.path());
    choose("FileSetDirectoryToMonitorForNewIQFiles");
    EXPECT_EQ(QFileInfo(settings.prefsIqMonitorDirectory), QFileInfo(dir.path()));
    choose("FileMonitorIQFileDirectory");
    EXPECT_TRUE(w.directoryWatcher().checkingForNewFiles());
    EXPECT_TRUE(item("FileMonitorIQFileDirectory")->hasCheckMark());
    w.CheckForNewFIleTimer_Action();
    EXPECT_FALSE(w.CheckingForNewFilesLabel()->text().isEmpty());
    choose("FileMonitorIQFileDirectory");
    EXPECT_FALSE(item("FileMonitorIQFileDirectory")->hasCheckMark());
}

// Closing the main window ends the event loop through the quit path, and
// the log is closed at quit.
TEST_F(MainWindowTest, ClosingTheMainWindowQuitsAndClosesTheLog) {
    Window1 &w = open();
    dialogs.saveFileAnswers.push_back(dir.filePath(QStringLiteral("log.txt")));
    choose("FileStartLogging");
    ASSERT_TRUE(w.outputLoggingStream().isOpen());
    bool quitting = false;
    QObject watcher;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &watcher, [&] { quitting = true; });
    QTimer::singleShot(0, &w, [&] { w.close(); });
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    safety.start(20'000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(quitting);
    EXPECT_FALSE(w.outputLoggingStream().isOpen());
}

} // namespace
} // namespace ale::test
