#pragma once
// How fuzz_recording reads its input, shared with the seed writer so that
// every seed is checked the way the target opens it: the first bytes choose
// the file name, the forced recorder type, the UTC offset, the data offsets
// and the bandwidth percentage; the rest is the file.

#include "FuzzSupport.h"
#include "config/Settings.h"

#include <QByteArray>
#include <QString>

namespace ale {
class RecordingFileClass;
}

namespace fuzz {

struct RecordingInput {
    QString name; // always the name of a file: never empty, ".", ".." or with a '/'
    ale::Settings settings;
    QByteArray file;
};

RecordingInput recordingInput(Input &in);

// The choice bytes that make recordingInput give this name (one of the
// target's own names), forced type Auto, the UTC offset (-24 to 24 hours),
// the data offset kOffsets[offsetChoice] and bandwidth percent 0. Aborts
// for a name not in the table.
QByteArray recordingChoices(const QString &name, int64_t utcOffset = 0, uint8_t offsetChoice = 0);

// Opens the file at path, as the target does; when the recording is
// acceptable, reads up to four blocks of it. Returns the bytes of samples
// read: 0 when the recording was not read past its header.
int64_t openAndRead(ale::RecordingFileClass &recording, const QString &path);

} // namespace fuzz
