// The stored record of the watched folder, and the records of the other
// folders once watched at its path. Property: whatever a file holds, what is
// read of it is written and read back unchanged, with nothing dropped the
// second time.
#include "queue/FolderRecord.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<ale::FolderRecord> others = ale::decodeOtherFolders(bytes);
    if (ale::decodeOtherFolders(ale::encodeOtherFolders(others)) != others)
        std::abort();
    const std::optional<ale::FolderRecord> record = ale::decodeFolderRecord(bytes);
    if (!record)
        return 0;
    int dropped = -1;
    const std::optional<ale::FolderRecord> again =
        ale::decodeFolderRecord(ale::encodeFolderRecord(*record), &dropped);
    if (!again || dropped != 0 || again->folder != record->folder || again->files != record->files)
        std::abort(); // something changed on its way through the file
    return 0;
}
