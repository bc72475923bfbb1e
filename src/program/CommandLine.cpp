#include "program/CommandLine.h"

#include "app/App.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>

namespace ale {
namespace {

// The usage line names the program as it was called, without its folder.
QString helpText(const QCommandLineParser &parser, const QString &program) {
    QString text = parser.helpText();
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    return text.replace(0, lineEnd < 0 ? text.size() : lineEnd,
                        QStringLiteral("Usage: ") + program + QStringLiteral(" [options]"));
}

void write(const QString &text, FILE *stream) {
    if (text.isEmpty())
        return;
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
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
    const QString program =
        args.isEmpty() ? QStringLiteral("ale-harrower") : QFileInfo(args.first()).fileName();
    if (!parser.parse(args))
        return CommandLineAnswer{2, QString(),
                                 program + QStringLiteral(": ") + parser.errorText() +
                                     QStringLiteral("\nTry '") + program + QStringLiteral(" --help'.\n")};
    if (parser.isSet(help))
        return CommandLineAnswer{0, helpText(parser, program), QString()};
    if (parser.isSet(version))
        return CommandLineAnswer{0, App::kLongVersion + QLatin1Char('\n'), QString()};
    return std::nullopt;
}

std::optional<CommandLineAnswer> answerWithoutDisplay(const QStringList &args) {
    std::optional<CommandLineAnswer> answer = answerCommandLine(args);
    if (answer && answer->exitStatus != 0)
        return std::nullopt;
    return answer;
}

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
