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
#include <QThread>

namespace ale {

ProgramDriver::ProgramDriver(const Settings &settings) : dialogs_(std::make_unique<ScopedFakeDialogs>()) {
    writePrefs(settings, prefsFilePath());
    program_ = std::make_unique<Program>();
    program_->start();
}

ProgramDriver::~ProgramDriver() {
    program_.reset();
    dialogs_.reset();
}

bool ProgramDriver::runUntil(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The timers drive the work; wait for the next one instead of spinning.
        QThread::msleep(1);
    }
    return true;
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
    bar.updateEnabling(front);
    MenuItem *item = bar.item(itemName);
    if (!item || !item->isEnabled())
        return false;
    guarded([&] { bar.dispatch(item, front); });
    return true;
}

bool ProgramDriver::openIqFiles(const QStringList &files) {
    dialogs_->openFileAnswers.push_back(files);
    return choose(QStringLiteral("FileOpenIQFiles"));
}

bool ProgramDriver::watchFolder(const QString &folder) {
    dialogs_->folderAnswers.push_back(folder);
    return choose(QStringLiteral("FileSetDirectoryToMonitorForNewIQFiles")) &&
           choose(QStringLiteral("FileMonitorIQFileDirectory"));
}

bool ProgramDriver::idle() const {
    Window1 *window = Window1::existing();
    return window && window->queue().isEmpty() && window->feedTimerRunMode() == kTimerOff;
}

QString ProgramDriver::decodeText() const { return window().decodeText(); }

} // namespace ale
