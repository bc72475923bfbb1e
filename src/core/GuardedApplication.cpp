/*
 * Catches what escapes event delivery and reports it through the shared handler, which logs the
 * text and then shows it.
 */
#include "core/GuardedApplication.h"
#include "core/Dialogs.h"
#include "core/Guarded.h"

#include <QDebug>

namespace ale {

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportUncaught();
        return false;
    }
}

void installMessageBoxUncaughtHandler(Dialogs &dialogs) {
    setUncaughtHandler([&dialogs](const QString &text) {
        // An open message box can run its own event loop, where another exception may bring
        // control back here; that one is only logged.
        static bool showing = false;
        qWarning().noquote() << text;
        if (showing)
            return;
        showing = true;
        // Swallowed so that showing is cleared again and later errors still get a box.
        try {
            dialogs.messageBox(text);
        } catch (...) {
        }
        showing = false;
    });
}

} // namespace ale
