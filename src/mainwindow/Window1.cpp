/*
 * Builds the main window and joins it to the processing pipeline, the watched folder, the decode
 * log and the settings. The constructor makes the controls, the menu handlers and the queue link;
 * Event_Open then makes the search parameters, the intake and the pipeline, in that order, since
 * the later ones use the earlier. Timer ticks and menu choices are passed on to these objects,
 * which show their results through the window's text and label methods. Until the pipeline exists,
 * timer steps do nothing and menu handlers that need it throw NilObject.
 */
#include "mainwindow/Window1.h"

#include "app/PrefsFile.h"
#include "app/WindowGeometry.h"
#include "config/Settings.h"
#include "core/Dialogs.h"
#include "core/Errors.h"
#include "core/Guarded.h"
#include "core/NumberText.h"
#include "core/Reentrancy.h"
#include "core/TextFileToSave.h"
#include "mainwindow/DecodeReplay.h"
#include "menus/FontSizeItems.h"
#include "menus/MainMenuBar.h"
#include "menus/MenuItem.h"
#include "pipeline/decoderlib/DecoderLib.h"
#include "search/FrequencyList.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QMenuBar>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>

namespace ale {
namespace {

// The one main window: set by instance() and emptied by the destructor, so a new window can be
// made after the old one is gone.
Window1 *g_window = nullptr;

// The largest text size the decode area is given, in points. A larger size
// (a damaged preferences file) stays in the settings but would only make
// the platform render glyphs of absurd size.
constexpr double kLargestAppliedPointSize = 400.0;

// Ties a control's name in the layout table to the method that runs on its event.
struct ActionBinding {
    const char *controlName;
    void (Window1::*action)();
};

// The control events bound when the controls are made; LabelDebugInfo's
// open event runs once the controls exist.
constexpr ActionBinding kActionBindings[] = {
    {"TimerDataFeed", &Window1::TimerDataFeed_Action},
    {"TimerStatus", &Window1::TimerStatus_Action},
    {"TimerUpdateDecoder", &Window1::TimerUpdateDecoder_Action},
    {"CheckForNewFIleTimer", &Window1::CheckForNewFIleTimer_Action},
    {"CheckBoxLSB", &Window1::CheckBoxLSB_Action},
    {"CheckBoxUSB", &Window1::CheckBoxUSB_Action},
    {"CheckBox0kHz", &Window1::CheckBox0kHz_Action},
    {"CheckBox5kHz", &Window1::CheckBox5kHz_Action},
};

// Gives null for a name without a binding, such as a label's; the caller then connects nothing.
void (Window1::*actionFor(const char *controlName))() {
    for (const ActionBinding &binding : kActionBindings) {
        // Compares the characters, since equal literals in two source files need not share an
        // address.
        if (qstrcmp(binding.controlName, controlName) == 0)
            return binding.action;
    }
    return nullptr;
}

// Ties a menu item's name to its handler, whose bool result goes back to the menu code.
struct MenuBinding {
    const char *itemName;
    bool (Window1::*handler)();
};

// The main window's menu handlers, in binding order.
constexpr MenuBinding kMenuBindings[] = {
    {"FileOpenIQFiles", &Window1::_FileOpenIQFiles_Action},
    {"FileAbortProcessing", &Window1::_FileAbortProcessing_Action},
    {"FileStartLogging", &Window1::_FileStartLogging_Action},
    {"FileStopLogging", &Window1::_FileStopLogging_Action},
    {"EditClearDecodes", &Window1::_EditClearDecodes_Action},
    {"FileFeedDecodes", &Window1::_FileFeedDecodes_Action},
    {"EditClearParsers", &Window1::_EditClearParsers_Action},
    {"FileSetDirectoryToMonitorForNewIQFiles", &Window1::_FileSetDirectoryToMonitorForNewIQFiles_Action},
    {"FileMonitorIQFileDirectory", &Window1::_FileMonitorIQFileDirectory_Action},
    {"CallsignsRescanFiles", &Window1::_CallsignsRescanFiles_Action},
    {"CallsignsSelectAll", &Window1::_CallsignsSelectAll_Action},
    {"CallsignsSetCallsignsDirectory", &Window1::_CallsignsSetCallsignsDirectory_Action},
};

QColor toQColor(const Rgb &c) { return QColor(c.r, c.g, c.b); }

// The point size the decode area gets for a text size setting: 0 and below
// give the platform's default size.
double appliedPointSize(int64_t textSize) {
    if (textSize <= 0) {
        const double platform = QApplication::font().pointSizeF();
        // Qt reports a point size of -1 for a font set in pixels; 10 points stand in then.
        return platform > 0 ? platform : 10.0;
    }
    // A setting of 14 gives 14 points, one of 1000 gives 400.
    return std::min(static_cast<double>(textSize), kLargestAppliedPointSize);
}

// Asks every other window that is shown to close; false as soon as one refuses.
bool closeOtherWindows(const QWidget *mainWindow) {
    // Hidden windows, popups and the desktop are passed over, as they have no say in quitting.
    // Windows closed before another one refuses stay closed.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        if (window == mainWindow || !window->isVisible() || type == Qt::Popup || type == Qt::Desktop)
            continue;
        if (!window->close())
            return false;
    }
    return true;
}

// Removes from the end and asks for the count again each time, so no index shifts under the loop.
void removeAllChildren(MenuItem &menu) {
    while (menu.Count() > 0)
        menu.Remove(menu.Count() - 1);
}

} // namespace

// ---- the accessor ----

Window1 &Window1::instance(Settings &settings, Dialogs &dialogs, DecoderLib &decoderLib,
                           CallsignStoreSource callsignStore) {
    // Once a window exists the arguments are ignored: it keeps the settings, dialogs and decoder
    // it was made with.
    if (g_window)
        return *g_window;
    std::unique_ptr<Window1> made(new Window1(settings, dialogs, decoderLib, std::move(callsignStore)));
    // Registered before Event_Open, so existing() already finds the window while it opens.
    g_window = made.release();
    g_window->Event_Open();
    return *g_window;
}

Window1 *Window1::existing() { return g_window; }

// The destructor empties g_window itself; without a window this deletes null, which does nothing.
void Window1::destroyInstance() { delete g_window; }

// The order of the calls matters: Layout makes content_, the parent of the widgets that
// CreateControls makes, and LabelDebugInfo_Open looks one of those up. The settings, dialogs and
// decoder are held by reference and must outlive the window.
Window1::Window1(Settings &settings, Dialogs &dialogs, DecoderLib &decoderLib,
                 CallsignStoreSource callsignStore)
    : settings_(settings), dialogs_(dialogs), decoderLib_(decoderLib), log_(*this),
      callsignsMenu_([this] { return CallsignsMenu(); }, std::move(callsignStore), settings, dialogs, *this) {
    setObjectName(QStringLiteral("Window1"));
    // Closing only hides the window. Its memory is released through destroyInstance(), so g_window
    // does not dangle after a close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    Layout();
    CreateControls();
    AddMenuHandlers();
    LabelDebugInfo_Open();
    Settings &s = settings_;
    // The keeper gets pointers into the settings, not copies of the four numbers.
    frameKeeper_ = std::make_unique<WindowFrameKeeper>(
        this, SavedFrameRef{&s.savedXPos, &s.savedYPos, &s.savedWidth, &s.savedHeight});
    // The callbacks look up their label, menu item or totals when they are called, so the link can
    // be made before the pipeline, which does not exist yet.
    queueLink_ = std::make_unique<MainWindowQueueLink>(
        MainWindowQueueLink::Parts{
            queue_, [this](const QString &text) { CheckingForNewFilesLabel()->setText(text); },
            [this](bool checked) {
                menuItem(QStringLiteral("FileMonitorIQFileDirectory"))->setCheckMark(checked);
            },
            [this] { return processingTotals(); }},
        settings_, dialogs_, *this);
    // The quit path closes the log, so everything written reaches the file.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { log_.close(); });
}

Window1::~Window1() {
    // Gone as the main window first: nothing reaches it while it is taken apart.
    if (g_window == this)
        g_window = nullptr;
    log_.close();
}

// ---- building ----

void Window1::Layout() {
    // Installed first, because the height of the menu bar goes into the window's size below.
    MainMenuBar::instance().install(this, this);
    QMainWindow::setWindowTitle(QLatin1String(kFirstTitle));
    setMinimumSize(kMinimumSize);
    setMaximumSize(kMaximumSize);
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("Window1Content"));
    setCentralWidget(content_);
    // Lets eventFilter see each resize of the content area, on which the controls are placed
    // again.
    content_->installEventFilter(this);
    const int menuHeight = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    // The layout's 616 pixels are for the content alone; a menu bar 24 pixels high makes the
    // window 640 high.
    resize(kContentSize.width(), kContentSize.height() + menuHeight);
}

void Window1::CreateControls() { _CreateControls0(); }

void Window1::_CreateControls0() {
    for (const ControlSpec &setup : mainWindowControls()) {
        // Timers belong to the window itself and take no part in the placing of widgets.
        if (setup.kind == ControlKind::Timer) {
            QTimer *timer = makeTimer(setup, this);
            // Connected without guarded(), since timerStep does the guarding for the timer actions
            // below; the check box actions have no such step and are wrapped here.
            if (auto action = actionFor(setup.name))
                connect(timer, &QTimer::timeout, this, [this, action] { (this->*action)(); });
            continue;
        }
        QWidget *widget = makeControl(setup, content_);
        auto *box = qobject_cast<QCheckBox *>(widget);
        auto action = actionFor(setup.name);
        // toggled also fires when code changes a box, so restoring the saved states in Event_Open
        // runs these actions too.
        if (box && action)
            connect(box, &QCheckBox::toggled, this, [this, action] { guarded([&] { (this->*action)(); }); });
    }
    // Comes after the loop because the widgets must exist before they can be put in tab order.
    applyTabOrder(content_, mainWindowControls());
}

// Starts from the table's rectangles and design size on each call, so rounding does not add up
// over many resizes. The ale:: prefix is needed, as the method hides the free function of the same
// name.
void Window1::placeControls() { ale::placeControls(content_, mainWindowControls(), kContentSize); }

bool Window1::eventFilter(QObject *watched, QEvent *event) {
    if (watched == content_ && event->type() == QEvent::Resize)
        placeControls();
    // The resize is observed, not consumed; content_ still receives it.
    return QMainWindow::eventFilter(watched, event);
}

void Window1::AddMenuHandlers() {
    for (const MenuBinding &binding : kMenuBindings) {
        const auto handler = binding.handler;
        AddMenuHandler(QLatin1String(binding.itemName), [this, handler] { return (this->*handler)(); });
    }
}

// ---- control accessors ----

template <typename T>
T *Window1::control(const char *name) const {
    // Looks for both type and object name, so a control of another type counts as missing and
    // throws instead of returning null.
    T *found = findChild<T *>(QLatin1String(name));
    if (!found)
        throw NilObject(QStringLiteral("Window1.") + QLatin1String(name));
    return found;
}

// These accessors search by name on each call and cache nothing. Name and type must agree with the
// layout table, or the first use throws NilObject.
QTimer *Window1::TimerDataFeed() const { return control<QTimer>("TimerDataFeed"); }
QTimer *Window1::TimerStatus() const { return control<QTimer>("TimerStatus"); }
QLabel *Window1::SearchParamLabel() const { return control<QLabel>("SearchParamLabel"); }
QTextEdit *Window1::TextAreaDecode() const { return control<QTextEdit>("TextAreaDecode"); }
QTimer *Window1::TimerUpdateDecoder() const { return control<QTimer>("TimerUpdateDecoder"); }
QLabel *Window1::LabelFeedStatus() const { return control<QLabel>("LabelFeedStatus"); }
QLabel *Window1::Label1() const { return control<QLabel>("Label1"); }
QLabel *Window1::CheckingForNewFilesLabel() const { return control<QLabel>("CheckingForNewFilesLabel"); }
QTimer *Window1::CheckForNewFIleTimer() const { return control<QTimer>("CheckForNewFIleTimer"); }
QCheckBox *Window1::CheckBoxLSB() const { return control<QCheckBox>("CheckBoxLSB"); }
QCheckBox *Window1::CheckBoxUSB() const { return control<QCheckBox>("CheckBoxUSB"); }
QCheckBox *Window1::CheckBox0kHz() const { return control<QCheckBox>("CheckBox0kHz"); }
QCheckBox *Window1::CheckBox5kHz() const { return control<QCheckBox>("CheckBox5kHz"); }
QLabel *Window1::LabelDebugInfo() const { return control<QLabel>("LabelDebugInfo"); }

// Callers need no null check: a missing item throws, with its name in the error.
MenuItem *Window1::menuItem(const QString &name) const {
    MenuItem *item = windowMenuItem(this, name);
    if (!item)
        throw NilObject(QStringLiteral("menu item ") + name);
    return item;
}

// ---- timer and control actions ----

template <typename F>
void Window1::timerStep(F &&work) {
    // A tick that arrives while another step is busy, for example from an event loop running
    // inside it, is dropped and not queued. Without this a step could start again in the middle of
    // itself.
    if (reentrancy::busy())
        return;
    // Declared before the guarded call, so the program counts as busy until that call has
    // returned, its error handling included.
    const reentrancy::BusyScope busy;
    guarded(std::forward<F>(work));
}

void Window1::TimerDataFeed_Action() {
    timerStep([this] {
        // A tick can come before Event_Open has made the pipeline; it then has nothing to do.
        if (pipeline_)
            pipeline_->TimerDataFeed_Action();
    });
}

void Window1::TimerStatus_Action() {
    timerStep([this] {
        if (pipeline_)
            pipeline_->TimerStatus_Action();
    });
}

void Window1::CheckForNewFIleTimer_Action() {
    timerStep([this] {
        DirectoryWatcher &watcher = queueLink_->watcher();
        // Handed over on each tick, so the watcher works with the timer's present interval even if
        // that has been changed.
        watcher.setTimerPeriod(CheckForNewFIleTimer()->interval());
        watcher.CheckForNewFIleTimer_Action();
    });
}

// The four boxes share one action, which reads all of them again instead of tracking the one that
// changed.
void Window1::CheckBoxLSB_Action() { SetTheSearchParameters(); }
void Window1::CheckBoxUSB_Action() { SetTheSearchParameters(); }
void Window1::CheckBox0kHz_Action() { SetTheSearchParameters(); }
void Window1::CheckBox5kHz_Action() { SetTheSearchParameters(); }

void Window1::LabelDebugInfo_Open() { LabelDebugInfo()->setVisible(false); }

// ---- opening ----

void Window1::Event_Open() {
    // Must exist before the boxes are set: a box that changes calls SetTheSearchParameters, which
    // throws without it.
    theSearchParameters_ = std::make_unique<SearchParametersClass>();
    // A copy taken before the first box changes, so the actions set off below cannot alter the
    // states still to be restored.
    const SearchSwitches saved = searchSwitchesFromSettings(settings_);
    CheckBoxLSB()->setChecked(saved.lsb);
    CheckBoxUSB()->setChecked(saved.usb);
    CheckBox0kHz()->setChecked(saved.step0);
    CheckBox5kHz()->setChecked(saved.step5);
    intake_ = std::make_unique<DecodeIntake>(*this, settings_, *this);
    dbArray_ = std::make_unique<DbArrayState>();
    // 2,000,000 zero bytes, room for 1,000,000 values of 16 bits.
    dbArray_->dBArrayMB = QByteArray(DbArrayState::kBufferBytes, '\0');
    // Needed although the boxes have actions: toggled is silent when a box already has its saved
    // state, and then nothing would have filled the parameters.
    SetTheSearchParameters();
    frameKeeper_->SetOurPositionFromSaved();

    const Settings &s = settings_;
    // The decoder is set up before the pipeline that is given it.
    decoderLib_.ale_harrow_init(s.prefsNumThreads, s.prefsThreadPriority, 0);

    // The recording object and the processing statistics live in the pipeline.
    pipeline_ = std::make_unique<ProcessingPipeline>(*this, queue_, *intake_, settings_, dialogs_,
                                                     decoderLib_, *this);
    // The pipeline gets a plain pointer while the window stays the owner, so this object must not
    // be replaced while the pipeline may use it.
    pipeline_->setSearchParameters(theSearchParameters_.get());
    // Files found in the watched folder are processed without message boxes,
    // and the watcher learns when each is done with.
    DirectoryWatcher &watcher = queueLink_->watcher();
    // The hooks below refer to this watcher, which belongs to queueLink_, so the link must not be
    // replaced while the pipeline can call them.
    watcher.setMemoryStore(watchedFolderMemoryPath(prefsFolderPath()));
    // True while no log failure stands; a log that was never asked for therefore counts as good.
    watcher.setDecodeLogCheck([this] { return log_.failure() == 0; });
    pipeline_->setUnattendedTest([&watcher](const QString &file) { return watcher.isPending(file); });
    pipeline_->setFinishedHook([&watcher](const QString &file, RecordingOutcome outcome) {
        watcher.recordingFinished(file, outcome);
    });
    // A pair for reading and writing: the pipeline asks up to which time a file has been logged
    // and reports new progress for it.
    pipeline_->setLogProgress(
        [&watcher](const QString &file) { return watcher.loggedUntil(file); },
        [&watcher](const QString &file, double time) { watcher.noteLogged(file, time); });
    // The same kind of pair for the end of a headerless file: the first hook asks for the earlier
    // end, the second stores the new one.
    pipeline_->setHeaderlessEnds(
        [&watcher](const QString &file) { return watcher.headerlessEndBefore(file); },
        [&watcher](const QString &file, double end) { watcher.noteHeaderlessEnd(file, end); });

    fillFontAndSizeMenus();
    // Follows the filling of the menus, since it also sets the check marks on the items just
    // added.
    SetFontsAndStuff();
    EditAutoScrollMessagesWindows()->setCheckMark(settings_.prefsAutoScrollMessagesWindows);
    callsignsMenu_.OpenCallsignsMenu();
    // Comes last: a log that opens notifies the watcher, which is set up by now, and one that
    // fails writes its lines into the decode area.
    OpenAutoLoggingFile();
}

// The font and size submenus. A main window made again in the same run
// (tests) fills them anew instead of adding a second set.
void Window1::fillFontAndSizeMenus() {
    MenuItem *fonts = EditSetTextFont();
    MenuItem *sizes = EditSetTextSize();
    removeAllChildren(*fonts);
    removeAllChildren(*sizes);
    // Finds the window at the time of the click instead of capturing this, because the menu items
    // can outlive the window that filled them.
    const ApplyTextAppearance apply = [] {
        Window1 *window = existing();
        if (!window)
            throw NilObject(QStringLiteral("Window1"));
        window->SetFontsAndStuff();
    };
    appendFontItems(*fonts, QFontDatabase::families(), settings_, apply);
    appendSizeItems(*sizes, settings_, apply);
}

void Window1::SetTheSearchParameters() {
    if (!theSearchParameters_)
        throw NilObject(QStringLiteral("Window1.theSearchParameters"));
    // The values are matched by position: LSB, USB, x.0 kHz, x.5 kHz. A changed member order in
    // SearchSwitches would swap boxes silently.
    const SearchSwitches boxes{CheckBoxLSB()->isChecked(), CheckBoxUSB()->isChecked(),
                               CheckBox0kHz()->isChecked(), CheckBox5kHz()->isChecked()};
    // Changes the existing object in place, so the pointer held by the pipeline sees the new
    // values.
    ale::SetTheSearchParameters(*theSearchParameters_, boxes, settings_);
    // The summary follows the boxes at once, not only at the next recording;
    // until the pipeline exists no recording has given a band.
    if (pipeline_)
        pipeline_->SetSearchParamLabel();
    else if (const std::optional<QString> summary = searchSwitchesText(theSearchParameters_.get()))
        SearchParamLabel()->setText(*summary);
}

// ---- menu enabling ----

void Window1::Event_EnableMenuItems() {
    // Start and stop are enabled in turn, so a log is stopped before another is started from the
    // menu.
    const bool logging = log_.isOpen();
    FileStartLogging()->setEnabled(!logging);
    FileStopLogging()->setEnabled(logging);
    // A result other than 1 keeps the item for opening recordings disabled.
    const int64_t ready = decoderLib_.IsReadDataThreadFinished();
    FileOpenIQFiles()->setEnabled(ready == 1);
}

// ---- menu handlers ----

ProcessingPipeline &Window1::requirePipeline() {
    // Turns a handler run before Event_Open has made the pipeline into a NilObject error instead
    // of a null access.
    if (!pipeline_)
        throw NilObject(QStringLiteral("Window1.theRecordingFile"));
    return *pipeline_;
}

bool Window1::_FileOpenIQFiles_Action() { return requirePipeline()._FileOpenIQFiles_Action(); }

bool Window1::_FileAbortProcessing_Action() { return requirePipeline()._FileAbortProcessing_Action(); }

bool Window1::_FileStartLogging_Action() {
    // An existing file is accepted and added to, not replaced, which suits a log that opens for
    // appending.
    const QString chosen =
        chooseTextFileToSave(dialogs_, QStringLiteral("Select save decodes file"), textFileFilter(),
                             QStringLiteral("Untitled.txt"), ExistingFile::AppendTo);
    if (chosen.isEmpty())
        return true;
    // A failed open is reported in the decode area by openLog, so the handler returns true in that
    // case as well.
    openLog(chosen, QStringLiteral("Could not open logging file ") + QFileInfo(chosen).fileName() +
                        QStringLiteral(" perhaps it is opened in another application?"));
    return true;
}

bool Window1::_FileStopLogging_Action() {
    log_.close();
    return true;
}

void Window1::OpenAutoLoggingFile() {
    const Settings &s = settings_;
    // Needs both a path and the switch. When either is missing, a log that is already open stays
    // open.
    if (s.prefsAutoLoggingFilePath.size() < 1 || !s.prefsAutoLog) {
        // The automatic log is no longer asked for, so its failure no longer
        // holds deletions back.
        if (log_.failure() && log_.failedPath() == autoLogPath_)
            log_.forgetFailure();
        return;
    }
    // Remembered before the attempt, so that a later call can tell a failure of this log from that
    // of a log chosen by hand.
    autoLogPath_ = s.prefsAutoLoggingFilePath;
    openLog(s.prefsAutoLoggingFilePath, QStringLiteral("Could not open logging file ") +
                                            QDir::toNativeSeparators(s.prefsAutoLoggingFilePath));
}

void Window1::openLog(const QString &path, const QString &failureLine) {
    try {
        // Closes the previous log first, so after a failure neither the old nor the new one is
        // open.
        log_.open(path);
    } catch (const IoError &error) {
        appendText(failureLine + lineEnd() + error.displayText() + lineEnd());
        return;
    }
    // Recordings kept while the log could not be written are taken again.
    queueLink_->watcher().decodeLogWorksAgain();
}

bool Window1::_EditClearDecodes_Action() {
    // Clears the screen only; what is already in the log file stays there.
    TextAreaDecode()->clear();
    return true;
}

bool Window1::_EditClearParsers_Action() {
    if (intake_)
        intake_->parserDictionary().clear();
    return true;
}

bool Window1::_FileFeedDecodes_Action() {
    // Cancelling gives an empty list; of a longer list only the first file is replayed.
    const QStringList chosen =
        dialogs_.openFiles(QStringLiteral("Select decode file"), textFileFilter(), false);
    if (chosen.isEmpty())
        return true;
    if (!intake_)
        throw NilObject(QStringLiteral("Window1.parserDictionary"));
    // The callback captures this and is used only within run(), as the replay object ends with
    // this method.
    DecodeReplay replay(*intake_, settings_, *this, [this](const FrequencyList &list) {
        // A recording being fed keeps its own channel list for its words.
        if (pipeline_ && feedTimerRunMode() != kTimerMultiple)
            pipeline_->setFrequencyList(list);
    });
    // The result is not needed: a refused channel count has already been reported in the decode
    // area. An IoError passes on to the caller.
    replay.run(chosen.first());
    return true;
}

bool Window1::_FileSetDirectoryToMonitorForNewIQFiles_Action() {
    return queueLink_->watcher()._FileSetDirectoryToMonitorForNewIQFiles_Action();
}

bool Window1::_FileMonitorIQFileDirectory_Action() {
    return queueLink_->watcher()._FileMonitorIQFileDirectory_Action();
}

bool Window1::_CallsignsRescanFiles_Action() { return callsignsMenu_._CallsignsRescanFiles_Action(); }

bool Window1::_CallsignsSelectAll_Action() { return callsignsMenu_._CallsignsSelectAll_Action(); }

bool Window1::_CallsignsSetCallsignsDirectory_Action() {
    return callsignsMenu_._CallsignsSetCallsignsDirectory_Action();
}

// ---- appearance ----

void Window1::SetFontsAndStuff() {
    const Settings &s = settings_;
    // Check marks follow the settings, not the font in use: a size of 1000 is looked up as "1000"
    // though 400 points are applied.
    checkMatchingChildren(*EditSetTextFont(), s.prefsTextFont);
    checkMatchingChildren(*EditSetTextSize(), decimalText(s.prefsTextSize));
    QTextEdit *area = TextAreaDecode();
    // A changed copy is set back, which leaves the other palette colours as they are.
    QPalette palette = area->palette();
    palette.setColor(QPalette::Base, toQColor(s.prefsBackgroundColor));
    palette.setColor(QPalette::Text, toQColor(s.prefsTextColor));
    area->setPalette(palette);
    QFont font = area->font();
    // Without a chosen family the area keeps the one it has.
    if (!s.prefsTextFont.isEmpty())
        font.setFamily(s.prefsTextFont);
    font.setPointSizeF(appliedPointSize(s.prefsTextSize));
    area->setFont(font);
}

// The check mark is the state that is flipped; the setting is brought in line with it, and
// appendText reads the setting.
void Window1::ToggleAutoScrollMessages() {
    MenuItem *item = EditAutoScrollMessagesWindows();
    const bool on = !item->hasCheckMark();
    item->setCheckMark(on);
    settings_.prefsAutoScrollMessagesWindows = on;
}

void Window1::ProcessDbArray() {
    if (!dbArray_)
        throw NilObject(QStringLiteral("Window1.dBArrayMB"));
    // Without a pipeline the seconds are 0, so a picture made then has 0 + 2 = 2 rows.
    ale::ProcessDbArray(*dbArray_, pipeline_ ? pipeline_->theProcessingStats().seconds : 0);
}

// Gives empty totals before the pipeline exists, so the queue link may ask at an early moment.
ProcessingTotals Window1::processingTotals() const {
    if (!pipeline_)
        return {};
    const PipelineState &state = pipeline_->state();
    return {state.processedFileBytes, state.processedSeconds, state.bytesLeftToProcessInCurrentFile};
}

// Without a pipeline there is no channel list, which counts as 0 entries.
int64_t Window1::numberOfFrequencyEntries() const {
    return pipeline_ ? pipeline_->frequencyList().numberOfFrequencyEntries() : 0;
}

// ---- the decode area ----

void Window1::appendText(const QString &text) {
    // A cursor of its own appends at the end even if the user has clicked elsewhere, and does not
    // replace text the user has selected.
    QTextCursor cursor(TextAreaDecode()->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    // Error and information lines come into view as message lines do.
    if (settings_.prefsAutoScrollMessagesWindows)
        scrollDecodeAreaToEnd();
}

QString Window1::decodeText() const { return TextAreaDecode()->toPlainText(); }

qsizetype Window1::decodeTextLength() const {
    // Qt counts the closing paragraph mark of the document, which is 1 even for an empty text;
    // "abc" counts 4 and gives 3.
    return std::max(0, TextAreaDecode()->document()->characterCount() - 1);
}

// Replaces the whole text, in contrast to appendText, and does not scroll.
void Window1::setDecodeText(const QString &text) { TextAreaDecode()->setPlainText(text); }

void Window1::scrollDecodeAreaToEnd() {
    QScrollBar *bar = TextAreaDecode()->verticalScrollBar();
    // The maximum is read at the time of the call, so text must be inserted before scrolling.
    bar->setValue(bar->maximum());
}

// Does nothing while no log is open. If the write fails, the log reports through appendText, which
// does not log, so the report cannot set off another write.
void Window1::writeDecodeLog(const QString &line) { log_.write(line); }

// ---- the pipeline's view of the window ----

void Window1::setWindowTitle(const QString &title) { QMainWindow::setWindowTitle(title); }
QString Window1::label1Text() const { return Label1()->text(); }
void Window1::setLabel1Text(const QString &text) { Label1()->setText(text); }
void Window1::setLabelFeedStatusText(const QString &text) { LabelFeedStatus()->setText(text); }
// Tells just two modes apart, running and stopped.
int Window1::feedTimerRunMode() const { return TimerDataFeed()->isActive() ? kTimerMultiple : kTimerOff; }

void Window1::setFeedTimerRunMode(int mode) {
    // A mode other than kTimerMultiple stops the timer. Starting one that already runs begins its
    // interval anew.
    QTimer *timer = TimerDataFeed();
    if (mode == kTimerMultiple)
        timer->start();
    else
        timer->stop();
}

void Window1::setSearchParamLabelText(const QString &text) { SearchParamLabel()->setText(text); }

// ---- closing ----

// Closing the main window quits the program through the normal quit path,
// once every other window has agreed to close: an editor kept open by the
// answer Cancel to its save prompt cancels the whole quit.
void Window1::closeEvent(QCloseEvent *event) {
    // Asked before the window accepts its own closing, so a refusal leaves the main window open
    // and the program running.
    if (!closeOtherWindows(this)) {
        event->ignore();
        return;
    }
    event->accept();
    // Leads to aboutToQuit, on which the constructor's connection closes the log.
    QCoreApplication::quit();
}

} // namespace ale
