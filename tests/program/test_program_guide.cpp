// The guide in README.md followed as a new user follows it, in its order and
// from the settings of a first start, with every input and every promised
// line taken from the guide's own text: the sample recording shows the five
// lines listed; the callsign steps then annotate the sample's first message;
// the replay example shows its four words and its message. The manual
// page's replay example, copied from the page as it is shown (indented),
// gives its message too, and the sample opened after it still shows all
// five lines.

#include "ProgramEndToEnd.h"

#include "app/PrefsFile.h"
#include "mainwindow/Window1.h"
#include "program/ProgramDriver.h"
#include "settings/WindowPreferences.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ale::e2e {
namespace {

// Generous: a hang fails the test, speed is never asserted.
constexpr int kRunTimeoutMs = 600'000;
// A rendered manual page shows its text, examples included, indented by this much.
constexpr int kManualPageIndent = 7;

QString sourceFile(const char *name) {
    return readAll(QStringLiteral(ALE_SOURCE_DIR "/") + QLatin1String(name));
}

// Where the words of `anchor` stand in `text`, however its lines are broken; -1 when nowhere.
qsizetype find(const QString &text, const QString &anchor) {
    QStringList words = anchor.split(QLatin1Char(' '));
    for (QString &word : words)
        word = QRegularExpression::escape(word);
    return text.indexOf(QRegularExpression(words.join(QStringLiteral("\\s+"))));
}

// The lines of the first indented block (a Markdown code block) after `anchor`.
QStringList blockAfter(const QString &text, const QString &anchor) {
    const qsizetype at = find(text, anchor);
    if (at < 0)
        return {};
    QStringList block;
    for (const QString &line : text.mid(at).split(QLatin1Char('\n')).mid(1)) {
        if (line.startsWith(QStringLiteral("    ")))
            block << line.mid(4);
        else if (!block.isEmpty())
            break;
    }
    return block;
}

// The first `code` span after `anchor`.
QString codeAfter(const QString &text, const QString &anchor) {
    const qsizetype at = find(text, anchor);
    const qsizetype open = at < 0 ? -1 : text.indexOf(QLatin1Char('`'), at);
    const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('`'), open + 1);
    return close < 0 ? QString() : text.mid(open + 1, close - open - 1);
}

// The example blocks (.EX to .EE) of a manual page as the rendered page shows
// them: escapes resolved, every line indented.
std::vector<QStringList> manualPageExamples(const QString &page) {
    std::vector<QStringList> examples;
    QStringList *open = nullptr;
    for (const QString &line : page.split(QLatin1Char('\n'))) {
        if (line == QStringLiteral(".EX")) {
            open = &examples.emplace_back();
        } else if (line == QStringLiteral(".EE")) {
            open = nullptr;
        } else if (open) {
            *open << QString(kManualPageIndent, QLatin1Char(' ')) +
                         QString(line).replace(QStringLiteral("\\-"), QStringLiteral("-"));
        }
    }
    return examples;
}

// The message lines of a decode-area text (word lines and notes left out).
QStringList messageList(const QString &text) {
    return text.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^\\[")));
}
// Lines as one text, for comparing and printing.
std::string lines(const QStringList &list) { return list.join(QLatin1Char('\n')).toStdString(); }
std::string messageLines(const QString &text) { return lines(messageList(text)); }

class ProgramGuide : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFile::exists(QStringLiteral(ALE_SAMPLE_RECORDING)));
        useBuiltDecoderLibrary();
        settings = firstRunSettings(callsignFolderDefault());
        settings.noUpdateCheck = true;
    }
    void TearDown() override { QDir(callsignFolderDefault()).removeRecursively(); }

    // The README's callsign steps: Callsigns > "Rescan Files", "Load All",
    // then "Print Details Also" in the settings window.
    static void loadEveryCallsignFileWithDetails(ProgramDriver &program) {
        ASSERT_TRUE(program.choose(QStringLiteral("CallsignsRescanFiles")));
        ASSERT_TRUE(program.choose(QStringLiteral("CallsignsSelectAll")));
        ASSERT_TRUE(program.choose(QStringLiteral("EditSettings")));
        WindowPreferences *window = WindowPreferences::openWindow();
        ASSERT_NE(window, nullptr);
        window->PopupMenuLookupCallsigns()->setCurrentIndex(
            window->PopupMenuLookupCallsigns()->findText(QStringLiteral("Print Details Also")));
        window->close();
    }

    // "Open I/Q Files..." with the sample; returns what the decode area gained.
    QString openSample(ProgramDriver &program) {
        const qsizetype before = program.decodeText().size();
        EXPECT_TRUE(program.openIqFiles({QStringLiteral(ALE_SAMPLE_RECORDING)}));
        EXPECT_TRUE(program.runUntil([&] { return program.idle(); }, kRunTimeoutMs));
        return program.decodeText().mid(before);
    }
    // "Feed Decodes..." with a file of these lines; returns what the decode area gained.
    QString feed(ProgramDriver &program, const QStringList &fileLines) {
        const QString path = dir.filePath(QStringLiteral("replay.txt"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((fileLines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        file.close();
        const qsizetype before = program.decodeText().size();
        program.dialogs().openFileAnswers.push_back({path});
        EXPECT_TRUE(program.choose(QStringLiteral("FileFeedDecodes")));
        return program.decodeText().mid(before);
    }

    const QString readme = sourceFile("README.md");
    QTemporaryDir dir;
    Settings settings;
};

TEST_F(ProgramGuide, TheReadmesStepsInItsOrderShowWhatItPromises) {
    const QStringList sampleLines = blockAfter(readme, QStringLiteral("the decode area shows"));
    ASSERT_EQ(sampleLines.size(), 5);
    ProgramDriver program(settings);
    ASSERT_TRUE(program.waitOpened(60'000));
    EXPECT_EQ(messageLines(openSample(program)), lines(sampleLines));

    // Callsign files: the example line into the folder, then the steps in order.
    const QStringList callsignLine = blockAfter(readme, QStringLiteral("such as (`<tab>`"));
    ASSERT_EQ(callsignLine.size(), 1);
    const QDir callsigns(callsignFolderDefault());
    ASSERT_TRUE(callsigns.mkpath(QStringLiteral(".")));
    QFile file(callsigns.filePath(QStringLiteral("example.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QString(callsignLine.front()).replace(QStringLiteral("<tab>"), QStringLiteral("\t")).toUtf8());
    file.close();
    loadEveryCallsignFileWithDetails(program);
    ASSERT_TRUE(program.choose(QStringLiteral("EditClearParsers")));
    const QString annotated = codeAfter(readme, QStringLiteral("show its first message as"));
    EXPECT_TRUE(annotated.startsWith(QStringLiteral("TO ABC | TIS XYZ {"))) << annotated.toStdString();
    const QStringList again = messageList(openSample(program));
    ASSERT_EQ(again.size(), sampleLines.size());
    // The annotation ends in a blank, which the line shows as nothing.
    EXPECT_EQ(again.front().trimmed().toStdString(),
              (sampleLines.front().section(QStringLiteral("] "), 0, 0) + QStringLiteral("] ") + annotated)
                  .toStdString());

    // The replay example: its four words, then its message.
    const QStringList replayFile = blockAfter(readme, QStringLiteral("This file"));
    const QStringList promised = blockAfter(readme, QStringLiteral("at the settings of a first start:"));
    ASSERT_EQ(replayFile.size(), 7);
    ASSERT_EQ(promised.size(), 1);
    const QStringList shown = feed(program, replayFile).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(shown.size(), 5);
    EXPECT_EQ(shown.mid(0, 4).filter(QStringLiteral(": TO BEN")).size(), 2);
    EXPECT_EQ(shown.mid(0, 4).filter(QStringLiteral(": TIS AMY")).size(), 2);
    EXPECT_EQ(shown.back().toStdString(), promised.front().toStdString());
}

TEST_F(ProgramGuide, TheManualPagesReplayExampleCopiedFromThePageThenTheSample) {
    const std::vector<QStringList> examples = manualPageExamples(sourceFile("dist/ale-harrower.1.in"));
    ASSERT_EQ(examples.size(), 2);
    ASSERT_EQ(examples[1].size(), 1);
    ProgramDriver program(settings);
    ASSERT_TRUE(program.waitOpened(60'000));
    EXPECT_EQ(messageLines(feed(program, examples[0])), examples[1].front().trimmed().toStdString());
    EXPECT_EQ(messageLines(openSample(program)),
              lines(blockAfter(readme, QStringLiteral("the decode area shows"))));
}

// A callsign file as a Windows editor saves it (marked as UTF-8) with one
// line typed in Windows-1252 is loaded through the Callsigns menu, and
// what its lines say shows with the README's replay example.
TEST_F(ProgramGuide, CallsignFileMarkedAsUtf8WithAWindowsLineIsLoadedFromTheMenu) {
    const QDir callsigns(callsignFolderDefault());
    ASSERT_TRUE(callsigns.mkpath(QStringLiteral(".")));
    QFile file(callsigns.filePath(QStringLiteral("windows.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xEF\xBB\xBF"
               "BEN\tNorth Net\tStation 1\r\n"
               "AMY\tCaf\xE9 Net\tStation 2\r\n");
    file.close();
    ProgramDriver program(settings);
    ASSERT_TRUE(program.waitOpened(60'000));
    loadEveryCallsignFileWithDetails(program);
    const QStringList shown = messageList(feed(program, blockAfter(readme, QStringLiteral("This file"))));
    ASSERT_EQ(shown.size(), 1) << program.decodeText().toStdString();
    EXPECT_TRUE(shown.front().contains(QStringLiteral("{ Caf\u00e9 Net Station 2")))
        << shown.front().toStdString();
    EXPECT_FALSE(program.decodeText().contains(QStringLiteral("not a text file")));
}

} // namespace
} // namespace ale::e2e
