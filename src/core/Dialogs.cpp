/*
 * Keeps one pointer to the current dialogs, without owning them, and offers several ways to reach
 * them. dialogs() insists that something is installed and throws NilObject otherwise, while
 * installedDialogs() hands back the bare pointer, null included. programDialogs() returns a relay
 * whose overrides look the pointer up again when called, so it can be handed out before
 * setDialogs() runs and follows later replacements.
 */
#include "core/Dialogs.h"
#include "core/Errors.h"

namespace ale {
namespace {
Dialogs *g_dialogs = nullptr;
}

Dialogs &dialogs() {
    if (!g_dialogs)
        throw NilObject(QStringLiteral("dialogs"));
    return *g_dialogs;
}

void setDialogs(Dialogs *instance) { g_dialogs = instance; }

Dialogs *installedDialogs() { return g_dialogs; }

namespace {
// Installing this relay through setDialogs() would make its overrides call themselves without end.
class InstalledDialogs final : public Dialogs {
public:
    void messageBox(const QString &text) override { dialogs().messageBox(text); }
    DialogChoice modalDialog(const DialogSpec &dialog) override { return dialogs().modalDialog(dialog); }
    QStringList openFiles(const QString &title, const QString &filter, bool multiple) override {
        return dialogs().openFiles(title, filter, multiple);
    }
    QString saveFile(const QString &title, const QString &filter, const QString &suggestedName) override {
        return dialogs().saveFile(title, filter, suggestedName);
    }
    QString saveFileToAppendTo(const QString &title, const QString &filter,
                               const QString &suggestedName) override {
        return dialogs().saveFileToAppendTo(title, filter, suggestedName);
    }
    QString chooseFolder(const QString &title, const QString &prompt, const QString &initialFolder) override {
        return dialogs().chooseFolder(title, prompt, initialFolder);
    }
    std::optional<Rgb> pickColour(const Rgb &initial, const QString &prompt) override {
        return dialogs().pickColour(initial, prompt);
    }
    void openUrl(const QString &url) override { dialogs().openUrl(url); }
};
} // namespace

Dialogs &programDialogs() {
    static InstalledDialogs relay;
    return relay;
}

} // namespace ale
