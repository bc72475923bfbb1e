#pragma once
// Where the recording model's status and error lines go: the main window's
// decode text area. The recording model needs no widgets, so the main window
// installs a sink once at start; until then (and in tools without a window)
// the lines are dropped. Every line handed to the sink is one whole line
// ending with "\n", ready to be appended.

#include <QString>
#include <functional>

namespace ale {

using DecodeAreaSink = std::function<void(const QString &line)>;

// Installs the process-wide sink; an empty function drops the lines.
void setDecodeAreaSink(DecodeAreaSink sink);

// Hands text, followed by "\n", to the installed sink.
void appendDecodeAreaLine(const QString &text);

} // namespace ale
