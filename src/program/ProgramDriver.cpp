/*
 * Runs a complete Program under scripted dialogs and steers it through the shared menu bar. The
 * constructor installs the dialogs, writes the preferences and queues the opening event, which is
 * delivered only when runUntil turns the event loop, so waitOpened comes before commands that need
 * the window. Commands go through choose, and progress is watched by polling conditions such as
 * idle.
 */
#include "program/ProgramDriver.h"

#include "app/PrefsFile.h"
#include "core/Errors.h"
#include "core/Guarded.h"
#include "mainwindow/Window1.h"
#include "menus/MainMenuBar.h"
#include "menus/MenuItem.h"
#include "pipeline/PipelineHost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace ale {
namespace {
constexpr int kCheckPeriodMs = 5;
} // namespace

// The dialogs are installed in the initialiser list because Program needs them in place when it is
// made.
ProgramDriver::ProgramDriver(const Settings &settings) : dialogs_(std::make_unique<ScopedFakeDialogs>()) {
    writePrefs(settings, prefsFilePath());
    program_ = std::make_unique<Program>();
    program_->start();
}

// Reverse order of construction, so dialogs are still installed while the program shuts down.
ProgramDriver::~ProgramDriver() {
    program_.reset();
    dialogs_.reset();
}

bool ProgramDriver::runUntil(const std::function<bool()> &done, int timeoutMs) {
    if (done())
        return true;
    // An event loop like the program's own, checked every few milliseconds.
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer check;
    check.setInterval(kCheckPeriodMs);
    // done() runs at every tick, so it should be quick and free of side effects.
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    check.start();
    loop.exec();
    // Asked again because the loop may also end by the time limit or by QCoreApplication::exit
    // after a failed start-up.
    return done();
}

bool ProgramDriver::waitOpened(int timeoutMs) {
    return runUntil([this] { return program_->opened() && Window1::existing(); }, timeoutMs);
}

Window1 &ProgramDriver::window() const {
    Window1 *window = Window1::existing();
    if (!window)
        throw NilObject(QStringLiteral("Window1"));
    return *window;
}

bool ProgramDriver::choose(const QString &itemName) {
    MainMenuBar &bar = MainMenuBar::instance();
    Window1 *front = Window1::existing();
    // Must precede the isEnabled() test, which would otherwise see the state left by an earlier
    // update.
    bar.updateEnabling(front);
    MenuItem *item = bar.item(itemName);
    if (!item || !item->isEnabled())
        return false;
    guarded([&] { bar.dispatch(item, front); });
    return true;
}

bool ProgramDriver::openIqFiles(const QStringList &files) {
    // Queued first, since the command asks its dialog while it is dispatched.
    dialogs_->openFileAnswers.push_back(files);
    return choose(QStringLiteral("FileOpenIQFiles"));
}

bool ProgramDriver::watchFolder(const QString &folder) {
    dialogs_->folderAnswers.push_back(folder);
    return choose(QStringLiteral("FileSetDirectoryToMonitorForNewIQFiles")) &&
           choose(QStringLiteral("FileMonitorIQFileDirectory"));
}

// False without a window, so a wait for idleness can't end before the window opens.
bool ProgramDriver::idle() const {
    Window1 *window = Window1::existing();
    return window && window->queue().isEmpty() && window->feedTimerRunMode() == kTimerOff;
}

QString ProgramDriver::decodeText() const { return window().decodeText(); }

} // namespace ale
