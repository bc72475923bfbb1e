#pragma once
// Dialogs for moments when nobody may be waited for, such as the quit path
// (a quit by signal has no one to click): every message goes to standard
// error and to the decode area; every question gets its cancel answer at once.

#include "core/DecodeArea.h"
#include "core/Dialogs.h"

namespace ale {

// Standard error, then the decode area (a whole line there).
void reportUnattended(DecodeArea &area, const QString &text);

class UnattendedDialogs : public Dialogs {
public:
    // area: where every message is also appended.
    explicit UnattendedDialogs(DecodeArea &area) : area_(area) {}

    void messageBox(const QString &text) override;
    DialogChoice modalDialog(const DialogSpec &dialog) override;
    QStringList openFiles(const QString &title, const QString &filter, bool multiple) override;
    QString saveFile(const QString &title, const QString &filter, const QString &suggestedName) override;
    QString chooseFolder(const QString &title, const QString &prompt,
                         const QString &initialFolder = QString()) override;
    std::optional<Rgb> pickColour(const Rgb &initial, const QString &prompt) override;
    void openUrl(const QString &url) override;

private:
    DecodeArea &area_;
};

} // namespace ale
