// Stand-in for the readers of WAV recordings with vendor chunks (RF Space,
// Perseus, ELAD, Studio1, Studio1 Format 2) until they are written: they
// leave the recording unread, so such a recording is rejected.
#include "recording/RecordingFileClass.h"

namespace ale {

void RecordingFileClass::OpenRfSpaceFile(const QByteArray &, int64_t) {}
void RecordingFileClass::OpenPerseusFile(const QByteArray &) {}
void RecordingFileClass::OpenEladFile(const QByteArray &, int64_t, int64_t) {}
void RecordingFileClass::OpenStudio1File(const QByteArray &, int64_t) {}
void RecordingFileClass::OpenStudio1Format2(const QByteArray &, int64_t) {}

} // namespace ale
