#pragma once
// Which files of the callsign folder are callsign files.

#include <QString>
#include <QStringList>

namespace ale {

inline const QString kCallsignMarker = QStringLiteral("CALLSIGN_FILE");

// The default callsign folder: "ale_callsigns" in the user's Documents folder.
QString defaultCallsignsFolder();

struct CallsignFolderScan {
    bool folderExists = false;
    bool isDefaultFolder = false; // the marker test was waived
    QStringList files;            // paths of accepted files, case-insensitive name order
};

// Lists the ".txt" files (any letter case) directly in a folder; outside the
// default folder a file is accepted only when its first line begins with the
// marker (any letter case). Files that cannot be read are left out silently.
CallsignFolderScan scanCallsignFolder(const QString &folder);

// True when the first line of a file begins with the marker.
bool hasCallsignMarker(const QString &path);

} // namespace ale
