// Stand-in for the SDR Console readers until they are written: they leave
// the recording unread, so such a recording is rejected.
#include "recording/RecordingFileClass.h"

namespace ale {

void RecordingFileClass::OpenSdrRadioFile(const QByteArray &, int64_t) {}
void RecordingFileClass::OpenSdrRadio64File(const QByteArray &) {}

} // namespace ale
