// WinRadio recordings (".ddc") are recognised but not read: the recording
// stays as OpenFile left it, with data_len 0, so it is always rejected.
#include "recording/RecordingFileClass.h"

namespace ale {

void RecordingFileClass::OpenWinRadio(const QByteArray &, const QString &) {
    refuse(QStringLiteral("WinRadio recordings are recognised but not read"));
}

} // namespace ale
