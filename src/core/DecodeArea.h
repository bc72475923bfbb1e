#pragma once
// The main window's decode text area as the rest of the program writes to it:
// text is appended at the end. Units are handed the area they write to; tests
// hand them a recorder.

#include "core/LineEnd.h"

#include <QString>

namespace ale {

class DecodeArea {
public:
    virtual ~DecodeArea() = default;
    virtual void appendText(const QString &text) = 0;
};

// Keeps everything appended, for tests.
class RecordingDecodeArea : public DecodeArea {
public:
    QString text;
    void appendText(const QString &t) override { text += t; }
};

} // namespace ale
