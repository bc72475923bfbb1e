/*
 * Keeps one append-only text file for the decode lines and turns a failed open or write into a
 * numbered, remembered failure with its path.
 */
#include "mainwindow/DecodeLog.h"

#include "core/DecodeArea.h"
#include "core/Errors.h"

#include <QFileInfo>

namespace ale {

DecodeLog::~DecodeLog() { close(); }

QString DecodeLog::path() const { return appender_ ? appender_->path() : QString(); }

void DecodeLog::open(const QString &path) {
    close();
    try {
        // When this throws, appender_ is still empty from the close() above, so a failed open
        // leaves no log open.
        appender_ = std::make_unique<TextAppender>(path);
    } catch (const IoError &) {
        noteFailure(path);
        throw;
    }
    forgetFailure();
}

void DecodeLog::forgetFailure() {
    failure_ = 0;
    failedPath_.clear();
}

void DecodeLog::noteFailure(const QString &path) {
    // failuresSoFar_ is not reset by forgetFailure(), so after failures 1 and 2 are forgotten the
    // next one is 3.
    failure_ = ++failuresSoFar_;
    failedPath_ = path;
}

void DecodeLog::close() {
    if (!appender_)
        return;
    appender_->close();
    appender_.reset();
}

void DecodeLog::write(const QString &text) {
    if (!appender_)
        return;
    try {
        appender_->write(text);
    } catch (const IoError &error) {
        // Taken before close(), which destroys the appender that knows the path.
        const QString path = appender_->path();
        const QString name = QFileInfo(path).fileName();
        close();
        noteFailure(path);
        decodeArea_.appendText(logWriteFailedLines(name, error.displayText()));
    }
}

QString logWriteFailedLines(const QString &fileName, const QString &errorText) {
    return QStringLiteral("Could not write logging file ") + fileName + QStringLiteral(", logging stopped") +
           lineEnd() + errorText + lineEnd();
}

} // namespace ale
