#pragma once
// The program's command line: --help and --version answer and end the
// program; an unknown option, one of Qt's own options without its value and
// any argument that is not an option (a file name) are refused with exit
// status 2; nothing else changes the start. A start without a display ends
// with a message and exit status 1, never the toolkit's abort.

#include <QString>
#include <QStringList>
#include <QtGlobal>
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
// display to answer: the command line is judged without Qt's own options,
// and one of those that ends it without its value ("-platform") is refused.
std::optional<CommandLineAnswer> answerWithoutDisplay(const QStringList &args);

// While one exists, a fatal error of the toolkit (it found no display to
// open, or no platform plugin it could start) ends the program with a
// message saying so (startFailureMessage) and exit status 1 instead of an
// abort. For the construction of the QApplication.
class DisplayStartGuard {
public:
    explicit DisplayStartGuard(const QStringList &args);
    ~DisplayStartGuard();
    DisplayStartGuard(const DisplayStartGuard &) = delete;
    DisplayStartGuard &operator=(const DisplayStartGuard &) = delete;
};

// The message of a start that found no display to show its window on.
QString noDisplayMessage(const QString &program);

// The platform plugins asked for, as the toolkit takes them: the value of
// the last "-platform" (or "--platform") in args, else qpaPlatform (the
// environment's QT_QPA_PLATFORM); several are separated by ';', each may
// carry ":options". Empty when neither names one.
QStringList platformsAsked(const QStringList &args, const QString &qpaPlatform);

// The message of a start that the toolkit ended with toolkitMessage: where a
// platform plugin asked for is not among those the message lists as there
// (or it lists none), the message names the missing plugin and those there
// are; otherwise the start found no display (noDisplayMessage).
QString startFailureMessage(const QString &program, const QStringList &asked, const QString &toolkitMessage);

// argv as a list.
QStringList argumentList(int argc, char **argv);

// Writes the answer's texts and returns its exit status.
int deliver(const CommandLineAnswer &answer);

} // namespace ale
