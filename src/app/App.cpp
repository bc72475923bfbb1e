/*
 * Runs the program's start and quit and answers the application menu commands. Event_Open takes
 * its steps in a fixed order, since later ones use what earlier ones set up, and an exception that
 * reaches its outer handler ends in one message and false. Event_CancelClose writes the
 * preferences back only when ReadPrefs has succeeded. The menu handlers reach other windows
 * through the functions in AppServices, which may be unset and are tested before each call.
 */
#include "app/App.h"
#include "config/Version.h"

#include "app/KeepAwake.h"
#include "app/PrefsFile.h"
#include "callsigns/CallsignsClass.h"
#include "core/DecodeArea.h"
#include "core/Dialogs.h"
#include "core/Errors.h"
#include "core/Guarded.h"
#include "core/UnattendedDialogs.h"
#include "pipeline/decoderlib/DecoderLib.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolTip>
#include <QWidget>
#include <cstdio>
#include <utility>

namespace ale {

// Keeps the name up to its first bracket and builds the pattern anew in both letter cases: "WAV
// File (*.wav)" with the extension "wav" gives "WAV File (*.wav *.WAV)". A name without a bracket
// is used whole.
QString FileType::dialogFilter() const {
    const qsizetype paren = name.indexOf(QLatin1Char('('));
    const QString label = (paren < 0 ? name : name.left(paren)).trimmed();
    return label + QStringLiteral(" (*.") + extension + QStringLiteral(" *.") + extension.toUpper() +
           QStringLiteral(")");
}

QString prefsNotWrittenText(const QString &why) {
    return QStringLiteral("The preferences file ") + QDir::toNativeSeparators(prefsFilePath()) +
           QStringLiteral(" could not be written; settings changed in this run are not kept. ") + why;
}

QString productPageUrl() { return QStringLiteral(ALE_PRODUCT_PAGE); }

FileType textFileType() {
    return {QStringLiteral("Text File (*.txt)"), QStringLiteral("TEXT"), QStringLiteral("txt")};
}

QString textFileFilter() { return textFileType().dialogFilter(); }

App::App(AppServices services, Settings &settings, Dialogs &dialogs, DecoderLib &decoderLib,
         DecodeArea &decodeArea, QObject *parent)
    : QObject(parent), services_(std::move(services)), settings_(settings), dialogs_(dialogs),
      decoderLib_(decoderLib), decodeArea_(decodeArea) {}

// Defined here and not in the header, because the unique_ptr members need the complete KeepAwake
// and CallsignsClass to delete them, and the header only declares those names.
App::~App() = default;

bool App::Event_Open() {
    // Every essential step either completes or the program stops with one
    // message saying why; the version check and keeping the computer awake
    // never stop start-up.
    try {
        decoderLib_.set_debug_build(1);
        textType_ = textFileType();
        wavType_ = {QStringLiteral("WAV File (*.wav)"), QStringLiteral("WAVE"), QStringLiteral("wav")};
        try {
            // Held in a member, so it lasts as long as the application object. The inner try keeps
            // a failure here from reaching the outer handler, and the handle is then empty.
            SleepDisableHandle_ = std::make_unique<KeepAwake>(QStringLiteral("Sync running"));
        } catch (...) {
            SleepDisableHandle_.reset();
        }
        // Has to come before the steps that follow: Ale_Settings passes values from the settings
        // to the decoder, writePrefsAtStart writes the record back to the file, and the callsign
        // store is handed the same record.
        ReadPrefs();
        Ale_Settings();
        writePrefsAtStart();
        callsigns_ = std::make_unique<CallsignsClass>(settings_, dialogs_, decodeArea_);
        if (!prefs().noUpdateCheck && services_.CheckForTheLatestVersion)
            guarded(services_.CheckForTheLatestVersion);
        // A missing accessor, window or widget is thrown, so that it ends in the same message as
        // any other failed step.
        if (!services_.Window1)
            throw NilObject(QStringLiteral("Window1"));
        w_ = services_.Window1();
        if (!w_ || !w_->widget())
            throw NilObject(QStringLiteral("Window1"));
        w_->widget()->show();
        // ReadPrefs ran before the window was opened and could only print these notes. The
        // exchange empties the member as the notes are shown, so none appears twice.
        for (const QString &note : std::exchange(prefsNotes_, {}))
            decodeArea_.appendText(note + lineEnd());
        return true;
    } catch (...) {
        const QString message =
            QStringLiteral(ALE_PRODUCT_TITLE " could not start.\n") + describeCurrentException();
        // Also on standard error: a start from a terminal or a launcher's log shows why.
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        std::fflush(stderr);
        try {
            // The box itself may throw. That is swallowed so that the caller still gets false and
            // no exception; the text is already on standard error.
            dialogs_.messageBox(message);
        } catch (...) {
        }
        return false;
    }
}

void App::writePrefsAtStart() {
    // Settings not kept are no reason to refuse work: say so once and go on.
    try {
        // Only an IoError is forgiven here. Any other exception goes on to the handler in
        // Event_Open and stops the start.
        WritePrefs();
    } catch (const IoError &error) {
        dialogs_.messageBox(prefsNotWrittenText(error.displayText()));
    }
}

bool App::Event_CancelClose() {
    // A run that never read the preferences holds only creation values:
    // writing them would wipe the user's file.
    if (!prefsRead_)
        return false;
    // Nobody may be asked anything here: a quit by signal has no one to answer.
    try {
        WritePrefs();
    } catch (const IoError &error) {
        reportUnattended(decodeArea_, prefsNotWrittenText(error.displayText()));
    } catch (...) {
        reportUnattended(decodeArea_, prefsNotWrittenText(describeCurrentException()));
    }
    // False lets the quit go on, whether or not the write succeeded.
    return false;
}

void App::ReadPrefs() {
    prefsNotes_ = readPrefs(settings_, prefsFilePath());
    // Set only after readPrefs has returned. If it throws, the flag stays false and
    // Event_CancelClose leaves the user's file alone.
    prefsRead_ = true;
    for (const QString &note : prefsNotes_)
        std::fprintf(stderr, "%s\n", note.toLocal8Bit().constData());
    std::fflush(stderr);
}

void App::WritePrefs() { writePrefs(settings_, prefsFilePath()); }

void App::Ale_Settings() {
    decoderLib_.ale_harrow_settings(1, prefs().prefsDebugDecodes ? 1 : 0, prefs().prefsFftToneType);
}

void App::WriteDebugMessage(const QString &) {}

void App::WriteToSyslogWindow(const QString &text) { WriteDebugMessage(text); }

bool App::_EditSettings_Action() {
    if (services_.showWindowPreferences)
        services_.showWindowPreferences();
    return true;
}

bool App::_FileShowIQFilesAwaitingProcessing_Action() {
    if (services_.showWindowIqFilesToProcess)
        services_.showWindowIqFilesToProcess();
    return true;
}

bool App::_FileNewSearchParametersWindow_Action() {
    if (services_.openSearchParametersWindow)
        services_.openSearchParametersWindow(QString());
    return true;
}

bool App::_FileOpenSearchParametersWindow_Action() {
    const QStringList chosen =
        dialogs_.openFiles(QStringLiteral("Select a Text file"), textFileFilter(), false);
    // Choosing nothing is not an error: the command ends without opening an editor.
    if (chosen.isEmpty())
        return true;
    if (services_.openSearchParametersWindow)
        services_.openSearchParametersWindow(chosen.first());
    return true;
}

// Changes the colour in place. The callers pass a field of the settings record, so the new value
// is stored there before the window is refreshed, and it reaches the file with the next
// WritePrefs. When no colour is chosen the field stays as it was and the result is false.
bool App::pickColour(Rgb &colour, const QString &prompt) {
    const std::optional<Rgb> chosen = dialogs_.pickColour(colour, prompt);
    if (!chosen)
        return false;
    colour = *chosen;
    return true;
}

bool App::_EditSetTextColor_Action() {
    // The picker comes first in the condition, so the colour is stored even when there is no main
    // window; only the refresh is left out then.
    if (pickColour(prefs().prefsTextColor, QStringLiteral("Select the text color")) && w_)
        w_->SetFontsAndStuff();
    return true;
}

bool App::_EditSetTextBackgroundColor_Action() {
    if (pickColour(prefs().prefsBackgroundColor, QStringLiteral("Select the text background color")) && w_)
        w_->SetFontsAndStuff();
    return true;
}

bool App::_EditAutoScrollMessagesWindows_Action() {
    if (w_)
        w_->ToggleAutoScrollMessages();
    return true;
}

DialogSpec aboutBox(const QString &productPage) {
    DialogSpec dialog;
    dialog.message = App::kLongVersion + App::kAboutNotice;
    dialog.icon = DialogIcon::Note;
    dialog.actionButton = QStringLiteral("OK");
    // Without a product page the button would do nothing: it is not shown.
    if (!productPage.isEmpty())
        dialog.alternateButton = QStringLiteral("Visit Website");
    return dialog;
}

bool App::_EditEditAboutTessalyALEHW_Action() {
    const QString page = productPageUrl();
    // The address is tested again, so an empty one is not opened even if the dialog answers
    // Alternate without having shown that button.
    if (dialogs_.modalDialog(aboutBox(page)) == DialogChoice::Alternate && !page.isEmpty())
        dialogs_.openUrl(page);
    return true;
}

void App::LoadDefaultParametersFile() {
    const QString path = prefs().prefsDefaultParametersFile;
    // The default file is optional: with no path set, or with the file gone, nothing is loaded and
    // nothing is reported.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    if (services_.loadAndCloseSearchParameters)
        services_.loadAndCloseSearchParameters(path);
}

void App::ScrollTextAreaToEnd(QWidget *area) {
    if (!area)
        throw NilObject(QStringLiteral("text area"));
    // A QTextEdit gives its vertical bar directly. For another widget the first scroll bar among
    // its descendants is moved, and a widget without one is left as it is.
    if (auto *edit = qobject_cast<QTextEdit *>(area)) {
        edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
        return;
    }
    if (auto *scroll = area->findChild<QScrollBar *>())
        scroll->setValue(scroll->maximum());
}

void App::MyShowToolTip(const QString &text) {
    if (prefs().prefsHideTooltips)
        return;
    const QPoint pointer = QCursor::pos();
    // Screen coordinates grow downwards, so subtracting 20 asks for a place above the pointer:
    // with the pointer at (300, 200), Qt is given (300, 180).
    QToolTip::showText(QPoint(pointer.x(), pointer.y() - 20), text);
}

void App::mShowFile(const QString &path) {
    // Unlike LoadDefaultParametersFile, an empty path counts as the caller's mistake here and
    // throws.
    if (path.isEmpty())
        throw NilObject(QStringLiteral("file"));
    revealInFileManager(path);
}

} // namespace ale
