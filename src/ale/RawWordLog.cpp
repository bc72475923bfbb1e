/*
 * Writes decoded words, heartbeats and message lines to one text stream in the order of the calls,
 * and writes nothing while no stream is open. A word's raw line comes first, then the message it
 * completed.
 */
#include "ale/RawWordLog.h"

#include "ale/DecodeLine.h"
#include "core/LineEnd.h"
#include "core/NumberText.h"

namespace ale {

void RawWordLog::SaveRawAleWord(QStringView line, const QString &parseResult,
                                std::span<const double> freqList) {
    const std::optional<DecodeLineFields> fields = readDecodeLine(line);
    if (!fields || !isValidChannel(fields->channel, static_cast<int64_t>(freqList.size())))
        return;
    if (!isOpen())
        return;
    const double freqHz = freqList[static_cast<std::size_t>(fields->channel)];
    stream_->write(QStringLiteral("RAW ") + rawWordLine(*fields, freqHz));
    // A word that completed no message comes with an empty parseResult, which the length test in
    // writeMessageLine drops.
    writeMessageLine(parseResult);
}

void RawWordLog::writeHeartbeat(int64_t kind, double time) {
    if (!isOpen() || (kind != 8 && kind != 9))
        return;
    stream_->write(QStringLiteral("RAW ") + rawDateText(FwDate(time)) + QStringLiteral(" HEARTBEAT ") +
                   decimalText(kind) + lineEnd());
}

void RawWordLog::writeMessageLine(const QString &line) {
    if (isOpen() && line.size() >= 6)
        stream_->write(line);
}

} // namespace ale
