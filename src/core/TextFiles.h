#pragma once
// Text files as the program reads and writes them: lines end in CR, LF or
// CR LF; a leading UTF-8 byte-order mark is dropped; invalid UTF-8 is replaced,
// never fatal. Appended text reaches the system at every write.

#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace ale {

class TextLineReader {
public:
    // Reads from an open device; the device must outlive the reader.
    explicit TextLineReader(QIODevice &device);
    // The next line without its ending, or nothing at the end of the input.
    std::optional<QString> readLine();
    bool atEnd();

private:
    bool fill();

    QIODevice &device_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    bool first_ = true;
};

// Opens a text file for reading; throws IoError when it cannot be opened.
std::unique_ptr<QFile> openTextForReading(const QString &path);

// Every line of a text file; throws IoError when it cannot be opened.
QStringList readAllLines(const QString &path);

// A text file opened for appending (created when missing).
class TextAppender {
public:
    // Throws IoError when the file cannot be opened.
    explicit TextAppender(const QString &path);
    // Writes the whole text at once, or nothing: a write that fails part
    // way is taken back before IoError is thrown.
    void write(const QString &text);
    void close();
    bool isOpen() const { return file_.isOpen(); }
    QString path() const { return file_.fileName(); }

private:
    QFile file_;
};

// The IoError for a failed operation on a file.
[[noreturn]] void throwFileError(const QFileDevice &file);

} // namespace ale
