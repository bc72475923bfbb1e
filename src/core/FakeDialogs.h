#pragma once
// Scripted dialogs for tests: answers are queued in advance, every call is
// recorded, nothing blocks. An unscripted question gets the "cancel" answer.

#include "core/Dialogs.h"

#include <QList>
#include <deque>

namespace ale {

class FakeDialogs : public Dialogs {
public:
    // Recorded calls, in order: "messageBox: text", "modalDialog: message", ...
    QStringList calls;
    QStringList messages;          // texts of messageBox calls
    QList<DialogSpec> dialogSpecs; // what every modalDialog call showed
    QStringList openedUrls;
    QStringList filters;                   // filter of every openFiles and saveFile call
    QList<ExistingFile> existingFileModes; // of every saveFile call

    std::deque<DialogChoice> choices;
    std::deque<QStringList> openFileAnswers;
    std::deque<QString> saveFileAnswers;
    std::deque<QString> folderAnswers;
    std::deque<std::optional<Rgb>> colourAnswers;

    void messageBox(const QString &text) override;
    DialogChoice modalDialog(const DialogSpec &dialog) override;
    QStringList openFiles(const QString &title, const QString &filter, bool multiple) override;
    QString saveFile(const QString &title, const QString &filter, const QString &suggestedName) override;
    QString saveFileToAppendTo(const QString &title, const QString &filter,
                               const QString &suggestedName) override;
    QString chooseFolder(const QString &title, const QString &prompt,
                         const QString &initialFolder = QString()) override;
    QStringList initialFolders; // initialFolder of every chooseFolder call
    QStringList suggestedNames; // suggestedName of every saveFile call
    std::optional<Rgb> pickColour(const Rgb &initial, const QString &prompt) override;
    void openUrl(const QString &url) override;

private:
    QString answerSave(const QString &title, const QString &filter, const QString &suggestedName,
                       ExistingFile existing);
};

} // namespace ale
