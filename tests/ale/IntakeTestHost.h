#pragma once
// A main window stand-in for the decode intake: the decode area (handed to the
// intake as its area too), the scroll requests and the decode log, recorded.

#include "ale/DecodeIntake.h"
#include "core/DecodeArea.h"

#include <QString>
#include <QStringList>

namespace ale::test {

class IntakeTestHost : public IntakeHost, public DecodeArea {
public:
    void appendText(const QString &t) override { text += t; }
    QString decodeText() const override { return text; }
    qsizetype decodeTextLength() const override { return text.size(); }
    void setDecodeText(const QString &t) override { text = t; }
    void scrollDecodeAreaToEnd() override { ++scrolls; }
    void writeDecodeLog(const QString &line) override { log.append(line); }

    QString text;
    int scrolls = 0;
    QStringList log;
};

} // namespace ale::test
