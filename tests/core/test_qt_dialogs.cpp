/*
 * Drives real Qt dialogs without a user. For dialogs that block, a timer is started first; it
 * fires inside the dialog's own event loop, inspects the open window and closes it. The dialog
 * shown without waiting needs no timer, so the test finds its box and presses its buttons
 * directly.
 */
#include "core/QtDialogs.h"
#include "core/Reentrancy.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace ale;

namespace {

struct SeenBox {
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QString title;
};

// Once the message box is open, notes how it shows its text and presses the
// button with the given caption.
void pressWhenShown(const QString &caption, SeenBox &seen) {
    QTimer::singleShot(10, [caption, &seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            pressWhenShown(caption, seen);
            return;
        }
        // Copied before the click, because pressing a button closes the box.
        seen = {box->text(), box->textFormat(), box->windowTitle()};
        for (QAbstractButton *button : box->buttons())
            if (button->text() == caption)
                button->click();
    });
}

} // namespace

TEST(QtDialogs, ShowTextFromOutsideAsPlainText) {
    QtDialogs dialogs;
    // Were this taken as rich text, the tags would vanish and the link would become live; the box
    // must show the characters as they are.
    const QString markup = QStringLiteral("<b>1.2</b> <a href=\"x\">page</a>");

    SeenBox seen;
    pressWhenShown(QStringLiteral("Not Now"), seen);
    DialogSpec question;
    question.message = markup;
    question.actionButton = QStringLiteral("Yes");
    question.cancelButton = QStringLiteral("Not Now");
    EXPECT_EQ(dialogs.modalDialog(question), DialogChoice::Cancel);
    EXPECT_EQ(seen.text, markup);
    EXPECT_EQ(seen.format, Qt::PlainText);
    // Without a title of its own the dialog carries the program's name.
    EXPECT_EQ(seen.title, QApplication::applicationDisplayName());
    EXPECT_FALSE(seen.title.isEmpty());

    SeenBox titled;
    pressWhenShown(QStringLiteral("OK"), titled);
    question.title = QStringLiteral("New Version");
    // With the cancel caption empty, the action button alone is enough to answer the dialog.
    question.cancelButton.clear();
    question.actionButton = QStringLiteral("OK");
    dialogs.modalDialog(question);
    EXPECT_EQ(titled.title, QStringLiteral("New Version"));

    SeenBox message;
    pressWhenShown(QStringLiteral("OK"), message);
    dialogs.messageBox(markup);
    EXPECT_EQ(message.text, markup);
    EXPECT_EQ(message.format, Qt::PlainText);
}

// A log file is appended to: its dialog never asks to replace an existing
// file. Any other save dialog still asks.
TEST(QtDialogs, OnlyTheAppendingSaveDialogSkipsTheReplaceQuestion) {
    QtDialogs dialogs;
    for (const ExistingFile existing : {ExistingFile::AppendTo, ExistingFile::AskToReplace}) {
        std::optional<bool> asks;
        // A std::function rather than a plain lambda, so that it can name itself to try again.
        // Capturing locals by reference works because the save call below blocks until reject has
        // run.
        std::function<void()> whenShown = [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                QTimer::singleShot(10, whenShown);
                return;
            }
            asks = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            dialog->reject();
        };
        QTimer::singleShot(10, whenShown);
        const QString chosen =
            existing == ExistingFile::AppendTo
                ? dialogs.saveFileToAppendTo(QStringLiteral("Log"), QStringLiteral("Text File (*.txt)"),
                                             QStringLiteral("Untitled.txt"))
                : dialogs.saveFile(QStringLiteral("Log"), QStringLiteral("Text File (*.txt)"),
                                   QStringLiteral("Untitled.txt"));
        EXPECT_EQ(chosen, QString());
        // An empty result alone would not show that the dialog had been inspected; a filled
        // optional proves that the callback reached it.
        ASSERT_TRUE(asks.has_value());
        EXPECT_EQ(*asks, existing == ExistingFile::AskToReplace);
    }
}

// A dialog shown without waiting returns at once and leaves the program's
// timers free (no nested event loop, no re-entrancy guard); its answer comes
// when a button is pressed, and none comes once its owner is gone.
TEST(QtDialogs, ADialogShownWithoutWaitingAnswersLater) {
    QtDialogs dialogs;
    DialogSpec offer;
    offer.message = QStringLiteral("Offer");
    offer.actionButton = QStringLiteral("Yes");
    offer.cancelButton = QStringLiteral("Not Now");
    offer.alternateButton = QStringLiteral("Skip");
    const auto openBox = [] {
        // Only visible boxes count, so one that is closed but not yet deleted is not mistaken for
        // an open one.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                return box;
        return static_cast<QMessageBox *>(nullptr);
    };
    const auto press = [](QMessageBox *box, const QString &caption) {
        for (QAbstractButton *button : box->buttons())
            if (button->text() == caption)
                button->click();
    };

    for (const auto &[caption, expected] : {std::pair{QStringLiteral("Yes"), DialogChoice::Action},
                                            std::pair{QStringLiteral("Not Now"), DialogChoice::Cancel},
                                            std::pair{QStringLiteral("Skip"), DialogChoice::Alternate}}) {
        SCOPED_TRACE(caption.toStdString());
        QObject owner;
        std::optional<DialogChoice> answer;
        dialogs.modalDialogWithoutWaiting(offer, &owner, [&](DialogChoice choice) { answer = choice; });
        // The call has returned with its box already open and no busy scope held, which sets it
        // apart from the blocking dialogs.
        EXPECT_FALSE(reentrancy::busy());
        QMessageBox *box = openBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), offer.message);
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
        EXPECT_FALSE(answer.has_value());
        press(box, caption);
        // A click made in code runs its handlers straight away, so the answer is there without any
        // event loop.
        EXPECT_EQ(answer, expected);
        // Deferred deletes normally wait for an event loop, and none runs here, so they are
        // delivered by hand before the next round looks for its own box.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(openBox(), nullptr);
    }

    // Declared outside the block so that it outlives the owner. When the owner is destroyed at the
    // end of the block, the open box must go with it at once and the callback must stay silent.
    std::optional<DialogChoice> answer;
    {
        QObject owner;
        dialogs.modalDialogWithoutWaiting(offer, &owner, [&](DialogChoice choice) { answer = choice; });
        ASSERT_NE(openBox(), nullptr);
    }
    EXPECT_EQ(openBox(), nullptr);
    EXPECT_FALSE(answer.has_value());
}
