#pragma once
// The decode log (Window1.outputLoggingStream): at most one text file open
// for appending, which receives exactly the decode and message lines shown in
// the decode area. Every write is flushed. A write that fails (disk full,
// medium removed) closes the log and leaves one pair of lines in the decode
// area, so a broken log is reported once instead of on every word.

#include "core/TextFiles.h"

#include <QString>
#include <memory>

namespace ale {

class DecodeLog {
public:
    DecodeLog() = default;
    ~DecodeLog();
    DecodeLog(const DecodeLog &) = delete;
    DecodeLog &operator=(const DecodeLog &) = delete;

    bool isOpen() const { return appender_ != nullptr; }
    // The open log's path; empty while none is open.
    QString path() const;

    // Closes the open log, then opens the file for appending, creating it
    // when missing. Throws IoError when it cannot be opened; no log is open then.
    void open(const QString &path);
    void close();

    // Writes the text unchanged; nothing while no log is open.
    void write(const QString &text);

private:
    std::unique_ptr<TextAppender> appender_;
};

// The two decode-area lines of a failed log write.
QString logWriteFailedLines(const QString &fileName, const QString &errorText);

} // namespace ale
