#pragma once
// The version check's texts: the 12-character version request sent to the
// version server, and the reading of the server's reply. Pure functions, no
// network.

#include "core/Dialogs.h"

#include <QString>
#include <QStringView>
#include <cstdint>

namespace ale {

// The program number the version server knows this program by.
inline constexpr int64_t kProgramNumber = 1540;

// The operating system's major and minor version numbers.
struct OsVersion {
    int64_t major = 0;
    int64_t minor = 0;
};

// The operating-system letter of the version request: "L" for Linux.
inline constexpr char kOsLetter = 'L';

// Reads "6.1.0-18-amd64" as 6 and 1; a missing number reads as 0.
OsVersion parseKernelVersion(QStringView text);
// The running kernel's version.
OsVersion kernelVersion();

// The four fields of the version request, each cut to its width.
struct VersionRequestFields {
    QString programNumber; // 4 digits
    QString version;       // 3 characters
    QString OS;            // 1 letter
    QString osVersion;     // 4 digits
    // The fields joined: always 12 characters.
    QString joined() const;
};

// The program's version digits: "111" for 1.1.1.
QString versionDigits(int64_t major, int64_t minor, int64_t bug);

// Builds the request. The skipped version replaces the version digits when
// it is the larger number.
VersionRequestFields buildVersionRequest(int64_t programNumber, const QString &versionDigits,
                                         int64_t lastUpdateCheckVersion, OsVersion os);

// The path and query of the request to the version server.
QString versionRequestPathAndQuery(const VersionRequestFields &fields);

// The version the server names: the reply's first word, up to the first
// blank, tab or line end; empty when the body is empty or begins with one.
QString versionReply(QStringView body);

// The server's answer that this program is up to date: "LATEST" in any
// letter case.
bool isLatestReply(const QString &reply);

// Whether the reply names a version: numbers of ASCII digits joined by single
// points ("1.2.0"). A captive portal's page, a cut reply ("2.", "1..2") or
// any other text does not.
bool isVersionText(const QString &reply);

// Whether version is newer than running, both dotted numbers compared
// number by number as numbers: 1.10.0 is newer than 1.9.2, and a missing
// number counts as 0, so 1.2 and 1.2.0 are the same version.
bool isNewerVersion(QStringView version, QStringView running);

// The release the user skipped, as the settings keep it: its version digits
// as a number (what the version request carries; 0 skips nothing) and its
// version text, which tells apart the versions one number stands for
// (1.2.0, 12.0 and 1.20 are all 120). Settings from before the text was kept
// hold the number alone.
struct SkippedVersion {
    int64_t number = 0;
    QString text;
};

// The skipped version as a dotted version: the kept text when its digits are
// the kept number; for a number alone, the earliest version newer than the
// running one that its digits spell (120 is 1.2.0), so that no version newer
// than the one skipped is held back. Empty when nothing is skipped.
QString skippedVersionText(const SkippedVersion &skipped, QStringView running);

// Whether the named version is offered: it is a version newer than the
// running one, and not the one the user skipped.
bool offersVersion(const QString &reply, const SkippedVersion &skipped, QStringView running);

// The number stored when the user skips the named version: its text without
// dots read as a number ("1.2.0" gives 120, "1.2b" gives 12), kept within
// the 32 bits the preferences file stores.
int64_t skipNumber(const QString &reply);

// The new-version dialog for the named version.
DialogSpec newVersionDialog(const QString &reply);

} // namespace ale
