#include "core/QtDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ale;

namespace {

struct SeenBox {
    QString text;
    Qt::TextFormat format = Qt::AutoText;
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
        seen = {box->text(), box->textFormat()};
        for (QAbstractButton *button : box->buttons())
            if (button->text() == caption)
                button->click();
    });
}

} // namespace

TEST(QtDialogs, ShowTextFromOutsideAsPlainText) {
    QtDialogs dialogs;
    const QString markup = QStringLiteral("<b>1.2</b> <a href=\"x\">page</a>");

    SeenBox seen;
    pressWhenShown(QStringLiteral("Not Now"), seen);
    DialogSpec spec;
    spec.message = markup;
    spec.actionButton = QStringLiteral("Yes");
    spec.cancelButton = QStringLiteral("Not Now");
    EXPECT_EQ(dialogs.modalDialog(spec), DialogChoice::Cancel);
    EXPECT_EQ(seen.text, markup);
    EXPECT_EQ(seen.format, Qt::PlainText);

    SeenBox message;
    pressWhenShown(QStringLiteral("OK"), message);
    dialogs.messageBox(markup);
    EXPECT_EQ(message.text, markup);
    EXPECT_EQ(message.format, Qt::PlainText);
}
