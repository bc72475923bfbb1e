#pragma once
// What the processing pipeline needs of the main window: its title, the tick
// counter and feed-status labels, the feed timer's run mode and the search
// summary label. The main window implements it; tests use a fake. Lines for
// the decode area go to the DecodeArea the pipeline is handed.

#include <QString>
#include <cstdint>

namespace ale {

// Run modes of the feed timer: off, or repeating every 50 ms.
inline constexpr int kTimerOff = 0;
inline constexpr int kTimerMultiple = 2;

class PipelineHost {
public:
    virtual ~PipelineHost() = default;
    virtual void setWindowTitle(const QString &title) = 0;
    // Window1.Label1, the feed tick counter.
    virtual QString label1Text() const = 0;
    virtual void setLabel1Text(const QString &text) = 0;
    // Window1.LabelFeedStatus.
    virtual void setLabelFeedStatusText(const QString &text) = 0;
    // Window1.TimerDataFeed's run mode: kTimerOff or kTimerMultiple.
    virtual int feedTimerRunMode() const = 0;
    virtual void setFeedTimerRunMode(int mode) = 0;
    // Window1.SearchParamLabel.
    virtual void setSearchParamLabelText(const QString &text) = 0;
    // Logging was asked for and has failed: a number that is new for every
    // failure; 0 while the decode log works or none was asked for.
    virtual uint64_t decodeLogFailure() const { return 0; }
};

} // namespace ale
