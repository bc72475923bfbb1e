/*
 * Settles the command line before the program has a window and turns a fatal toolkit error during
 * start-up into a readable message. answerWithoutDisplay strips Qt's options with splitQtOptions
 * and hands the rest to answerCommandLine. An empty optional lets the program start; an answer is
 * meant for deliver, which prints it and returns the exit status. DisplayStartGuard fills the
 * static variables below and installs fatalEndsStart, which reads them to build its text through
 * startFailureMessage. Those variables are shared by the whole process, so only one guard may
 * exist at a time.
 */
#include "program/CommandLine.h"

#include "app/App.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

namespace ale {
namespace {

// The usage line names the program as it was called, without its folder.
QString helpText(const QCommandLineParser &parser, const QString &program) {
    // Only the parser's first line is swapped, so the description and the option list below it
    // stay. Text without a line break is replaced whole.
    QString text = parser.helpText();
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    return text.replace(0, lineEnd < 0 ? text.size() : lineEnd,
                        QStringLiteral("Usage: ") + program + QStringLiteral(" [options]"));
}

// Qt's own command-line options (QGuiApplication, QApplication and the X11
// platform), which the QApplication takes out of the command line.
const QStringList kQtOptionsWithValue = {QStringLiteral("platform"),
                                         QStringLiteral("platformpluginpath"),
                                         QStringLiteral("platformtheme"),
                                         QStringLiteral("plugin"),
                                         QStringLiteral("qwindowgeometry"),
                                         QStringLiteral("qwindowicon"),
                                         QStringLiteral("qwindowtitle"),
                                         QStringLiteral("session"),
                                         QStringLiteral("display"),
                                         QStringLiteral("geometry"),
                                         QStringLiteral("title"),
                                         QStringLiteral("icon"),
                                         QStringLiteral("name"),
                                         QStringLiteral("visual"),
                                         QStringLiteral("style"),
                                         QStringLiteral("stylesheet"),
                                         QStringLiteral("qmljsdebugger"),
                                         QStringLiteral("dialogs"),
                                         QStringLiteral("fontengine")};
// These take no value: splitQtOptions drops "-sync", but keeps "-sync=1", which then reaches the
// parser like any other option.
const QStringList kQtFlags = {QStringLiteral("reverse"),     QStringLiteral("widgetcount"),
                              QStringLiteral("testability"), QStringLiteral("nograb"),
                              QStringLiteral("dograb"),      QStringLiteral("sync")};

// Empty text leaves the stream untouched, so an answer that fills only one of its two texts writes
// to one stream only.
void write(const QString &text, FILE *stream) {
    if (text.isEmpty())
        return;
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// The file name part of args[0], so "/usr/bin/abc" gives "abc"; an empty list falls back to a
// fixed name.
QString programName(const QStringList &args) {
    return args.isEmpty() ? QStringLiteral("ale-harrower") : QFileInfo(args.first()).fileName();
}

// Fills only the error text, so standard output stays empty for a caller that reads it.
CommandLineAnswer refusal(const QString &program, const QString &reason) {
    return CommandLineAnswer{2, QString(),
                             program + QStringLiteral(": ") + reason + QStringLiteral("\nTry '") + program +
                                 QStringLiteral(" --help'.\n")};
}

// A Qt message handler is a plain function pointer and can't carry data of its own, so what
// fatalEndsStart needs is kept in these variables.
QString startProgram;       // the name a fatal toolkit error is reported under
QStringList startPlatforms; // the platform plugins that start asked for
QtMessageHandler previousHandler = nullptr;

void fatalEndsStart(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    // Warnings and other messages that aren't fatal go on to the handler that was there before;
    // with none, they are dropped.
    if (type != QtFatalMsg) {
        if (previousHandler)
            previousHandler(type, context, message);
        return;
    }
    std::fputs(startFailureMessage(startProgram, startPlatforms, message).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    // Qt aborts once a handler returns from a fatal message, so the process has to end here. _Exit
    // runs no static destructors or atexit functions, which could touch a half-built application;
    // it need not flush streams either, hence the flush above.
    std::_Exit(1);
}

} // namespace

std::optional<CommandLineAnswer> answerCommandLine(const QStringList &args) {
    QCommandLineParser parser;
    parser.setApplicationDescription(App::kLongVersion + App::kAboutNotice);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and exits."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version and exits."));
    parser.addOption(help);
    parser.addOption(version);
    const QString program = programName(args);
    const auto refused = [&](const QString &reason) { return refusal(program, reason); };
    // parse() reports an error by its return value, where process() would print and exit by
    // itself. Errors and stray arguments are judged before the two options, so "--help abc.wav" is
    // refused with status 2 instead of showing the help.
    if (!parser.parse(args))
        return refused(parser.errorText());
    // Recordings are chosen in the window; a file named here would otherwise
    // be ignored without a word.
    if (!parser.positionalArguments().isEmpty())
        return refused(QStringLiteral("Unexpected argument '") + parser.positionalArguments().constFirst() +
                       QStringLiteral("': recordings are opened with File > \"Open I/Q Files...\"."));
    // Help is looked at first, so "-v -h" shows the help.
    if (parser.isSet(help))
        return CommandLineAnswer{0, helpText(parser, program), QString()};
    if (parser.isSet(version))
        return CommandLineAnswer{0, App::kLongVersion + QLatin1Char('\n'), QString()};
    return std::nullopt;
}

namespace {

// The command line without Qt's own options; missing, when given, receives
// one of them that ends the line without its value ("-platform").
QStringList splitQtOptions(const QStringList &args, std::optional<QString> *missing) {
    QStringList kept;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        // The program's own name is kept whatever it looks like, and so are words without a dash,
        // which answerCommandLine later refuses as unexpected arguments.
        if (i == 0 || !arg.startsWith(QLatin1Char('-'))) {
            kept.append(arg);
            continue;
        }
        // Qt reads "--name" as "-name", and some options as "-name=value".
        QString name = arg.startsWith(QLatin1String("--")) ? arg.mid(2) : arg.mid(1);
        // Cuts "style=fusion" down to "style" for the lookups and remembers that the value came
        // with it.
        const qsizetype equals = name.indexOf(QLatin1Char('='));
        const bool valueAttached = equals >= 0;
        if (valueAttached)
            name.truncate(equals);
        if (kQtFlags.contains(name) && !valueAttached)
            continue;
        if (kQtOptionsWithValue.contains(name)) {
            // A value that isn't attached is the next argument, whatever it looks like, and ++i
            // steps over it. From "abc -style fusion -h" the result is "abc -h". When the option
            // is last, i reaches args.size(), its name is reported if the caller asked for it, and
            // the loop ends.
            if (!valueAttached && ++i >= args.size() && missing)
                *missing = arg; // the value should follow
            continue;
        }
        // Options Qt doesn't know stay in the list, so that the parser can accept or refuse them.
        kept.append(arg);
    }
    return kept;
}

} // namespace

QStringList withoutQtOptions(const QStringList &args) { return splitQtOptions(args, nullptr); }

std::optional<CommandLineAnswer> answerWithoutDisplay(const QStringList &args) {
    std::optional<QString> missing;
    // A missing value must be caught here: splitQtOptions drops the option itself, so
    // answerCommandLine would never see it.
    const QStringList withoutQt = splitQtOptions(args, &missing);
    if (missing)
        return refusal(programName(args),
                       QStringLiteral("Missing value after '") + *missing + QStringLiteral("'."));
    return answerCommandLine(withoutQt);
}

QString noDisplayMessage(const QString &program) {
    return program + QStringLiteral(" could not start: it found no display to show its window on. Start it "
                                    "in a desktop session, or with DISPLAY or WAYLAND_DISPLAY naming a "
                                    "display it may open.\n");
}

namespace {

// The plugins the toolkit's fatal message lists as there, in its words
// "Available platform plugins are: a, b, c."; nothing when it lists none.
QStringList platformsThere(const QString &toolkitMessage) {
    static const QString lead = QStringLiteral("Available platform plugins are: ");
    const qsizetype at = toolkitMessage.indexOf(lead);
    if (at < 0)
        return {};
    // Takes the rest of that line only and drops the closing full stop, so "xcb, wayland." gives
    // "xcb" and "wayland".
    QString list = toolkitMessage.mid(at + lead.size()).section(QLatin1Char('\n'), 0, 0).trimmed();
    if (list.endsWith(QLatin1Char('.')))
        list.chop(1);
    return list.split(QStringLiteral(", "), Qt::SkipEmptyParts);
}

} // namespace

QStringList platformsAsked(const QStringList &args, const QString &qpaPlatform) {
    QString asked = qpaPlatform;
    // Stops one short of the end, so an option without a value is ignored. A later option
    // overwrites an earlier one, and ++i keeps a value from being read as an option itself.
    for (qsizetype i = 1; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("-platform") || args[i] == QLatin1String("--platform"))
            asked = args[++i];
    QStringList names;
    // "wayland;xcb:abc" gives "wayland" and "xcb"; the part after the colon is dropped because the
    // toolkit's list has bare names.
    for (const QString &plugin : asked.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        names.append(plugin.section(QLatin1Char(':'), 0, 0));
    return names;
}

QString startFailureMessage(const QString &program, const QStringList &asked, const QString &toolkitMessage) {
    const QStringList there = platformsThere(toolkitMessage);
    QStringList missing;
    // One absent plugin is enough for the plugin message, even where another one asked for is
    // there. With "xcb" and "abc" asked for and only "xcb" listed, the message names "abc" and
    // gives "xcb" as the one there. When the toolkit lists none, each name asked for counts as
    // missing.
    for (const QString &name : asked)
        if (!there.contains(name))
            missing.append(QLatin1Char('"') + name + QLatin1Char('"'));
    // Also the way out when no plugin was asked for by name.
    if (missing.isEmpty())
        return noDisplayMessage(program);
    const QString plugins = there.isEmpty()
                                ? QStringLiteral("none was found")
                                : QStringLiteral("those there are ") + there.join(QStringLiteral(", "));
    return program + QStringLiteral(" could not start: it has no platform plugin ") +
           missing.join(QStringLiteral(" or ")) + QStringLiteral(" (") + plugins +
           QStringLiteral("). Name one with -platform or QT_QPA_PLATFORM, or neither.\n");
}

DisplayStartGuard::DisplayStartGuard(const QStringList &args) {
    // The names are set before the handler goes in, since a fatal message may arrive as soon as it
    // is installed. A second guard inside the first would save fatalEndsStart as its own previous
    // handler, and passing a message on would then call itself without end.
    startProgram = programName(args);
    startPlatforms = platformsAsked(args, qEnvironmentVariable("QT_QPA_PLATFORM"));
    previousHandler = qInstallMessageHandler(fatalEndsStart);
}

// From here on a fatal message is handled as it was before the guard.
DisplayStartGuard::~DisplayStartGuard() { qInstallMessageHandler(previousHandler); }

// Decodes with the locale's encoding, the counterpart of toLocal8Bit in the messages written out.
QStringList argumentList(int argc, char **argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    return args;
}

int deliver(const CommandLineAnswer &answer) {
    write(answer.out, stdout);
    write(answer.err, stderr);
    return answer.exitStatus;
}

} // namespace ale
