/*
 * Builds a window around one read-only text area and registers it as the decode area until it is
 * destroyed.
 */
#include "app/StandInMainWindow.h"

#include "menus/MainMenuBar.h"

#include <QPlainTextEdit>

namespace ale {

StandInMainWindow::StandInMainWindow() : TextAreaDecode_(new QPlainTextEdit(this)) {
    setWindowTitle(QStringLiteral("Tessaly ALE Harrower"));
    TextAreaDecode_->setReadOnly(true);
    setCentralWidget(TextAreaDecode_);
    resize(1050, 700);
    MainMenuBar::instance().install(this, this);
    setDecodeArea(this);
}

StandInMainWindow::~StandInMainWindow() {
    // Clears the registration only if it is still this window's, so a later one survives.
    if (decodeArea() == this)
        setDecodeArea(nullptr);
}

void StandInMainWindow::SetFontsAndStuff() {}

void StandInMainWindow::ToggleAutoScrollMessages() {
    appSettings().prefsAutoScrollMessagesWindows = !appSettings().prefsAutoScrollMessagesWindows;
}

void StandInMainWindow::appendText(const QString &text) {
    // Text goes in at the cursor, which a click may have moved.
    TextAreaDecode_->moveCursor(QTextCursor::End);
    TextAreaDecode_->insertPlainText(text);
}

} // namespace ale
