/*
 * Checks the estimate shown in the queue window's title, the window itself, and the link that
 * joins both to the main window. The window pulls its data: it asks a globally registered source
 * for the queued files and the totals, so a source is registered before a window opens. Sorting
 * the queue calls its refresh hook, which refills the list and title, while appending leaves the
 * window as it was. The fixture builds this chain by hand around a fake source, and the last test
 * lets MainWindowQueueLink build it.
 */
#include "queue/WindowIqFilesToProcess.h"

#include "config/Settings.h"
#include "core/DecodeArea.h"
#include "core/FakeDialogs.h"
#include "menus/MainMenuBar.h"
#include "queue/MainWindowQueueLink.h"
#include "queue/QueueEstimate.h"
#include "queue/RecordingQueue.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace ale {
namespace {

constexpr uint64_t kMega = 1'000'000;

// Time left is the queued bytes plus the rest of the current recording, divided by finished bytes
// per second. Minutes are cut off, not rounded: 1000 MB at 1 MB per second is 1000 s, or 16 min 40
// s, shown as 00:16. Hours run on past a day, so 400,000 s gives 111:06. Without a usable rate or
// anything left, the plain title stands.
TEST(QueueEstimate, TitleFromBytesLeftAndTheRateSoFar) {
    // Rate 10^6 bytes per second unless a case says otherwise.
    const struct {
        uint64_t queued;
        // In order: bytes finished, seconds spent on them, and bytes left in the recording now
        // being processed.
        ProcessingTotals totals;
        const char *title;
    } cases[] = {
        {1000 * kMega, {kMega, 1, 0}, "Estimated time left: 00:16"},
        {400'000 * kMega, {2 * kMega, 2, 0}, "Estimated time left: 111:06"},
        {3600 * kMega - 1, {kMega, 1, 0}, "Estimated time left: 00:59"},
        {3600 * kMega, {kMega, 1, 0}, "Estimated time left: 01:00"},
        {0, {kMega, 1, 3600 * kMega}, "Estimated time left: 01:00"}, // the current recording's rest
        {1, {1, 1, 0}, "Estimated time left: 00:00"},
        {0, {kMega, 1, 0}, "I/Q Files Awaiting Processing"},            // nothing left
        {1000 * kMega, {0, 1, 0}, "I/Q Files Awaiting Processing"},     // nothing finished yet
        {1000 * kMega, {kMega, 0, 0}, "I/Q Files Awaiting Processing"}, // finished in under a second
        {1000 * kMega, {kMega, -5, 0}, "I/Q Files Awaiting Processing"},
        {uint64_t{1} << 63, {kMega, 1, 0}, "I/Q Files Awaiting Processing"}, // negative as signed
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(queueWindowTitle(c.queued, c.totals), QString::fromLatin1(c.title));
    }
}

TEST(QueueEstimate, QueuedBytesAreWholeFileLengthsAndAMissingFileCountsNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList files;
    for (const int size : {10, 2000}) {
        QFile file(dir.filePath(QString::number(size)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        // The file closes at the end of each round, which flushes its bytes, so the lengths on
        // disk are complete before they are added up.
        files << file.fileName();
    }
    files << dir.filePath(QStringLiteral("gone"));
    files << files.first(); // queued twice, counted twice
    // 10 + 2000 for the two files, 0 for the missing one, and 10 again for the repeated first
    // file.
    EXPECT_EQ(queuedBytes(files), 2020u);
}

// The main window's side: the queue and the totals of the run.
class FakeSource : public QueueWindowSource {
public:
    // Not owned; while it is null the source reports an empty queue.
    const RecordingQueue *queue = nullptr;
    ProcessingTotals totals;
    QStringList iqFilesToOpen() const override { return queue ? queue->iqFilesToOpen() : QStringList(); }
    ProcessingTotals processingTotals() const override { return totals; }
};

class QueueWindowTest : public ::testing::Test {
protected:
    // The source is registered before a test can open a window, and the hook lets a sort of the
    // queue reach whichever window is open at that moment.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        setQueueWindowSource(&source);
        source.queue = &queue;
        queue.setRefreshHook(UpdateWindowIqFilesToProcess);
    }
    // The window goes first, while the source and the settings it writes its frame to still exist.
    // With no window open the pointer is null and the delete does nothing.
    void TearDown() override {
        delete WindowIqFilesToProcess::openWindow();
        setQueueWindowSource(nullptr);
    }

    // A file of the given size whose recording starts at the given time.
    QString recording(const QString &name, int size, uint64_t start) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        // Keyed by the full path, the same string the queue hands to its reader. It has to be set
        // before AddIqFile asks for it, or the lookup yields 0.
        startTimes[file.fileName()] = start;
        return file.fileName();
    }

    static QStringList rows(const WindowIqFilesToProcess *window) {
        QStringList texts;
        for (int i = 0; i < window->Listbox1()->count(); ++i)
            texts << window->Listbox1()->item(i)->text();
        return texts;
    }

    QTemporaryDir dir;
    Settings settings; // no saved frame
    std::map<QString, uint64_t> startTimes;
    // The reader looks into startTimes at each call, so files made during a test are found. Being
    // declared after the map, the queue is also destroyed before it.
    RecordingQueue queue{[this](const QString &file) { return startTimes[file]; }};
    FakeSource source;
};

TEST_F(QueueWindowTest, ListsQueuedFilesInStartTimeOrderWithTheEstimate) {
    // 60 MB processed in 60 s: 1 MB per second.
    source.totals = {60 * kMega, 60, 0};
    showWindowIqFilesToProcess(settings);
    WindowIqFilesToProcess *window = WindowIqFilesToProcess::openWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("I/Q Files Awaiting Processing"));
    EXPECT_EQ(window->Listbox1()->count(), 0);

    // Added out of time order, so that a list left in order of arrival cannot pass for a sorted
    // one.
    for (const auto &[name, start] : {std::pair{"late.wav", 300}, {"early.wav", 100}, {"middle.wav", 200}})
        queue.AddIqFile(recording(QString::fromLatin1(name), 1000, static_cast<uint64_t>(start)));
    EXPECT_EQ(rows(window), QStringList()) << "appending does not refresh the window";
    queue.SortIqFiles();
    // Rows show bare file names, although the queue holds full paths.
    EXPECT_EQ(rows(window), QStringList({QStringLiteral("early.wav"), QStringLiteral("middle.wav"),
                                         QStringLiteral("late.wav")}));
    // The three queued files of 1000 bytes make up the missing 3000, giving exactly 7200 s at 1 MB
    // per second. Leaving them out would fall just short and show 01:59.
    source.totals.bytesLeftToProcessInCurrentFile = 7200 * kMega - 3000; // with the queue: two hours
    UpdateWindowIqFilesToProcess();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Estimated time left: 02:00"));

    queue.clear();
    source.totals.bytesLeftToProcessInCurrentFile = 0;
    UpdateWindowIqFilesToProcess();
    EXPECT_EQ(window->Listbox1()->count(), 0);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("I/Q Files Awaiting Processing"));
}

// The queue window opens whole on its screen at a first start and from a
// saved size no screen can show; CTest runs this again on a 1366x768 screen
// at twice the scale.
TEST_F(QueueWindowTest, OpensWholeOnItsScreen) {
    // 0 stands for settings without a saved size; 2147483647 is the largest 32-bit signed int.
    for (const int64_t size : {int64_t{0}, int64_t{2147483647}}) {
        SCOPED_TRACE(size);
        settings.fileListSavedXPos = 100;
        settings.fileListSavedYPos = 50;
        settings.fileListSavedWidth = size;
        settings.fileListSavedHeight = size;
        showWindowIqFilesToProcess(settings);
        WindowIqFilesToProcess *window = WindowIqFilesToProcess::openWindow();
        ASSERT_NE(window, nullptr);
        // Pending show, move and resize events have to be delivered before the frame is measured.
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->screen()->availableGeometry().contains(window->frameGeometry()));
        // The stored height must come down as well, not just the window on screen.
        EXPECT_LE(settings.fileListSavedHeight, window->screen()->availableGeometry().height());
        // Without this the next round would get the same window back instead of opening one from
        // the new settings.
        delete window;
    }
}

TEST_F(QueueWindowTest, OneWindowAtATimeAndRefreshNeverCreatesOne) {
    // A refresh with no window open must be harmless, because the queue's hook fires whether or
    // not the user has opened one.
    UpdateWindowIqFilesToProcess();
    EXPECT_EQ(WindowIqFilesToProcess::openWindow(), nullptr);

    WindowIqFilesToProcess *first = WindowIqFilesToProcess::instance(settings);
    EXPECT_EQ(WindowIqFilesToProcess::instance(settings), first);
    EXPECT_NE(windowMenuItem(first, QStringLiteral("FileShowIQFilesAwaitingProcessing")), nullptr);

    first->close();
    // A closed window stops counting as open at once, before any deferred deletion has run.
    EXPECT_EQ(WindowIqFilesToProcess::openWindow(), nullptr);
    // No event loop runs here, so deferred deletions are carried out explicitly before the next
    // window is made.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    queue.append(recording(QStringLiteral("a.wav"), 10, 0), 0);
    showWindowIqFilesToProcess(settings);
    WindowIqFilesToProcess *second = WindowIqFilesToProcess::openWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(rows(second), QStringList({QStringLiteral("a.wav")}))
        << "a new window fills its list as it opens";
}

TEST_F(QueueWindowTest, RestoresAndKeepsItsSavedFrame) {
    // A reference to the fixture's own settings, so what the window stores on a resize shows up
    // here.
    Settings &s = settings;
    s.fileListSavedXPos = 100;
    s.fileListSavedYPos = 120;
    s.fileListSavedWidth = 500;
    s.fileListSavedHeight = 300;
    WindowIqFilesToProcess *window = WindowIqFilesToProcess::instance(settings);
    EXPECT_EQ(window->size(), QSize(500, 300));

    window->resize(450, 350);
    QApplication::processEvents();
    EXPECT_EQ(s.fileListSavedWidth, 450);
    EXPECT_EQ(s.fileListSavedHeight, 350);
    EXPECT_EQ(window->centralWidget(), window->Listbox1()) << "the list fills the window";
}

TEST(MainWindowQueueLink, JoinsWatcherQueueAndWindowToTheMainWindow) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Settings settings;
    settings.prefsIqMonitorDirectory = dir.path();
    FakeDialogs dialogs;
    RecordingDecodeArea area;
    // Start time 1 for b.wav and 2 for any other name, so the sort below has to move b.wav ahead
    // of c.wav.
    RecordingQueue queue{
        [](const QString &file) { return file.endsWith(QStringLiteral("b.wav")) ? 1u : 2u; }};
    QString label;
    QList<bool> marks;
    {
        // The callbacks take the label text and the mark of the menu entry, and supply the totals.
        // The inner scope ends the link's life before the last check.
        MainWindowQueueLink link({queue, [&](const QString &text) { label = text; },
                                  [&](bool on) { marks << on; },
                                  [] {
                                      return ProcessingTotals{kMega, 1, 3600 * kMega};
                                  }},
                                 settings, dialogs, area);
        EXPECT_EQ(queueWindowSource(), &link);
        EXPECT_TRUE(link.watcher()._FileMonitorIQFileDirectory_Action());
        EXPECT_EQ(marks, QList<bool>({true}));
        // Called directly in place of waiting for the timer.
        link.watcher().CheckForNewFIleTimer_Action();
        EXPECT_EQ(label,
                  QStringLiteral("Checking for new I/Q files in ") + QDir::toNativeSeparators(dir.path()));

        WindowIqFilesToProcess *window = WindowIqFilesToProcess::instance(settings);
        queue.append(dir.filePath(QStringLiteral("a.wav")), 0);
        queue.AddIqFile(dir.filePath(QStringLiteral("c.wav")));
        queue.AddIqFile(dir.filePath(QStringLiteral("b.wav")));
        // The test sets no refresh hook itself; the list fills because the link has connected the
        // queue to the window. The order is a.wav (0), b.wav (1), c.wav (2).
        queue.SortIqFiles();
        ASSERT_EQ(window->Listbox1()->count(), 3);
        EXPECT_EQ(window->Listbox1()->item(1)->text(), QStringLiteral("b.wav"));
        // The queued files do not exist and add no bytes, so the hour comes from the 3600 MB left
        // in the current recording at 1 MB per second.
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Estimated time left: 01:00"));
        delete window;
    }
    // The link withdraws itself when destroyed, so later code does not reach a dead source.
    EXPECT_EQ(queueWindowSource(), nullptr);
}

} // namespace
} // namespace ale
