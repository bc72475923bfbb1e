// The preferences file reader. Property: whatever a file holds, the
// settings read from it are written and read back unchanged.
#include "FuzzSupport.h"

#include "app/PrefsFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    ale::Settings fromFile;
    ale::readPrefs(fromFile, fuzz::writeFile(QStringLiteral("prefs"), bytes));

    const QByteArray written = ale::encodePrefs(fromFile);
    const ale::Settings again = ale::decodePrefs(written, ale::callsignFolderDefault());
    if (ale::encodePrefs(again) != written)
        std::abort(); // a setting changed on its way through the file
    return 0;
}
