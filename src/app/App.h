#pragma once
// The application object: starts the program in its fixed order, holds the
// long-lived objects, writes the preferences at quit, answers the
// application-level menu commands and offers a few small services.

#include "config/Settings.h"
#include "config/Version.h"
#include "menus/ApplicationMenuHandlers.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace ale {

class CallsignsClass;
class DecodeArea;
class DecoderLib;
class Dialogs;
class KeepAwake;

// A file type of the file dialogs.
struct FileType {
    QString name;      // e.g. "WAV File (*.wav)"
    QString macType;   // four-letter type, e.g. "WAVE"
    QString extension; // e.g. "wav"
    // The name filter for a Qt file dialog.
    QString dialogFilter() const;
};

// What the application object needs of the main window.
class MainWindowAccess {
public:
    virtual ~MainWindowAccess() = default;
    virtual QWidget *widget() = 0;
    virtual void SetFontsAndStuff() = 0;
    virtual void ToggleAutoScrollMessages() = 0;
};

// How the application object reaches windows and services that other parts
// of the program build. main() fills it; tests put in fakes.
struct AppServices {
    // The main window's accessor: creates and opens it on the first call.
    std::function<MainWindowAccess *()> Window1;
    // Brings up the settings window / the queue window (created on demand).
    std::function<void()> showWindowPreferences;
    std::function<void()> showWindowIqFilesToProcess;
    // A new search-parameters editor, showing the file at path when one is given.
    std::function<void(const QString &path)> openSearchParametersWindow;
    // Loads a search-parameters file into a new editor, applies it and closes the editor.
    std::function<void(const QString &path)> loadAndCloseSearchParameters;
    // Starts the version check; returns at once.
    std::function<void()> CheckForTheLatestVersion;
};

class App : public QObject, public ApplicationMenuCommands {
    Q_OBJECT
public:
    static inline const QString kLongVersion = QStringLiteral(ALE_PRODUCT_TITLE " " ALE_VERSION_TEXT);
    static inline const QString kShortVersion = QStringLiteral(ALE_VERSION_TEXT);
    // What the program does, after kLongVersion in the About box and the command-line help.
    static inline const QString kAboutNotice =
        QStringLiteral(" - scans wide-band I/Q recordings for ALE (MIL-STD-188-141) transmissions and lists "
                       "the messages found.");
    static constexpr int kMajor = ALE_VERSION_MAJOR, kMinor = ALE_VERSION_MINOR, kBug = ALE_VERSION_PATCH;

    // settings: the program's settings record, read and written here;
    // dialogs: every question and message of the application commands;
    // decoderLib: told the decoder settings; decodeArea: where a failure at
    // quit is also reported. All of them outlive the application object and
    // are handed on to the callsign store it makes.
    App(AppServices services, Settings &settings, Dialogs &dialogs, DecoderLib &decoderLib,
        DecodeArea &decodeArea, QObject *parent = nullptr);
    ~App() override;

    // Start-up's opening event. Returns false when an essential step failed;
    // the failure has then been shown in one message box. Preferences that
    // cannot be written are reported in one message box and start-up goes on.
    bool Event_Open();
    // The quit request: writes the preferences when this run read them;
    // never refuses and never waits for anyone. A failed write is reported
    // on standard error and in the decode area.
    bool Event_CancelClose();

    // Reads the preferences; a setting reset or a file set aside is reported
    // on standard error at once and in the decode area when the main window
    // has opened.
    void ReadPrefs();
    void WritePrefs();
    void Ale_Settings();
    void WriteDebugMessage(const QString &text);
    void WriteToSyslogWindow(const QString &text);

    // Menu handlers.
    bool _EditSettings_Action() override;
    bool _FileNewSearchParametersWindow_Action() override;
    bool _FileOpenSearchParametersWindow_Action() override;
    bool _FileShowIQFilesAwaitingProcessing_Action() override;
    bool _EditSetTextBackgroundColor_Action() override;
    bool _EditSetTextColor_Action() override;
    bool _EditAutoScrollMessagesWindows_Action() override;
    bool _EditEditAboutTessalyALEHW_Action() override;

    // Services.
    void LoadDefaultParametersFile();
    void ScrollTextAreaToEnd(QWidget *area);
    void MyShowToolTip(const QString &text);
    void mShowFile(const QString &path);

    Settings &prefs() { return settings_; }
    CallsignsClass *callsigns() const { return callsigns_.get(); }
    MainWindowAccess *w() const { return w_; }
    const FileType &textType() const { return textType_; }
    const FileType &wavType() const { return wavType_; }
    AppServices &services() { return services_; }

private:
    bool pickColour(Rgb &colour, const QString &prompt);
    void writePrefsAtStart();

    AppServices services_;
    Settings &settings_;
    Dialogs &dialogs_;
    DecoderLib &decoderLib_;
    DecodeArea &decodeArea_;
    FileType textType_;
    FileType wavType_;
    std::unique_ptr<KeepAwake> SleepDisableHandle_;
    std::unique_ptr<CallsignsClass> callsigns_;
    MainWindowAccess *w_ = nullptr;
    // What reading the preferences repaired or set aside: shown on standard
    // error at once and in the decode area once the main window is there.
    QStringList prefsNotes_;
    bool prefsRead_ = false; // the settings came from the file (or its first-run values)
};

// The report of a preferences file that could not be written, ending in why.
QString prefsNotWrittenText(const QString &why);

// The address of the product web page; empty when none is configured.
QString productPageUrl();

// The text file type (App.textType once start-up has set it) and its
// file-dialog filter.
FileType textFileType();
QString textFileFilter();

// The About box: the long version and the notice, "OK", and "Visit Website"
// only when there is a product page to visit.
DialogSpec aboutBox(const QString &productPage);

} // namespace ale
