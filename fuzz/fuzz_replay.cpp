// The decode replay reader ("Feed Decodes..."): a channel count, channel
// frequencies and decode lines, through the intake and message assembly.
#include "FuzzSupport.h"

#include "ale/DecodeIntake.h"
#include "config/Settings.h"
#include "core/DecodeArea.h"
#include "mainwindow/DecodeReplay.h"

namespace {

// One object serves as both the intake's host and the decode area, so text appended through either
// role lands in the same string and is visible to later reads.
class Host : public ale::IntakeHost, public ale::DecodeArea {
public:
    void appendText(const QString &t) override { text += t; }
    QString decodeText() const override { return text; }
    qsizetype decodeTextLength() const override { return text.size(); }
    void setDecodeText(const QString &t) override { text = t; }
    void scrollDecodeAreaToEnd() override {}
    void writeDecodeLog(const QString &) override {}
    QString text;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Input in(data, size);
    ale::Settings s;
    // These reads fix the input's layout: fuzz_seeds encodes its replay seed in the same order, so
    // reordering, adding or dropping one shifts every later field.
    s.prefsEndOfTxDeadTime = in.pick(-1, 30);
    s.prefsReqMinNumberOfWords = in.pick(-1, 6);
    s.prefsMsgDisplayFormat = in.pick(0, 5);
    // Only the lowest bit counts: 2 gives false, 3 gives true.
    s.prefsParseAleWordsOnly = in.byte() & 1;
    s.prefsPrintDupes = in.byte() & 1;
    s.prefsNeatFormatting = in.byte() & 1;
    s.prefsRejectIncompleteMessages = in.byte() & 1;

    Host host;
    ale::DecodeIntake intake(host, s, host);
    ale::DecodeReplay replay(intake, s, host, [](const ale::FrequencyList &) {});
    // Must follow the settings reads, since the replay file is whatever bytes they left.
    replay.run(fuzz::writeFile(QStringLiteral("decodes.txt"), in.rest()));
    return 0;
}
