#pragma once
// What a search-parameters editor does, apart from its widgets: the document
// state (its file and its unsaved-changes flag), loading, saving, the
// save-changes prompt, set as default, applying the editor to the active
// search parameters, and the decisions of the lists' context menus. The
// window reads and writes its controls through SearchParametersControls.

#include "search/SearchParametersClass.h"
#include "search/SearchParametersFile.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <utility>

namespace ale {

class Dialogs;
struct Settings;

// The heading of both lists and the text of a row that "Add row" appends.
inline const QString kEditorListHeading = QStringLiteral("Lower (kHz) - Upper (kHz)");
inline const QString kNewRowText = QStringLiteral("6000-7000");

// Where an editor finds the main window's active search parameters
// (Window1.theSearchParameters). The source answers null while there are
// none; it never makes a main window. An empty source has none either.
using ActiveSearchParametersSource = std::function<SearchParametersClass *()>;

// What the document needs of its window: the check boxes and list rows.
class SearchParametersControls {
public:
    virtual ~SearchParametersControls() = default;
    virtual SearchParametersDocument contents() const = 0;
    // Sets every box and replaces the rows of both lists, without counting
    // as an edit.
    virtual void showContents(const SearchParametersDocument &document) = 0;
};

// The items of a list's context menu, by their index.
enum class ContextCommand : int { AddRow = 1, Delete = 2 };

// The build of a list's context menu: whether it is shown, whether it offers
// "Delete" after "Add row", and the row to remember for "Delete".
struct ContextMenuPlan {
    bool show = false;
    bool offerDelete = false;
    int64_t rememberedRow = -1;
    bool operator==(const ContextMenuPlan &) const = default;
};

// rowAtPoint is the list's answer for the point (x, y); it is not asked for
// a point with a negative coordinate.
ContextMenuPlan planContextMenu(int64_t x, int64_t y, const std::function<int64_t()> &rowAtPoint,
                                int64_t rowCount);

// True when row is a row of a list of rowCount rows.
bool isListRow(int64_t row, int64_t rowCount);

// Reads a file for an editor into document, which holds the editor's
// controls as they are. A file with no line of a search-parameters file is
// refused in one message naming it.
SearchFileLoad readEditorFile(const QString &path, SearchParametersDocument &document, Dialogs &dialogs);

// Whether a file read with this result is shown in an editor: not one that
// is not there or was refused, for which no editor is made.
bool opensEditor(SearchFileLoad result);

// One editor's document. Its questions and messages go to `dialogs`; set
// as default writes to `settings`; applying writes the search parameters
// `activeParameters` answers. Dialogs and settings must outlive the document.
class SearchParametersEditorDocument {
public:
    SearchParametersEditorDocument(SearchParametersControls &controls, Dialogs &dialogs, Settings &settings,
                                   ActiveSearchParametersSource activeParameters)
        : controls_(controls), dialogs_(dialogs), settings_(settings),
          activeParameters_(std::move(activeParameters)) {}

    // The file last loaded or saved; empty while the document has none.
    const QString &ourFile() const { return ourFile_; }
    // The document has changes that are not saved.
    bool dirty() const { return dirty_; }
    // Every edit of a box, a cell or a list's rows.
    void markEdited() { dirty_ = true; }

    // Rewrites the active search parameters from the controls; nothing when
    // there are none.
    void UpdateParameters();

    // Reads the file into the controls; a complete load makes it the
    // document's file, clears dirty and applies the controls. A missing file
    // changes nothing; a file with no line of a search-parameters file is
    // refused in one message and changes nothing; one that cannot be read
    // leaves the lists emptied and the state as it was.
    SearchFileLoad LoadFile(const QString &path);
    // The second half of LoadFile: shows what readEditorFile read from path
    // with that result (nothing for a file an editor does not open).
    void takeRead(const QString &path, SearchFileLoad result, const SearchParametersDocument &document);

    // Writes the controls to the file, which becomes the document's file.
    // A completed save clears dirty and applies the controls; a failed one
    // is reported in one message naming the file and the system's error,
    // keeps the old file whole and leaves dirty as it was. An empty path
    // does nothing. True when saved.
    bool SaveAsFile(const QString &path);
    // SaveAsFile with the document's file; false, doing nothing, without one.
    bool SaveFile();

    // The save-changes prompt of a close request for a changed document:
    // true keeps the window open (Cancel, a cancelled file dialog, a failed
    // save), false lets it close (saved, or "Don't Save").
    bool HandleClose();
    // "Save As...": the file dialog, then SaveAsFile with the chosen file.
    void saveAsChosenFile();
    // Remembers the document's file as the default search-parameters file,
    // when it has one that exists.
    void setAsDefault();

private:
    // A save dialog with the title: the file chosen, with ".txt" added to a
    // name typed without a suffix (asking before such a name replaces an
    // existing file); empty when cancelled.
    QString chooseFileToSave(const QString &title);

    SearchParametersControls &controls_;
    Dialogs &dialogs_;
    Settings &settings_;
    ActiveSearchParametersSource activeParameters_;
    QString ourFile_;
    bool dirty_ = false;
};

} // namespace ale
