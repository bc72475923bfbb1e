#pragma once
// Exception types that stand for the desktop framework's error objects.

#include <QString>
#include <stdexcept>

namespace ale {

// An input/output failure: an error number and a message, shown to the user
// as "Error: " + number + " " + message.
class IoError : public std::runtime_error {
public:
    IoError(int code, const QString &message);
    int code() const { return code_; }
    const QString &message() const { return message_; }
    QString displayText() const;

private:
    int code_;
    QString message_;
};

// The error a number stands for in the system's own words ("Not a
// directory" for ENOTDIR), shown as "Error: 20 Not a directory".
IoError systemIoError(int number);

// The error the last failed system call left in errno; when it left none,
// EIO with fallbackText (what the failing layer said).
IoError lastSystemIoError(const QString &fallbackText);

// A library file or one of its entry points could not be found.
class FunctionNotFound : public std::runtime_error {
public:
    // An entry point: "Function not found: " + what.
    explicit FunctionNotFound(const QString &what);
    // The library file itself could not be loaded: "The library <path> could
    // not be loaded: <reason>".
    static FunctionNotFound libraryNotLoaded(const QString &path, const QString &reason);

private:
    struct WholeText {
        std::string text;
    };
    explicit FunctionNotFound(WholeText text);
};

// An object that must exist did not.
class NilObject : public std::runtime_error {
public:
    explicit NilObject(const QString &what);
};

// A read outside a bounds-checked byte block.
class ByteRangeError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

} // namespace ale
