/*
 * Builds decode lines and the wired-up pipeline for tests. The fixture takes start times for the
 * queue from generated recordings, opens the same recordings for the pipeline and runs it tick by
 * tick. The shared event list is then split by its "area: " prefix into library calls and decode
 * area text.
 */
#include "PipelineTestSupport.h"

#include "core/NumberText.h"

namespace ale::test {

std::string decodeLine(double unixTime, int channel, int preamble, const char *chars, int ber) {
    QString line = formatNumber(unixTime, "0.0").rightJustified(12, QLatin1Char(' '));
    line += decimalText(channel).rightJustified(6, QLatin1Char(' '));
    line += decimalText(preamble);
    // The cast keeps characters above 0x7F from widening to negative numbers. Each takes two
    // digits, so "ABC" becomes 414243.
    for (const char *c = chars; *c; ++c)
        line += hexText(static_cast<unsigned char>(*c)).rightJustified(2, QLatin1Char('0'));
    line += decimalText(ber).rightJustified(2, QLatin1Char(' '));
    return line.toStdString() + '\r';
}

PipelineFixture::PipelineFixture()
    : queue([this](const QString &file) {
          RecordingFileClass rec(settings, dialogs, window);
          recordings.read(rec, file);
          return rec.startTimestamp;
      }) {
    queue.setRefreshHook([this] { ++queueRefreshes; });
    params.doUSB = true;
    params.freqSteps[0] = true;
    params.freqSteps[5] = true;
    pipeline.setSearchParameters(&params);
    pipeline.setRecordingOpener(recordings.opener());

    settings.prefsParseAleWordsOnly = true;
    settings.prefsEndOfTxDeadTime = 4;
    settings.prefsMsgDisplayFormat = 0;
}

int PipelineFixture::runToEnd(int limit) {
    int ticks = 0;
    // The limit ends a run whose timer stays on, so a result equal to it may mean an unfinished
    // run.
    while (window.runMode == kTimerMultiple && ticks < limit) {
        pipeline.TimerDataFeed_Action();
        ++ticks;
    }
    return ticks;
}

std::vector<std::string> PipelineFixture::libCalls() const {
    std::vector<std::string> calls;
    for (const std::string &e : events)
        if (e.rfind("area: ", 0) != 0)
            calls.push_back(e);
    return calls;
}

std::vector<std::string> PipelineFixture::areaLines() const {
    std::vector<std::string> lines;
    for (const std::string &e : events)
        if (e.rfind("area: ", 0) == 0)
            lines.push_back(e.substr(6));
    return lines;
}

} // namespace ale::test
