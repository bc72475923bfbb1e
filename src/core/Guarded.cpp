/*
 * Turns the exception in flight into a text and passes it to a replaceable handler, which logs a
 * warning until another is set. reportUncaught() may only be called from within a catch block,
 * since the description is found by rethrowing.
 */
#include "core/Guarded.h"
#include "core/Errors.h"

#include <QDebug>
#include <new>

namespace ale {
namespace {
// A local static is built on first use, so a handler can be set even during static initialisation.
UncaughtHandler &handler() {
    static UncaughtHandler h = [](const QString &text) { qWarning().noquote() << text; };
    return h;
}
} // namespace

UncaughtHandler setUncaughtHandler(UncaughtHandler newHandler) {
    UncaughtHandler old = std::move(handler());
    handler() = std::move(newHandler);
    return old;
}

QString describeCurrentException() {
    try {
        // With no exception being handled, this ends the program. The specific types are caught
        // before std::exception, which they derive from.
        throw;
    } catch (const IoError &e) {
        return QStringLiteral("An input/output error occurred.\n") + e.displayText();
    } catch (const FunctionNotFound &e) {
        return QString::fromStdString(e.what());
    } catch (const NilObject &e) {
        return QString::fromStdString(e.what());
    } catch (const std::bad_alloc &) {
        return QStringLiteral("Out of memory.");
    } catch (const std::exception &e) {
        return QStringLiteral("An unexpected error occurred: ") + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("An unexpected error occurred.");
    }
}

void reportUncaught() {
    const QString text = describeCurrentException();
    try {
        // An empty handler silences the report.
        if (handler())
            handler()(text);
    } catch (...) {
        // A handler that throws must not let its exception escape, so the text goes to the log
        // instead.
        qWarning().noquote() << text;
    }
}

} // namespace ale
