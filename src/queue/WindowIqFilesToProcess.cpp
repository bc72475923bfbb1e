/*
 * Shows the queued recordings in one window that is reached through a guarded global pointer. The
 * accessor builds the window, places its frame, fills the list and only then shows it; later
 * refreshes act on the window that is open and do nothing without one. Rows and title come from
 * the registered source, which is held as a plain pointer, so it must stay alive until another
 * source or nullptr is registered.
 */
#include "queue/WindowIqFilesToProcess.h"

#include "app/WindowGeometry.h"
#include "config/Settings.h"
#include "menus/MainMenuBar.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QListWidget>
#include <QPointer>

namespace ale {

namespace {
QueueWindowSource *g_source = nullptr;
// Turns null by itself when the window is destroyed, so it cannot dangle even if no close event
// came first.
QPointer<WindowIqFilesToProcess> g_window;
} // namespace

void setQueueWindowSource(QueueWindowSource *source) { g_source = source; }
QueueWindowSource *queueWindowSource() { return g_source; }

WindowIqFilesToProcess *WindowIqFilesToProcess::instance(Settings &settings) {
    if (!g_window) {
        auto *window = new WindowIqFilesToProcess(settings);
        // Stored before Event_Open, so a request made while the window opens finds this one
        // instead of building a second.
        g_window = window;
        window->Event_Open();
        window->show();
    }
    return g_window;
}

WindowIqFilesToProcess *WindowIqFilesToProcess::openWindow() { return g_window; }

WindowIqFilesToProcess::WindowIqFilesToProcess(Settings &s) {
    // Qt deletes the window once it is closed, so callers must not keep the pointer that instance
    // returned.
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    CreateControls();
    // Must exist before Event_Open, which restores the frame through it. It receives the addresses
    // of the four settings fields, not their values.
    frameKeeper_ = new WindowFrameKeeper(
        this, {&s.fileListSavedXPos, &s.fileListSavedYPos, &s.fileListSavedWidth, &s.fileListSavedHeight});
}

WindowIqFilesToProcess::~WindowIqFilesToProcess() = default;

void WindowIqFilesToProcess::Layout() {
    MainMenuBar::instance().install(this, nullptr);
    resize(600, 400);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    setWindowTitle(kQueueWindowTitle);
}

void WindowIqFilesToProcess::CreateControls() { _CreateControls0(); }

void WindowIqFilesToProcess::_CreateControls0() {
    // The one list fills the whole content area and follows every resize.
    Listbox1_ = new QListWidget(this);
    Listbox1_->setObjectName(QStringLiteral("Listbox1"));
    Listbox1_->setSelectionMode(QAbstractItemView::SingleSelection);
    Listbox1_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Listbox1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Listbox1_->setDragEnabled(false);
    setCentralWidget(Listbox1_);
}

void WindowIqFilesToProcess::Event_Open() {
    SetOurPositionFromSaved();
    UpdateList();
}

void WindowIqFilesToProcess::SetOurPositionFromSaved() { frameKeeper_->SetOurPositionFromSaved(); }

void WindowIqFilesToProcess::UpdateList() {
    Listbox1_->clear();
    QStringList files;
    ProcessingTotals totals;
    if (g_source) {
        files = g_source->iqFilesToOpen();
        totals = g_source->processingTotals();
    }
    for (const QString &file : files)
        Listbox1_->addItem(QFileInfo(file).fileName());
    // The byte count needs the full paths; the rows above show only the file names.
    setWindowTitle(queueWindowTitle(queuedBytes(files), totals));
}

void WindowIqFilesToProcess::closeEvent(QCloseEvent *event) {
    // Closed means gone: the next request makes a new window, even before
    // this one has been deleted.
    if (g_window == this)
        g_window = nullptr;
    QMainWindow::closeEvent(event);
}

void showWindowIqFilesToProcess(Settings &settings) {
    WindowIqFilesToProcess *window = WindowIqFilesToProcess::instance(settings);
    window->show();
    window->raise();
    window->activateWindow();
}

void UpdateWindowIqFilesToProcess() {
    if (WindowIqFilesToProcess *window = WindowIqFilesToProcess::openWindow())
        window->UpdateList();
}

} // namespace ale
