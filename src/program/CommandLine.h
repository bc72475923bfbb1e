#pragma once
// The program's command line: --help and --version answer and end the
// program, an unknown option is refused with exit status 2, and anything
// else (file names included) leaves the start as it is.

#include <QString>
#include <QStringList>
#include <optional>

namespace ale {

// What the program says and returns instead of starting.
struct CommandLineAnswer {
    int exitStatus = 0;
    QString out; // for standard output
    QString err; // for standard error
};

// The answer to args (args[0] is the program), or nothing when the program starts.
std::optional<CommandLineAnswer> answerCommandLine(const QStringList &args);

// The answer that can be given before the QApplication exists, which takes
// Qt's own options (-platform, -style, ...) out of the command line: only
// --help and --version alone; any other answer waits for the Qt options to be gone.
std::optional<CommandLineAnswer> answerWithoutDisplay(const QStringList &args);

// argv as a list.
QStringList argumentList(int argc, char **argv);

// Writes the answer's texts and returns its exit status.
int deliver(const CommandLineAnswer &answer);

} // namespace ale
