/*
 * Answers dialog calls at once, without opening a window. Messages and questions pass through
 * reportUnattended, while requests for files, folders or colours return empty results and leave no
 * trace.
 */
#include "core/UnattendedDialogs.h"

#include <cstdio>

namespace ale {

void reportUnattended(DecodeArea &area, const QString &text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    area.appendText(text + lineEnd());
}

void UnattendedDialogs::messageBox(const QString &text) { reportUnattended(area_, text); }

// Cancel is returned whatever the buttons are called, so a caller that goes ahead only on Action,
// as chooseTextFileToSave does, leaves an existing file alone.
DialogChoice UnattendedDialogs::modalDialog(const DialogSpec &dialog) {
    reportUnattended(area_, dialog.explanation.isEmpty()
                                ? dialog.message
                                : dialog.message + QLatin1Char(' ') + dialog.explanation);
    return DialogChoice::Cancel;
}

QStringList UnattendedDialogs::openFiles(const QString &, const QString &, bool) { return {}; }

QString UnattendedDialogs::saveFile(const QString &, const QString &, const QString &) { return {}; }

QString UnattendedDialogs::chooseFolder(const QString &, const QString &, const QString &) { return {}; }

std::optional<Rgb> UnattendedDialogs::pickColour(const Rgb &, const QString &) { return std::nullopt; }

void UnattendedDialogs::openUrl(const QString &) {}

} // namespace ale
