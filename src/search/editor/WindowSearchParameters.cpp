/*
 * Connects the editor's widgets to its document: signals from boxes, lists and menus run handlers
 * that mark the document edited and, for box clicks and cell text, apply it at once. In the other
 * direction the document reads and fills the widgets through contents and showContents. Filling
 * must not look like typing, so list signals are blocked whenever code changes rows. A window is
 * built in full by its constructor, then moved to its saved frame, then shown. Closing runs
 * through closeEvent, which asks the document when there are unsaved changes, and an accepted
 * close deletes the window.
 */
#include "search/editor/WindowSearchParameters.h"

#include "app/WindowGeometry.h"
#include "config/Settings.h"
#include "core/Errors.h"
#include "core/Guarded.h"
#include "menus/MainMenuBar.h"
#include "menus/MenuItem.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QTableWidget>
#include <algorithm>

namespace ale {
namespace {

using W = WindowSearchParameters;

// The five events of a list and the handlers they reach.
struct ListEvents {
    // Compared with the widget's object name, so it must match the name in the layout table
    // exactly.
    const char *listName;
    bool (W::*dragReorderRows)(QTableWidget *, int64_t, int64_t);
    void (W::*cellTextChange)(QTableWidget *, int64_t, int64_t);
    bool (W::*contextualMenuAction)(QTableWidget *, QAction *);
    // Returns whether the menu is to be shown; requestContextMenu discards the menu on false.
    bool (W::*constructContextualMenu)(QTableWidget *, QMenu *, int64_t, int64_t);
    void (W::*open)(QTableWidget *);
};

constexpr ListEvents kListEvents[] = {
    {"ListboxInclude", &W::ListboxInclude_DragReorderRows, &W::ListboxInclude_CellTextChange,
     &W::ListboxInclude_ContextualMenuAction, &W::ListboxInclude_ConstructContextualMenu,
     &W::ListboxInclude_Open},
    {"ListboxExclude", &W::ListboxExclude_DragReorderRows, &W::ListboxExclude_CellTextChange,
     &W::ListboxExclude_ContextualMenuAction, &W::ListboxExclude_ConstructContextualMenu,
     &W::ListboxExclude_Open},
};

// The result points into a constant table that lives as long as the program, so the signal
// handlers can keep the pointer.
const ListEvents *eventsOf(const QString &listName) {
    for (const ListEvents &events : kListEvents) {
        if (listName == QLatin1String(events.listName))
            return &events;
    }
    return nullptr;
}

// The check boxes in the order of the file's flag lines: "LSB", "USB", then
// "x.0 kHz" to "x.9 kHz".
constexpr const char *kBoxNames[SearchParametersDocument::kBoxCount] = {
    "CheckBoxLSB",   "CheckBoxUSB",   "CheckBoxStep0", "CheckBoxStep1", "CheckBoxStep2", "CheckBoxStep3",
    "CheckBoxStep4", "CheckBoxStep5", "CheckBoxStep6", "CheckBoxStep7", "CheckBoxStep8", "CheckBoxStep9",
};

// The flags replace Qt's defaults, leaving out the user-checkable one. The new item has no owner
// until setItem hands it to a table.
QTableWidgetItem *rowItem(const QString &text) {
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
    return item;
}

// setItem makes the list emit itemChanged, which bindList takes for a typed edit, so both callers
// block the list's signals first.
void appendRow(QTableWidget &list, const QString &text) {
    // The old count is the index of the new row: with 3 rows, the new one goes in at 3.
    const int row = list.rowCount();
    list.insertRow(row);
    list.setItem(row, 0, rowItem(text));
}

QStringList rowsOf(const QTableWidget &list) {
    QStringList rows;
    for (int row = 0; row < list.rowCount(); ++row) {
        const QTableWidgetItem *item = list.item(row, 0);
        // A cell without an item still yields an empty string, so the result has one entry for
        // each row and positions stay aligned.
        rows << (item ? item->text() : QString());
    }
    return rows;
}

void replaceRows(QTableWidget &list, const QStringList &rows) {
    // Dropping the rows also deletes their items; an empty rows then simply leaves the list empty.
    list.setRowCount(0);
    for (const QString &row : rows)
        appendRow(list, row);
}

} // namespace

// ---- creation ----

WindowSearchParameters *WindowSearchParameters::create(Dialogs &dialogs, Settings &settings,
                                                       ActiveSearchParametersSource activeParameters) {
    // The window owns itself through WA_DeleteOnClose, so the caller must not delete it, and the
    // returned pointer is dead once the window has closed.
    auto *window = new WindowSearchParameters(dialogs, settings, std::move(activeParameters));
    // The saved frame is set before show, so the window does not appear in one place and then jump
    // to another.
    window->Event_Open();
    window->show();
    return window;
}

WindowSearchParameters *WindowSearchParameters::createForFile(const QString &path, Dialogs &dialogs,
                                                              Settings &settings,
                                                              ActiveSearchParametersSource activeParameters) {
    // The file is read before any window exists: one that is not there or
    // is refused makes none, so nothing is placed, shown or applied.
    SearchParametersDocument read;
    const SearchFileLoad result = readEditorFile(path, read, dialogs);
    if (!opensEditor(result))
        return nullptr;
    WindowSearchParameters *window = create(dialogs, settings, std::move(activeParameters));
    // The content read earlier is handed over instead of reading the file again, so what is shown
    // is exactly what was judged fit to open.
    window->document_.takeRead(path, result, read);
    return window;
}

void openSearchParametersWindow(const QString &path, Dialogs &dialogs, Settings &settings,
                                ActiveSearchParametersSource activeParameters) {
    // An empty path means a new editor without a file. The returned pointers can be dropped
    // because the window deletes itself.
    if (path.isEmpty())
        WindowSearchParameters::create(dialogs, settings, std::move(activeParameters));
    else
        WindowSearchParameters::createForFile(path, dialogs, settings, std::move(activeParameters));
}

// The editor is really created and shown for a moment. Closing it asks nothing, since a new
// document is not dirty and loading does not make it so.
void loadAndCloseSearchParameters(const QString &path, Dialogs &dialogs, Settings &settings,
                                  ActiveSearchParametersSource activeParameters) {
    // A complete load has applied the file; a load that did not complete
    // must not replace the active search parameters with an empty editor.
    if (WindowSearchParameters *window =
            WindowSearchParameters::createForFile(path, dialogs, settings, std::move(activeParameters)))
        window->close();
}

// The document only stores the reference to this window here; it must not call contents or
// showContents before CreateControls has run. The steps below depend on their order: Layout makes
// the content widget, CreateControls fills it, and only then can the lists be looked up and
// opened.
WindowSearchParameters::WindowSearchParameters(Dialogs &dialogs, Settings &settings,
                                               ActiveSearchParametersSource activeParameters)
    : document_(*this, dialogs, settings, std::move(activeParameters)) {
    setObjectName(QStringLiteral("WindowSearchParameters"));
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    CreateControls();
    AddMenuHandlers();
    ListboxInclude_Open(ListboxInclude());
    ListboxExclude_Open(ListboxExclude());
    // The keeper gets pointers to the four settings fields, not copies, which is one reason
    // settings must outlive the window.
    frameKeeper_ = std::make_unique<WindowFrameKeeper>(
        this, SavedFrameRef{&settings.searchParamSavedXPos, &settings.searchParamSavedYPos,
                            &settings.searchParamSavedWidth, &settings.searchParamSavedHeight});
}

// Defined here because the header only forward-declares WindowFrameKeeper, and unique_ptr needs
// the complete type to destroy it.
WindowSearchParameters::~WindowSearchParameters() = default;

// ---- building ----

void WindowSearchParameters::Layout() {
    // The menu bar is installed first because its height is added to the size limits below.
    MainMenuBar::instance().install(this, this);
    // Set before the window is first shown, since setWindowFlags hides a visible window.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setWindowTitle(QLatin1String(kEditorTitle));
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("WindowSearchParametersContent"));
    setCentralWidget(content_);
    content_->installEventFilter(this);
    // The limits are the content area's; the menu bar sits above it.
    const int menuHeight = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    // With a menu bar 22 high, the window's height may run from 402 to 32022 and starts at 432.
    // The minimum and maximum widths are both 716, so only the height can change.
    setMinimumSize(kEditorMinimumSize.width(), kEditorMinimumSize.height() + menuHeight);
    setMaximumSize(kEditorMaximumSize.width(), kEditorMaximumSize.height() + menuHeight);
    resize(kEditorContentSize.width(), kEditorContentSize.height() + menuHeight);
}

void WindowSearchParameters::CreateControls() { _CreateControls0(); }

void WindowSearchParameters::_CreateControls0() {
    // Labels match neither cast and get no handlers.
    for (const ControlSpec &setup : searchParametersControls()) {
        QWidget *widget = makeControl(setup, content_);
        if (auto *list = qobject_cast<QTableWidget *>(widget)) {
            bindList(list);
        } else if (auto *box = qobject_cast<QCheckBox *>(widget)) {
            // clicked, not toggled: only the user's click is an edit.
            connect(box, &QCheckBox::clicked, this, [this, box] { guarded([&] { CheckBox_Action(box); }); });
        }
    }
    // Runs after the loop because the tab order differs from the creation order and needs all the
    // widgets to exist.
    applyTabOrder(content_, searchParametersControls());
}

void WindowSearchParameters::bindList(QTableWidget *list) {
    const ListEvents *events = eventsOf(list->objectName());
    if (!events)
        return;
    // The handler's last argument, the parent row, is -1 here because the rows of a list have no
    // parent.
    connect(list->model(), &QAbstractItemModel::rowsMoved, this,
            [this, list, events](const QModelIndex &, int, int, const QModelIndex &, int destination) {
                guarded([&] { (this->*events->dragReorderRows)(list, destination, -1); });
            });
    // itemChanged also fires when code sets an item, not just when the user types. Code that
    // changes rows must therefore hold a QSignalBlocker, or it would apply half-filled lists.
    connect(list, &QTableWidget::itemChanged, this, [this, list, events](QTableWidgetItem *item) {
        guarded([&] { (this->*events->cellTextChange)(list, item->row(), item->column()); });
    });
    // For a scroll area such as this list, Qt gives the position in viewport coordinates, which is
    // what rowAt and the viewport's mapToGlobal expect.
    connect(list, &QWidget::customContextMenuRequested, this,
            [this, list](const QPoint &pos) { requestContextMenu(list, pos); });
}

// Watching the content widget rather than the window gives the controls the area below the menu
// bar. The event is passed on to the base class, not consumed.
bool WindowSearchParameters::eventFilter(QObject *watched, QEvent *event) {
    if (watched == content_ && event->type() == QEvent::Resize)
        placeControls(content_, searchParametersControls(), kEditorContentSize);
    return QMainWindow::eventFilter(watched, event);
}

void WindowSearchParameters::AddMenuHandlers() {
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
    AddMenuHandler(QStringLiteral("FileSave"), [this] { return _FileSave_Action(); });
    AddMenuHandler(QStringLiteral("FileSaveAs"), [this] { return _FileSaveAs_Action(); });
    AddMenuHandler(QStringLiteral("FileSetAsDefaultParameters"),
                   [this] { return _FileSetAsDefaultParameters_Action(); });
}

// ---- control accessors ----

template <typename T>
T *WindowSearchParameters::control(const char *name) const {
    // The search matches type as well as name, so a widget with the right name but another type
    // counts as missing. Before Layout has made the content widget, every lookup throws.
    T *found = content_ ? content_->findChild<T *>(QLatin1String(name)) : nullptr;
    if (!found)
        throw NilObject(QStringLiteral("WindowSearchParameters.") + QLatin1String(name));
    return found;
}

QTableWidget *WindowSearchParameters::ListboxInclude() const {
    return control<QTableWidget>("ListboxInclude");
}
QTableWidget *WindowSearchParameters::ListboxExclude() const {
    return control<QTableWidget>("ListboxExclude");
}
QLabel *WindowSearchParameters::Label1() const { return control<QLabel>("Label1"); }
QLabel *WindowSearchParameters::Label2() const { return control<QLabel>("Label2"); }
QCheckBox *WindowSearchParameters::CheckBoxLSB() const { return control<QCheckBox>("CheckBoxLSB"); }
QLabel *WindowSearchParameters::Label3() const { return control<QLabel>("Label3"); }
QCheckBox *WindowSearchParameters::CheckBoxUSB() const { return control<QCheckBox>("CheckBoxUSB"); }

QCheckBox *WindowSearchParameters::CheckBoxStep(int k) const {
    // Checked before the array is indexed, because the name lookup below has no bounds check of
    // its own.
    if (k < 0 || k >= SearchParametersClass::kUsedSteps)
        throw NilObject(QStringLiteral("WindowSearchParameters.CheckBoxStep") + QString::number(k));
    return control<QCheckBox>(kBoxNames[SearchParametersDocument::kFirstStepBox + k]);
}

MenuItem *WindowSearchParameters::menuItem(const QString &name) const { return windowMenuItem(this, name); }

// ---- control events ----

bool WindowSearchParameters::ListboxInclude_DragReorderRows(QTableWidget *, int64_t, int64_t) {
    document_.markEdited();
    return false;
}

void WindowSearchParameters::ListboxInclude_CellTextChange(QTableWidget *, int64_t, int64_t) {
    cellTextChanged();
}

bool WindowSearchParameters::ListboxInclude_ContextualMenuAction(QTableWidget *, QAction *item) {
    return contextMenuAction(ListboxInclude(), item, contextualRowInclude_);
}

// Passes the remembered row by reference: building the menu stores it, and the action chosen later
// reads it.
bool WindowSearchParameters::ListboxInclude_ConstructContextualMenu(QTableWidget *, QMenu *base, int64_t x,
                                                                    int64_t y) {
    return buildContextMenu(ListboxInclude(), base, x, y, contextualRowInclude_);
}

void WindowSearchParameters::ListboxInclude_Open(QTableWidget *list) { openList(list); }

bool WindowSearchParameters::ListboxExclude_DragReorderRows(QTableWidget *, int64_t, int64_t) {
    document_.markEdited();
    return false;
}

void WindowSearchParameters::ListboxExclude_CellTextChange(QTableWidget *, int64_t, int64_t) {
    cellTextChanged();
}

// The exclude list has its own remembered row, so opening a menu on one list does not change which
// row "Delete" removes from the other.
bool WindowSearchParameters::ListboxExclude_ContextualMenuAction(QTableWidget *, QAction *item) {
    return contextMenuAction(ListboxExclude(), item, contextualRowExclude_);
}

bool WindowSearchParameters::ListboxExclude_ConstructContextualMenu(QTableWidget *, QMenu *base, int64_t x,
                                                                    int64_t y) {
    return buildContextMenu(ListboxExclude(), base, x, y, contextualRowExclude_);
}

void WindowSearchParameters::ListboxExclude_Open(QTableWidget *list) { openList(list); }

// Applying is not saving: the document stays dirty until a save or a complete load. It is marked
// first, so the change still counts if applying throws.
void WindowSearchParameters::CheckBox_Action(QCheckBox *) {
    document_.markEdited();
    UpdateParameters();
}

void WindowSearchParameters::openList(QTableWidget *list) {
    if (!list)
        throw NilObject(QStringLiteral("list"));
    // Needs a header item in column 0, since horizontalHeaderItem returns null when none has been
    // set.
    list->horizontalHeaderItem(0)->setText(kEditorListHeading);
    list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
}

void WindowSearchParameters::cellTextChanged() {
    document_.markEdited();
    UpdateParameters();
}

bool WindowSearchParameters::buildContextMenu(QTableWidget *list, QMenu *base, int64_t x, int64_t y,
                                              int64_t &rememberedRow) {
    // The command number travels in the action's data, so contextMenuAction recognizes the item
    // without comparing its text.
    base->addAction(QStringLiteral("Add row"))->setData(static_cast<int>(ContextCommand::AddRow));
    // The row is looked up by a callback, which planContextMenu skips for negative coordinates.
    // That is why y is limited only at the top: 3000000000 becomes 2147483647 and the cast to int
    // cannot overflow.
    const ContextMenuPlan plan = planContextMenu(
        x, y,
        [&] { return static_cast<int64_t>(list->rowAt(static_cast<int>(std::min<int64_t>(y, INT32_MAX)))); },
        list->rowCount());
    // Stored on each build, even when it is -1, so a row from an earlier menu is not kept.
    rememberedRow = plan.rememberedRow;
    if (plan.offerDelete)
        base->addAction(QStringLiteral("Delete"))->setData(static_cast<int>(ContextCommand::Delete));
    return plan.show;
}

bool WindowSearchParameters::contextMenuAction(QTableWidget *list, QAction *item, int64_t rememberedRow) {
    // A null item or one without a number gives 0, which matches neither command, so nothing
    // changes.
    const int command = item ? item->data().toInt() : 0;
    // Rows set here are not typed: they change the document, not the active
    // search parameters, until the next apply.
    const QSignalBlocker quiet(list);
    if (command == static_cast<int>(ContextCommand::AddRow)) {
        appendRow(*list, kNewRowText);
        document_.markEdited();
    } else if (command == static_cast<int>(ContextCommand::Delete) &&
               isListRow(rememberedRow, list->rowCount())) {
        // The remembered row was checked again against the present count, since the list may have
        // changed after the menu was built: row 4 of a list now 3 rows long is ignored, and the
        // document is not marked.
        list->removeRow(static_cast<int>(rememberedRow));
        document_.markEdited();
    }
    return false;
}

void WindowSearchParameters::requestContextMenu(QTableWidget *list, const QPoint &pos) {
    const ListEvents *events = eventsOf(list->objectName());
    if (!events)
        return;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Starts false so that an error while building the menu also leads to its deletion below.
    bool show = false;
    guarded([&] { show = (this->*events->constructContextualMenu)(list, menu, pos.x(), pos.y()); });
    if (!show) {
        // WA_DeleteOnClose works only when a menu closes; one that was never shown has to be
        // deleted by hand.
        delete menu;
        return;
    }
    connect(menu, &QMenu::triggered, this, [this, list, events](QAction *item) {
        guarded([&] { (this->*events->contextualMenuAction)(list, item); });
    });
    // popup returns at once, so the choice arrives later through triggered, after this method has
    // ended.
    menu->popup(list->viewport()->mapToGlobal(pos));
}

// ---- window events and menu handlers ----

void WindowSearchParameters::Event_EnableMenuItems() {
    MenuItem *save = FileSave();
    if (!save)
        throw NilObject(QStringLiteral("menu item FileSave"));
    // Save needs a file to write to; a new document gets one through "Save As...". Unsaved changes
    // play no part in this.
    save->setEnabled(!document_.ourFile().isEmpty());
}

// The quitting flag is ignored: a changed document asks in either case, and an unchanged one
// closes without a question.
bool WindowSearchParameters::Event_CancelClose(bool) {
    if (!document_.dirty())
        return false;
    return HandleClose();
}

void WindowSearchParameters::Event_Open() { SetOurPositionFromSaved(); }

void WindowSearchParameters::closeEvent(QCloseEvent *event) {
    // An error while deciding keeps the window, and the document, open.
    bool keepOpen = true;
    guarded([&] { keepOpen = Event_CancelClose(false); });
    if (keepOpen)
        event->ignore();
    else
        event->accept();
}

// Returns true even if the user cancels the prompt and the window stays open.
bool WindowSearchParameters::_FileClose_Action() {
    close();
    return true;
}

bool WindowSearchParameters::_FileSave_Action() {
    SaveFile();
    return true;
}

bool WindowSearchParameters::_FileSaveAs_Action() {
    document_.saveAsChosenFile();
    return true;
}

bool WindowSearchParameters::_FileSetAsDefaultParameters_Action() {
    document_.setAsDefault();
    return true;
}

// ---- document ----

void WindowSearchParameters::LoadFile(const QString &path) { document_.LoadFile(path); }
// The document's result is dropped here because a failed save has already been reported by the
// document itself.
void WindowSearchParameters::SaveFile() { document_.SaveFile(); }
void WindowSearchParameters::SaveAsFile(const QString &path) { document_.SaveAsFile(path); }
bool WindowSearchParameters::HandleClose() { return document_.HandleClose(); }
void WindowSearchParameters::UpdateParameters() { document_.UpdateParameters(); }

void WindowSearchParameters::LoadAndClose(const QString &path) {
    // A complete load has applied the file; a load that did not complete
    // must not replace the active search parameters with an empty editor.
    document_.LoadFile(path);
    // After a complete load the document is not dirty and closes silently. If the load fails,
    // earlier unsaved changes still bring up the save prompt.
    close();
}

void WindowSearchParameters::SetOurPositionFromSaved() { frameKeeper_->SetOurPositionFromSaved(); }

// Reads the widgets afresh on each call, with no cached copy. Boxes are stored in kBoxNames order,
// which showContents must use too, or a saved file would come back with its flags swapped.
SearchParametersDocument WindowSearchParameters::contents() const {
    SearchParametersDocument document;
    for (int i = 0; i < SearchParametersDocument::kBoxCount; ++i)
        document.boxes[static_cast<std::size_t>(i)] = control<QCheckBox>(kBoxNames[i])->isChecked();
    document.includeRows = rowsOf(*ListboxInclude());
    document.excludeRows = rowsOf(*ListboxExclude());
    return document;
}

void WindowSearchParameters::showContents(const SearchParametersDocument &document) {
    // Both lists are looked up before anything is altered, so a missing list throws with the boxes
    // and rows untouched.
    QTableWidget *exclude = ListboxExclude();
    QTableWidget *include = ListboxInclude();
    // The blockers last until the method ends, also when it throws. Boxes need none, because
    // setChecked does not emit clicked, the one box signal that is connected.
    const QSignalBlocker quietExclude(exclude);
    const QSignalBlocker quietInclude(include);
    for (int i = 0; i < SearchParametersDocument::kBoxCount; ++i)
        control<QCheckBox>(kBoxNames[i])->setChecked(document.boxes[static_cast<std::size_t>(i)]);
    replaceRows(*include, document.includeRows);
    replaceRows(*exclude, document.excludeRows);
}

} // namespace ale
