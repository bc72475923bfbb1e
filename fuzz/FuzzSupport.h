#pragma once
// Shared by the fuzz targets: the process set up once (a Qt core
// application, a home of its own, dialogs that never block), files written
// into a private folder, and the input split into choices and contents.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace ale {
class DecodeArea;
class Dialogs;
} // namespace ale

namespace fuzz {

// Called once by libFuzzer's LLVMFuzzerInitialize, which this library defines.
void setUpProcess(int *argc, char ***argv);

// The dialogs that never block, for the units a target builds.
ale::Dialogs &fakeDialogs();

// A decode area that drops every line, so nothing piles up over a run.
ale::DecodeArea &nullDecodeArea();

// Forgets the messages the fake dialogs recorded (so memory does not grow
// over a long run).
void clearDialogs();

// Writes bytes to a file of this name in the private folder, removing the
// file written before under another name; returns its path. The name must be
// a file name (not "." or ".."); a file that cannot be written aborts.
QString writeFile(const QString &name, const QByteArray &bytes);

// The fuzz input read from the front: small choices first, the rest as data.
class Input {
public:
    Input(const uint8_t *data, std::size_t size) : data_(data), size_(size) {}
    // The next byte, 0 once the input is used up.
    uint8_t byte();
    // A value in [low, high] from the next two bytes (see encodePick).
    int64_t pick(int64_t low, int64_t high);
    // A value from the list, chosen by the next byte.
    template <typename T, std::size_t N>
    const T &oneOf(const T (&values)[N]) {
        return values[byte() % N];
    }
    // Everything not yet taken.
    QByteArray rest();

private:
    const uint8_t *data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// The two bytes that make Input::pick(low, high) give value (for seeds).
QByteArray encodePick(int64_t value, int64_t low);

} // namespace fuzz
