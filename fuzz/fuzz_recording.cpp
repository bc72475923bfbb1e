// Recognition and every recording reader: the input chooses the file name,
// the forced recorder type, the data offsets and the UTC offset; the rest is
// the file (see RecordingInput.h). A recording that is accepted is read block
// by block.
#include "FuzzSupport.h"
#include "RecordingInput.h"

#include "recording/RecordingFileClass.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Input in(data, size);
    fuzz::RecordingInput input = fuzz::recordingInput(in);
    const QString path = fuzz::writeFile(input.name, input.file);
    ale::RecordingFileClass recording(input.settings, fuzz::fakeDialogs(), fuzz::nullDecodeArea());
    fuzz::openAndRead(recording, path);
    recording.CloseFile();
    fuzz::clearDialogs();
    return 0;
}
