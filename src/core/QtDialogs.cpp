#include "core/QtDialogs.h"
#include "core/Reentrancy.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace ale {
namespace {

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

QString chooseSaveFile(const QString &title, const QString &filter, const QString &suggestedName,
                       QFileDialog::Options options) {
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
    // A dialog without a title of its own carries the program's name.
    const QString title = dialog.title.isEmpty() ? QApplication::applicationDisplayName() : dialog.title;
    QMessageBox box(qtIcon(dialog.icon), title, dialog.message, QMessageBox::NoButton, parentWindow());
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(dialog.explanation);
    QAbstractButton *action = box.addButton(dialog.actionButton, QMessageBox::AcceptRole);
    QAbstractButton *cancel =
        dialog.cancelButton.isEmpty() ? nullptr : box.addButton(dialog.cancelButton, QMessageBox::RejectRole);
    QAbstractButton *alternate = dialog.alternateButton.isEmpty()
                                     ? nullptr
                                     : box.addButton(dialog.alternateButton, QMessageBox::DestructiveRole);
    box.setDefaultButton(qobject_cast<QPushButton *>(action));
    if (cancel)
        box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == action)
        return DialogChoice::Action;
    if (alternate && box.clickedButton() == alternate)
        return DialogChoice::Alternate;
    return DialogChoice::Cancel;
}

QStringList QtDialogs::openFiles(const QString &title, const QString &filter, bool multiple) {
    reentrancy::BusyScope busy;
    if (multiple)
        return QFileDialog::getOpenFileNames(parentWindow(), title, QString(), filter);
    const QString one = QFileDialog::getOpenFileName(parentWindow(), title, QString(), filter);
    return one.isEmpty() ? QStringList() : QStringList{one};
}

QString QtDialogs::saveFile(const QString &title, const QString &filter, const QString &suggestedName) {
    return chooseSaveFile(title, filter, suggestedName, QFileDialog::Options());
}

QString QtDialogs::saveFileToAppendTo(const QString &title, const QString &filter,
                                      const QString &suggestedName) {
    return chooseSaveFile(title, filter, suggestedName, QFileDialog::DontConfirmOverwrite);
}

QString QtDialogs::chooseFolder(const QString &title, const QString &prompt, const QString &initialFolder) {
    reentrancy::BusyScope busy;
    QFileDialog dialog(parentWindow(), prompt.isEmpty() ? title : prompt, initialFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Select"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

std::optional<Rgb> QtDialogs::pickColour(const Rgb &initial, const QString &prompt) {
    reentrancy::BusyScope busy;
    const QColor chosen =
        QColorDialog::getColor(QColor(initial.r, initial.g, initial.b), parentWindow(), prompt);
    if (!chosen.isValid())
        return std::nullopt;
    return Rgb{static_cast<uint8_t>(chosen.red()), static_cast<uint8_t>(chosen.green()),
               static_cast<uint8_t>(chosen.blue())};
}

void QtDialogs::openUrl(const QString &url) { QDesktopServices::openUrl(QUrl(url)); }

} // namespace ale
