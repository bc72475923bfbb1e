#pragma once
// The decode log (Window1.outputLoggingStream): at most one text file open
// for appending, which receives exactly the decode and message lines shown in
// the decode area. Every write is flushed. A write that fails (disk full,
// medium removed) closes the log and leaves one pair of lines in the decode
// area, so a broken log is reported once instead of on every word.
//
// A log that was asked for and failed (it would not open, or a write
// failed) is remembered as failed until a log opens again or the failure is
// forgotten: while it stands, recordings are not deleted after processing,
// since their decodes would exist only on screen.

#include "core/TextFiles.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace ale {

class DecodeArea;

class DecodeLog {
public:
    // decodeArea: where a failed write is reported; it outlives the log.
    explicit DecodeLog(DecodeArea &decodeArea) : decodeArea_(decodeArea) {}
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

    // The standing failure: a number that is new for every failure, 0 when
    // none stands.
    uint64_t failure() const { return failure_; }
    // The path of the log that failed; empty when none stands.
    const QString &failedPath() const { return failedPath_; }
    // Logging is no longer asked for: the failure no longer stands.
    void forgetFailure();

private:
    void noteFailure(const QString &path);

    DecodeArea &decodeArea_;
    std::unique_ptr<TextAppender> appender_;
    uint64_t failure_ = 0;
    uint64_t failuresSoFar_ = 0;
    QString failedPath_;
};

// The two decode-area lines of a failed log write.
QString logWriteFailedLines(const QString &fileName, const QString &errorText);

} // namespace ale
