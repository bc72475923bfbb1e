/*
 * Builds the texts that the error types carry, complete at construction so that what() can be
 * shown later. IoError also keeps its number and message apart for callers that need them
 * separately.
 */
#include "core/Errors.h"

#include <cerrno>
#include <cstring>

namespace ale {

IoError::IoError(int code, const QString &message)
    : std::runtime_error(QStringLiteral("Error: %1 %2").arg(code).arg(message).toStdString()), code_(code),
      message_(message) {}

QString IoError::displayText() const {
    return QStringLiteral("Error: ") + QString::number(code_) + QLatin1Char(' ') + message_;
}

IoError systemIoError(int number) { return IoError(number, QString::fromLocal8Bit(std::strerror(number))); }

IoError lastSystemIoError(const QString &fallbackText) {
    // Copied before anything else runs here, because later library calls may overwrite errno.
    const int number = errno;
    return number != 0 ? systemIoError(number) : IoError(EIO, fallbackText);
}

FunctionNotFound::FunctionNotFound(const QString &what)
    : std::runtime_error(("Function not found: " + what).toStdString()) {}

// The private wrapper type selects this constructor for a finished text; a plain QString would get
// the "Function not found: " prefix.
FunctionNotFound::FunctionNotFound(WholeText text) : std::runtime_error(text.text) {}

FunctionNotFound FunctionNotFound::libraryNotLoaded(const QString &path, const QString &reason) {
    return FunctionNotFound(
        WholeText{(QStringLiteral("The library ") + path + QStringLiteral(" could not be loaded: ") + reason)
                      .toStdString()});
}

NilObject::NilObject(const QString &what) : std::runtime_error(("Nil object: " + what).toStdString()) {}

} // namespace ale
