// Start-up: the command line's --help and --version, the application, the Qt
// dialogs and the exception barrier, then the program's wiring
// (program/Program.h) and the opening event from the event loop. Closing the
// main window, the Quit command, SIGINT and SIGTERM all end in the same quit
// path, which writes the preferences once.

#include "app/App.h"
#include "app/QuitSignals.h"
#include "core/GuardedApplication.h"
#include "core/QtDialogs.h"
#include "program/CommandLine.h"
#include "program/Program.h"
#include "program/ProgramServices.h"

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
    ale::installMessageBoxUncaughtHandler(ale::programDialogs());

    ale::Program program;
    ale::routeQuitSignals(&program.application());
    program.start();
    return QApplication::exec();
}
