#pragma once
// The raw-word log: a text log that, while it has a stream, takes every decoded
// word as "RAW " + its raw word line, followed by the message line the word
// completed, and the heartbeat and time-out lines of the heartbeat
// distribution. The program never gives it a stream, so it normally writes
// nothing.

#include "core/TextFiles.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <span>

namespace ale {

class RawWordLog {
public:
    void setStream(std::unique_ptr<TextAppender> stream) { stream_ = std::move(stream); }
    bool isOpen() const { return stream_ && stream_->isOpen(); }

    // One decode line and the message line that the intake made of it.
    // `freqList` holds the channel frequencies in Hz; a line that is not 27
    // characters long or whose channel lies outside the list writes nothing.
    void SaveRawAleWord(QStringView line, const QString &parseResult, std::span<const double> freqList);
    // "RAW 2023-11-14-22:13:20 HEARTBEAT 8" for kinds 8 and 9.
    void writeHeartbeat(int64_t kind, double time);
    // A message line of at least 6 characters, unchanged.
    void writeMessageLine(const QString &line);

private:
    std::unique_ptr<TextAppender> stream_;
};

} // namespace ale
