#pragma once
// Dialogs for work that nobody watches, such as reading a file found in a
// watched folder: while collecting, a message box is kept as text for the
// caller to report in its own way instead of being shown, so it never waits
// for a click. Every other dialog, and every message while not collecting,
// goes to the dialogs it wraps.

#include "core/Dialogs.h"

namespace ale {

class CollectingDialogs : public Dialogs {
public:
    explicit CollectingDialogs(Dialogs &shown, bool collecting = true)
        : shown_(shown), collecting_(collecting) {}

    void setCollecting(bool collecting) { collecting_ = collecting; }
    // The messages kept since the last take, in order; the list is emptied.
    QStringList takeMessages() { return std::exchange(messages_, {}); }

    void messageBox(const QString &text) override {
        if (collecting_)
            messages_.append(text);
        else
            shown_.messageBox(text);
    }
    DialogChoice modalDialog(const DialogSpec &dialog) override { return shown_.modalDialog(dialog); }
    QStringList openFiles(const QString &title, const QString &filter, bool multiple) override {
        return shown_.openFiles(title, filter, multiple);
    }
    QString saveFile(const QString &title, const QString &filter, const QString &suggestedName) override {
        return shown_.saveFile(title, filter, suggestedName);
    }
    QString saveFileToAppendTo(const QString &title, const QString &filter,
                               const QString &suggestedName) override {
        return shown_.saveFileToAppendTo(title, filter, suggestedName);
    }
    QString chooseFolder(const QString &title, const QString &prompt,
                         const QString &initialFolder = QString()) override {
        return shown_.chooseFolder(title, prompt, initialFolder);
    }
    std::optional<Rgb> pickColour(const Rgb &initial, const QString &prompt) override {
        return shown_.pickColour(initial, prompt);
    }
    void openUrl(const QString &url) override { shown_.openUrl(url); }

private:
    Dialogs &shown_;
    bool collecting_;
    QStringList messages_;
};

} // namespace ale
