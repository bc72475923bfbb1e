/*
 * Answers questions from queues filled beforehand and records each call before taking its answer.
 * The two save dialogs share one queue, so their answers must be queued in the order the calls
 * will come. Once a queue has run dry, the answer is that of a cancelled dialog.
 */
#include "core/FakeDialogs.h"
#include "core/Errors.h"

namespace ale {
namespace {
// Takes answers oldest first.
template <typename T>
T takeFront(std::deque<T> &queue, T fallback) {
    if (queue.empty())
        return fallback;
    // Moved out first, because pop_front() destroys the element that front() refers to.
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
}
} // namespace

void FakeDialogs::messageBox(const QString &text) {
    calls << QStringLiteral("messageBox: ") + text;
    messages << text;
}

DialogChoice FakeDialogs::modalDialog(const DialogSpec &dialog) {
    calls << QStringLiteral("modalDialog: ") + dialog.message;
    dialogSpecs << dialog;
    return takeFront(choices, DialogChoice::Cancel);
}

// The multiple flag is ignored: a queued list of three files comes back whole even when one file
// was asked for.
QStringList FakeDialogs::openFiles(const QString &title, const QString &filter, bool) {
    calls << QStringLiteral("openFiles: ") + title;
    filters << filter;
    return takeFront(openFileAnswers, QStringList());
}

QString FakeDialogs::saveFile(const QString &title, const QString &filter, const QString &suggestedName) {
    return answerSave(title, filter, suggestedName, ExistingFile::AskToReplace);
}

QString FakeDialogs::saveFileToAppendTo(const QString &title, const QString &filter,
                                        const QString &suggestedName) {
    return answerSave(title, filter, suggestedName, ExistingFile::AppendTo);
}

// Both kinds of save are logged as "saveFile: ", so existingFileModes is what tells them apart.
// Its entries line up with suggestedNames, but not with filters, which openFiles also fills.
QString FakeDialogs::answerSave(const QString &title, const QString &filter, const QString &suggestedName,
                                ExistingFile existing) {
    calls << QStringLiteral("saveFile: ") + title;
    suggestedNames << suggestedName;
    filters << filter;
    existingFileModes << existing;
    return takeFront(saveFileAnswers, QString());
}

QString FakeDialogs::chooseFolder(const QString &title, const QString &, const QString &initialFolder) {
    calls << QStringLiteral("chooseFolder: ") + title;
    initialFolders << initialFolder;
    return takeFront(folderAnswers, QString());
}

std::optional<Rgb> FakeDialogs::pickColour(const Rgb &, const QString &prompt) {
    calls << QStringLiteral("pickColour: ") + prompt;
    // A queued nullopt and an empty queue look the same to the caller.
    return takeFront(colourAnswers, std::optional<Rgb>());
}

void FakeDialogs::openUrl(const QString &url) {
    calls << QStringLiteral("openUrl: ") + url;
    openedUrls << url;
}

} // namespace ale
