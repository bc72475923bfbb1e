#pragma once
// WindowSearchParameters, the search-parameters editor: a document window
// with the sideband and step check boxes and the include and exclude lists.
// Every click on a box and every change of a cell's text is applied at once
// to the active search parameters; "Add row" and "Delete" of the lists'
// context menus only mark the document changed. Any number of editors may be
// open; each closes itself when its window closes (deleted), asking first
// whether to save a changed document. No menu item opens one: the
// application object's handlers create them.

#include "menus/MenuHandlers.h"
#include "search/editor/SearchParametersEditing.h"
#include "search/editor/SearchParametersLayout.h"

#include <QMainWindow>
#include <QPoint>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QTableWidget;

namespace ale {

class MenuItem;
class WindowFrameKeeper;

class WindowSearchParameters : public QMainWindow, public MenuHandlerHost, private SearchParametersControls {
    Q_OBJECT
public:
    // A new editor, built, opened at the saved editor frame and shown. Its
    // dialogs and settings (the saved frame, the default file) are the ones
    // handed in, which must outlive it; its edits go to the search parameters
    // `activeParameters` answers.
    static WindowSearchParameters *create(Dialogs &dialogs, Settings &settings,
                                          ActiveSearchParametersSource activeParameters);
    // The same, showing the file at path; none, and nothing changed, when
    // the file is not there or is refused (the refusal says so).
    static WindowSearchParameters *createForFile(const QString &path, Dialogs &dialogs, Settings &settings,
                                                 ActiveSearchParametersSource activeParameters);

    ~WindowSearchParameters() override;

    // ---- building ----
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void AddMenuHandlers();

    // ---- control accessors: the control registered under the name; NilObject when missing ----
    QTableWidget *ListboxInclude() const;
    QTableWidget *ListboxExclude() const;
    QLabel *Label1() const;
    QLabel *Label2() const;
    QCheckBox *CheckBoxLSB() const;
    QLabel *Label3() const;
    QCheckBox *CheckBoxUSB() const;
    // Step box k edits the step x.k kHz; CheckBoxStep(0) is "x.0 kHz".
    QCheckBox *CheckBoxStep(int k) const;
    QCheckBox *CheckBoxStep1() const { return CheckBoxStep(1); }
    QCheckBox *CheckBoxStep2() const { return CheckBoxStep(2); }
    QCheckBox *CheckBoxStep3() const { return CheckBoxStep(3); }
    QCheckBox *CheckBoxStep4() const { return CheckBoxStep(4); }
    QCheckBox *CheckBoxStep5() const { return CheckBoxStep(5); }
    QCheckBox *CheckBoxStep6() const { return CheckBoxStep(6); }
    QCheckBox *CheckBoxStep7() const { return CheckBoxStep(7); }
    QCheckBox *CheckBoxStep8() const { return CheckBoxStep(8); }
    QCheckBox *CheckBoxStep9() const { return CheckBoxStep(9); }
    QCheckBox *CheckBoxStep0() const { return CheckBoxStep(0); }

    // ---- control events ----
    bool ListboxInclude_DragReorderRows(QTableWidget *list, int64_t newPosition, int64_t parentRow);
    void ListboxInclude_CellTextChange(QTableWidget *list, int64_t row, int64_t column);
    bool ListboxInclude_ContextualMenuAction(QTableWidget *list, QAction *item);
    bool ListboxInclude_ConstructContextualMenu(QTableWidget *list, QMenu *base, int64_t x, int64_t y);
    void ListboxInclude_Open(QTableWidget *list);
    bool ListboxExclude_DragReorderRows(QTableWidget *list, int64_t newPosition, int64_t parentRow);
    void ListboxExclude_CellTextChange(QTableWidget *list, int64_t row, int64_t column);
    bool ListboxExclude_ContextualMenuAction(QTableWidget *list, QAction *item);
    bool ListboxExclude_ConstructContextualMenu(QTableWidget *list, QMenu *base, int64_t x, int64_t y);
    void ListboxExclude_Open(QTableWidget *list);
    // The twelve boxes share one action: the document is changed and applied.
    void CheckBox_Action(QCheckBox *box);

    // ---- menu items of the shared menu bar, looked up by name; NilObject without a menu bar ----
    MenuItem *menuItem(const QString &name) const;
    MenuItem *FileClose() const { return menuItem(QStringLiteral("FileClose")); }
    MenuItem *FileSave() const { return menuItem(QStringLiteral("FileSave")); }
    MenuItem *FileSaveAs() const { return menuItem(QStringLiteral("FileSaveAs")); }

    // ---- window events and menu handlers ----
    void Event_EnableMenuItems() override;
    // True keeps the window open.
    bool Event_CancelClose(bool appQuitting);
    void Event_Open();
    bool _FileClose_Action();
    bool _FileSave_Action();
    bool _FileSaveAs_Action();
    bool _FileSetAsDefaultParameters_Action();

    // ---- document ----
    const QString &ourFile() const { return document_.ourFile(); }
    bool dirty() const { return document_.dirty(); }
    int64_t contextualRowInclude() const { return contextualRowInclude_; }
    int64_t contextualRowExclude() const { return contextualRowExclude_; }
    void LoadFile(const QString &path);
    void SaveFile();
    void SaveAsFile(const QString &path);
    bool HandleClose();
    void UpdateParameters();
    // Loads the file, then closes the window. Only a complete load is
    // applied: a file that cannot be read leaves the active search
    // parameters as they were.
    void LoadAndClose(const QString &path);
    void SetOurPositionFromSaved();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WindowSearchParameters(Dialogs &dialogs, Settings &settings,
                           ActiveSearchParametersSource activeParameters);
    template <typename T>
    T *control(const char *name) const;
    void bindList(QTableWidget *list);

    // One design serves both lists; the remembered row is the list's own.
    void openList(QTableWidget *list);
    void cellTextChanged();
    bool buildContextMenu(QTableWidget *list, QMenu *base, int64_t x, int64_t y, int64_t &rememberedRow);
    bool contextMenuAction(QTableWidget *list, QAction *item, int64_t rememberedRow);
    void requestContextMenu(QTableWidget *list, const QPoint &pos);

    // SearchParametersControls
    SearchParametersDocument contents() const override;
    void showContents(const SearchParametersDocument &document) override;

    QWidget *content_ = nullptr;
    std::unique_ptr<WindowFrameKeeper> frameKeeper_;
    SearchParametersEditorDocument document_;
    int64_t contextualRowInclude_ = 0;
    int64_t contextualRowExclude_ = 0;
};

// The application object's two ways of making editors: a new one, showing
// the file at path when one is given; and one that loads the file, applies
// it and closes again. A file that is not there or is refused makes no
// editor.
void openSearchParametersWindow(const QString &path, Dialogs &dialogs, Settings &settings,
                                ActiveSearchParametersSource activeParameters);
void loadAndCloseSearchParameters(const QString &path, Dialogs &dialogs, Settings &settings,
                                  ActiveSearchParametersSource activeParameters);

} // namespace ale
