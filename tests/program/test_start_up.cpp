// What happens before the program's window: the command line's answers and
// the identity the program gives its application and windows.
#include "app/App.h"
#include "config/Version.h"
#include "program/CommandLine.h"
#include "program/Program.h"

#include <QApplication>
#include <QIcon>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ale {
namespace {

// Checks what the program says and returns before its main window opens, and the identity it gives
// the application. The parsing and message functions are first called directly with argument
// lists, which covers many cases without starting a process. The built executable is then started
// as a child with a controlled environment, because only that shows the real exit status, the
// standard error output and that the pieces run in the right order. The expected texts are exact
// strings, and the one below is used by both kinds of test, so a change of wording in the program
// must be made here too.
const QString kRefusedRecording =
    QStringLiteral("ale-harrower: Unexpected argument 'recording.wav': recordings are opened with File > "
                   "\"Open I/Q Files...\".\nTry 'ale-harrower --help'.\n");

// One command line and the answer it must get. With answered false the start goes on, and the
// remaining fields are not looked at. An empty outStart demands empty standard output, not just
// any output, and errStart is compared with the whole of standard error.
struct CommandLineCase {
    QStringList args;
    bool answered;
    int exitStatus;
    QString outStart; // what standard output starts with
    QString errStart; // what standard error starts with
};

TEST(CommandLine, AnswersHelpVersionAndUnknownOptionsAndLeavesTheRestToTheStart) {
    // Only the beginning of the help, since it is compared as a prefix; the option list that
    // follows is checked after the table.
    const QString help =
        QStringLiteral("Usage: ale-harrower [options]\n") + App::kLongVersion + App::kAboutNotice;
    const QString version = App::kLongVersion + QLatin1Char('\n');
    const QString unknown =
        QStringLiteral("ale-harrower: Unknown option 'bogus'.\nTry 'ale-harrower --help'.\n");
    const QString argument = kRefusedRecording;
    // The rows fix which answer wins when several apply. A file name or an unknown option is
    // refused with status 2 even beside --help or --version, and -h before --version gives the
    // help. A word after "--" still counts as a file name. The rows that start with a full path
    // show that the texts say ale-harrower whatever path the program was started by.
    const CommandLineCase cases[] = {
        {{QStringLiteral("ale-harrower")}, false, 0, {}, {}},
        // Recordings are opened from the File menu, never from the command line.
        {{QStringLiteral("ale-harrower"), QStringLiteral("recording.wav")}, true, 2, {}, argument},
        {{QStringLiteral("ale-harrower"), QStringLiteral("--help"), QStringLiteral("recording.wav")},
         true,
         2,
         {},
         argument},
        {{QStringLiteral("ale-harrower"), QStringLiteral("--"), QStringLiteral("recording.wav")},
         true,
         2,
         {},
         argument},
        {{QStringLiteral("/usr/bin/ale-harrower"), QStringLiteral("--version")}, true, 0, version, {}},
        {{QStringLiteral("ale-harrower"), QStringLiteral("-v")}, true, 0, version, {}},
        {{QStringLiteral("/opt/x/bin/ale-harrower"), QStringLiteral("--help")}, true, 0, help, {}},
        {{QStringLiteral("ale-harrower"), QStringLiteral("-h"), QStringLiteral("--version")},
         true,
         0,
         help,
         {}},
        {{QStringLiteral("ale-harrower"), QStringLiteral("--bogus")}, true, 2, {}, unknown},
        {{QStringLiteral("ale-harrower"), QStringLiteral("--version"), QStringLiteral("--bogus")},
         true,
         2,
         {},
         unknown},
    };
    for (const CommandLineCase &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const std::optional<CommandLineAnswer> answer = answerCommandLine(c.args);
        // Must be an ASSERT: the lines below dereference the answer, so a missing one has to end
        // the test here.
        ASSERT_EQ(answer.has_value(), c.answered);
        if (!answer)
            continue;
        EXPECT_EQ(answer->exitStatus, c.exitStatus);
        EXPECT_TRUE(answer->out.startsWith(c.outStart)) << answer->out.toStdString();
        // Every string starts with the empty string, so the prefix check alone would pass any
        // output. For --bogus, outStart is empty and this line is what requires standard output to
        // stay empty.
        EXPECT_EQ(answer->out.isEmpty(), c.outStart.isEmpty());
        EXPECT_EQ(answer->err, c.errStart);
    }
    const QString helpText =
        answerCommandLine({QStringLiteral("ale-harrower"), QStringLiteral("--help")})->out;
    EXPECT_TRUE(helpText.contains(QStringLiteral("--version"))) << helpText.toStdString();
    EXPECT_TRUE(helpText.endsWith(QLatin1Char('\n')));
}

// The toolkit's own options have to be dropped together with their values before the program
// judges the rest. Otherwise "-platform offscreen" would be refused, either as an unknown option
// or with "offscreen" taken for a file name.
TEST(CommandLine, IsJudgedWithoutQtsOwnOptionsBeforeTheQApplicationExists) {
    // Each pair holds the arguments given and those left over. An option with a value takes the
    // next word along, so "-display :1" goes entirely, while a flag such as -widgetcount goes
    // alone. The "-style=fusion" form carries its value in the same word, so the word after it is
    // judged by itself.
    const std::pair<QStringList, QStringList> cases[] = {
        {{"a", "-platform", "offscreen", "--version"}, {"a", "--version"}},
        {{"a", "--platform", "xcb", "x.wav"}, {"a", "x.wav"}},
        {{"a", "-style=fusion", "-reverse", "--bogus"}, {"a", "--bogus"}},
        {{"a", "-stylesheet", "s.qss", "-widgetcount", "-display", ":1"}, {"a"}},
        {{"a", "-reverse=1"}, {"a", "-reverse=1"}}, // a flag takes no value
        {{"a", "-platform"}, {"a"}},
        {{"-platform", "-bogus"}, {"-platform", "-bogus"}}, // the program's own name is never an option
    };
    for (const auto &[args, expected] : cases)
        EXPECT_EQ(withoutQtOptions(args), expected) << args.join(QLatin1Char(' ')).toStdString();

    EXPECT_EQ(answerWithoutDisplay({QStringLiteral("ale-harrower"), QStringLiteral("-platform"),
                                    QStringLiteral("offscreen"), QStringLiteral("--version")})
                  ->out,
              App::kLongVersion + QLatin1Char('\n'));
    const auto refused = answerWithoutDisplay({QStringLiteral("ale-harrower"), QStringLiteral("--bogus")});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->exitStatus, 2);
    // Once the toolkit's option and its value are gone only the program name is left, so there is
    // no answer and the start may go on.
    EXPECT_FALSE(answerWithoutDisplay(
        {QStringLiteral("ale-harrower"), QStringLiteral("-platform"), QStringLiteral("offscreen")}));
    // The message must name recording.wav and not offscreen, which shows that the option's value
    // was skipped and the word after it was still judged.
    const auto file = answerWithoutDisplay({QStringLiteral("ale-harrower"), QStringLiteral("-platform"),
                                            QStringLiteral("offscreen"), QStringLiteral("recording.wav")});
    ASSERT_TRUE(file);
    EXPECT_EQ(file->exitStatus, 2);
    EXPECT_EQ(file->err, kRefusedRecording);
}

// Without any display the program still answers its command line: an
// unknown option, a file name or Qt's "-platform" without its value is
// refused with its message and exit status 2; a start that has no display
// to open says so and ends with exit status 1, never with the toolkit's
// abort.
TEST(CommandLine, WithoutADisplayEveryStartEndsWithAMessageAndTheManualsStatus) {
    // Removing the toolkit's options drops a trailing -platform silently, as the table in the test
    // before shows, so this refusal cannot come from the remaining arguments alone.
    const QString refusedPlatform =
        QStringLiteral("ale-harrower: Missing value after '-platform'.\nTry 'ale-harrower --help'.\n");
    // The arguments leave out the program name, which QProcess supplies itself. The two rows
    // without a value differ only in their dashes, because the message repeats the option as it
    // was typed.
    const struct {
        QStringList args;
        int exitCode;
        QString message; // the end of standard error
    } cases[] = {
        {{QStringLiteral("--bogus")},
         2,
         QStringLiteral("ale-harrower: Unknown option 'bogus'.\nTry 'ale-harrower --help'.\n")},
        {{QStringLiteral("recording.wav")}, 2, kRefusedRecording},
        {{QStringLiteral("-platform")}, 2, refusedPlatform},
        {{QStringLiteral("--platform")},
         2,
         QStringLiteral("ale-harrower: Missing value after '--platform'.\nTry 'ale-harrower --help'.\n")},
        {{}, 1, noDisplayMessage(QStringLiteral("ale-harrower"))},
        {{QStringLiteral("-platform"), QStringLiteral("xcb")},
         1,
         noDisplayMessage(QStringLiteral("ale-harrower"))},
    };
    // A temporary home keeps the child away from the settings of whoever runs the tests.
    QTemporaryDir home;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // All three have to go. Either display variable could let the child open a window, and an
        // inherited QT_QPA_PLATFORM=offscreen would let it start with no display at all; it would
        // then keep running until the wait below fails.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(name));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(ALE_HARROWER_EXE), c.args);
        ASSERT_TRUE(program.waitForFinished(60'000));
        // An abort inside the toolkit ends the process by a signal, which QProcess reports as a
        // crash; the exit code means something only after a normal exit.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), c.exitCode);
        const QString standardError = QString::fromLocal8Bit(program.readAllStandardError());
        // A refusal must be the only thing on standard error. When the display is missing, the
        // toolkit may have written lines of its own first, so only the end is compared.
        if (c.exitCode == 2)
            EXPECT_EQ(standardError, c.message);
        else
            EXPECT_TRUE(standardError.endsWith(c.message)) << standardError.toStdString();
    }
}

TEST(CommandLine, APlatformPluginAskedForAndNotThereIsNamedNotTakenForAMissingDisplay) {
    const QStringList program{QStringLiteral("ale-harrower")};
    const auto with = [&](const QStringList &more) { return program + more; };
    // A platform list is split at semicolons and each name loses what follows its colon, so
    // "wayland;xcb:dpi=96" asks for wayland and xcb. A -platform option replaces the environment's
    // list instead of adding to it, and the last such option counts.
    const struct {
        const char *what;
        QStringList args;
        QString qpaPlatform;
        QStringList asked;
    } asking[] = {
        {"nothing", program, {}, {}},
        {"the environment",
         program,
         QStringLiteral("wayland;xcb:dpi=96"),
         {QStringLiteral("wayland"), QStringLiteral("xcb")}},
        {"the command line over the environment",
         with({QStringLiteral("-platform"), QStringLiteral("foo")}),
         QStringLiteral("xcb"),
         {QStringLiteral("foo")}},
        {"the last of two",
         with({QStringLiteral("--platform"), QStringLiteral("a"), QStringLiteral("-platform"),
               QStringLiteral("b")}),
         {},
         {QStringLiteral("b")}},
    };
    for (const auto &c : asking)
        EXPECT_EQ(platformsAsked(c.args, c.qpaPlatform), c.asked) << c.what;

    // The list at the end of this text decides the case: foo is not among "offscreen, xcb", so the
    // plugin is reported as missing, while xcb is there, so its failure is put down to the
    // display.
    const QString fatal =
        QStringLiteral("This application failed to start because no Qt platform plugin could "
                       "be initialized. Reinstalling the application may fix this problem.\n\n"
                       "Available platform plugins are: offscreen, xcb.");
    const QString lead = QStringLiteral("ale-harrower could not start: it has no platform plugin ");
    const QString name = QStringLiteral(". Name one with -platform or QT_QPA_PLATFORM, or neither.\n");
    // A toolkit message without a list of plugins, such as "no plugin", must give "none was found"
    // instead of an empty list.
    const struct {
        const char *what;
        QStringList asked;
        QString toolkitMessage;
        QString message;
    } messages[] = {
        {"a plugin that is not there",
         {QStringLiteral("foo")},
         fatal,
         lead + QStringLiteral("\"foo\" (those there are offscreen, xcb)") + name},
        {"none there at all",
         {QStringLiteral("xcb")},
         QStringLiteral("no plugin"),
         lead + QStringLiteral("\"xcb\" (none was found)") + name},
        {"a plugin there that found no display",
         {QStringLiteral("xcb")},
         fatal,
         noDisplayMessage(QStringLiteral("ale-harrower"))},
        {"none asked for", {}, fatal, noDisplayMessage(QStringLiteral("ale-harrower"))},
    };
    for (const auto &c : messages)
        EXPECT_EQ(startFailureMessage(QStringLiteral("ale-harrower"), c.asked, c.toolkitMessage), c.message)
            << c.what;

    // The program itself, with a display it could use.
    QTemporaryDir home;
    // The same missing plugin is asked for in both ways, first by option and then by environment
    // alone.
    for (const QStringList &args :
         {QStringList{QStringLiteral("-platform"), QStringLiteral("foo")}, QStringList{}}) {
        QProcess started;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Beside the option the environment names offscreen, which would start without trouble, so
        // the first run fails only if the option really overrides it.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                           args.isEmpty() ? QStringLiteral("foo") : QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        started.setProcessEnvironment(environment);
        started.start(QStringLiteral(ALE_HARROWER_EXE), args);
        ASSERT_TRUE(started.waitForFinished(60'000));
        EXPECT_EQ(started.exitCode(), 1);
        const QString standardError = QString::fromLocal8Bit(started.readAllStandardError());
        // The plugins installed differ between machines, so the text is matched only up to where
        // their list begins; offscreen is the one name required in it.
        EXPECT_TRUE(standardError.contains(lead + QStringLiteral("\"foo\" (those there are ")))
            << standardError.toStdString();
        EXPECT_TRUE(standardError.contains(QStringLiteral("offscreen"))) << standardError.toStdString();
        EXPECT_FALSE(standardError.contains(QStringLiteral("found no display")))
            << standardError.toStdString();
    }
}

// These values belong to the whole application object, so they stay set for tests that run later
// in the same process.
TEST(ProgramIdentity, NamesTheProgramItsVersionDesktopEntryAndIcon) {
    setProgramIdentity();
    EXPECT_EQ(QApplication::applicationName(), QStringLiteral(ALE_PRODUCT_TITLE));
    EXPECT_EQ(QApplication::applicationVersion(), QStringLiteral(ALE_VERSION_TEXT));
    EXPECT_EQ(QApplication::desktopFileName(), QStringLiteral(ALE_APP_ID));
    // The icon is drawn from its SVG at any size.
    for (const int size : {16, 48, 256}) {
        // An icon made from fixed-size images is not enlarged beyond its largest one, so getting
        // the full width at 256 as well as at 16 shows that it scales. A null pixmap means that
        // the image could not be loaded or drawn.
        const QPixmap pixmap = QApplication::windowIcon().pixmap(size);
        ASSERT_FALSE(pixmap.isNull()) << size;
        EXPECT_EQ(pixmap.width(), size);
    }
}

} // namespace
} // namespace ale
