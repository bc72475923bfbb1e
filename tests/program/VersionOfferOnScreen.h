#pragma once
// The new-version offer as the program shows it on screen, for whole-program
// tests that keep it open while recordings are processed: dialogs scripted
// except the offer, a version server on 127.0.0.1 for a scope, and a look for
// the offer among the open windows.

#include "core/FakeDialogs.h"
#include "core/QtDialogs.h"
#include "update/VersionCheck.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

namespace ale::e2e {

// Scripted dialogs; a dialog shown without waiting (the offer) goes on screen.
class OfferOnScreen : public FakeDialogs {
public:
    void modalDialogWithoutWaiting(const DialogSpec &dialog, QObject *owner,
                                   std::function<void(DialogChoice)> answered) override {
        screen_.modalDialogWithoutWaiting(dialog, owner, std::move(answered));
    }

protected:
    QtDialogs screen_;
};

// The version server of a test, for the scope's lifetime.
class ScopedVersionServer {
public:
    explicit ScopedVersionServer(const QString &host) { setVersionServerHost(host); }
    ~ScopedVersionServer() { setVersionServerHost(QString()); }
    ScopedVersionServer(const ScopedVersionServer &) = delete;
    ScopedVersionServer &operator=(const ScopedVersionServer &) = delete;
};

inline QMessageBox *openOffer() {
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible() && box->text().startsWith(QStringLiteral("A new version")))
            return box;
    }
    return nullptr;
}

inline void press(QMessageBox *box, const QString &caption) {
    for (QAbstractButton *button : box->buttons())
        if (button->text() == caption)
            button->click();
}

} // namespace ale::e2e
