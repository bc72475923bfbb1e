#pragma once
// WindowPreferences, the settings window "Settings": a tab panel with the
// pages "General" and "Data Offsets" whose controls edit the settings record.
// Opening loads every control from the settings; closing stores every control
// back, pushes the decoder settings and reopens the automatic log. While it
// is open the edits live in the controls only, except "Set File", which
// stores the automatic log's path at once. It writes no file.
//
// At most one settings window exists: instance() returns the open one or
// builds, opens and loads a new one; a closed window is gone, and the next
// request builds a new one.

#include "core/ControlTable.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;

namespace ale {

class Dialogs;
struct ControlState;
struct Settings;

// What closing the window applies beyond the settings record; the window is
// handed them when it is built. A missing one raises NilObject.
struct PreferencesActions {
    std::function<void()> Ale_Settings;        // pushes the decoder settings
    std::function<void()> OpenAutoLoggingFile; // reopens the automatic log
};

class WindowPreferences : public QWidget {
    Q_OBJECT
public:
    // The single-instance accessor: the open settings window, or a new one,
    // built and loaded, that edits settings, asks through dialogs (both
    // outlive it) and runs actions when it closes. An exception while
    // building or loading passes on and leaves no window.
    static WindowPreferences *instance(Settings &settings, Dialogs &dialogs, PreferencesActions actions);
    // The open settings window, or nullptr.
    static WindowPreferences *openWindow();

    ~WindowPreferences() override;

    // ---- building ----
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void _CreateControls1();
    void _CreateControls2();

    // ---- control accessors: the control registered under the name; NilObject when missing ----
    QTabWidget *TabPanel1() const;
    QLabel *Label1() const;
    QLineEdit *TextField1(int index) const;
    QLabel *Label2() const;
    QLabel *Label3() const;
    QLabel *Label4() const;
    QLabel *Label5() const;
    QLabel *Label6() const;
    QLabel *Label7() const;
    QLabel *Label8() const;
    QLabel *Label9() const;
    QLabel *Label10() const;
    QLabel *Label11() const;
    QComboBox *PopupMenuNumThreads() const;
    QLabel *Label12() const;
    QLabel *Label13() const;
    QComboBox *PopupMenuFreqResolution() const;
    QLabel *Label14() const;
    QLabel *Label16() const;
    QLabel *Label17() const;
    QLineEdit *TextFieldDataFeedDelay() const;
    QCheckBox *CheckBoxAutoLog() const;
    QPushButton *PushButtonSetAutoLogFile() const;
    QLabel *LabelAutoLogFile() const;
    QComboBox *PopupMenuFileType() const;
    QLabel *Label18() const;
    QLabel *Label19() const;
    QLabel *LabelQTH() const;
    QComboBox *PopupMenuMsgFormat() const;
    QLineEdit *TextFieldQTH() const;
    QLabel *Label20() const;
    QLabel *Label21() const;
    QLabel *Label22() const;
    QComboBox *PopupMenuEndOfTxDeadTime() const;
    QComboBox *PopupMenuMinRxWords() const;
    QCheckBox *CheckBoxParseAleWordsOnly() const;
    QCheckBox *CheckBoxPrintDupes() const;
    QCheckBox *CheckBoxNeatFormatting() const;
    QComboBox *PopupMenuLookupCallsigns() const;
    QComboBox *PopupMenuFftToneType() const;
    QLabel *Label23() const;
    QComboBox *PopupMenuFileWaitTime() const;
    QLabel *Label24() const;
    QCheckBox *CheckBoxDeleteAfterProcessing() const;
    QComboBox *PopupMenuFftWindowType() const;
    QLabel *Label25() const;
    QLabel *Label15() const;
    QLabel *Label26() const;
    QLabel *Label27() const;
    QLabel *Label28() const;
    QLineEdit *TextFieldBandwidthPercent() const;
    QCheckBox *CheckBoxRejectIncompleteMessages() const;
    QLabel *Label29() const;
    QLineEdit *TextFieldUtcOffset() const;
    QCheckBox *CheckBoxDisplayDecodingInfo() const;

    // ---- control events ----
    void PopupMenuNumThreads_Open(QComboBox *popup);
    void PushButtonSetAutoLogFile_Action(QPushButton *button);
    void PopupMenuMsgFormat_Change(QComboBox *popup);
    void PopupMenuMinRxWords_Open(QComboBox *popup);
    void PopupMenuFftWindowType_Change(QComboBox *popup);

    // ---- window events ----
    // Loads every control from the settings.
    void Event_Open();
    // Stores every control into the settings and applies them; never keeps
    // the window open (answers false).
    bool Event_CancelClose();

    // Selects the row whose number lies nearest to value.
    void SetPopupToNearestValue(QComboBox *popup, int64_t value);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WindowPreferences(Settings &settings, Dialogs &dialogs, PreferencesActions actions);
    void buildBatch(int batch);
    void addCloseKeys();
    void bindHandlers();
    void openControls();
    void fitToTexts();
    void placeControls();
    template <typename T>
    T *control(const char *name, int index = -1) const;
    QWidget *boundControl(const char *name, int index) const;

    Settings &settings_;
    Dialogs &dialogs_;
    PreferencesActions actions_;
    FittedTable fitted_; // the layout table fitted to the texts at the window's font
    // The controls lie on content_, which scrolls in the window when the
    // screen is too small to show it whole.
    QScrollArea *scroll_ = nullptr;
    QWidget *content_ = nullptr;
};

// "Settings...": shows the one settings window, built and loaded from settings
// when none is open, and brings it to the front.
void showWindowPreferences(Settings &settings, Dialogs &dialogs, PreferencesActions actions);
// Closes the open settings window, storing its values; nothing when none is open.
void closeWindowPreferences();

} // namespace ale
