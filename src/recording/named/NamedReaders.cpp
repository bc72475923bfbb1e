/*
 * Reader bodies that set no field: OpenFile clears the recording before calling a reader, so
 * data_len stays 0 and the file counts as unread.
 */
#include "recording/RecordingFileClass.h"

namespace ale {

void RecordingFileClass::OpenSdrSharpFile(const QByteArray &, const QString &) {}
void RecordingFileClass::OpenSdrSharpBasebandRecorderFile(const QByteArray &, const QString &,
                                                          const QString &) {}
void RecordingFileClass::OpenGqrxFile(const QByteArray &, const QString &) {}
void RecordingFileClass::OpenSdrppFile(const QByteArray &, const QString &) {}
void RecordingFileClass::OpenWinRadio(const QByteArray &, const QString &) {}

} // namespace ale
