#pragma once
// Window1, the main window: the decode area, the status labels, the sideband
// and step check boxes, the four timers that drive processing, and the
// holder of the run's processing state. It holds state and wires events; the
// work lives in the subsystems: the pipeline (feeding recordings), the
// decode intake (words to messages), the recording queue, the Callsigns
// menu, the decode log and the decode replay.
//
// There is one main window. Window1::instance() is its accessor: the first
// call makes, builds and opens it with the settings, dialogs and decoder
// library it is given; every later call, also one made while it is still
// opening, returns the same window. The window is the decode area of the
// units it builds.
//
// Closing the main window quits the program through the normal quit path;
// the decode log is closed at quit.

#include "ale/DecodeIntake.h"
#include "app/App.h"
#include "callsigns/CallsignsMenu.h"
#include "core/DecodeArea.h"
#include "mainwindow/DbPicture.h"
#include "mainwindow/DecodeLog.h"
#include "mainwindow/MainWindowLayout.h"
#include "menus/MenuHandlers.h"
#include "pipeline/PipelineHost.h"
#include "pipeline/ProcessingPipeline.h"
#include "queue/MainWindowQueueLink.h"
#include "queue/RecordingQueue.h"
#include "search/SearchParametersClass.h"

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QTextEdit;
class QTimer;

namespace ale {

class DecoderLib;
class Dialogs;
class MenuItem;
class WindowFrameKeeper;

class Window1 : public QMainWindow,
                public MainWindowAccess,
                public MenuHandlerHost,
                public DecodeArea,
                public PipelineHost,
                public IntakeHost {
    Q_OBJECT
public:
    // The accessor: the one main window, made, built and opened on the
    // first call with these (the references outlive it; callsignStore
    // answers the callsign store once it exists); later calls return it and
    // ignore them. An exception while opening passes on; the window made so
    // far stays the one main window.
    static Window1 &instance(Settings &settings, Dialogs &dialogs, DecoderLib &decoderLib,
                             CallsignStoreSource callsignStore);
    // The main window when one exists, else nullptr; never makes one.
    static Window1 *existing();
    // Destroys the main window (end of the run, and tests).
    static void destroyInstance();

    ~Window1() override;

    // ---- building ----
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void AddMenuHandlers();

    // ---- control accessors: the control registered under the name; NilObject when missing ----
    QTimer *TimerDataFeed() const;
    QTimer *TimerStatus() const;
    QLabel *SearchParamLabel() const;
    QTextEdit *TextAreaDecode() const;
    QTimer *TimerUpdateDecoder() const;
    QLabel *LabelFeedStatus() const;
    QLabel *Label1() const;
    QLabel *CheckingForNewFilesLabel() const;
    QTimer *CheckForNewFIleTimer() const;
    QCheckBox *CheckBoxLSB() const;
    QCheckBox *CheckBoxUSB() const;
    QCheckBox *CheckBox0kHz() const;
    QCheckBox *CheckBox5kHz() const;
    QLabel *LabelDebugInfo() const;

    // ---- timer and control actions ----
    void TimerDataFeed_Action();
    void TimerStatus_Action();
    void TimerUpdateDecoder_Action() {}
    void CheckForNewFIleTimer_Action();
    void CheckBoxLSB_Action();
    void CheckBoxUSB_Action();
    void CheckBox0kHz_Action();
    void CheckBox5kHz_Action();
    void LabelDebugInfo_Open();

    // ---- menu items of the shared menu bar, looked up by name; NilObject when missing ----
    MenuItem *menuItem(const QString &name) const;
    MenuItem *CallsignsMenu() const { return menuItem(QStringLiteral("CallsignsMenu")); }
    MenuItem *CallsignsSelectAll() const { return menuItem(QStringLiteral("CallsignsSelectAll")); }
    MenuItem *EditAutoScrollMessagesWindows() const {
        return menuItem(QStringLiteral("EditAutoScrollMessagesWindows"));
    }
    MenuItem *EditSetTextSize() const { return menuItem(QStringLiteral("EditSetTextSize")); }
    MenuItem *EditSetTextFont() const { return menuItem(QStringLiteral("EditSetTextFont")); }
    MenuItem *FileStopLogging() const { return menuItem(QStringLiteral("FileStopLogging")); }
    MenuItem *FileStartLogging() const { return menuItem(QStringLiteral("FileStartLogging")); }
    MenuItem *FileOpenIQFiles() const { return menuItem(QStringLiteral("FileOpenIQFiles")); }

    // ---- events ----
    void Event_Open();
    void Event_EnableMenuItems() override;

    // ---- menu handlers ----
    bool _FileOpenIQFiles_Action();
    bool _FileAbortProcessing_Action();
    bool _FileStartLogging_Action();
    bool _FileStopLogging_Action();
    bool _EditClearDecodes_Action();
    bool _FileFeedDecodes_Action();
    bool _EditClearParsers_Action();
    bool _CallsignsRescanFiles_Action();
    bool _CallsignsSelectAll_Action();
    bool _CallsignsSetCallsignsDirectory_Action();

    // The directory watcher's commands.
    bool _FileSetDirectoryToMonitorForNewIQFiles_Action();
    bool _FileMonitorIQFileDirectory_Action();

    // ---- methods ----
    void SetTheSearchParameters();
    void SetFontsAndStuff() override;
    void ToggleAutoScrollMessages() override;
    void OpenAutoLoggingFile();
    void ProcessDbArray();
    static QColor ValueToColor(double value) { return ale::ValueToColor(value); }

    // ---- the processing state ----
    SearchParametersClass *theSearchParameters() { return theSearchParameters_.get(); }
    ProcessingPipeline *pipeline() { return pipeline_.get(); }
    DecodeIntake *intake() { return intake_.get(); }
    RecordingQueue &queue() { return queue_; }
    DirectoryWatcher &directoryWatcher() { return queueLink_->watcher(); }
    DecodeLog &outputLoggingStream() { return log_; }
    const DbArrayState *dbArray() const { return dbArray_.get(); }
    // The run's totals and the current recording's bytes left, for the queue window.
    ProcessingTotals processingTotals() const;
    // Window1.numberOfFrequencyEntries.
    int64_t numberOfFrequencyEntries() const;

    // MainWindowAccess
    QWidget *widget() override { return this; }
    // DecodeArea
    void appendText(const QString &text) override;
    // PipelineHost
    void setWindowTitle(const QString &title) override;
    QString label1Text() const override;
    void setLabel1Text(const QString &text) override;
    void setLabelFeedStatusText(const QString &text) override;
    int feedTimerRunMode() const override;
    void setFeedTimerRunMode(int mode) override;
    void setSearchParamLabelText(const QString &text) override;
    uint64_t decodeLogFailure() const override { return log_.failure(); }
    // IntakeHost
    QString decodeText() const override;
    qsizetype decodeTextLength() const override;
    void setDecodeText(const QString &text) override;
    void scrollDecodeAreaToEnd() override;
    void writeDecodeLog(const QString &line) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Window1(Settings &settings, Dialogs &dialogs, DecoderLib &decoderLib, CallsignStoreSource callsignStore);
    template <typename T>
    T *control(const char *name) const;
    void placeControls();
    void bindCheckBox(QCheckBox *box, void (Window1::*action)());
    // Runs a timer's work unless another handler or a modal dialog is busy.
    template <typename F>
    void timerStep(F &&work);
    ProcessingPipeline &requirePipeline();
    void fillFontAndSizeMenus();
    void applyTextAppearance();
    // Opens a log file, reporting a failure in the decode area with the given first line.
    void openLog(const QString &path, const QString &failureLine);

    Settings &settings_;
    Dialogs &dialogs_;
    DecoderLib &decoderLib_;
    QWidget *content_ = nullptr;
    std::unique_ptr<WindowFrameKeeper> frameKeeper_;
    RecordingQueue queue_{settings_, dialogs_, *this};
    DecodeLog log_;
    // The file the automatic log last tried to open.
    QString autoLogPath_;
    std::unique_ptr<SearchParametersClass> theSearchParameters_;
    std::unique_ptr<DecodeIntake> intake_;
    std::unique_ptr<DbArrayState> dbArray_;
    std::unique_ptr<ProcessingPipeline> pipeline_;
    CallsignsMenuController callsignsMenu_;
    std::unique_ptr<MainWindowQueueLink> queueLink_;
};

} // namespace ale
