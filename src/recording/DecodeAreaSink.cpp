/*
 * Keeps one process-wide sink, empty until one is installed, and passes it each line with a
 * newline added.
 */
#include "recording/DecodeAreaSink.h"

#include <utility>

namespace ale {
namespace {

DecodeAreaSink &installedSink() {
    static DecodeAreaSink sink;
    return sink;
}

} // namespace

void setDecodeAreaSink(DecodeAreaSink sink) { installedSink() = std::move(sink); }

void appendDecodeAreaLine(const QString &text) {
    if (const DecodeAreaSink &sink = installedSink())
        sink(text + QLatin1Char('\n'));
}

} // namespace ale
