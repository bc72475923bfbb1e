// Start-up: the command line's --help and --version, the application, the Qt
// dialogs and the exception barrier, then the program's wiring
// (program/Program.h) and the opening event from the event loop. Closing the
// main window, the Quit command, SIGINT and SIGTERM all end in the same quit
// path, which writes the preferences once.

#include "app/App.h"
#include "core/Dialogs.h"
#include "core/GuardedApplication.h"
#include "core/QtDialogs.h"
#include "program/CommandLine.h"
#include "program/Program.h"

#include <QSocketNotifier>
#include <csignal>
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
    // --help and --version need no display; the rest of the command line is
    // judged once the QApplication has taken Qt's own options out of it.
    if (const auto answer = ale::answerWithoutDisplay(ale::argumentList(argc, argv)))
        return ale::deliver(*answer);
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    ale::GuardedApplication application(argc, argv);
    if (const auto answer = ale::answerCommandLine(QCoreApplication::arguments()))
        return ale::deliver(*answer);
    ale::setProgramIdentity();

    ale::QtDialogs qtDialogs;
    ale::setDialogs(&qtDialogs);
    ale::installMessageBoxUncaughtHandler();

    ale::Program program;
    routeQuitSignals(&program.app());
    program.start();
    return QApplication::exec();
}
