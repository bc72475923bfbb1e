/*
 * Shows the program's dialogs with Qt widgets. The waiting ones hold a BusyScope for as long as
 * they are open, and hand back an empty value when the user cancels. The two kinds of message
 * dialog with choices share setUpDialogBox() and choiceOf(), which agree on button roles: the
 * first assigns them and the second turns them back into a DialogChoice.
 * modalDialogWithoutWaiting() returns at once, so its box lives on the heap and is removed by
 * signal connections.
 */
#include "core/QtDialogs.h"
#include "core/Guarded.h"
#include "core/Reentrancy.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

namespace ale {
namespace {

// Null when no window of the program is active; the dialog then opens without a parent.
QWidget *parentWindow() { return QApplication::activeWindow(); }

QMessageBox::Icon qtIcon(DialogIcon icon) {
    switch (icon) {
    case DialogIcon::Caution: return QMessageBox::Warning;
    case DialogIcon::Stop: return QMessageBox::Critical;
    case DialogIcon::Question: return QMessageBox::Question;
    case DialogIcon::Note: break;
    }
    return QMessageBox::Information;
}

// The dialog's title, text and buttons. A dialog without a title of its own
// carries the program's name.
void setUpDialogBox(QMessageBox &box, const DialogSpec &dialog) {
    box.setIcon(qtIcon(dialog.icon));
    box.setWindowTitle(dialog.title.isEmpty() ? QApplication::applicationDisplayName() : dialog.title);
    // Keeps Qt from reading markup in texts that happen to contain tags.
    box.setTextFormat(Qt::PlainText);
    box.setText(dialog.message);
    box.setInformativeText(dialog.explanation);
    // The role given to each button is what choiceOf() later reads, so changing one here changes
    // the answer reported.
    QAbstractButton *action = box.addButton(dialog.actionButton, QMessageBox::AcceptRole);
    // Makes the Enter key press the action button.
    box.setDefaultButton(qobject_cast<QPushButton *>(action));
    // The Escape key then counts as pressing this button.
    if (!dialog.cancelButton.isEmpty())
        box.setEscapeButton(box.addButton(dialog.cancelButton, QMessageBox::RejectRole));
    if (!dialog.alternateButton.isEmpty())
        box.addButton(dialog.alternateButton, QMessageBox::DestructiveRole);
}

// The button pressed; closing the box any other way cancels.
DialogChoice choiceOf(const QMessageBox &box) {
    // Null when the box ended without a button press.
    QAbstractButton *clicked = box.clickedButton();
    if (!clicked)
        return DialogChoice::Cancel;
    switch (box.buttonRole(clicked)) {
    case QMessageBox::AcceptRole: return DialogChoice::Action;
    case QMessageBox::DestructiveRole: return DialogChoice::Alternate;
    default: return DialogChoice::Cancel;
    }
}

QString chooseSaveFile(const QString &title, const QString &filter, const QString &suggestedName,
                       QFileDialog::Options options) {
    // Held until the dialog has closed and its answer is returned.
    reentrancy::BusyScope busy;
    return QFileDialog::getSaveFileName(parentWindow(), title, suggestedName, filter, nullptr, options);
}

} // namespace

void QtDialogs::messageBox(const QString &text) {
    reentrancy::BusyScope busy;
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    parentWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

DialogChoice QtDialogs::modalDialog(const DialogSpec &dialog) {
    reentrancy::BusyScope busy;
    QMessageBox box(QMessageBox::NoIcon, QString(), QString(), QMessageBox::NoButton, parentWindow());
    setUpDialogBox(box, dialog);
    box.exec();
    return choiceOf(box);
}

// The answer reaches the caller only while owner is alive. A null owner gets none, so callers that
// need the choice must pass one.
void QtDialogs::modalDialogWithoutWaiting(const DialogSpec &dialog, QObject *owner,
                                          std::function<void(DialogChoice)> answered) {
    // On its own, not attached to a window.
    auto *box = new QMessageBox();
    setUpDialogBox(*box, dialog);
    // Blocks input to the program's other windows, though this call does not wait.
    box->setWindowModality(Qt::ApplicationModal);
    // Becomes null by itself when the owner is destroyed, which the slot checks before answering.
    const QPointer<QObject> answerTo(owner);
    // Naming the box as context ties the connection to its life. The slot runs straight from the
    // event loop, hence guarded() around the callback.
    QObject::connect(box, &QDialog::finished, box, [box, answerTo, answered = std::move(answered)] {
        // The box is still emitting its signal and is read again below, so it may only be deleted
        // once control is back in the event loop.
        box->deleteLater();
        if (answerTo)
            guarded([&] { answered(choiceOf(*box)); });
    });
    // Deleting the box does not emit finished, so nothing is answered. It also drops the box's
    // connections, so the quit handler below cannot delete it a second time.
    if (owner)
        QObject::connect(owner, &QObject::destroyed, box, [box] { delete box; });
    // Gone before the program's objects are taken down at quit, while the
    // application that draws it is whole.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, box, [box] { delete box; });
    box->show();
}

QStringList QtDialogs::openFiles(const QString &title, const QString &filter, bool multiple) {
    reentrancy::BusyScope busy;
    if (multiple)
        return QFileDialog::getOpenFileNames(parentWindow(), title, QString(), filter);
    const QString one = QFileDialog::getOpenFileName(parentWindow(), title, QString(), filter);
    // A cancelled dialog gives an empty string, which must become an empty list and not a list
    // holding one empty name.
    return one.isEmpty() ? QStringList() : QStringList{one};
}

QString QtDialogs::saveFile(const QString &title, const QString &filter, const QString &suggestedName) {
    return chooseSaveFile(title, filter, suggestedName, QFileDialog::Options());
}

QString QtDialogs::saveFileToAppendTo(const QString &title, const QString &filter,
                                      const QString &suggestedName) {
    // Suppresses the question about replacing, since the chosen file is to be added to.
    return chooseSaveFile(title, filter, suggestedName, QFileDialog::DontConfirmOverwrite);
}

QString QtDialogs::chooseFolder(const QString &title, const QString &prompt, const QString &initialFolder) {
    reentrancy::BusyScope busy;
    // The dialog has one caption, so the prompt takes it and the title is used only when there is
    // no prompt.
    QFileDialog dialog(parentWindow(), prompt.isEmpty() ? title : prompt, initialFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Select"));
    // Checked before constFirst(), which needs a list that is not empty.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

std::optional<Rgb> QtDialogs::pickColour(const Rgb &initial, const QString &prompt) {
    reentrancy::BusyScope busy;
    const QColor chosen =
        QColorDialog::getColor(QColor(initial.r, initial.g, initial.b), parentWindow(), prompt);
    // Cancelling gives an invalid colour, which is kept distinct from black, a real choice.
    if (!chosen.isValid())
        return std::nullopt;
    // QColor gives each component as 0..255, so the narrowing loses nothing.
    return Rgb{static_cast<uint8_t>(chosen.red()), static_cast<uint8_t>(chosen.green()),
               static_cast<uint8_t>(chosen.blue())};
}

// Hands the address to the desktop and ignores the result, so callers do not learn whether
// anything opened.
void QtDialogs::openUrl(const QString &url) { QDesktopServices::openUrl(QUrl(url)); }

} // namespace ale
