#pragma once
// Recordings for the whole-program tests: ALE calls and soundings on chosen
// channels, written by the recorder writers, with the messages a listener
// must see derived straight from the generator's truth: a scanning call
// "TO <to> | TIS <from>" and a sounding "TWAS <from>", each on its channel's
// frequency and sideband, closed by the end-of-transmission time-out at the
// first whole recording second that lies the dead time after its last word.

#include "RecordingWriters.h"
#include "VendorChunkWriters.h"

#include <QString>
#include <string>
#include <tuple>
#include <vector>

namespace ale::e2e {

enum class Writer {
    SdrSharp,
    GqrxRaw,
    Sdrpp,
    SdrConnectRiff,
    SdrConnectRf64,
    WinRadio,
    RfSpace,
    RfSpaceData,
    Perseus,
    Elad,
    Studio1,
    Studio1Format2,
    SdrConsoleWav,
    SdrConsoleRf64
};

struct CallPlan {
    double dialHz = 0;       // signed: > 0 USB, < 0 LSB
    double startSeconds = 1; // about here; moved by less than a second (see writeRecording)
    std::string to;          // empty: a sounding
    std::string from;
};

struct RecordingPlan {
    Writer writer = Writer::SdrSharp;
    alerec::SampleFormat format = alerec::SampleFormat::Int16;
    double centreHz = 7'000'000;
    int64_t startUnix = 1'700'000'000;
    int seconds = 16;
    double sampleRate = 96'000;
    std::vector<CallPlan> calls;
    alerec::VendorChunkStamps stamps; // for the writers of recordings with vendor chunks
};

// One message line as a listener reads it.
struct Message {
    QString frequency; // "7102.5 USB"
    QString time;      // "2023-11-14 22:13:26"
    QString text;      // "TO ABC | TIS XYZ"
    friend bool operator==(const Message &, const Message &) = default;
    friend bool operator<(const Message &a, const Message &b) {
        return std::tie(a.frequency, a.time, a.text) < std::tie(b.frequency, b.time, b.text);
    }
};

struct WrittenRecording {
    QString path;
    std::vector<Message> expected;
};

// Writes the recording into folder. Each call's start is moved so that its
// time-out falls half a second clear of a heartbeat, whatever the decoder's
// rounding of word times; throws std::logic_error when a call would not be
// closed inside the recording.
WrittenRecording writeRecording(const RecordingPlan &plan, const QString &folder, int deadTimeSeconds);

// The message lines of a decode area or log in the space-delimited layout;
// every other non-empty line goes to `others`.
std::vector<Message> messagesIn(const QString &text, QStringList *others = nullptr);

// Sorted copies, for comparing as multisets.
std::vector<Message> sorted(std::vector<Message> messages);

} // namespace ale::e2e
