#pragma once
// The file a save dialog chose for a text file. The program's open dialogs
// show text files only, so a name typed without a suffix gets ".txt". The
// dialog asked about the name as typed, not about the one with ".txt": when
// that one exists, the user is asked here before it is replaced or, for a
// file that is appended to (a log), added to.

#include "core/Dialogs.h"

#include <QString>

namespace ale {

// Shows the save dialog (saveFile for AskToReplace, saveFileToAppendTo for
// AppendTo) and returns the file to write: the chosen one when it has a
// suffix (or, to append to, exists already), else it with ".txt". Empty when
// the dialog or the question was cancelled.
QString chooseTextFileToSave(Dialogs &dialogs, const QString &title, const QString &filter,
                             const QString &suggestedName, ExistingFile existing);

} // namespace ale
