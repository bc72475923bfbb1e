#pragma once
// The main window's part of the processing pipeline and the decode intake,
// for a driver without a window (the command-line feed, the fuzz target of
// the opening): the feed timer is a run mode the driver ticks itself; the
// title, labels, decode area text and decode log are dropped.

#include "ale/DecodeIntake.h"
#include "pipeline/PipelineHost.h"

#include <QString>

namespace ale {

class HeadlessHost : public PipelineHost, public IntakeHost {
public:
    void setWindowTitle(const QString &) override {}
    QString label1Text() const override { return label1_; }
    void setLabel1Text(const QString &text) override { label1_ = text; }
    void setLabelFeedStatusText(const QString &) override {}
    int feedTimerRunMode() const override { return mode_; }
    void setFeedTimerRunMode(int mode) override { mode_ = mode; }
    void setSearchParamLabelText(const QString &) override {}

    QString decodeText() const override { return {}; }
    qsizetype decodeTextLength() const override { return 0; }
    void setDecodeText(const QString &) override {}
    void scrollDecodeAreaToEnd() override {}
    void writeDecodeLog(const QString &) override {}

private:
    QString label1_ = QStringLiteral("0");
    int mode_ = kTimerOff;
};

} // namespace ale
