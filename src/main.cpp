// Start-up: the command line's answers, the application, the Qt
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

#include <optional>

int main(int argc, char **argv) {
    // The command line is judged before anything needs a display, without
    // Qt's own options; once the QApplication has taken out the options it
    // really reads, what remains is judged again.
    if (const auto answer = ale::answerWithoutDisplay(ale::argumentList(argc, argv)))
        return ale::deliver(*answer);
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    std::optional<ale::DisplayStartGuard> noDisplay(std::in_place, ale::argumentList(argc, argv));
    ale::GuardedApplication application(argc, argv);
    noDisplay.reset();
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
