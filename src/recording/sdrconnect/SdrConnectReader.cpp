#include "recording/RecordingFileClass.h"

namespace ale {

void RecordingFileClass::OpenSDRconnectFile(const QByteArray &, const QString &, const QString &) {}

} // namespace ale
