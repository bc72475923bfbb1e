#pragma once
// The main window's decode text area as the rest of the program writes to it:
// text is appended at the end. The main window installs itself; tests install
// a recorder. Appending with nothing installed does nothing.

#include "core/LineEnd.h"

#include <QString>

namespace ale {

class DecodeArea {
public:
    virtual ~DecodeArea() = default;
    virtual void appendText(const QString &text) = 0;
};

DecodeArea *decodeArea();
void setDecodeArea(DecodeArea *area);
void appendToDecodeArea(const QString &text);
// Appends to the area installed at that moment, or drops the text when none is.
DecodeArea &programDecodeArea();

// Keeps everything appended, for tests.
class RecordingDecodeArea : public DecodeArea {
public:
    QString text;
    void appendText(const QString &t) override { text += t; }
};

// Installs an area for a scope and restores the previous one.
class ScopedDecodeArea {
public:
    explicit ScopedDecodeArea(DecodeArea *area) : previous_(decodeArea()) { setDecodeArea(area); }
    ~ScopedDecodeArea() { setDecodeArea(previous_); }
    ScopedDecodeArea(const ScopedDecodeArea &) = delete;
    ScopedDecodeArea &operator=(const ScopedDecodeArea &) = delete;

private:
    DecodeArea *previous_;
};

} // namespace ale
