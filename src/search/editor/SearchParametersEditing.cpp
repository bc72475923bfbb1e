/*
 * Carries search parameters between the editor's controls, a text file and the active record. A
 * load goes from file to document to controls and then to the record; a save writes the controls'
 * contents and updates the record only once the file is written. Both share ourFile_, the path
 * that later saves and setAsDefault use, and dirty_, which they clear only on success.
 */
#include "search/editor/SearchParametersEditing.h"

#include "app/App.h"
#include "config/Settings.h"
#include "core/Dialogs.h"
#include "core/TextFileToSave.h"

#include <QDir>
#include <QFileInfo>

namespace ale {
namespace {

const QString kUntitled = QStringLiteral("untitled.txt");

DialogSpec saveChangesDialog() {
    DialogSpec dialog;
    dialog.icon = DialogIcon::Caution;
    dialog.actionButton = QStringLiteral("Save");
    dialog.cancelButton = QStringLiteral("Cancel");
    dialog.alternateButton = QStringLiteral("Don't Save");
    dialog.message = QStringLiteral("Do you want to save changes to this document before closing?");
    dialog.explanation = QStringLiteral("If you don't save, your changes will be lost. ");
    return dialog;
}

QString nativePath(const QString &path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace

// The row is looked up only for a point with no negative coordinate. With 3 rows, row 2 sets the
// second flag, while row 3 or -1 still gives a plan whose first flag is true.
ContextMenuPlan planContextMenu(int64_t x, int64_t y, const std::function<int64_t()> &rowAtPoint,
                                int64_t rowCount) {
    if (x < 0 || y < 0)
        return {false, false, -1};
    const int64_t row = rowAtPoint();
    return {true, isListRow(row, rowCount), row};
}

bool isListRow(int64_t row, int64_t rowCount) { return row >= 0 && row < rowCount; }

void SearchParametersEditorDocument::UpdateParameters() {
    // The record is asked for at each call, and without one the controls' contents go nowhere.
    SearchParametersClass *record = activeParameters_ ? activeParameters_() : nullptr;
    if (record)
        ale::UpdateParameters(controls_.contents(), *record);
}

SearchFileLoad readEditorFile(const QString &path, SearchParametersDocument &document, Dialogs &dialogs) {
    const SearchFileLoad result = readSearchParametersFile(path, document);
    if (result == SearchFileLoad::NotParameters)
        dialogs.messageBox(QStringLiteral("Could not load search parameters file ") + nativePath(path) +
                           QStringLiteral("\nIt is not a search-parameters file."));
    return result;
}

bool opensEditor(SearchFileLoad result) {
    return result == SearchFileLoad::Loaded || result == SearchFileLoad::Failed;
}

SearchFileLoad SearchParametersEditorDocument::LoadFile(const QString &path) {
    // Starts from the current controls because a failed read empties only the two lists, so the
    // boxes keep their state when the document is shown again.
    SearchParametersDocument document = controls_.contents();
    const SearchFileLoad result = readEditorFile(path, document, dialogs_);
    takeRead(path, result, document);
    return result;
}

void SearchParametersEditorDocument::takeRead(const QString &path, SearchFileLoad result,
                                              const SearchParametersDocument &document) {
    if (!opensEditor(result))
        return;
    controls_.showContents(document);
    // After a failed read the controls show empty lists, but the path, dirty_ and the active
    // record stay as they were.
    if (result == SearchFileLoad::Loaded) {
        ourFile_ = path;
        dirty_ = false;
        UpdateParameters();
    }
}

bool SearchParametersEditorDocument::SaveAsFile(const QString &path) {
    if (path.isEmpty())
        return false;
    // Set before writing, so after a failed write SaveFile tries this same path again.
    ourFile_ = path;
    QString failure;
    if (!writeSearchParametersFile(path, controls_.contents(), &failure)) {
        dialogs_.messageBox(QStringLiteral("Could not save search parameters file ") + nativePath(path) +
                            QLatin1Char('\n') + failure);
        return false;
    }
    dirty_ = false;
    UpdateParameters();
    return true;
}

bool SearchParametersEditorDocument::SaveFile() { return SaveAsFile(ourFile_); }

// True means the close is called off: Cancel, a failed save or no chosen file name gives true,
// while a successful save or "Don't Save" gives false.
bool SearchParametersEditorDocument::HandleClose() {
    switch (dialogs_.modalDialog(saveChangesDialog())) {
    case DialogChoice::Action: {
        if (!ourFile_.isEmpty())
            return !SaveFile();
        const QString chosen = chooseFileToSave(QStringLiteral("Save As"));
        if (chosen.isEmpty())
            return true;
        return !SaveAsFile(chosen);
    }
    case DialogChoice::Alternate: return false;
    case DialogChoice::Cancel: break;
    }
    return true;
}

void SearchParametersEditorDocument::saveAsChosenFile() {
    const QString chosen = chooseFileToSave(QStringLiteral("Save Bands As Text File"));
    if (!chosen.isEmpty())
        SaveAsFile(chosen);
}

QString SearchParametersEditorDocument::chooseFileToSave(const QString &title) {
    return chooseTextFileToSave(dialogs_, title, textFileFilter(), kUntitled, ExistingFile::AskToReplace);
}

void SearchParametersEditorDocument::setAsDefault() {
    if (ourFile_.isEmpty() || !QFileInfo::exists(ourFile_))
        return;
    // Stored as an absolute path, so it doesn't depend on the current directory.
    settings_.prefsDefaultParametersFile = nativePath(ourFile_);
}

} // namespace ale
