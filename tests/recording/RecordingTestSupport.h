#pragma once
// Helpers for the recording tests: header blocks built byte by byte, files
// in a temporary folder, and the settings, dialogs and decode area a
// recording is handed.

#include "config/Settings.h"
#include "core/DecodeArea.h"
#include "core/FakeDialogs.h"
#include "recording/RecordingFileClass.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>

namespace ale::test {

// A block of `size` zero bytes that chunk ids and little-endian values are
// written into at byte offsets.
class HeaderBlock {
public:
    explicit HeaderBlock(int size = 3000) : bytes_(size, '\0') {}
    HeaderBlock &text(int offset, const char *value) {
        const QByteArray v(value);
        bytes_.replace(offset, v.size(), v);
        return *this;
    }
    HeaderBlock &u16(int offset, uint16_t value) { return le(offset, value, 2); }
    HeaderBlock &u32(int offset, uint32_t value) { return le(offset, value, 4); }
    HeaderBlock &u64(int offset, uint64_t value) { return le(offset, value, 8); }
    const QByteArray &bytes() const { return bytes_; }

private:
    HeaderBlock &le(int offset, uint64_t value, int width) {
        for (int i = 0; i < width; ++i)
            bytes_[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        return *this;
    }
    QByteArray bytes_;
};

// Writes files into a temporary folder that lives as long as the object.
class TempFolder {
public:
    TempFolder() { EXPECT_TRUE(dir_.isValid()); }
    QString path(const QString &name) const { return dir_.filePath(name); }
    QString write(const QString &name, const QByteArray &bytes) const {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return file.fileName();
    }

private:
    QTemporaryDir dir_;
};

// What a test's recordings are handed: settings of their own, dialogs that
// record every message and a decode area that keeps every line.
struct RecordingSetup {
    Settings settings;
    FakeDialogs dialogs;
    RecordingDecodeArea area;
    RecordingFileClass recording() { return RecordingFileClass(settings, dialogs, area); }
};

} // namespace ale::test
