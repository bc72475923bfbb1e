#pragma once
// Runs the whole program in-process and drives it the way a user does, for
// the whole-program tests and the benchmark: the preferences file is written
// before start-up, dialogs are answered from a script, menu commands are
// chosen by item name, and the event loop runs until the program is idle.
// Needs a QApplication; the program's main window is destroyed with the
// driver.

#include "config/Settings.h"
#include "program/Program.h"
#include "program/ProgramServices.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace ale {

class Window1;

class ProgramDriver {
public:
    // Writes settings as the preferences file, installs the scripted dialogs
    // and starts the program; the main window opens from the event loop.
    explicit ProgramDriver(const Settings &settings);
    ~ProgramDriver();
    ProgramDriver(const ProgramDriver &) = delete;
    ProgramDriver &operator=(const ProgramDriver &) = delete;

    // Runs the event loop until the main window is open; false after timeoutMs.
    bool waitOpened(int timeoutMs);
    // Runs the event loop until done() holds, at most timeoutMs; returns done().
    bool runUntil(const std::function<bool()> &done, int timeoutMs);

    // Chooses a menu command as the menu bar runs it for the main window:
    // enabling first, then the command. False when the item is missing or
    // disabled.
    bool choose(const QString &itemName);
    // "Open I/Q Files..." with the file dialog answering these files.
    bool openIqFiles(const QStringList &files);
    // "Set Directory To Monitor..." with this folder, then "Monitor I/Q File
    // Directory" to switch watching on.
    bool watchFolder(const QString &folder);

    // Nothing queued and no recording being fed.
    bool idle() const;

    FakeDialogs &dialogs() { return *dialogs_; }
    Window1 &window() const;
    Program &program() { return *program_; }
    QString decodeText() const;

private:
    std::unique_ptr<ScopedFakeDialogs> dialogs_;
    std::unique_ptr<Program> program_;
};

} // namespace ale
