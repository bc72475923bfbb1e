#pragma once
// Shared helpers of the menu tests: a window that shows the menu bar and
// registers handlers, activation on the offscreen platform, and a recorder
// of exceptions that reach the barrier.

#include "core/Guarded.h"
#include "menus/MenuHandlers.h"

#include <QApplication>
#include <QMainWindow>
#include <QStringList>
#include <QTest>
#include <functional>

namespace ale::test {

class TestWindow : public QMainWindow, public MenuHandlerHost {
public:
    void Event_EnableMenuItems() override {
        ++enableCount;
        if (onEnable)
            onEnable();
    }
    int enableCount = 0;
    std::function<void()> onEnable;
};

// Shows the window and waits until it is the active window.
inline bool activate(QWidget &window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window) && QApplication::activeWindow() == &window;
}

// Collects what reaches the uncaught-exception barrier while it lives.
class UncaughtRecorder {
public:
    UncaughtRecorder()
        : previous_(setUncaughtHandler([this](const QString &text) { reports.append(text); })) {}
    ~UncaughtRecorder() { setUncaughtHandler(previous_); }
    UncaughtRecorder(const UncaughtRecorder &) = delete;
    UncaughtRecorder &operator=(const UncaughtRecorder &) = delete;
    QStringList reports;

private:
    UncaughtHandler previous_;
};

} // namespace ale::test
