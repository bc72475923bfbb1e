#include "app/PrefsFile.h"

#include "app/BinaryRecord.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/TextFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <limits>

namespace ale {
namespace {

constexpr int kReservedBlockBytes = 4000; // entry 1: 1000 four-byte zeros
constexpr int kMaxTextBytes = 255;
constexpr int kTextEntries = 9;
// The longest record: fixed entries plus nine strings of 255 bytes, and the
// skipped version's text after them.
constexpr qint64 kFixedBytes = 4593;
constexpr qint64 kMaxRecordBytes = kFixedBytes + kTextEntries * kMaxTextBytes + 1 + kMaxTextBytes;

// Stored texts are bytes. A byte that is not part of a valid UTF-8 sequence
// (a Latin-1 path, say) is held as the lone low surrogate U+DC80..U+DCFF and
// written back as that byte, so a text read and written again unchanged keeps
// every byte and its length.
constexpr char16_t kEscapedByteBase = 0xDC00;

// The length of the valid UTF-8 sequence at bytes[at], or 0 when there is none.
int utf8SequenceLength(const QByteArray &bytes, qsizetype at) {
    const auto byte = [&](qsizetype i) { return static_cast<uint8_t>(bytes[i]); };
    const uint8_t lead = byte(at);
    int length = 0;
    char32_t lowest = 0; // smaller values are overlong encodings
    char32_t code = 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(at + k) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return (code < lowest || code > 0x10FFFF || surrogate) ? 0 : length;
}

QString textFromStoredBytes(const QByteArray &bytes) {
    QString text;
    text.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        const int length = utf8SequenceLength(bytes, at);
        if (length == 0) {
            text.append(QChar(static_cast<char16_t>(kEscapedByteBase + static_cast<uint8_t>(bytes[at]))));
            ++at;
            continue;
        }
        text.append(QString::fromUtf8(bytes.constData() + at, length));
        at += length;
    }
    return text;
}

bool isEscapedByte(QChar c) {
    return c.unicode() >= kEscapedByteBase + 0x80 && c.unicode() <= kEscapedByteBase + 0xFF;
}

QByteArray storedBytesOf(const QString &text) {
    QByteArray bytes;
    qsizetype runStart = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isEscapedByte(text[i]))
            continue;
        bytes.append(QStringView(text).mid(runStart, i - runStart).toUtf8());
        if (i < text.size())
            bytes.append(static_cast<char>(text[i].unicode() - kEscapedByteBase));
        runStart = i + 1;
    }
    return bytes;
}

// A path that does not fit is stored empty (a cut path names another file),
// and so is any text whose cut names something else; any other text is cut
// at a character boundary.
enum class TextKind { Path, Plain };

QByteArray storedText(const QString &text, TextKind kind) {
    const QByteArray bytes = storedBytesOf(text);
    if (bytes.size() <= kMaxTextBytes)
        return bytes;
    if (kind == TextKind::Path)
        return {};
    qsizetype cut = kMaxTextBytes;
    while (cut > 0 && (static_cast<uint8_t>(bytes[cut]) & 0xC0) == 0x80)
        --cut; // bytes[cut] continues a character begun before it
    return bytes.left(cut);
}

// Writes each entry from a setting.
class RecordWriter {
public:
    void reserved(int bytes) { out_.zeros(bytes); }
    void reservedText() { out_.shortString({}); }
    void boolean(bool value) { out_.boolean(value); }
    void invertedBoolean(bool value) { out_.boolean(!value); }
    void int32(int64_t value) { out_.low32(value); }
    void uint32(int64_t value) { out_.low32(value); }
    void float64(double value) { out_.f64(value); }
    void text(const QString &value, TextKind kind) { out_.shortString(storedText(value, kind)); }
    // Written only when it holds text, so a record without it keeps its size.
    void optionalText(const QString &value, TextKind kind) {
        const QByteArray bytes = storedText(value, kind);
        if (!bytes.isEmpty())
            out_.shortString(bytes);
    }
    void colour(const Rgb &value) {
        out_.low32(value.r);
        out_.low32(value.g);
        out_.low32(value.b);
    }

    const QByteArray &bytes() const { return out_.bytes(); }

private:
    BinaryWriter out_;
};

// Reads each entry into its setting; once the record runs out, every later
// setting keeps the value it already holds.
class RecordReader {
public:
    explicit RecordReader(const QByteArray &bytes) : in_(bytes) {}

    void reserved(int bytes) { in_.skip(bytes); }
    void reservedText() { in_.shortString(); }
    void boolean(bool &value) {
        if (const auto v = in_.boolean())
            value = *v;
    }
    void invertedBoolean(bool &value) {
        if (const auto v = in_.boolean())
            value = !*v;
    }
    void int32(int64_t &value) {
        if (const auto v = in_.i32())
            value = *v;
    }
    void uint32(int64_t &value) {
        if (const auto v = in_.u32())
            value = *v;
    }
    void float64(double &value) {
        if (const auto v = in_.f64())
            value = *v;
    }
    void text(QString &value, TextKind) {
        if (const auto v = in_.shortString())
            value = textFromStoredBytes(*v);
    }
    void optionalText(QString &value, TextKind kind) { text(value, kind); }
    void colour(Rgb &value) {
        component(value.r);
        component(value.g);
        component(value.b);
    }

private:
    void component(uint8_t &value) {
        if (const auto v = in_.i32())
            value = static_cast<uint8_t>(std::clamp<int32_t>(*v, 0, 255));
    }

    BinaryReader in_;
};

// The 68 entries in file order, then the entries added since, which older
// programs leave unread; the one description serves writer and reader.
template <class Io, class S>
void visitRecord(Io &io, S &s) {
    io.reserved(kReservedBlockBytes);             // 1
    io.reservedText();                            // 2
    io.reservedText();                            // 3
    io.boolean(s.prefsInvertScrollWheelPolarity); // 4
    io.boolean(s.prefsHideTooltips);              // 5
    io.reserved(4);                               // 6
    io.boolean(s.noUpdateCheck);                  // 7
    io.int32(s.lastUpdateCheckVersion);           // 8
    io.int32(s.prefsFftWindowType);               // 9, replaced by 57 on reading
    io.int32(s.savedWidth);                       // 10
    io.int32(s.savedHeight);
    io.int32(s.savedXPos);
    io.int32(s.savedYPos);
    io.int32(s.debugSavedWidth); // 14
    io.int32(s.debugSavedHeight);
    io.int32(s.debugSavedXPos);
    io.int32(s.debugSavedYPos);
    io.int32(s.prefsFileType); // 18
    for (int k = 1; k < Settings::kDataOffsetCount; ++k)
        io.int32(s.prefsDataOffsets[k]); // 19: elements 1 to 100
    io.int32(s.prefsNumThreads);         // 20
    io.int32(s.prefsThreadPriority);
    io.int32(s.prefsFreqResolution);
    io.text(s.prefsDefaultParametersFile, TextKind::Path); // 23
    io.int32(s.searchParamSavedXPos);                      // 24
    io.int32(s.searchParamSavedYPos);
    io.int32(s.searchParamSavedWidth);
    io.int32(s.searchParamSavedHeight);
    io.int32(s.fileListSavedXPos); // 28
    io.int32(s.fileListSavedYPos);
    io.int32(s.fileListSavedWidth);
    io.int32(s.fileListSavedHeight);
    io.uint32(s.prefsDataFeedDelay); // 32
    io.boolean(s.prefsAutoLog);
    io.text(s.prefsAutoLoggingFilePath, TextKind::Path);
    io.boolean(s.prefsAutoScrollMessagesWindows); // 35
    io.int32(s.prefsTextSize);
    io.text(s.prefsTextFont, TextKind::Plain);
    io.colour(s.prefsTextColor);       // 38 to 40
    io.colour(s.prefsBackgroundColor); // 41 to 43
    io.boolean(s.prefsPrintDupes);     // 44
    io.boolean(s.prefsDebugDecodes);
    io.uint32(s.prefsEndOfTxDeadTime);
    io.uint32(s.prefsReqMinNumberOfWords);
    io.boolean(s.prefsNeatFormatting); // 48
    io.uint32(s.prefsMsgDisplayFormat);
    io.text(s.prefsLoggingQTH, TextKind::Plain);
    io.boolean(s.prefsParseAleWordsOnly); // 51
    io.uint32(s.prefsLookupCallsigns);
    io.uint32(s.prefsFftToneType);
    io.text(s.prefsIqMonitorDirectory, TextKind::Path);
    io.uint32(s.prefsFileWaitTime); // 55
    io.boolean(s.prefsDeleteAfterProcessing);
    io.uint32(s.prefsFftWindowType); // 57, the copy that counts
    io.boolean(s.prefsDoLsb);        // 58
    io.boolean(s.prefsDoUsb);
    io.boolean(s.prefsDo0kHz);
    io.boolean(s.prefsDo5kHz);
    // A file name: a cut name would name another file.
    io.text(s.prefsDefaultCallsignFile, TextKind::Path); // 62
    io.text(s.prefsCallsignsDirectory, TextKind::Path);
    io.float64(s.prefsBandwidthPercent); // 64
    io.boolean(s.prefsRejectIncompleteMessages);
    io.int32(s.prefsUtcOffset); // 66
    // Once four reserved bytes; now the ELAD data offset, 0 in older files.
    io.int32(s.prefsDataOffsets[0]);                    // 67
    io.invertedBoolean(s.prefsDisplayInfoInDecodeArea); // 68: stored as "hide"
    // The skipped version's text, beside its number in entry 8; a text that
    // does not fit is left out, as a cut one would name another version.
    io.optionalText(s.lastUpdateCheckVersionText, TextKind::Path);
}

void applyReadRules(Settings &s, const QString &callsignFolder) {
    s.prefsNumThreads = std::clamp<int64_t>(s.prefsNumThreads, 1, 20);
    s.prefsThreadPriority = std::clamp<int64_t>(s.prefsThreadPriority, -1, 1);
    s.prefsFreqResolution = std::clamp<int64_t>(s.prefsFreqResolution, -3, 2);
    if (s.prefsTextSize <= 5)
        s.prefsTextSize = 14;
    if (s.prefsTextColor == s.prefsBackgroundColor) {
        s.prefsTextColor = Rgb{0, 0, 0};
        s.prefsBackgroundColor = Rgb{255, 255, 255};
    }
    if (std::isnan(s.prefsBandwidthPercent))
        s.prefsBandwidthPercent = 0.0;
    s.prefsBandwidthPercent = std::clamp(s.prefsBandwidthPercent, 0.0, 100.0);
    if (s.prefsCallsignsDirectory.isEmpty())
        s.prefsCallsignsDirectory = callsignFolder;
}

// Settings that a control offers within a range and that no read rule
// repairs: a value outside the range (and not the first-start value) is
// something no control set, so the setting takes its first-start value, or
// the nearest end of the range where the first-start value is one the
// control does not offer (a minimum word count of 0, which the window shows
// and stores as 1).
struct RangeCheck {
    const char *caption; // as the settings window or the menus name it
    int64_t Settings::*setting;
    int64_t low;
    int64_t high;
};

const RangeCheck kRangeChecks[] = {
    {"I/Q File Format", &Settings::prefsFileType, 0, 11},
    {"Smoothing (FFT window)", &Settings::prefsFftWindowType, 0, 6},
    {"Data feed delay", &Settings::prefsDataFeedDelay, 0, std::numeric_limits<int32_t>::max()},
    {"Set Text Size", &Settings::prefsTextSize, 6, 30},
    {"End of Tx Dead Time", &Settings::prefsEndOfTxDeadTime, 1, 10},
    {"Minimum Rx Words", &Settings::prefsReqMinNumberOfWords, 1, 100},
    {"Message Format", &Settings::prefsMsgDisplayFormat, 0, 4},
    {"Callsign information", &Settings::prefsLookupCallsigns, 0, 2},
    {"Demodulation", &Settings::prefsFftToneType, 0, 5},
    {"File watch delay", &Settings::prefsFileWaitTime, 1, 10},
};

QString rangeResetLine(const RangeCheck &check, int64_t value, int64_t reset) {
    return QStringLiteral("Preferences: the setting \"") + QString::fromLatin1(check.caption) +
           QStringLiteral("\" held ") + decimalText(value) + QStringLiteral(", outside ") +
           decimalText(check.low) + QStringLiteral(" to ") + decimalText(check.high) +
           QStringLiteral("; it is reset to ") + decimalText(reset);
}

void applyRangeChecks(Settings &s, const Settings &first, QStringList *resets) {
    for (const RangeCheck &check : kRangeChecks) {
        int64_t &value = s.*check.setting;
        const int64_t firstStart = first.*check.setting;
        if ((value >= check.low && value <= check.high) || value == firstStart)
            continue;
        const int64_t reset = std::clamp(firstStart, check.low, check.high);
        if (resets)
            *resets << rangeResetLine(check, value, reset);
        value = reset;
    }
}

// Every byte of the reserved block that the record reaches is 0 in every
// file the program writes; other bytes there mean another kind of file.
bool looksLikePrefsRecord(const QByteArray &bytes) {
    const qsizetype reach = std::min<qsizetype>(bytes.size(), kReservedBlockBytes);
    return std::all_of(bytes.constBegin(), bytes.constBegin() + reach, [](char b) { return b == 0; });
}

// A free name beside path for a file set aside.
QString setAsidePath(const QString &path) {
    const QString base = path + QStringLiteral(".not-preferences");
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = base + QLatin1Char('-') + decimalText(n);
    return candidate;
}

// Renames a file that is not a preferences file out of the way; the line
// that says so.
QString setAside(const QString &path) {
    const QString native = QDir::toNativeSeparators(path);
    const QString aside = setAsidePath(path);
    QFile file(path);
    if (!file.rename(aside))
        return QStringLiteral("Preferences: ") + native +
               QStringLiteral(" is not a preferences file and could not be set aside (") +
               file.errorString() + QStringLiteral("); the program starts with first-start settings");
    return QStringLiteral("Preferences: ") + native +
           QStringLiteral(" is not a preferences file; it was set aside as ") +
           QDir::toNativeSeparators(aside) +
           QStringLiteral(" and the program starts with first-start settings");
}

// At most one whole record's bytes of a regular file; nothing otherwise.
QByteArray readRecordBytes(const QString &path) {
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(kMaxRecordBytes);
}

void makeFolderOf(const QString &path) { QDir().mkpath(QFileInfo(path).absolutePath()); }

} // namespace

QString prefsFolderPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/QVX ALE Harrower");
}

QString prefsFilePath() { return prefsFolderPath() + QStringLiteral("/QVX ALE Harrower Prefs"); }

QString callsignFolderDefault() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir::toNativeSeparators(QDir(documents).filePath(QStringLiteral("ale_callsigns")));
}

Settings firstRunSettings(const QString &callsignFolder) {
    Settings s;
    s.prefsNumThreads = 4;
    s.prefsEndOfTxDeadTime = 4;
    s.prefsFileWaitTime = 3;
    s.prefsParseAleWordsOnly = true;
    s.prefsDoUsb = true;
    s.prefsDo0kHz = true;
    s.prefsDo5kHz = true;
    s.prefsTextSize = 14;
    s.prefsTextColor = Rgb{0, 0, 0};
    s.prefsBackgroundColor = Rgb{255, 255, 255};
    s.prefsCallsignsDirectory = callsignFolder;
    return s;
}

QByteArray encodePrefs(const Settings &settings) {
    RecordWriter writer;
    visitRecord(writer, settings);
    return writer.bytes();
}

Settings decodePrefs(const QByteArray &bytes, const QString &callsignFolder, QStringList *resets) {
    const Settings first = firstRunSettings(callsignFolder);
    Settings s = first;
    RecordReader reader(bytes);
    visitRecord(reader, s);
    applyReadRules(s, callsignFolder);
    applyRangeChecks(s, first, resets);
    return s;
}

QStringList readPrefs(Settings &settings, const QString &path) {
    makeFolderOf(path); // a folder that cannot be made just means no file
    const QByteArray bytes = readRecordBytes(path);
    QStringList lines;
    if (!looksLikePrefsRecord(bytes)) {
        lines << setAside(path);
        settings = firstRunSettings(callsignFolderDefault());
        return lines;
    }
    settings = decodePrefs(bytes, callsignFolderDefault(), &lines);
    return lines;
}

void writePrefs(const Settings &settings, const QString &path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw IoError(lastSystemIoError(QString()).code(),
                      QStringLiteral("cannot create the folder ") + QDir::toNativeSeparators(folder));
    const QByteArray bytes = encodePrefs(settings);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throwFileError(file);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        throwFileError(file);
    }
    if (!file.commit())
        throwFileError(file);
}

} // namespace ale
