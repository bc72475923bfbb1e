#pragma once
// The barrier for uncaught exceptions: no exception may cross the Qt event
// loop. Every timer, menu, network and dialog boundary runs its work through
// guarded(); an escaping exception is reported once through the uncaught
// handler and the event loop goes on.

#include <QString>
#include <exception>
#include <functional>

namespace ale {

using UncaughtHandler = std::function<void(const QString &description)>;

// The handler that reports an uncaught exception (the GUI installs one that
// shows a message box); returns the previous handler.
UncaughtHandler setUncaughtHandler(UncaughtHandler handler);

// Describes the exception currently being handled.
QString describeCurrentException();

// Reports the exception currently being handled through the handler.
void reportUncaught();

template <typename F>
void guarded(F &&work) {
    try {
        std::forward<F>(work)();
    } catch (...) {
        reportUncaught();
    }
}

} // namespace ale
