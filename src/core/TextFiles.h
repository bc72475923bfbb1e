#pragma once
// Text files as the program reads and writes them: lines end in CR, LF or
// CR LF; a leading byte-order mark says UTF-16 (little- or big-endian) or
// UTF-8 and is dropped; UTF-8, marked or not, is read line by line, each line
// as UTF-8 where it is valid UTF-8 and as Windows-1252 where it is not.
// Appended text reaches the system at every write.

#include <QFile>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QStringView>
#include <cstdint>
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
    // Reads until the buffer holds more than it did; false at the end.
    bool fill();
    // Appends the next chunk of input to the buffer, as UTF-8 where the
    // input is UTF-16; false at the end.
    bool readChunk();
    // Before the first line: drops the byte-order mark and, after a UTF-16
    // one, decodes from then on.
    void readMark();
    // Replaces the UTF-16 bytes of the buffer from `from` on by UTF-8.
    void decodeFrom(qsizetype from, bool atEnd);

    QIODevice &device_;
    QByteArray buffer_; // UTF-8, or bytes read line by line
    qsizetype pos_ = 0;
    bool first_ = true;
    std::optional<QStringDecoder> utf16_;
    QString heldBack_; // the first half of a character split by a read
};

// Limits of a text file read whole, for files that are lists a person keeps
// (callsign files, search parameters): none of them comes near these, so a
// file beyond them is something else, and reading it would only hold up the
// program and fill its memory. 8 MB is some 150,000 callsign lines, read and
// stored in a fraction of a second; 64 MB took seconds on the window's thread.
struct TextFileLimits {
    qint64 maxBytes = 8 * 1024 * 1024;
    qsizetype maxLineChars = 4096;
};

enum class TextFileStatus {
    Read,       // lines holds the file's lines
    Unreadable, // the file could not be opened or read; error says why
    TooLarge,   // larger than the limit; not read
    NotText,    // NUL characters, or bytes that are not UTF-16 after a UTF-16 byte-order mark
};

struct TextFileContent {
    TextFileStatus status = TextFileStatus::Read;
    QString text;                 // the whole text; never changed, lines point into it
    QList<QStringView> lines;     // each without its line end
    int64_t longLinesSkipped = 0; // lines longer than the limit, left out of lines
    QString error;                // for Unreadable: "Error: " + number + " " + message

    // The lines as texts of their own.
    QStringList lineTexts() const;
};

// Reads a whole text file within the limits. After a UTF-16 byte-order mark
// (little- or big-endian) the file is read strictly: a byte sequence that is
// not valid UTF-16 makes it not text. Otherwise, after a UTF-8 mark or
// without one, each line is UTF-8, or Windows-1252 when it is not valid
// UTF-8 (a line kept by an older editor), and a NUL byte makes the file not
// text (binary data, or UTF-16 without its mark). Lines end at CR, LF or
// CR LF; a line longer than the limit is skipped and counted.
TextFileContent readTextFile(const QString &path, const TextFileLimits &limits = {});

// The first line of a text file, decoded as readTextFile decodes, reading at
// most about maxChars characters of it; nothing when the file cannot be read.
std::optional<QString> readFirstTextLine(const QString &path,
                                         qsizetype maxChars = TextFileLimits{}.maxLineChars);

// "larger than 8 MB", "not a text file" or the error, for messages that
// name a refused file.
QString textFileRefusalText(const TextFileContent &content, const TextFileLimits &limits = {});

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
