#include "FuzzSupport.h"

#include "core/DecodeArea.h"
#include "core/FakeDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace fuzz {
namespace {

// Made once and never destroyed: Qt's own globals may be gone by the time
// static objects are destroyed at exit. Only the private folder is removed,
// at exit, before those globals go.
QTemporaryDir *g_home = nullptr;
ale::FakeDialogs *g_dialogs = nullptr;
QString *g_lastFile = nullptr; // the file writeFile wrote last

} // namespace

void setUpProcess(int *argc, char ***argv) {
    g_home = new QTemporaryDir();
    std::atexit([] { g_home->remove(); });
    const QByteArray root = g_home->path().toUtf8();
    setenv("HOME", root.constData(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/.config").constData(), 1);
    setenv("XDG_CACHE_HOME", (root + "/.cache").constData(), 1);
    setenv("XDG_DATA_HOME", (root + "/.local/share").constData(), 1);
    setenv("ALEDECODER_FFTW_WISDOM", "", 1);
    new QCoreApplication(*argc, *argv);
    QDir().mkpath(g_home->filePath(QStringLiteral("files")));
    g_dialogs = new ale::FakeDialogs();
    g_lastFile = new QString();
}

ale::Dialogs &fakeDialogs() { return *g_dialogs; }

ale::DecodeArea &nullDecodeArea() {
    class NullArea : public ale::DecodeArea {
    public:
        void appendText(const QString &) override {}
    };
    static NullArea *area = new NullArea(); // never destroyed, like the dialogs
    return *area;
}

void clearDialogs() {
    g_dialogs->calls.clear();
    g_dialogs->messages.clear();
    g_dialogs->dialogSpecs.clear();
    g_dialogs->openedUrls.clear();
    g_dialogs->initialFolders.clear();
}

QString writeFile(const QString &name, const QByteArray &bytes) {
    const QString path = g_home->filePath(QStringLiteral("files/") + name);
    // One file at a time, so the folder does not fill up over a long run.
    if (!g_lastFile->isEmpty() && *g_lastFile != path)
        QFile::remove(*g_lastFile);
    *g_lastFile = path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort(); // the fuzzer's own folder must be writable
    return path;
}

uint8_t Input::byte() { return pos_ < size_ ? data_[pos_++] : 0; }

int64_t Input::pick(int64_t low, int64_t high) {
    const uint64_t span = uint64_t(high) - uint64_t(low) + 1;
    const uint64_t value = (uint64_t(byte()) << 8) | byte();
    return int64_t(uint64_t(low) + value % span);
}

QByteArray encodePick(int64_t value, int64_t low) {
    const uint64_t v = uint64_t(value) - uint64_t(low);
    return QByteArray(1, char((v >> 8) & 0xFF)) + char(v & 0xFF);
}

QByteArray Input::rest() {
    const QByteArray out(reinterpret_cast<const char *>(data_ + pos_), qsizetype(size_ - pos_));
    pos_ = size_;
    return out;
}

} // namespace fuzz

// libFuzzer calls this once before the first input.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    fuzz::setUpProcess(argc, argv);
    return 0;
}
