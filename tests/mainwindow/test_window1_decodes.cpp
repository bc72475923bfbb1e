// The main window's decode log, decode replay, decode-area appearance and
// clearing, driven through its menu commands.

#include "MainWindowTestSupport.h"

#include "menus/FontSizeItems.h"
#include "search/FrequencyList.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <cerrno>

namespace ale::test {
namespace {

const QStringList kChannels{QStringLiteral("-7100000"), QStringLiteral("7100000"),
                            QStringLiteral("14109000")};

// A call on channel 1 closed by the time-out, and a line for a channel the
// list does not have.
QStringList callLines(double t0) {
    return {decodeLine(t0, 1, 2, "ABC"), decodeLine(t0 + 1, 1, 5, "XYZ"), decodeLine(t0 + 2, 9, 2, "KLM"),
            decodeLine(t0 + 10, 0, 3, "DEF")};
}

class DecodesTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        settings.prefsEndOfTxDeadTime = 4;
    }
    void feed(const QStringList &lines, const QString &name = QStringLiteral("replay.txt")) {
        dialogs.openFileAnswers.push_back({writeFile(dir, name, replayText(kChannels, lines).toUtf8())});
        choose("FileFeedDecodes");
    }
    void startLogging(const QString &path) {
        dialogs.saveFileAnswers.push_back(path);
        choose("FileStartLogging");
    }
};

TEST_F(DecodesTest, TheLogHoldsExactlyTheDecodeAndMessageLinesShownWhileItIsOpen) {
    settings.prefsParseAleWordsOnly = true; // the replay shows raw lines anyway
    Window1 &w = open();
    feed(callLines(kStart - 100)); // before the log: never written later
    const QString logPath = writeFile(dir, QStringLiteral("log.txt"), "earlier\n");
    startLogging(logPath);
    ASSERT_TRUE(w.outputLoggingStream().isOpen());
    w.TextAreaDecode()->clear();
    feed(callLines(kStart));
    const QString shown = area();
    EXPECT_TRUE(shown.contains(QStringLiteral("7100.0 USB: TO ABC\n")));
    EXPECT_EQ(shown.count(QStringLiteral("] TO ABC | TIS XYZ\n")), 1) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Invalid channel number: 9\n")));
    QString expected = QStringLiteral("earlier\n");
    for (const QString &line : shown.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QStringLiteral("Invalid channel number")))
            expected += line + QLatin1Char('\n');
    EXPECT_EQ(readFile(logPath), expected);

    choose("FileStopLogging");
    EXPECT_FALSE(w.outputLoggingStream().isOpen());
    feed(callLines(kStart + 100));
    EXPECT_EQ(readFile(logPath), expected) << "nothing after Stop Logging";
    run("FileStopLogging"); // with no log open: nothing happens
    EXPECT_FALSE(w.outputLoggingStream().isOpen());
}

// A name typed without a suffix is logged to with ".txt", the files "Feed
// Decodes..." shows; an existing file of that name, which the dialog did not
// ask about, is appended to only when the user says so.
TEST_F(DecodesTest, StartLoggingAddsTxtToANameTypedWithoutASuffix) {
    Window1 &w = open();
    const QString typed = dir.filePath(QStringLiteral("night"));
    const QString named = dir.filePath(QStringLiteral("night.txt"));
    startLogging(typed);
    ASSERT_TRUE(w.outputLoggingStream().isOpen());
    EXPECT_EQ(w.outputLoggingStream().path(), named);
    EXPECT_FALSE(QFile::exists(typed));
    EXPECT_TRUE(dialogs.dialogSpecs.isEmpty());
    feed(callLines(kStart));
    choose("FileStopLogging");
    const QString logged = readFile(named);
    ASSERT_FALSE(logged.isEmpty());

    // "night.txt" exists now: Cancel starts no log, Append adds to its end.
    for (const DialogChoice choice : {DialogChoice::Cancel, DialogChoice::Action}) {
        dialogs.choices.push_back(choice);
        startLogging(typed);
        EXPECT_EQ(w.outputLoggingStream().isOpen(), choice == DialogChoice::Action);
    }
    ASSERT_EQ(dialogs.dialogSpecs.size(), 2);
    EXPECT_EQ(dialogs.dialogSpecs[0].message,
              QStringLiteral("\"night.txt\" already exists. Do you want to append to it?"));
    EXPECT_EQ(dialogs.dialogSpecs[0].actionButton, QStringLiteral("Append"));
    EXPECT_EQ(dialogs.dialogSpecs[0].cancelButton, QStringLiteral("Cancel"));
    EXPECT_EQ(w.outputLoggingStream().path(), named);
    feed(callLines(kStart + 100));
    choose("FileStopLogging");
    EXPECT_TRUE(readFile(named).startsWith(logged)) << "appended to, never replaced";

    // A suffix of its own, or a file that exists as chosen (a log kept
    // without a suffix), is logged to as it is, without a question.
    const QString kept = writeFile(dir, QStringLiteral("kept"), "earlier\n");
    for (const QString &chosen : {dir.filePath(QStringLiteral("night.log")), kept}) {
        startLogging(chosen);
        EXPECT_EQ(w.outputLoggingStream().path(), chosen);
        choose("FileStopLogging");
    }
    EXPECT_EQ(dialogs.dialogSpecs.size(), 2);
    EXPECT_EQ(readFile(kept), QStringLiteral("earlier\n"));
}

// A sounding TWAS EVA extended by a DATA word of three NULs, and a call whose
// extension holds a line feed and a carriage return: the decode area and the
// log show every control character by name, and each word and message keeps
// a line of its own.
TEST_F(DecodesTest, ControlCharactersInWordsNeitherCutNorBreakALine) {
    Window1 &w = open();
    const QString logPath = dir.filePath(QStringLiteral("log.txt"));
    startLogging(logPath);
    w.TextAreaDecode()->clear();
    feed({decodeLine(kStart, 1, 3, "EVA"), decodeLine(kStart + 0.4, 1, 0, "\0\0\0"),
          decodeLine(kStart + 10, 2, 2, "ABC"), decodeLine(kStart + 10.4, 2, 0, "\n\r\t")});
    const QString shown = area();
    const QStringList expected{"2023-11-14-22:13:20 7100.0 USB: TWAS EVA",
                               "2023-11-14-22:13:20 7100.0 USB: DATA <NUL><NUL><NUL>",
                               "2023-11-14-22:13:30 14109.0 USB: TO ABC",
                               "2023-11-14-22:13:30 14109.0 USB: DATA <LF><CR><HT>",
                               "[7100.0 USB 2023-11-14 22:13:25 00] TWAS EVA<NUL><NUL><NUL>",
                               "[14109.0 USB 2023-11-14 22:13:31 00] TO ABC<LF><CR><HT>"};
    QStringList lines = shown.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.takeLast(), QString()) << "the area ends with a line end";
    EXPECT_EQ(lines.size(), expected.size()) << shown.toStdString();
    for (const QString &line : expected)
        EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << shown.toStdString();
    EXPECT_EQ(readFile(logPath), shown);
}

// The first two example blocks of a section of a guide: in Markdown the
// lines indented by four blanks, in the manual page those between .EX and
// .EE, with roff's escapes taken out.
QStringList exampleBlocks(const QString &path, const QString &heading, bool roff) {
    QFile file(QStringLiteral(ALE_SOURCE_DIR "/") + path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    QStringList blocks;
    QString block;
    bool inside = false;
    for (const QString &line : text.mid(text.indexOf(heading)).split(QLatin1Char('\n'))) {
        if (roff && line == QStringLiteral(".EX")) {
            inside = true;
        } else if (roff && line == QStringLiteral(".EE")) {
            blocks << block;
            block.clear();
            inside = false;
        } else if (roff && inside) {
            block += QString(line).remove(QLatin1Char('\\')) + QLatin1Char('\n');
        } else if (!roff && line.startsWith(QStringLiteral("    "))) {
            block += line.mid(4) + QLatin1Char('\n');
        } else if (!roff && !block.isEmpty()) {
            blocks << block;
            block.clear();
        }
        if (blocks.size() == 2)
            break;
    }
    return blocks;
}

// The guide's example of a decode replay file (README and manual page alike)
// shows what the guide says it shows.
TEST_F(MainWindowTest, TheGuidesReplayExampleShowsWhatItSays) {
    const QStringList readme =
        exampleBlocks(QStringLiteral("README.md"), QStringLiteral("**Replaying decodes.**"), false);
    ASSERT_EQ(readme.size(), 2);
    EXPECT_EQ(exampleBlocks(QStringLiteral("dist/ale-harrower.1.in"), QStringLiteral(".SS Replaying decodes"),
                            true),
              readme);
    open();
    dialogs.openFileAnswers.push_back({writeFile(dir, QStringLiteral("replay.txt"), readme[0].toUtf8())});
    choose("FileFeedDecodes");
    const QStringList shown = area().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(shown.size(), 5) << area().toStdString();
    EXPECT_EQ(shown.last() + QLatin1Char('\n'), readme[1]);
}

TEST_F(DecodesTest, AFailedLogWriteIsReportedOnceAndEndsTheLog) {
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    Window1 &w = open();
    startLogging(QStringLiteral("/dev/full"));
    ASSERT_TRUE(w.outputLoggingStream().isOpen());
    feed(callLines(kStart));
    EXPECT_EQ(area().count(QStringLiteral("Could not write logging file ")), 1) << area().toStdString();
    EXPECT_EQ(area().count(QStringLiteral("\nError: ")), 1);
    EXPECT_FALSE(w.outputLoggingStream().isOpen());
    MainMenuBar::instance().updateEnabling(&w);
    EXPECT_TRUE(item("FileStartLogging")->isEnabled());
}

TEST_F(DecodesTest, LogFilesThatWillNotOpenAndTheAutomaticLog) {
    Settings &s = settings;
    s.prefsAutoLog = true;
    s.prefsAutoLoggingFilePath = dir.path(); // a folder: will not open
    Window1 &w = open();
    EXPECT_FALSE(w.outputLoggingStream().isOpen());
    // The line names the file; the error is the system's.
    EXPECT_TRUE(area().startsWith(QStringLiteral("Could not open logging file ") +
                                  QDir::toNativeSeparators(dir.path()) + QStringLiteral("\nError: ") +
                                  QString::number(EISDIR) + QLatin1Char(' ')))
        << area().toStdString();

    // A manual log on A, then the automatic log on B: later lines go to B only.
    const QString a = dir.filePath(QStringLiteral("a.txt"));
    const QString b = dir.filePath(QStringLiteral("b.txt"));
    startLogging(a);
    s.prefsAutoLoggingFilePath = b;
    w.OpenAutoLoggingFile();
    feed(callLines(kStart));
    EXPECT_EQ(readFile(a), QString());
    EXPECT_TRUE(readFile(b).contains(QStringLiteral("TO ABC | TIS XYZ")));
    // Switched off, or no file: the open log stays open.
    s.prefsAutoLog = false;
    w.OpenAutoLoggingFile();
    s.prefsAutoLog = true;
    s.prefsAutoLoggingFilePath.clear();
    w.OpenAutoLoggingFile();
    EXPECT_EQ(w.outputLoggingStream().path(), b);

    // "Start Logging..." on a file that will not open names it; no log is
    // open afterwards, though one was before.
    w.TextAreaDecode()->clear();
    const QString folder = writeFile(dir, QStringLiteral("x.txt"), "") + QStringLiteral("/inside.txt");
    dialogs.saveFileAnswers.push_back(folder);
    run("FileStartLogging");
    EXPECT_FALSE(w.outputLoggingStream().isOpen());
    EXPECT_TRUE(area().startsWith(QStringLiteral(
        "Could not open logging file inside.txt perhaps it is opened in another application?\nError: ")))
        << area().toStdString();
    // Cancelled dialogs change nothing.
    const QString before = area();
    choose("FileStartLogging");
    choose("FileFeedDecodes");
    EXPECT_EQ(area(), before);
    EXPECT_FALSE(w.outputLoggingStream().isOpen());
}

TEST_F(DecodesTest, RecordingsAreKeptWhileALogThatWasAskedForHasFailed) {
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    Settings &s = settings;
    s.prefsDeleteAfterProcessing = true;
    s.prefsAutoLog = true;
    s.prefsAutoLoggingFilePath = dir.filePath(QStringLiteral("no such folder/log.txt"));
    Window1 &w = open();
    EXPECT_NE(w.decodeLogFailure(), 0u) << area().toStdString();
    // Processes one recording to its end; true when it was deleted.
    auto processedAndDeleted = [&] {
        const QString path = writeQuietRecording(dir, 2);
        dialogs.openFileAnswers.push_back({path});
        choose("FileOpenIQFiles");
        w.TimerStatus_Action();
        for (int i = 0; i < 100 && w.TimerDataFeed()->isActive(); ++i)
            w.TimerDataFeed_Action();
        EXPECT_FALSE(w.TimerDataFeed()->isActive());
        return !QFileInfo::exists(path);
    };
    const QString held =
        QStringLiteral("Recordings are not deleted while the decode log cannot be written: kept ");
    EXPECT_FALSE(processedAndDeleted()) << "the automatic log would not open";
    EXPECT_FALSE(processedAndDeleted());
    EXPECT_EQ(area().count(held), 2) << "every kept recording is named: " << area().toStdString();

    // The automatic log switched off: logging is no longer asked for.
    s.prefsAutoLog = false;
    w.OpenAutoLoggingFile();
    EXPECT_EQ(w.decodeLogFailure(), 0u);
    EXPECT_TRUE(processedAndDeleted());

    // A log whose write fails holds deletions back until a log opens again.
    startLogging(QStringLiteral("/dev/full"));
    feed(callLines(kStart));
    EXPECT_FALSE(w.outputLoggingStream().isOpen());
    EXPECT_FALSE(processedAndDeleted());
    EXPECT_EQ(area().count(held), 3);
    startLogging(dir.filePath(QStringLiteral("good.txt")));
    EXPECT_EQ(w.decodeLogFailure(), 0u);
    EXPECT_TRUE(processedAndDeleted());
}

TEST_F(DecodesTest, AReplayInstallsItsChannelListButLeavesAFedRecordingItsOwn) {
    Window1 &w = open();
    feed(callLines(kStart));
    EXPECT_EQ(w.numberOfFrequencyEntries(), 3);
    EXPECT_EQ(w.pipeline()->frequencyList().entry(0), -7100000.0);

    dialogs.openFileAnswers.push_back({writeQuietRecording(dir, 5)});
    choose("FileOpenIQFiles");
    w.TimerStatus_Action();
    ASSERT_TRUE(w.TimerDataFeed()->isActive()) << area().toStdString();
    const FrequencyList recordingList = w.pipeline()->frequencyList();
    ASSERT_GT(recordingList.numberOfFrequencyEntries(), 3);
    feed(callLines(kStart + 100));
    EXPECT_EQ(w.pipeline()->frequencyList().data(), recordingList.data()) << "the recording keeps its list";
    EXPECT_EQ(area().count(QStringLiteral("] TO ABC | TIS XYZ\n")), 2) << area().toStdString();

    // A refused channel count changes nothing.
    choose("FileAbortProcessing");
    feed({}, QStringLiteral("plain.txt"));
    dialogs.openFileAnswers.push_back({writeFile(dir, QStringLiteral("bad.txt"), "-3\n1\n2\n")});
    choose("FileFeedDecodes");
    EXPECT_EQ(w.numberOfFrequencyEntries(), 3);
    EXPECT_TRUE(
        area().endsWith(QStringLiteral("Decode file not fed: channel count -3 is outside 0 to 999999\n")));
}

TEST_F(DecodesTest, ClearDecodesEmptiesTheAreaAndClearParsersDropsPendingCalls) {
    Window1 &w = open();
    const QString logPath = dir.filePath(QStringLiteral("log.txt"));
    startLogging(logPath);
    // A call left pending (a replay would close it at its end).
    const std::vector<double> list{-7100000.0, 7100000.0, 14109000.0};
    for (const QString &line : {decodeLine(kStart, 1, 2, "ABC"), decodeLine(kStart + 1, 1, 5, "XYZ")}) {
        w.intake()->ProcessDecode(line, list);
        w.intake()->ParseDecode(line, list);
    }
    ASSERT_EQ(w.intake()->parserDictionary().size(), 1u);
    ASSERT_NE(w.intake()->parserDictionary().find(7100000.0)->lastTimeStamp(), 0.0);
    choose("EditClearDecodes");
    EXPECT_TRUE(area().isEmpty());
    EXPECT_FALSE(readFile(logPath).isEmpty()) << "the log keeps what was written";
    choose("EditClearParsers");
    EXPECT_EQ(w.intake()->parserDictionary().size(), 0u);
    // Its words are gone: later heartbeats show nothing for it.
    feed({decodeLine(kStart + 20, 0, 3, "DEF"), decodeLine(kStart + 40, 0, 3, "DEF")});
    EXPECT_FALSE(area().contains(QStringLiteral("TIS XYZ\n"))) << area().toStdString();

    // A message equal to the last one shown is a repeat, unless the parsers
    // were cleared in between.
    const QStringList call{decodeLine(kStart + 100, 1, 2, "ABC"), decodeLine(kStart + 101, 1, 5, "XYZ"),
                           decodeLine(kStart + 110, 0, 3, "DEF")};
    choose("EditClearDecodes");
    feed(call);
    feed(call);
    EXPECT_EQ(area().count(QStringLiteral("] TO ABC | TIS XYZ\n")), 1);
    choose("EditClearParsers");
    feed(call);
    EXPECT_EQ(area().count(QStringLiteral("] TO ABC | TIS XYZ\n")), 2);
}

TEST_F(DecodesTest, TextAppearanceFollowsTheSettingsAndTheFontAndSizeItems) {
    Settings &s = settings;
    s.prefsTextColor = Rgb{200, 10, 20};
    s.prefsBackgroundColor = Rgb{0, 0, 40};
    s.prefsTextSize = 14;
    Window1 &w = open();
    QTextEdit *area = w.TextAreaDecode();
    EXPECT_EQ(area->palette().color(QPalette::Text), QColor(200, 10, 20));
    EXPECT_EQ(area->palette().color(QPalette::Base), QColor(0, 0, 40));
    EXPECT_EQ(area->font().pointSizeF(), 14.0);
    auto checkedTexts = [&](const char *menu) {
        QStringList checked;
        for (int i = 0; i < item(menu)->Count(); ++i)
            if (item(menu)->Item(i)->hasCheckMark())
                checked << item(menu)->Item(i)->text();
        return checked;
    };
    EXPECT_EQ(checkedTexts("EditSetTextSize"), QStringList{QStringLiteral("14")});
    EXPECT_TRUE(checkedTexts("EditSetTextFont").isEmpty()) << "no font chosen";

    // Choosing "12" stores it, applies it and moves the check mark.
    MenuItem *twelve = item("EditSetTextSize")->Item(12 - kSmallestTextSize);
    ASSERT_EQ(twelve->text(), QStringLiteral("12"));
    MainMenuBar::instance().dispatch(twelve, &w);
    EXPECT_EQ(s.prefsTextSize, 12);
    EXPECT_EQ(area->font().pointSizeF(), 12.0);
    EXPECT_EQ(checkedTexts("EditSetTextSize"), QStringList{QStringLiteral("12")});

    if (item("EditSetTextFont")->Count() > 0) {
        MenuItem *font = item("EditSetTextFont")->Item(item("EditSetTextFont")->Count() - 1);
        MainMenuBar::instance().dispatch(font, &w);
        EXPECT_EQ(s.prefsTextFont, font->text());
        EXPECT_EQ(area->font().family(), font->text());
        EXPECT_EQ(checkedTexts("EditSetTextFont").size(), 1);
    }
    // Sizes outside the menu: applied, nothing ticked; 0 gives the default size.
    s.prefsTextSize = 40;
    w.SetFontsAndStuff();
    EXPECT_EQ(area->font().pointSizeF(), 40.0);
    EXPECT_TRUE(checkedTexts("EditSetTextSize").isEmpty());
    s.prefsTextSize = 0;
    w.SetFontsAndStuff();
    EXPECT_EQ(area->font().pointSizeF(), QApplication::font().pointSizeF());
    // A font nobody has is still handed on, and ticks nothing.
    s.prefsTextFont = QStringLiteral("No Such Font Anywhere");
    w.SetFontsAndStuff();
    EXPECT_EQ(area->font().family(), s.prefsTextFont);
    EXPECT_TRUE(checkedTexts("EditSetTextFont").isEmpty());
}

// With "Auto Scroll Messages" on, an error line comes into view as a
// message line does; with it off the area stays where the user left it.
TEST_F(DecodesTest, AutoScrollBringsErrorLinesIntoView) {
    Window1 &w = open();
    QScrollBar *bar = w.TextAreaDecode()->verticalScrollBar();
    const QString folder = writeFile(dir, QStringLiteral("x.txt"), "") + QStringLiteral("/inside.txt");
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        settings.prefsAutoScrollMessagesWindows = on;
        w.setDecodeText(QStringLiteral("an earlier line\n").repeated(300));
        bar->setValue(0);
        dialogs.saveFileAnswers.push_back(folder);
        run("FileStartLogging");
        ASSERT_TRUE(area().endsWith(QStringLiteral(" Not a directory\n"))) << area().toStdString();
        ASSERT_GT(bar->maximum(), 0);
        EXPECT_EQ(bar->value(), on ? bar->maximum() : 0);
    }
}

// "Feed Decodes..." on a file with no decode line in it says so.
TEST_F(DecodesTest, AReplayFileWithoutDecodeLinesSaysSo) {
    open();
    const QString path = writeFile(dir, QStringLiteral("notes.txt"), "3\n7100000\nno decode here\n");
    dialogs.openFileAnswers.push_back({path});
    choose("FileFeedDecodes");
    EXPECT_EQ(area(), QStringLiteral("No decode lines found in ") + QDir::toNativeSeparators(path) +
                          QStringLiteral(": a decode line has 27 characters in fixed columns (1-12 time, "
                                         "13-18 channel, 19 word type, 20-25 word, 26-27 bit errors)\n"));
}

TEST_F(DecodesTest, AutoScrollTogglesTheCheckMarkAndTheSetting) {
    Window1 &w = open();
    const bool start = settings.prefsAutoScrollMessagesWindows;
    EXPECT_EQ(item("EditAutoScrollMessagesWindows")->hasCheckMark(), start);
    w.ToggleAutoScrollMessages();
    EXPECT_EQ(item("EditAutoScrollMessagesWindows")->hasCheckMark(), !start);
    EXPECT_EQ(settings.prefsAutoScrollMessagesWindows, !start);
    w.ToggleAutoScrollMessages();
    EXPECT_EQ(item("EditAutoScrollMessagesWindows")->hasCheckMark(), start);
    EXPECT_EQ(settings.prefsAutoScrollMessagesWindows, start);
}

} // namespace
} // namespace ale::test
