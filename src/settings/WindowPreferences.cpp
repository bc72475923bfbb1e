/*
 * Shows one settings window at a time, fills it from the settings record when it opens and writes
 * the values back when it closes. The window is built in stages: controls from the layout table,
 * rows of the numeric popups, loaded values, and last the sizes that the texts need. Controls are
 * looked up by name under content_, so one list of bindings drives both loading and storing.
 * fitted_ holds the current geometry, from which the controls are placed again after a resize,
 * move, font or style change. Closing stores first and then runs the caller's actions, which can
 * thus read the new settings.
 */
#include "settings/WindowPreferences.h"

#include "app/App.h"
#include "app/WindowGeometry.h"
#include "config/Settings.h"
#include "core/ControlTable.h"
#include "core/Dialogs.h"
#include "core/Errors.h"
#include "core/Guarded.h"
#include "core/TextFileToSave.h"
#include "settings/PreferencesLayout.h"
#include "settings/SettingsBinding.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

namespace ale {
namespace {

// QPointer turns null by itself when the window is destroyed, so a deleted window is not handed
// out again.
QPointer<WindowPreferences> g_window;

// The numeric popups' rows.
constexpr int kThreadRows = 20;
constexpr int kMinRxWordsRows = 100;
// PopupMenuEndOfTxDeadTime and PopupMenuFileWaitTime share this limit, so changing it alters both.
constexpr int kSecondsRows = 10;
// The message format whose lines carry the listener's location.
constexpr int kUdxfRow = 3;

// Calling an empty std::function would throw std::bad_function_call with no hint of which one was
// missing; the name given here tells.
void run(const std::function<void()> &action, const char *name) {
    if (!action)
        throw NilObject(QLatin1String(name));
    action();
}

QStringList rowsOf(const QComboBox &popup) {
    QStringList rows;
    for (int row = 0; row < popup.count(); ++row)
        rows.append(popup.itemText(row));
    return rows;
}

// Adding rows to an empty QComboBox selects its first row. Clearing and refilling can also signal
// a changed selection, so a popup with a bound change handler could run it here.
void setRows(QComboBox &popup, const QStringList &rows) {
    popup.clear();
    popup.addItems(rows);
}

// The first matching widget class fills its own part and the rest keeps its defaults, so a label
// or push button gives no rows, no text and row -1.
ControlState stateOf(const QWidget &widget) {
    ControlState state;
    if (const auto *box = qobject_cast<const QCheckBox *>(&widget)) {
        state.checked = box->isChecked();
    } else if (const auto *popup = qobject_cast<const QComboBox *>(&widget)) {
        state.rows = rowsOf(*popup);
        state.selectedRow = popup->currentIndex();
    } else if (const auto *field = qobject_cast<const QLineEdit *>(&widget)) {
        state.text = field->text();
    }
    return state;
}

// The reverse of stateOf, except that popup rows are not written: they must be in place
// beforehand. A selected row of -1 clears the popup's selection.
void showState(QWidget &widget, const ControlState &state) {
    if (auto *box = qobject_cast<QCheckBox *>(&widget))
        box->setChecked(state.checked);
    else if (auto *popup = qobject_cast<QComboBox *>(&widget))
        popup->setCurrentIndex(state.selectedRow);
    else if (auto *field = qobject_cast<QLineEdit *>(&widget)) {
        field->setText(state.text);
        // A number longer than the field shows its start, not its end.
        field->setCursorPosition(0);
    }
}

} // namespace

// ---- the accessor ----

WindowPreferences *WindowPreferences::instance(Settings &settings, Dialogs &dialogs,
                                               PreferencesActions actions) {
    // An open window keeps the settings, dialogs and actions it was built with; the arguments of
    // this later call are dropped.
    if (g_window)
        return g_window;
    // The unique_ptr deletes a half-built window if one of the next three calls throws. g_window
    // then stays null, so a later request starts afresh.
    std::unique_ptr<WindowPreferences> made(new WindowPreferences(settings, dialogs, std::move(actions)));
    // The order counts: the thread and Rx word popups get their rows first, because loading
    // selects among them, and fitting comes last so that it measures the loaded texts.
    made->openControls();
    made->Event_Open();
    made->fitToTexts();
    // The unique_ptr gives up ownership here; from now on Qt::WA_DeleteOnClose destroys the window
    // after it closes.
    g_window = made.release();
    return g_window;
}

WindowPreferences *WindowPreferences::openWindow() { return g_window; }

// fitted_ starts as the unchanged table because CreateControls already places the controls, before
// fitToTexts has worked out their real sizes. Layout must run before CreateControls, which builds
// into content_.
WindowPreferences::WindowPreferences(Settings &settings, Dialogs &dialogs, PreferencesActions actions)
    : settings_(settings), dialogs_(dialogs),
      actions_(std::move(actions)), fitted_{std::vector<ControlSpec>(preferencesControls().begin(),
                                                                     preferencesControls().end()),
                                            kPreferencesContentSize} {
    setObjectName(QStringLiteral("WindowPreferences"));
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    CreateControls();
    addCloseKeys();
    // The title bar and borders are known once the window is shown and framed.
    new ScreenFitter(this);
}

WindowPreferences::~WindowPreferences() = default;

void showWindowPreferences(Settings &settings, Dialogs &dialogs, PreferencesActions actions) {
    WindowPreferences *window = WindowPreferences::instance(settings, dialogs, std::move(actions));
    window->show();
    // These two calls matter when the window is already open behind others, where show() alone
    // would leave it.
    window->raise();
    window->activateWindow();
}

void closeWindowPreferences() {
    // Going through close() rather than deleting the window makes closeEvent run, so the settings
    // are stored.
    if (WindowPreferences *window = WindowPreferences::openWindow())
        window->close();
}

// ---- building ----

// The window has no button and no menu bar: Escape and Ctrl+W close it as
// its close button does, storing and applying the settings.
void WindowPreferences::addCloseKeys() {
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
}

void WindowPreferences::Layout() {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QLatin1String(kPreferencesTitle));
    setMinimumSize(kPreferencesMinimumSize);
    setMaximumSize(kPreferencesMaximumSize);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content grows with the window but does not shrink below its own minimum size; in a
    // smaller window scroll bars appear. That is what lets the window itself go down to 64 by 64.
    scroll_->setWidgetResizable(true);
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("WindowPreferencesContent"));
    content_->setMinimumSize(kPreferencesContentSize);
    scroll_->setWidget(content_);
    // Controls are placed by hand, not by a Qt layout, so eventFilter has to catch each resize of
    // the content.
    content_->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);
    resize(kPreferencesContentSize);
}

void WindowPreferences::CreateControls() {
    // Batch 0 must come first: it makes TabPanel1, and every other row needs one of its pages.
    _CreateControls0();
    _CreateControls1();
    _CreateControls2();
    // Done once all three batches exist, because the tab indexes of one page are spread over
    // several batches.
    applyTabOrder(content_, preferencesControls());
    // Controls on a page lie where the page lies; they are placed again
    // whenever the tab panel moves or resizes its pages.
    TabPanel1()->widget(kGeneralPage - 1)->installEventFilter(this);
    // QTabWidget counts pages from 0 while the layout constants count from 1, hence the minus one.
    TabPanel1()->widget(kDataOffsetsPage - 1)->installEventFilter(this);
    placeControls();
}

void WindowPreferences::_CreateControls0() { buildBatch(0); }
void WindowPreferences::_CreateControls1() { buildBatch(1); }
void WindowPreferences::_CreateControls2() { buildBatch(2); }

void WindowPreferences::buildBatch(int batch) {
    for (const ControlSpec &row : preferencesBatch(batch)) {
        // Null means that the page was not found; building then stops with an exception instead of
        // making a control without its page.
        QWidget *page = pageOf(content_, row.page);
        if (!page)
            throw NilObject(QStringLiteral("WindowPreferences.TabPanel1"));
        makeControl(row, page);
    }
    // The widgets that the handlers use all belong to batch 1, and their accessors throw while a
    // control does not exist, so binding cannot happen earlier.
    if (batch == 1)
        bindHandlers();
}

// The handlers bound to control events. Each popup already has its first
// row selected, so building runs no Change handler.
void WindowPreferences::bindHandlers() {
    // Qt does not support exceptions leaving a slot, so each handler runs inside guarded. With the
    // window as context object, the connections end when it is destroyed.
    QPushButton *button = PushButtonSetAutoLogFile();
    connect(button, &QPushButton::clicked, this,
            [this, button] { guarded([&] { PushButtonSetAutoLogFile_Action(button); }); });
    QComboBox *format = PopupMenuMsgFormat();
    connect(format, &QComboBox::currentIndexChanged, this,
            [this, format] { guarded([&] { PopupMenuMsgFormat_Change(format); }); });
    QComboBox *smoothing = PopupMenuFftWindowType();
    connect(smoothing, &QComboBox::currentIndexChanged, this,
            [this, smoothing] { guarded([&] { PopupMenuFftWindowType_Change(smoothing); }); });
}

// The controls' own open events, after every control is built and before
// the window's.
void WindowPreferences::openControls() {
    PopupMenuNumThreads_Open(PopupMenuNumThreads());
    PopupMenuMinRxWords_Open(PopupMenuMinRxWords());
}

// The table was drawn for a smaller font than many desktops use: every
// control is given the size its text needs at the window's font, and the
// window grows to hold them. The log file's path may be of any length, so
// its label keeps the width it is built with.
void WindowPreferences::fitToTexts() {
    const std::span<const ControlSpec> table = preferencesControls();
    std::vector<QSize> needed = neededSizes(content_, table);
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (qstrcmp(table[i].name, "LabelAutoLogFile") == 0)
            needed[i].setWidth(0);
    }
    // Computed from the original table each time, not from the last fitted_. Otherwise growth
    // could add up over repeated font changes, and a smaller font could not shrink the layout
    // again.
    fitted_ = fitTable(table, needed, kPreferencesContentSize);
    content_->setMinimumSize(fitted_.contentSize);
    // The window grows to show every control, as far as its screen has room;
    // beyond that the controls scroll.
    if (size() != size().expandedTo(fitted_.contentSize))
        resize(size().expandedTo(fitted_.contentSize));
    fitWindowOnScreen(this);
    // Called explicitly because rows can get new positions while the content keeps its size, and
    // then no resize event arrives.
    placeControls();
}

// The ale:: prefix is needed: inside the class the member's name hides the free function of the
// same name.
void WindowPreferences::placeControls() { ale::placeControls(content_, fitted_.rows, fitted_.contentSize); }

void WindowPreferences::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitToTexts();
}

bool WindowPreferences::eventFilter(QObject *watched, QEvent *event) {
    // This filter watches content_ and the two tab pages. The event is passed on rather than
    // consumed, so the widgets still handle it themselves.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        placeControls();
    return QWidget::eventFilter(watched, event);
}

// ---- control accessors ----

template <typename T>
T *WindowPreferences::control(const char *name, int index) const {
    // qobject_cast gives null both for a missing control and for one of another class, so either
    // case ends in NilObject with the control's name. Callers may therefore use the result without
    // a null check.
    T *found = qobject_cast<T *>(findControl(content_, name, index));
    if (!found)
        throw NilObject(QStringLiteral("WindowPreferences.") + QLatin1String(name));
    return found;
}

QWidget *WindowPreferences::boundControl(const char *name, int index) const {
    // Every widget casts to QWidget, so only name and index have to match; stateOf and showState
    // sort out the real class.
    return control<QWidget>(name, index);
}

// Each of these accessors searches by name on every call, and its widget class must fit the kind
// given in the layout table. After renaming a table row the code still compiles, but the accessor
// throws at run time.
QTabWidget *WindowPreferences::TabPanel1() const { return control<QTabWidget>("TabPanel1"); }
QLabel *WindowPreferences::Label1() const { return control<QLabel>("Label1"); }
QLineEdit *WindowPreferences::TextField1(int index) const {
    return control<QLineEdit>(kDataOffsetFieldName, index);
}
QLabel *WindowPreferences::Label2() const { return control<QLabel>("Label2"); }
QLabel *WindowPreferences::Label3() const { return control<QLabel>("Label3"); }
QLabel *WindowPreferences::Label4() const { return control<QLabel>("Label4"); }
QLabel *WindowPreferences::Label5() const { return control<QLabel>("Label5"); }
QLabel *WindowPreferences::Label6() const { return control<QLabel>("Label6"); }
QLabel *WindowPreferences::Label7() const { return control<QLabel>("Label7"); }
QLabel *WindowPreferences::Label8() const { return control<QLabel>("Label8"); }
QLabel *WindowPreferences::Label9() const { return control<QLabel>("Label9"); }
QLabel *WindowPreferences::Label10() const { return control<QLabel>("Label10"); }
QLabel *WindowPreferences::Label11() const { return control<QLabel>("Label11"); }
QComboBox *WindowPreferences::PopupMenuNumThreads() const {
    return control<QComboBox>("PopupMenuNumThreads");
}
QLabel *WindowPreferences::Label12() const { return control<QLabel>("Label12"); }
QLabel *WindowPreferences::Label13() const { return control<QLabel>("Label13"); }
QComboBox *WindowPreferences::PopupMenuFreqResolution() const {
    return control<QComboBox>("PopupMenuFreqResolution");
}
QLabel *WindowPreferences::Label14() const { return control<QLabel>("Label14"); }
QLabel *WindowPreferences::Label16() const { return control<QLabel>("Label16"); }
QLabel *WindowPreferences::Label17() const { return control<QLabel>("Label17"); }
QLineEdit *WindowPreferences::TextFieldDataFeedDelay() const {
    return control<QLineEdit>("TextFieldDataFeedDelay");
}
QCheckBox *WindowPreferences::CheckBoxAutoLog() const { return control<QCheckBox>("CheckBoxAutoLog"); }
QPushButton *WindowPreferences::PushButtonSetAutoLogFile() const {
    return control<QPushButton>("PushButtonSetAutoLogFile");
}
QLabel *WindowPreferences::LabelAutoLogFile() const { return control<QLabel>("LabelAutoLogFile"); }
QComboBox *WindowPreferences::PopupMenuFileType() const { return control<QComboBox>("PopupMenuFileType"); }
QLabel *WindowPreferences::Label18() const { return control<QLabel>("Label18"); }
QLabel *WindowPreferences::Label19() const { return control<QLabel>("Label19"); }
QLabel *WindowPreferences::LabelQTH() const { return control<QLabel>("LabelQTH"); }
QComboBox *WindowPreferences::PopupMenuMsgFormat() const { return control<QComboBox>("PopupMenuMsgFormat"); }
QLineEdit *WindowPreferences::TextFieldQTH() const { return control<QLineEdit>("TextFieldQTH"); }
QLabel *WindowPreferences::Label20() const { return control<QLabel>("Label20"); }
QLabel *WindowPreferences::Label21() const { return control<QLabel>("Label21"); }
QLabel *WindowPreferences::Label22() const { return control<QLabel>("Label22"); }
QComboBox *WindowPreferences::PopupMenuEndOfTxDeadTime() const {
    return control<QComboBox>("PopupMenuEndOfTxDeadTime");
}
QComboBox *WindowPreferences::PopupMenuMinRxWords() const {
    return control<QComboBox>("PopupMenuMinRxWords");
}
QCheckBox *WindowPreferences::CheckBoxParseAleWordsOnly() const {
    return control<QCheckBox>("CheckBoxParseAleWordsOnly");
}
QCheckBox *WindowPreferences::CheckBoxPrintDupes() const { return control<QCheckBox>("CheckBoxPrintDupes"); }
QCheckBox *WindowPreferences::CheckBoxNeatFormatting() const {
    return control<QCheckBox>("CheckBoxNeatFormatting");
}
QComboBox *WindowPreferences::PopupMenuLookupCallsigns() const {
    return control<QComboBox>("PopupMenuLookupCallsigns");
}
QComboBox *WindowPreferences::PopupMenuFftToneType() const {
    return control<QComboBox>("PopupMenuFftToneType");
}
QLabel *WindowPreferences::Label23() const { return control<QLabel>("Label23"); }
QComboBox *WindowPreferences::PopupMenuFileWaitTime() const {
    return control<QComboBox>("PopupMenuFileWaitTime");
}
QLabel *WindowPreferences::Label24() const { return control<QLabel>("Label24"); }
QCheckBox *WindowPreferences::CheckBoxDeleteAfterProcessing() const {
    return control<QCheckBox>("CheckBoxDeleteAfterProcessing");
}
QComboBox *WindowPreferences::PopupMenuFftWindowType() const {
    return control<QComboBox>("PopupMenuFftWindowType");
}
QLabel *WindowPreferences::Label25() const { return control<QLabel>("Label25"); }
QLabel *WindowPreferences::Label15() const { return control<QLabel>("Label15"); }
QLabel *WindowPreferences::Label26() const { return control<QLabel>("Label26"); }
QLabel *WindowPreferences::Label27() const { return control<QLabel>("Label27"); }
QLabel *WindowPreferences::Label28() const { return control<QLabel>("Label28"); }
QLineEdit *WindowPreferences::TextFieldBandwidthPercent() const {
    return control<QLineEdit>("TextFieldBandwidthPercent");
}
QCheckBox *WindowPreferences::CheckBoxRejectIncompleteMessages() const {
    return control<QCheckBox>("CheckBoxRejectIncompleteMessages");
}
QLabel *WindowPreferences::Label29() const { return control<QLabel>("Label29"); }
QLineEdit *WindowPreferences::TextFieldUtcOffset() const { return control<QLineEdit>("TextFieldUtcOffset"); }
QCheckBox *WindowPreferences::CheckBoxDisplayDecodingInfo() const {
    return control<QCheckBox>("CheckBoxDisplayDecodingInfo");
}

// ---- control events ----

void WindowPreferences::PopupMenuNumThreads_Open(QComboBox *popup) {
    // Appends rather than replaces, so it must run only once; a second run would double the rows.
    popup->addItems(numberRows(kThreadRows));
}

void WindowPreferences::PopupMenuMinRxWords_Open(QComboBox *popup) {
    setRows(*popup, numberRows(kMinRxWordsRows));
}

void WindowPreferences::PopupMenuMsgFormat_Change(QComboBox *popup) {
    // The format is recognised by position, so kUdxfRow has to stay in step with the order of
    // choices in the layout table.
    const bool udxf = popup->currentIndex() == kUdxfRow;
    LabelQTH()->setVisible(udxf);
    TextFieldQTH()->setVisible(udxf);
}

void WindowPreferences::PopupMenuFftWindowType_Change(QComboBox *) {}

void WindowPreferences::PushButtonSetAutoLogFile_Action(QPushButton *) {
    const QString chosen =
        chooseTextFileToSave(dialogs_, QStringLiteral("Select auto save decodes file"), textFileFilter(),
                             QStringLiteral("Untitled.txt"), ExistingFile::AppendTo);
    // With no file chosen, the path and the label stay as they were.
    if (chosen.isEmpty())
        return;
    Settings &s = settings_;
    // The path is written at once, not on closing, since no binding covers it. This window runs
    // the OpenAutoLoggingFile action only when it closes.
    s.prefsAutoLoggingFilePath = QDir::toNativeSeparators(chosen);
    LabelAutoLogFile()->setText(s.prefsAutoLoggingFilePath);
}

void WindowPreferences::SetPopupToNearestValue(QComboBox *popup, int64_t value) {
    popup->setCurrentIndex(nearestRow(rowsOf(*popup), value));
}

// ---- loading and storing ----

void WindowPreferences::Event_Open() {
    const Settings &s = settings_;
    // "Not set" is for display only: the label has no binding, so these words do not reach the
    // settings.
    LabelAutoLogFile()->setText(s.prefsAutoLoggingFilePath.isEmpty() ? QStringLiteral("Not set")
                                                                     : s.prefsAutoLoggingFilePath);
    // These rows must be in place before the loop below, which picks from them: a stored dead time
    // of 3 selects row 2, whose text is "3".
    const QStringList seconds = numberRows(kSecondsRows);
    setRows(*PopupMenuEndOfTxDeadTime(), seconds);
    setRows(*PopupMenuFileWaitTime(), seconds);
    for (const SettingBinding &binding : settingBindings()) {
        QWidget *widget = boundControl(binding.control, binding.index);
        // Only the rows of the control's current state are used. Selecting a different row raises
        // the change signal, so bound handlers can already run during loading.
        showState(*widget, loadedState(binding, s, stateOf(*widget).rows));
    }
    // Setting the row already selected raises no change, so the QTH
    // controls are matched to the loaded format here.
    PopupMenuMsgFormat_Change(PopupMenuMsgFormat());
}

bool WindowPreferences::Event_CancelClose() {
    Settings &s = settings_;
    // All values are stored before the first action runs. If Ale_Settings is empty, run throws and
    // OpenAutoLoggingFile is not reached.
    for (const SettingBinding &binding : settingBindings())
        storeState(binding, stateOf(*boundControl(binding.control, binding.index)), s);
    run(actions_.Ale_Settings, "App.Ale_Settings");
    run(actions_.OpenAutoLoggingFile, "Window1.OpenAutoLoggingFile");
    return false;
}

// Closing stores and applies the settings; the window then ends, and the
// next request builds a new one.
void WindowPreferences::closeEvent(QCloseEvent *event) {
    // Starts as false so that the window can still close if guarded stops an exception before
    // Event_CancelClose returns a value.
    bool keepOpen = false;
    guarded([&] { keepOpen = Event_CancelClose(); });
    if (keepOpen) {
        event->ignore();
        return;
    }
    // Qt defers the deletion, so the window still exists for a moment after closing. Clearing the
    // pointer now makes a request in that time build a new window rather than return the closing
    // one.
    if (g_window == this)
        g_window = nullptr;
    event->accept();
}

} // namespace ale
