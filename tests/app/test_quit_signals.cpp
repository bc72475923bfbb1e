// SIGTERM ends the program even while a modal dialog runs its own event loop
// and a window would refuse to close.
#include "app/QuitSignals.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <gtest/gtest.h>

namespace ale {
namespace {

// A window that asks before it closes, and nobody answers.
class RefusingWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

TEST(QuitSignals, TerminationLeavesEveryEventLoopAndRunsTheQuitPath) {
    QObject owner;
    routeQuitSignals(&owner);
    RefusingWindow window;
    window.show();
    bool quitPathRan = false;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &owner, [&] { quitPathRan = true; });

    bool dialogLoopLeft = false;
    QTimer::singleShot(0, &owner, [&] {
        QEventLoop modal; // stands for a modal dialog waiting for a click
        QTimer::singleShot(0, &owner, [] { std::raise(SIGTERM); });
        modal.exec();
        dialogLoopLeft = true;
    });
    // Only reached when the signal did not end the loops.
    QTimer::singleShot(20'000, &owner, [] { QCoreApplication::exit(99); });

    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(dialogLoopLeft);
    EXPECT_TRUE(quitPathRan);
}

} // namespace
} // namespace ale
