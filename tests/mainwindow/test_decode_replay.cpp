// The decode replay without a window: the file's channel list, the replay
// clock and its heartbeats, the refused channel counts, and that stepping
// over heartbeats that cannot close a call gives the plain loop's output.

#include "MainWindowTestSupport.h"

#include "ale/DecodeIntake.h"
#include "core/Errors.h"
#include "core/FwDate.h"
#include "mainwindow/DecodeReplay.h"
#include "tests/ale/IntakeTestHost.h"

#include <QRandomGenerator>
#include <QStringEncoder>

namespace ale::test {
namespace {

double plainStepClockUntil(double clock, double target) {
    while (target > clock)
        clock += 1.0;
    return clock;
}

TEST(ReplayClock, StepsExactlyAsThePlainLoop) {
    const std::pair<double, double> cases[] = {
        {100, 102.5},     {100.4, 102},     {0.3, 5000.7},    {-100.25, 70000.1},
        {1023.9, 1024.5}, {1023.9, 4100.2}, {-0.7, 3.2},      {-5e5 - 0.1, 3e5},
        {1e-300, 40},     {0.999999999, 2}, {kStart, kStart}, {kStart - 1e4 + 0.123456789, kStart + 0.5},
        {12.4, 1 << 26},  {-1, 1},
    };
    for (const auto &[clock, target] : cases)
        EXPECT_EQ(stepClockUntil(clock, target), plainStepClockUntil(clock, target))
            << clock << " " << target;
    QRandomGenerator random(7);
    for (int i = 0; i < 300; ++i) {
        const double clock = (random.generateDouble() - 0.5) * 4000.0;
        const double target = clock + random.generateDouble() * 9000.0;
        EXPECT_EQ(stepClockUntil(clock, target), plainStepClockUntil(clock, target))
            << clock << " " << target;
    }
}

// The replay as its plain rule states it: one heartbeat for every second
// between two lines, however long the gap.
void plainReplay(DecodeIntake &intake, const QString &path) {
    const QStringList lines = readFile(path).split(QLatin1Char('\n'));
    qsizetype next = 0;
    auto line = [&] { return next < lines.size() ? lines[next++] : QString(); };
    const int64_t count = toInt64(readNumber(line()));
    std::vector<double> entries;
    for (int64_t k = 0; k < count; ++k)
        entries.push_back(readNumber(line()));
    const FrequencyList list = FrequencyList::fromEntries(entries);
    double clock = 0;
    while (next < lines.size() - 1) { // the text ends in a line end
        const QString l = line();
        const double ts = readNumber(QStringView(l).left(12));
        if (clock == 0.0) {
            clock = ts;
        } else {
            while (ts > clock) {
                intake.ParseHeartbeat(8, clock + kUnixTo1904);
                clock += 1.0;
            }
        }
        intake.ProcessDecode(l, list.entries());
        intake.ParseDecode(l, list.entries());
    }
    intake.ParseHeartbeat(9, clock + kUnixTo1904);
    intake.CloseOpenCalls(clock + kUnixTo1904);
}

class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = firstRunSettings(callsignFolderDefault());
        settings.prefsEndOfTxDeadTime = 4;
    }
    // Runs the replay on a fresh intake; returns the decode area and the log.
    std::pair<QString, QStringList> replay(const QString &path, bool plain = false) {
        IntakeTestHost host;
        DecodeIntake intake(host, settings, host);
        if (plain) {
            plainReplay(intake, path);
        } else {
            DecodeReplay replayer(intake, settings, host,
                                  [this](const FrequencyList &list) { installed = list; });
            refused = !replayer.run(path);
        }
        return {host.text, host.log};
    }

    Settings settings;
    QTemporaryDir dir;
    std::optional<FrequencyList> installed;
    bool refused = false;
};

const QStringList kChannels{QStringLiteral("-7100000"), QStringLiteral("7100000"),
                            QStringLiteral("14109000")};

// Two calls on two channels, closed by the time-out.
QStringList twoCalls(double t0) {
    return {decodeLine(t0, 1, 2, "ABC"), decodeLine(t0 + 0.4, 2, 2, "KLM"), decodeLine(t0 + 1, 1, 5, "XYZ"),
            decodeLine(t0 + 1.4, 2, 5, "QRS"), decodeLine(t0 + 9, 0, 3, "DEF")};
}

TEST_F(ReplayTest, ReassemblesTheCallsOfTheFileAndInstallsItsChannelList) {
    const QString path =
        writeFile(dir, QStringLiteral("replay.txt"), replayText(kChannels, twoCalls(kStart)).toUtf8());
    const auto [text, log] = replay(path);
    ASSERT_TRUE(installed);
    EXPECT_EQ(installed->numberOfFrequencyEntries(), 3);
    EXPECT_EQ(installed->entry(0), -7100000.0);
    EXPECT_EQ(installed->entry(2), 14109000.0);
    EXPECT_EQ(installed->data()[3], 0.0);
    // Every line is shown as a raw word line; each call closes at the first
    // heartbeat 4 s after its last word, stamped with that heartbeat.
    EXPECT_TRUE(text.contains(QStringLiteral("2023-11-14-22:13:20 7100.0 USB: TO ABC\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("7100.0 LSB: TWAS DEF\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("[7100.0 USB 2023-11-14 22:13:25 ")));
    EXPECT_EQ(text.count(QStringLiteral("] TO ABC | TIS XYZ\n")), 1) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("] TO KLM | TIS QRS\n")), 1) << text.toStdString();
    EXPECT_EQ(log.join(QString()), text) << "every shown line is logged";
    // The same words fed live give the same text.
    EXPECT_EQ(replay(path, true).first, text);
}

TEST_F(ReplayTest, CallsStillPendingAtTheEndOfTheFileAreClosedWithTheReplayClock) {
    const QStringList lines{decodeLine(kStart, 1, 2, "ABC"), decodeLine(kStart + 0.4, 2, 2, "KLM"),
                            decodeLine(kStart + 1, 1, 5, "XYZ"), decodeLine(kStart + 2.5, 0, 3, "DEF")};
    const QString path = writeFile(dir, QStringLiteral("replay.txt"), replayText(kChannels, lines).toUtf8());
    const auto [text, log] = replay(path);
    // The clock ends at the first whole second at or above the last line's time.
    const QString expected = QStringLiteral("[7100.0 USB 2023-11-14 22:13:23 00] TO ABC | TIS XYZ\n"
                                            "[14109.0 USB 2023-11-14 22:13:23 00] TO KLM\n"
                                            "[7100.0 LSB 2023-11-14 22:13:23 00] TWAS DEF\n");
    EXPECT_TRUE(text.endsWith(expected)) << text.toStdString();
    EXPECT_EQ(log.join(QString()), text);
}

TEST_F(ReplayTest, AStrayEarlyTimeGivesThePlainLoopsOutput) {
    struct Case {
        const char *name;
        QStringList lines;
    };
    const Case cases[] = {
        {"stray first time", QStringList{decodeLine(kStart - 20000, 1, 2, "ABC")} + twoCalls(kStart)},
        {"gap inside a call",
         QStringList{decodeLine(kStart, 1, 2, "ABC"), decodeLine(kStart + 3.5, 1, 5, "XYZ"),
                     decodeLine(kStart + 30000.25, 2, 2, "KLM")}},
        {"calls then a long gap", twoCalls(kStart - 9000.6) + twoCalls(kStart)},
        {"times going back",
         QStringList{decodeLine(kStart, 1, 2, "ABC"), decodeLine(kStart - 500, 2, 2, "KLM"),
                     decodeLine(kStart + 2, 0, 5, "XYZ")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path =
            writeFile(dir, QStringLiteral("replay.txt"), replayText(kChannels, c.lines).toUtf8());
        const auto fast = replay(path);
        const auto plain = replay(path, true);
        EXPECT_EQ(fast.first, plain.first);
        EXPECT_EQ(fast.second, plain.second);
        EXPECT_TRUE(fast.first.contains(QStringLiteral("] ")));
    }
    // A stray time near the epoch: the plain loop would take 1.7e9 heartbeats.
    const QString path = writeFile(
        dir, QStringLiteral("stray.txt"),
        replayText(kChannels, QStringList{decodeLine(12, 1, 2, "ABC")} + twoCalls(kStart)).toUtf8());
    const QString text = replay(path).first;
    EXPECT_EQ(text.count(QStringLiteral("] TO ABC\n")), 1) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("] TO ABC | TIS XYZ\n")), 1) << text.toStdString();
}

TEST_F(ReplayTest, ChannelCountsAndShortFiles) {
    struct Case {
        const char *name;
        QString text;
        int64_t count; // -1: refused
        std::vector<double> firstSlots;
    };
    const Case cases[] = {
        {"empty file", QString(), 0, {0.0}},
        {"count with a fraction", QStringLiteral("2.7\n7100000\n-7100000\n"), 2, {7100000, -7100000, 0}},
        {"fewer channel lines than the count", QStringLiteral("3\n100\n200\n"), 3, {100, 200, 0, 0}},
        {"not a number", QStringLiteral("abc\n"), 0, {0.0}},
        {"largest count", QStringLiteral("999999\n"), 999999, {0.0, 0.0}},
        {"negative count", QStringLiteral("-1\n7100000\n"), -1, {}},
        {"count beyond the list", QStringLiteral("1000000\n"), -1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        installed.reset();
        const QString path = writeFile(dir, QStringLiteral("count.txt"), c.text.toUtf8());
        const QString text = replay(path).first;
        if (c.count < 0) {
            EXPECT_TRUE(refused);
            EXPECT_FALSE(installed);
            EXPECT_TRUE(text.startsWith(QStringLiteral("Decode file not fed: channel count ")))
                << text.toStdString();
            EXPECT_EQ(text.count(QLatin1Char('\n')), 1);
            continue;
        }
        EXPECT_FALSE(refused);
        ASSERT_TRUE(installed);
        EXPECT_EQ(installed->numberOfFrequencyEntries(), c.count);
        // Each channel of the count reads as its slot (0.0 past the file's
        // lines); the decoder library's block ends at its first 0.0.
        for (std::size_t k = 0; k < c.firstSlots.size(); ++k) {
            if (static_cast<int64_t>(k) < c.count) {
                EXPECT_EQ(installed->entry(static_cast<int64_t>(k)), c.firstSlots[k]) << k;
            }
        }
        EXPECT_EQ(installed->data()[installed->entries().size()], 0.0);
        // No decode line: one line says so.
        EXPECT_EQ(text, noDecodeLinesLine(path) + lineEnd()) << text.toStdString();
    }
}

TEST_F(ReplayTest, ADecodeLineOfAnotherLengthMovesTheClockButShowsNothing) {
    const QStringList lines{decodeLine(kStart, 1, 2, "ABC"),
                            decodeLine(kStart + 10, 1, 2, "ABC") + QLatin1Char(' '), QString(),
                            decodeLine(kStart + 11, 7, 2, "KLM")};
    const QString path = writeFile(dir, QStringLiteral("replay.txt"), replayText(kChannels, lines).toUtf8());
    const QString text = replay(path).first;
    EXPECT_EQ(text.count(QStringLiteral("USB: TO ABC")), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("[7100.0 USB 2023-11-14 22:13:24 "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Invalid channel number: 7\n")));
}

// Decode lines copied from an indented text (a rendered manual page indents
// by seven blanks) read as the lines themselves; other characters in front
// make a line no decode line.
TEST_F(ReplayTest, IndentedDecodeLinesReadAsTheLinesTheyEndWith) {
    const auto indented = [](const QString &indent) {
        QStringList lines;
        for (const QString &line : twoCalls(kStart))
            lines << indent + line;
        return lines;
    };
    const QString plainPath =
        writeFile(dir, QStringLiteral("plain.txt"), replayText(kChannels, twoCalls(kStart)).toUtf8());
    const QString plain = replay(plainPath).first;
    ASSERT_TRUE(plain.contains(QStringLiteral("] TO ABC | TIS XYZ\n"))) << plain.toStdString();
    struct Case {
        const char *name;
        QString indent;
        bool read;
    };
    const Case cases[] = {
        {"seven blanks", QStringLiteral("       "), true},
        {"one blank", QStringLiteral(" "), true},
        {"a tab and a blank", QStringLiteral("\t "), true},
        {"text in front", QStringLiteral("> "), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(dir, QStringLiteral("indented.txt"),
                                       replayText(kChannels, indented(c.indent)).toUtf8());
        const QString text = replay(path).first;
        if (c.read) {
            EXPECT_EQ(text, plain);
        } else {
            EXPECT_EQ(text, noDecodeLinesLine(path) + lineEnd());
        }
    }
}

// A replay file saved by a Windows editor as "Unicode" (UTF-16 with its
// byte-order mark, in either byte order) or as UTF-8 with its mark, its
// lines ending in CR LF, reads as the plain file.
TEST_F(ReplayTest, AFileSavedWithAByteOrderMarkReadsAsThePlainOne) {
    const QString text = replayText(kChannels, twoCalls(kStart));
    const QString plain = replay(writeFile(dir, QStringLiteral("plain.txt"), text.toUtf8())).first;
    ASSERT_TRUE(plain.contains(QStringLiteral("] TO ABC | TIS XYZ\n"))) << plain.toStdString();
    const QString windowsText = QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    const struct {
        const char *name;
        QStringConverter::Encoding encoding;
    } cases[] = {
        {"UTF-8", QStringConverter::Utf8},
        {"UTF-16 little-endian", QStringConverter::Utf16LE},
        {"UTF-16 big-endian", QStringConverter::Utf16BE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringEncoder encode(c.encoding, QStringConverter::Flag::WriteBom);
        const QByteArray bytes = encode(windowsText);
        EXPECT_EQ(replay(writeFile(dir, QStringLiteral("marked.txt"), bytes)).first, plain);
        EXPECT_FALSE(refused);
    }
}

TEST_F(ReplayTest, AFileThatCannotBeOpenedThrows) {
    IntakeTestHost host;
    DecodeIntake intake(host, settings, host);
    DecodeReplay replayer(intake, settings, host, {});
    EXPECT_THROW(replayer.run(dir.filePath(QStringLiteral("missing.txt"))), IoError);
    EXPECT_TRUE(host.text.isEmpty());
}

} // namespace
} // namespace ale::test
