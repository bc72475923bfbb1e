/*
 * Turns the answer of a save dialog into the path to write, putting a second question of its own
 * only when adding the suffix leads to another existing file. It only picks a path: nothing is
 * created, opened or written here.
 */
#include "core/TextFileToSave.h"

#include <QFileInfo>

namespace ale {
namespace {

DialogSpec existingFileDialog(const QString &path, ExistingFile existing) {
    const bool append = existing == ExistingFile::AppendTo;
    DialogSpec dialog;
    dialog.icon = DialogIcon::Caution;
    dialog.actionButton = append ? QStringLiteral("Append") : QStringLiteral("Replace");
    dialog.cancelButton = QStringLiteral("Cancel");
    dialog.message = QStringLiteral("\"") + QFileInfo(path).fileName() +
                     (append ? QStringLiteral("\" already exists. Do you want to append to it?")
                             : QStringLiteral("\" already exists. Do you want to replace it?"));
    return dialog;
}

} // namespace

QString chooseTextFileToSave(Dialogs &dialogs, const QString &title, const QString &filter,
                             const QString &suggestedName, ExistingFile existing) {
    const QString chosen = existing == ExistingFile::AppendTo
                               ? dialogs.saveFileToAppendTo(title, filter, suggestedName)
                               : dialogs.saveFile(title, filter, suggestedName);
    // An empty path is a cancelled dialog. The suffix is what follows the last dot, so "log.old"
    // is kept as typed while "log" goes on to become "log.txt".
    if (chosen.isEmpty() || !QFileInfo(chosen).suffix().isEmpty())
        return chosen;
    // A log that exists under a name without a suffix (one kept from before,
    // or a device) is appended to as it is.
    if (existing == ExistingFile::AppendTo && QFileInfo::exists(chosen))
        return chosen;
    const QString named = chosen + QStringLiteral(".txt");
    // The question is built and shown only if the file exists; every answer but Action yields the
    // empty path.
    if (QFileInfo::exists(named) &&
        dialogs.modalDialog(existingFileDialog(named, existing)) != DialogChoice::Action)
        return QString();
    return named;
}

} // namespace ale
