#pragma once
// The QApplication of the program: any exception that escapes an event
// handler is reported once and the event loop goes on.

#include <QApplication>

namespace ale {

class Dialogs;

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Installs the uncaught-exception handler that shows the error in a message
// box through the given dialogs (one box at a time); they must outlive the handler.
void installMessageBoxUncaughtHandler(Dialogs &dialogs);

} // namespace ale
