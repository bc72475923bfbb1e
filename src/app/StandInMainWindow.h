#pragma once
// Stand-in for the main window until the real one is built: a window with
// the shared menu bar and a decode text area, so the program starts, shows
// its menus and quits through the normal path.

#include "app/App.h"
#include "core/DecodeArea.h"
#include "menus/MenuHandlers.h"

#include <QMainWindow>

class QPlainTextEdit;

namespace ale {

class StandInMainWindow : public QMainWindow,
                          public MainWindowAccess,
                          public MenuHandlerHost,
                          public DecodeArea {
public:
    StandInMainWindow();
    ~StandInMainWindow() override;
    QWidget *widget() override { return this; }
    void SetFontsAndStuff() override;
    void ToggleAutoScrollMessages() override;
    void appendText(const QString &text) override;

private:
    QPlainTextEdit *TextAreaDecode_;
};

} // namespace ale
