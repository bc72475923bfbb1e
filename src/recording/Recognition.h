#pragma once
// Which reader takes a recording: the fixed order of name tests, forced
// recorder type and WAV chunk-id tests that OpenFile applies to the header
// block. Pure: no file access, no messages; OpenFile acts on the answer.

#include "core/ByteView.h"

#include <QString>
#include <QStringView>
#include <cstdint>

namespace ale {

enum class RecorderReader {
    NotRecognised,    // no test took the file; nothing is shown
    NoRiffField,      // message box "No RIFF Field"
    NoWaveFmtField,   // message box "No WAVEfmt Field: _" + bytes 8..15 + "_"
    WavNamedAsRaw,    // a name that marks a headerless recording on a WAV or RF64 file: refused
    SDRconnect,       // OpenSDRconnectFile; no bandwidth adjustment afterwards
    Sdrpp,            // OpenSdrppFile
    WinRadio,         // OpenWinRadio
    Gqrx,             // OpenGqrxFile
    SdrSharp,         // OpenSdrSharpFile
    SdrSharpBaseband, // OpenSdrSharpBasebandRecorderFile
    SdrRadio64,       // OpenSdrRadio64File, with the first 6,000 bytes read again
    SdrRadio,         // OpenSdrRadioFile(header, auxiSize)
    RfSpace,          // OpenRfSpaceFile(header, rfSpaceKind)
    Elad,             // OpenEladFile(header, chunkSize, eladSize)
    Perseus,          // OpenPerseusFile
    Studio1,          // OpenStudio1File(header, chunkSize)
    Studio1Format2,   // OpenStudio1Format2(header, chunkSize)
};

// Whether the reader chosen reads recordings: false for the outcomes that
// leave every file unread (nothing recognised, the two missing header
// fields, a WAV file under a headerless name, and WinRadio, which is
// recognised but never read).
bool readsRecordings(RecorderReader reader);

struct Recognition {
    RecorderReader reader = RecorderReader::NotRecognised;
    int64_t rfSpaceKind = 0; // 1: "data" at byte 36; 2: 72-byte "auxi" at 38, or forced
    int64_t auxiSize = 0;    // size at byte 42 of the chunk at 38, uncapped
    int64_t chunkSize = 0;   // size at byte 40 of the chunk at 36, capped at 1,500
    int64_t eladSize = 0;    // size of the chunk after the one at 36, capped at 1,500
    QString waveFmtText;     // bytes 8..15 as text, for NoWaveFmtField
};

// The header block must hold the file's first 3,000 bytes (every offset read
// lies below 1,552); a shorter block throws ByteRangeError when a test needs
// a byte it lacks. fileType is prefsFileType.
Recognition recogniseRecording(QStringView name, const ByteView &header, int64_t fileType);

// The name filter of the dialog that opens recordings: one entry with the
// file kinds recordings come in (WAV and RF64 ".wav", Gqrx ".raw" and
// ".sigmf-data", WinRadio ".ddc"), then all files.
QString recordingDialogFilter();

// The size of a header block, and the size read again for the RF64 branch.
inline constexpr int64_t kHeaderBlockSize = 3000;
inline constexpr int64_t kRf64HeaderBlockSize = 6000;

} // namespace ale
