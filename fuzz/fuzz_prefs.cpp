// The preferences file reader. Property: whatever a file holds, the
// settings read from it are written and read back unchanged.
#include "FuzzSupport.h"

#include "app/PrefsFile.h"

#include <QFile>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    ale::Settings fromFile;
    const QString path = fuzz::writeFile(QStringLiteral("prefs"), bytes);
    ale::readPrefs(fromFile, path);
    // A file that is not a preferences file was set aside: it goes, so the
    // next one finds the name free and the folder does not fill up.
    QFile::remove(path + QStringLiteral(".not-preferences"));

    const QByteArray written = ale::encodePrefs(fromFile);
    const ale::Settings again = ale::decodePrefs(written, ale::callsignFolderDefault());
    if (ale::encodePrefs(again) != written)
        std::abort(); // a setting changed on its way through the file
    return 0;
}
