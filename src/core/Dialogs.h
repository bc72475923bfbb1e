#pragma once
// Every dialog the program shows goes through this interface, so tests can
// answer them with a scripted fake and never block.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

class QObject;

namespace ale {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb &, const Rgb &) = default;
};

enum class DialogIcon { Note, Caution, Stop, Question };

// A modal dialog with a message, an explanation, an icon and up to three
// buttons. Empty button captions are not shown.
struct DialogSpec {
    QString title;
    QString message;
    QString explanation;
    DialogIcon icon = DialogIcon::Note;
    QString actionButton = QStringLiteral("OK");
    QString cancelButton;
    QString alternateButton;
};

enum class DialogChoice { Action, Cancel, Alternate };

// What a save dialog does when an existing file is chosen: ask whether to
// replace it, or take it without asking (a log is appended to, never replaced).
enum class ExistingFile { AskToReplace, AppendTo };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void messageBox(const QString &text) = 0;
    virtual DialogChoice modalDialog(const DialogSpec &dialog) = 0;
    // The same dialog without waiting for it: the call returns at once and
    // `answered` runs with the button pressed. No nested event loop runs, so
    // the program's timers go on while it is open (a dialog nobody asked
    // for must not hold up processing). Destroying `owner` closes it
    // unanswered. Dialogs that never wait answer at once, as modalDialog does.
    virtual void modalDialogWithoutWaiting(const DialogSpec &dialog, QObject * /*owner*/,
                                           std::function<void(DialogChoice)> answered) {
        answered(modalDialog(dialog));
    }
    // filter: a file-dialog name filter such as "WAV files (*.wav *.WAV)"; empty for all files.
    virtual QStringList openFiles(const QString &title, const QString &filter, bool multiple) = 0;
    // Asks before an existing file is chosen.
    virtual QString saveFile(const QString &title, const QString &filter, const QString &suggestedName) = 0;
    // A file to append to (a log): an existing file is taken without asking
    // to replace it. Dialogs that never ask answer as saveFile does.
    virtual QString saveFileToAppendTo(const QString &title, const QString &filter,
                                       const QString &suggestedName) {
        return saveFile(title, filter, suggestedName);
    }
    // initialFolder: where the dialog opens; empty for the platform's choice.
    virtual QString chooseFolder(const QString &title, const QString &prompt,
                                 const QString &initialFolder = QString()) = 0;
    virtual std::optional<Rgb> pickColour(const Rgb &initial, const QString &prompt) = 0;
    virtual void openUrl(const QString &url) = 0;
};

} // namespace ale
