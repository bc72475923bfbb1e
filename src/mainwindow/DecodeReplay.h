#pragma once
// The decode replay ("Feed Decodes..."): a text file of a channel count, one
// signed channel frequency in Hz per line, then decode lines, fed through the
// same intake as live decoding. Every line is shown as a raw word line and
// handed to message assembly; between two lines the replay clock sends one
// heartbeat per second of decode time that passes, and the end of the file
// sends the end-of-data heartbeat and closes every call still pending,
// stamped with the replay clock.
//
// A gap in the times (a stray early time, say) would cost one heartbeat per
// second of it. Only a heartbeat at which some channel's pending call has
// reached the end-of-transmission dead time can show anything, so the replay
// sends just those and steps its clock over the others exactly as the plain
// second-by-second loop would: the output is the same.

#include "search/FrequencyList.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace ale {

class DecodeArea;
class DecodeIntake;
struct Settings;

class DecodeReplay {
public:
    // Channel counts above this do not fit the frequency list.
    static constexpr int64_t kMaxChannels = FrequencyList::kMaxEntries;

    // Receives the file's channel list once it has been read, before the
    // first decode line is handed on.
    using ListSink = std::function<void(const FrequencyList &list)>;

    // settings: the end-of-transmission dead time; decodeArea: where a
    // refused file is reported.
    DecodeReplay(DecodeIntake &intake, const Settings &settings, DecodeArea &decodeArea,
                 ListSink installList);

    // Replays the file. Decode lines may be indented (blanks or tabs in
    // front of their 27 characters). A channel count below 0 or above kMaxChannels is
    // refused with one line in the decode area and changes nothing; the
    // result is then false. A file without a single decode line says so in
    // one line. Throws IoError when the file cannot be opened.
    bool run(const QString &path);

private:
    // Sends the heartbeats of the plain loop "while time > clock: heartbeat
    // at clock, clock + 1" that can close a call; returns the clock after it.
    double advanceClock(double clock, double time);
    // The oldest latest-word time of a channel with a call pending.
    std::optional<double> oldestPendingWordTime();

    DecodeIntake &intake_;
    const Settings &settings_;
    DecodeArea &decodeArea_;
    ListSink installList_;
};

// The clock after the plain loop "while target > clock: clock += 1.0", in
// floating point exactly as that loop leaves it, without taking every step.
double stepClockUntil(double clock, double target);

// The line shown for a refused channel count.
QString channelCountRefusedLine(int64_t count);

// The line shown after replaying a file in which no line is a decode line;
// it says what a decode line is.
QString noDecodeLinesLine(const QString &path);

} // namespace ale
