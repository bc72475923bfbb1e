// The SDR Console readers until their own folder (recording/sdrconsole)
// exists: they leave the recording unread, so such a recording is rejected.
// The build drops this file as soon as that folder has a CMakeLists.txt.
#include "recording/RecordingFileClass.h"

namespace ale {

void RecordingFileClass::OpenSdrRadioFile(const QByteArray &, int64_t) {}
void RecordingFileClass::OpenSdrRadio64File(const QByteArray &) {}

} // namespace ale
