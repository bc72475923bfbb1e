#include "core/TextFiles.h"
#include "core/Errors.h"

#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <memory>

namespace ale {

TextLineReader::TextLineReader(QIODevice &device) : device_(device) {}

bool TextLineReader::fill() {
    if (pos_ > 0) {
        buffer_.remove(0, pos_);
        pos_ = 0;
    }
    // Read straight into the buffer's tail: no allocation per call, which
    // matters when a caller keeps asking at the end of the input.
    constexpr qsizetype kChunk = 64 * 1024;
    const qsizetype had = buffer_.size();
    buffer_.resize(had + kChunk);
    const qint64 got = device_.read(buffer_.data() + had, kChunk);
    buffer_.resize(had + std::max<qint64>(got, 0));
    return got > 0;
}

bool TextLineReader::atEnd() {
    if (pos_ < buffer_.size())
        return false;
    return !fill();
}

std::optional<QString> TextLineReader::readLine() {
    if (first_) {
        first_ = false;
        while (buffer_.size() < 3 && fill()) {
        }
        if (buffer_.startsWith("\xEF\xBB\xBF"))
            pos_ = 3;
    }
    qsizetype scan = pos_;
    for (;;) {
        while (scan < buffer_.size() && buffer_[scan] != '\r' && buffer_[scan] != '\n')
            ++scan;
        if (scan < buffer_.size())
            break;
        const qsizetype offset = scan - pos_;
        if (!fill()) {
            if (pos_ >= buffer_.size())
                return std::nullopt;
            QString last = QString::fromUtf8(buffer_.mid(pos_));
            pos_ = buffer_.size();
            return last;
        }
        scan = pos_ + offset;
    }
    QString line = QString::fromUtf8(buffer_.constData() + pos_, scan - pos_);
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
