#include "core/TextFiles.h"
#include "core/Errors.h"
#include "core/NumberText.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <memory>

namespace ale {
namespace {

// Windows-1252's characters for the bytes 0x80 to 0x9F, where it differs
// from Latin-1. The five bytes it leaves undefined read as U+FFFD, so that
// no invisible control character reaches a name or a menu.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

QString fromWindows1252(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        text[i] = QChar(byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : char16_t(byte));
    }
    return text;
}

// Whether bytes are valid UTF-8. cutEnd: they end where a read stopped, so a
// sequence cut by their end (at most three bytes) counts as valid.
bool isUtf8(QByteArrayView bytes, bool cutEnd) {
    if (bytes.isValidUtf8())
        return true;
    for (qsizetype cut = 1; cutEnd && cut <= 3 && cut < bytes.size(); ++cut)
        if (bytes.first(bytes.size() - cut).isValidUtf8())
            return true;
    return false;
}

// One line's bytes (without its line end) as text: UTF-8 where the line is
// valid UTF-8, Windows-1252 where it is not, so that one line saved by an
// older editor leaves every other line of the file as it was written.
QString lineText(QByteArrayView bytes, bool cutEnd = false) {
    return isUtf8(bytes, cutEnd) ? QString::fromUtf8(bytes) : fromWindows1252(bytes);
}

// How a text file's bytes are read, from its byte-order mark: after a
// UTF-16 mark as UTF-16, otherwise (a UTF-8 mark or none) line by line.
struct TextEncoding {
    std::optional<QStringConverter::Encoding> utf16;
    qsizetype markBytes = 0;
};

TextEncoding encodingOf(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {std::nullopt, 3};
    if (bytes.startsWith("\xFF\xFE"))
        return {QStringConverter::Utf16LE, 2};
    if (bytes.startsWith("\xFE\xFF"))
        return {QStringConverter::Utf16BE, 2};
    return {};
}

bool isLineEndByte(char c) { return c == '\r' || c == '\n'; }

} // namespace

TextLineReader::TextLineReader(QIODevice &device) : device_(device) {}

bool TextLineReader::fill() {
    if (pos_ > 0) {
        buffer_.remove(0, pos_);
        pos_ = 0;
    }
    const qsizetype had = buffer_.size();
    while (readChunk()) {
        if (buffer_.size() > had)
            return true;
    }
    return false;
}

bool TextLineReader::readChunk() {
    // Read straight into the buffer's tail: no allocation per call, which
    // matters when a caller keeps asking at the end of the input. The chunk
    // is small: the file itself is buffered, and a short file (the common
    // case) then costs no large allocation.
    constexpr qsizetype kChunk = 4096;
    const qsizetype had = buffer_.size();
    buffer_.resize(had + kChunk);
    const qint64 got = device_.read(buffer_.data() + had, kChunk);
    buffer_.resize(had + std::max<qint64>(got, 0));
    if (utf16_)
        decodeFrom(had, got <= 0);
    return buffer_.size() > had || got > 0;
}

void TextLineReader::decodeFrom(qsizetype from, bool atEnd) {
    QString text = heldBack_ + QString(utf16_->decode(QByteArrayView(buffer_).sliced(from)));
    heldBack_.clear();
    // A character of two code units may be split by the read: its first
    // half waits for the second (alone at the end, it reads as U+FFFD).
    if (!text.isEmpty() && text.back().isHighSurrogate()) {
        if (atEnd) {
            text.back() = QChar::ReplacementCharacter;
        } else {
            heldBack_ = text.back();
            text.chop(1);
        }
    }
    buffer_.resize(from);
    buffer_ += text.toUtf8();
}

void TextLineReader::readMark() {
    if (!first_)
        return;
    first_ = false;
    while (buffer_.size() < 3 && readChunk()) {
    }
    const TextEncoding encoding = encodingOf(buffer_);
    pos_ = encoding.markBytes;
    if (!encoding.utf16)
        return;
    utf16_.emplace(*encoding.utf16);
    buffer_.remove(0, pos_);
    pos_ = 0;
    decodeFrom(0, false);
}

bool TextLineReader::atEnd() {
    readMark();
    if (pos_ < buffer_.size())
        return false;
    return !fill();
}

std::optional<QString> TextLineReader::readLine() {
    readMark();
    qsizetype scan = pos_;
    for (;;) {
        while (scan < buffer_.size() && !isLineEndByte(buffer_[scan]))
            ++scan;
        if (scan < buffer_.size())
            break;
        const qsizetype offset = scan - pos_;
        if (!fill()) {
            if (pos_ >= buffer_.size())
                return std::nullopt;
            QString last = lineText(QByteArrayView(buffer_).sliced(pos_));
            pos_ = buffer_.size();
            return last;
        }
        scan = pos_ + offset;
    }
    QString line = lineText(QByteArrayView(buffer_).sliced(pos_, scan - pos_));
    if (buffer_[scan] == '\r') {
        // A CR LF pair may be split across reads.
        if (scan + 1 >= buffer_.size()) {
            const qsizetype offset = scan - pos_;
            fill();
            scan = pos_ + offset;
        }
        if (scan + 1 < buffer_.size() && buffer_[scan + 1] == '\n')
            ++scan;
    }
    pos_ = scan + 1;
    return line;
}

namespace {

// UTF-8 bytes, marked or not, as text: each line read by lineText and every
// line end kept. cutEnd: the bytes are the start of a file, so their last
// line may be cut.
QString lineByLineText(QByteArrayView bytes, bool cutEnd) {
    QString text;
    text.reserve(bytes.size());
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = start;
        while (end < bytes.size() && !isLineEndByte(bytes[end]))
            ++end;
        text += lineText(bytes.sliced(start, end - start), cutEnd && end == bytes.size());
        if (end < bytes.size())
            text += QLatin1Char(bytes[end]);
        start = end + 1;
    }
    return text;
}

// The text of a file's bytes, or nothing when they are not text. After a
// UTF-16 mark, strict (the whole file): a sequence that is not valid UTF-16
// (an incomplete one at the end included) makes them not text; otherwise
// (the start of a file) it is replaced. After a UTF-8 mark or none, each
// line is UTF-8 or Windows-1252 (lineText).
std::optional<QString> decodeText(QByteArrayView bytes, bool strict) {
    const TextEncoding encoding = encodingOf(bytes);
    const QByteArrayView body = bytes.sliced(encoding.markBytes);
    if (!encoding.utf16) {
        if (body.contains('\0'))
            return std::nullopt;
        return lineByLineText(body, !strict);
    }
    // The decoder keeps a lone last byte to itself.
    if (strict && body.size() % 2 != 0)
        return std::nullopt;
    QStringDecoder decoder(*encoding.utf16,
                           strict ? QStringConverter::Flag::Stateless : QStringConverter::Flag::Default);
    QString text = decoder.decode(body);
    if ((strict && decoder.hasError()) || text.contains(QChar(0)))
        return std::nullopt;
    return text;
}

bool isLineEnd(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

// Sets the lines of content.text, skipping (and counting) those longer than
// maxChars.
void splitLines(qsizetype maxChars, TextFileContent &content) {
    const QString &text = content.text;
    const qsizetype size = text.size();
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = start;
        while (end < size && !isLineEnd(text[end]))
            ++end;
        if (end - start > maxChars)
            ++content.longLinesSkipped;
        else
            content.lines << QStringView(text).sliced(start, end - start);
        if (end + 1 < size && text[end] == QLatin1Char('\r') && text[end + 1] == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
}

// Up to limit bytes of an open file, in a buffer only as large as what is
// read (QIODevice::read(n) would first allocate all n bytes).
QByteArray readAtMost(QFile &file, qint64 limit) {
    QByteArray bytes;
    while (bytes.size() < limit) {
        // The file's size and one byte more (to see it grew), or, where the
        // size is no guide, as much again as has been read.
        const qint64 grow = std::max<qint64>({file.size() + 1 - bytes.size(), bytes.size(), 4096});
        const qint64 want = std::min(limit - bytes.size(), grow);
        const qsizetype had = bytes.size();
        bytes.resize(had + want);
        const qint64 got = file.read(bytes.data() + had, want);
        bytes.resize(had + std::max<qint64>(got, 0));
        if (got <= 0)
            break;
    }
    return bytes;
}

QString fileErrorText(const QFileDevice &file) {
    try {
        throwFileError(file);
    } catch (const IoError &error) {
        return error.displayText();
    }
}

} // namespace

QStringList TextFileContent::lineTexts() const {
    QStringList texts;
    texts.reserve(lines.size());
    for (QStringView line : lines)
        texts << line.toString();
    return texts;
}

TextFileContent readTextFile(const QString &path, const TextFileLimits &limits) {
    TextFileContent content;
    const auto refuse = [&content](TextFileStatus status, const QString &error = QString()) {
        content.status = status;
        content.error = error;
        return content;
    };
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        return refuse(TextFileStatus::Unreadable, fileErrorText(file));
    // A special file reports no size: the read below still stops past the limit.
    if (file.size() > limits.maxBytes)
        return refuse(TextFileStatus::TooLarge);
    errno = 0;
    QByteArray bytes = readAtMost(file, limits.maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return refuse(TextFileStatus::Unreadable, fileErrorText(file));
    if (bytes.size() > limits.maxBytes)
        return refuse(TextFileStatus::TooLarge);
    std::optional<QString> text = decodeText(bytes, true);
    bytes.clear();
    if (!text)
        return refuse(TextFileStatus::NotText);
    content.text = std::move(*text);
    splitLines(limits.maxLineChars, content);
    return content;
}

std::optional<QString> readFirstTextLine(const QString &path, qsizetype maxChars) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A mark and maxChars characters of two bytes each, and a line end.
    const QByteArray bytes = file.read(4 + 2 * (maxChars + 2));
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    const std::optional<QString> text = decodeText(bytes, false);
    if (!text)
        return std::nullopt;
    qsizetype end = 0;
    while (end < text->size() && end < maxChars && !isLineEnd((*text)[end]))
        ++end;
    return text->left(end);
}

QString textFileRefusalText(const TextFileContent &content, const TextFileLimits &limits) {
    switch (content.status) {
    case TextFileStatus::Read: break;
    case TextFileStatus::Unreadable: return content.error;
    case TextFileStatus::TooLarge:
        return QStringLiteral("it is larger than ") + decimalText(limits.maxBytes / (1024 * 1024)) +
               QStringLiteral(" MB");
    case TextFileStatus::NotText: return QStringLiteral("it is not a text file");
    }
    return QString();
}

std::unique_ptr<QFile> openTextForReading(const QString &path) {
    auto file = std::make_unique<QFile>(path);
    errno = 0;
    if (!file->open(QIODevice::ReadOnly))
        throwFileError(*file);
    return file;
}

QStringList readAllLines(const QString &path) {
    auto file = openTextForReading(path);
    TextLineReader reader(*file);
    QStringList lines;
    while (auto line = reader.readLine())
        lines << *line;
    return lines;
}

TextAppender::TextAppender(const QString &path) : file_(path) {
    errno = 0;
    // Unbuffered: every write reaches the system at once, so a failed one can
    // be taken back whole and nothing is left to be written at close.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        throwFileError(file_);
}

void TextAppender::write(const QString &text) {
    if (!file_.isOpen())
        throw systemIoError(EBADF);
    const QByteArray bytes = text.toUtf8();
    const qint64 before = file_.size();
    errno = 0;
    if (file_.write(bytes) == bytes.size())
        return;
    const int number = errno;
    // A write cut off part way (a full disk) leaves no half line behind; if
    // even that fails, the failed write is still what is reported.
    if (before >= 0)
        file_.resize(before);
    errno = number;
    throwFileError(file_);
}

void TextAppender::close() { file_.close(); }

void throwFileError(const QFileDevice &file) {
    const int number = errno; // the folder test below may overwrite it
    // A folder opened for reading fails after a successful system call.
    if (!file.fileName().isEmpty() && QFileInfo(file.fileName()).isDir())
        throw systemIoError(EISDIR);
    errno = number;
    throw lastSystemIoError(file.errorString());
}

} // namespace ale
