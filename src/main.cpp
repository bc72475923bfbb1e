// Start-up: the application, the shared menu bar and the application object
// with its handlers bound by item name, then the opening event from the
// event loop. Closing the main window, the Quit command, SIGINT and SIGTERM
// all end in the same quit path, which writes the preferences once.

#include "app/App.h"
#include "core/Dialogs.h"
#include "core/Guarded.h"
#include "core/GuardedApplication.h"
#include "core/QtDialogs.h"
#include "mainwindow/Window1.h"
#include "menus/ApplicationMenuHandlers.h"
#include "menus/MainMenuBar.h"
#include "queue/WindowIqFilesToProcess.h"

#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onQuitSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM quit through the event loop like the Quit command.
void routeQuitSignals(QObject *owner) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace

int main(int argc, char **argv) {
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    ale::GuardedApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaly ALE Harrower"));
    QApplication::setApplicationVersion(ale::App::kShortVersion);
    QApplication::setApplicationDisplayName(QStringLiteral("Tessaly ALE Harrower"));

    ale::QtDialogs qtDialogs;
    ale::setDialogs(&qtDialogs);
    ale::installMessageBoxUncaughtHandler();

    ale::AppServices services;
    services.Window1 = []() -> ale::MainWindowAccess * { return &ale::Window1::instance(); };
    services.showWindowIqFilesToProcess = ale::showWindowIqFilesToProcess;

    ale::MainMenuBar::instance();
    ale::App app(services);
    ale::_ApplicationAddMenuHandlers(&app);
    routeQuitSignals(&app);

    bool quitHandled = false;
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &app, [&] {
        if (!quitHandled) {
            quitHandled = true;
            ale::guarded([&] { app.Event_CancelClose(); });
        }
    });
    QTimer::singleShot(0, &app, [&] {
        if (!app.Event_Open())
            QCoreApplication::exit(1);
    });
    const int status = QApplication::exec();
    ale::Window1::destroyInstance();
    return status;
}
