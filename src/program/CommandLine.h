#pragma once
// The program's command line: --help and --version answer and end the
// program; an unknown option and any argument that is not an option (a file
// name) are refused with exit status 2; nothing else changes the start.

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

// The command line without Qt's own options (-platform xcb, -style=fusion,
// --reverse, ...), which the QApplication takes out of it.
QStringList withoutQtOptions(const QStringList &args);

// The answer given before the QApplication exists, so that nothing needs a
// display to answer: the command line is judged without Qt's own options.
std::optional<CommandLineAnswer> answerWithoutDisplay(const QStringList &args);

// argv as a list.
QStringList argumentList(int argc, char **argv);

// Writes the answer's texts and returns its exit status.
int deliver(const CommandLineAnswer &answer);

} // namespace ale
