#pragma once
// The preferences file: one little-endian binary record of 68 entries that
// carries the settings record from one run to the next, followed by the
// skipped version's text when there is one (older programs read the 68 and
// leave the rest). No header, version or checksum; the layout is fixed by the
// order of the entries.
//
// Reading never stops the program: a missing, short, unreadable or damaged
// file gives the first-run value for every entry that could not be read, and
// the read rules (clamps, colour rule, callsign folder default) still apply.
// Writing goes through a save file, so a failed write leaves the old file.
// Texts are stored as bytes: one read and written again unchanged keeps every
// byte, UTF-8 or not.

#include "config/Settings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ale {

// "<application-support>/QVX ALE Harrower" and the file "QVX ALE Harrower Prefs" in it.
QString prefsFolderPath();
QString prefsFilePath();

// Native path of "ale_callsigns" in the user's Documents folder (not created).
QString callsignFolderDefault();

// The values of a start without a preferences file.
Settings firstRunSettings(const QString &callsignFolder);

// The record's bytes for the given settings.
QByteArray encodePrefs(const Settings &settings);

// Settings from a record's bytes: every entry that can be read in full is
// taken, every later one keeps its first-run value, then the read rules run.
// Last, a setting whose control offers a range (a popup, the size menu, a
// delay) and that holds a value outside it takes its first-run value (held to
// the range the control offers); resets, when given, receives one line
// naming each setting so reset, the range and the value it takes.
Settings decodePrefs(const QByteArray &bytes, const QString &callsignFolder, QStringList *resets = nullptr);

// Sets every stored setting from the file at path, or to the first-run
// values when it is missing or cannot be read. Creates the file's folder
// when it does not exist. Never throws for a bad or missing file. A file
// that is not a preferences file at all (its reserved block, always zeros,
// is not) is renamed beside it ("... Prefs.not-preferences") and the
// first-run values are taken. Returns the lines to show: one per setting
// reset, or the one saying the file was set aside.
QStringList readPrefs(Settings &settings, const QString &path);

// Replaces the file at path with the record of settings, creating its folder
// when needed. Throws IoError when the file cannot be written; the previous
// file is then left as it was.
void writePrefs(const Settings &settings, const QString &path);

} // namespace ale
