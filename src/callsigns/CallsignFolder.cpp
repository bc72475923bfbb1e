/*
 * Picks the callsign files out of a folder. A scan first settles whether the folder exists and
 * whether it is the default one, then goes through its files by name and opens a candidate to test
 * its first line only when the folder is not the default.
 */
#include "callsigns/CallsignFolder.h"

#include "app/PrefsFile.h"
#include "core/TextFiles.h"

#include <QDir>
#include <QFileInfo>

namespace ale {

QString defaultCallsignsFolder() { return callsignFolderDefault(); }

bool hasCallsignMarker(const QString &path) {
    // Only the start of the file is read: a huge file with no line end must
    // not be read whole just to be listed.
    const std::optional<QString> first = readFirstTextLine(path, kCallsignMarker.size());
    // The limit passed above is the marker's own length, so comparing the whole result tests the
    // beginning of the line: "callsign_file 2" passes, "CALLSIGN" does not.
    return first && first->compare(kCallsignMarker, Qt::CaseInsensitive) == 0;
}

CallsignFolderScan scanCallsignFolder(const QString &folder) {
    CallsignFolderScan scan;
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.exists())
        return scan;
    scan.folderExists = true;
    const QFileInfo defaultInfo(defaultCallsignsFolder());
    // Canonical paths resolve links and dots, so another spelling of the default folder still
    // counts as it.
    scan.isDefaultFolder =
        defaultInfo.exists() && defaultInfo.canonicalFilePath() == info.canonicalFilePath();
    if (!info.isDir())
        return scan;
    QDir dir(folder);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : dir.entryInfoList()) {
        if (!entry.fileName().right(4).toLower().endsWith(QStringLiteral(".txt")) ||
            entry.fileName().size() < 4)
            continue;
        if (!scan.isDefaultFolder && !hasCallsignMarker(entry.filePath()))
            continue;
        scan.files << entry.filePath();
    }
    return scan;
}

} // namespace ale
