#pragma once
// The Qt implementation of the dialogs interface. Every modal dialog raises
// the re-entrancy guard while it is open. Messages are shown as plain text:
// they carry file names and texts from outside, never markup.

#include "core/Dialogs.h"

namespace ale {

class QtDialogs : public Dialogs {
public:
    void messageBox(const QString &text) override;
    DialogChoice modalDialog(const DialogSpec &dialog) override;
    // Application-modal but without a nested event loop, and without
    // raising the re-entrancy guard.
    void modalDialogWithoutWaiting(const DialogSpec &dialog, QObject *owner,
                                   std::function<void(DialogChoice)> answered) override;
    QStringList openFiles(const QString &title, const QString &filter, bool multiple) override;
    QString saveFile(const QString &title, const QString &filter, const QString &suggestedName) override;
    QString saveFileToAppendTo(const QString &title, const QString &filter,
                               const QString &suggestedName) override;
    QString chooseFolder(const QString &title, const QString &prompt,
                         const QString &initialFolder = QString()) override;
    std::optional<Rgb> pickColour(const Rgb &initial, const QString &prompt) override;
    void openUrl(const QString &url) override;
};

} // namespace ale
