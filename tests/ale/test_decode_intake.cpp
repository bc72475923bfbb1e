// The decode intake: decode lines read, shown as raw word lines, handed to
// their channel's assembler, and message and time-out lines shown and logged.

#include "AleTestSupport.h"
#include "IntakeTestHost.h"
#include "ale/DecodeIntake.h"
#include "core/DecodeArea.h"

#include <gtest/gtest.h>
#include <vector>

namespace ale {
namespace {

using test::IntakeTestHost;

// The expected texts include the line end, so a missing or doubled one fails a comparison just as
// a wrong word would.
const QString nl = lineEnd();

// Each test gets a new fixture, so pending calls, shown text, log and scroll count start empty.
// The host records what the intake sends out, and the tests compare those records with whole
// expected lines.
class DecodeIntakeTest : public ::testing::Test {
protected:
    void SetUp() override { test::usePlainMessageSettings(settings_); }

    // Tests change these settings after the intake has been built and expect the next call to
    // follow the change.
    Settings settings_;
    IntakeTestHost host_;
    // Members are built in declaration order, so the intake must stay below the settings and the
    // host it is given. The host is passed twice because it plays both roles, the intake's host
    // and its decode area.
    DecodeIntake intake_{host_, settings_, host_};
};

// Every reading rule of a decode line, seen through the raw word display.
TEST_F(DecodeIntakeTest, DecodeLineTable) {
    // The channel field is an index into this list, and the sign of the entry chooses the
    // sideband. Channel 1 holds -7100300 Hz, for example, and shows as "7100.3 LSB".
    const std::vector<double> five{7100000.0, -7100300.0, 100000000.0, 14109500.0, -14109500.0};
    // Each line has 12 characters of time, 6 of channel, 1 of preamble, 6 hex digits for three
    // codes and 2 of error count. In the first row "     3" picks 14109500 Hz, "2" is TO and
    // "414243" is ABC. A line of the wrong length leaves no trace, while a bad channel in a line
    // of the right length is reported.
    const struct {
        const char *line;
        const char *shown; // "" = nothing at all
    } cases[] = {
        {"1700000000.5     3241424300", "2023-11-14-22:13:20 14109.5 USB: TO ABC"},
        {"1700000000.5000003241424300", "2023-11-14-22:13:20 14109.5 USB: TO ABC"}, // zero padded
        {"1700000000.5     32414243 0", "2023-11-14-22:13:20 14109.5 USB: TO ABC"},
        {"1700000000.5     0661023F00", "2023-11-14-22:13:20 7100.0 USB: CMD 61 02 3F"},
        {"1700000000.5     40A00FF00", ""},   // 26 characters
        {"1700000000.5     40A00FF000 ", ""}, // 28 characters
        {"1700000000.5     460A00FF00", "2023-11-14-22:13:20 14109.5 LSB: CMD 0A 00 FF"},
        {"1700000000.5     1141424300", "2023-11-14-22:13:20 7100.3 LSB: THRU ABC"},
        {"1700000000.5     284a4A4a00", "2023-11-14-22:13:20 100000.0 USB:  JJJ"},  // preamble 8: no name
        {"1700000000.9   3.9241424300", "2023-11-14-22:13:20 14109.5 USB: TO ABC"}, // channel 3.9 -> 3
        {"           0     0241424300", "1970-01-01-00:00:00 7100.0 USB: TO ABC"},
        {"notanumber!!     0241424300", "1970-01-01-00:00:00 7100.0 USB: TO ABC"},
        {"1700000000.5     5241424300", "Invalid channel number: 5"},
        {"1700000000.5    -1241424300", "Invalid channel number: -1"},
    };
    for (const auto &c : cases) {
        // The area only grows by appending, so it is emptied before each row to leave just that
        // row's output.
        host_.text.clear();
        intake_.ProcessDecode(QString::fromLatin1(c.line), five);
        // An empty expectation gets no line end, because a rejected line must not add even a blank
        // one.
        const QString expected = *c.shown ? QString::fromLatin1(c.shown) + nl : QString();
        EXPECT_EQ(host_.text, expected) << c.line;
    }
    // With an empty list every channel is invalid.
    host_.text.clear();
    intake_.ProcessDecode(QStringLiteral("1700000000.5     0241424300"), {});
    EXPECT_EQ(host_.text, "Invalid channel number: 0" + nl);
}

TEST_F(DecodeIntakeTest, RawWordLinesScrollAndGoToTheLogButInvalidLinesDoNot) {
    const std::vector<double> list{7100000.0};
    // Three outcomes in a row: a good word, channel 1 in a list of one entry, and a line three
    // characters short. The first is shown, scrolled and logged, the second is only shown, and the
    // third does nothing.
    intake_.ProcessDecode(QStringLiteral("1700000000.0     0241424300"), list);
    intake_.ProcessDecode(QStringLiteral("1700000000.0     1241424300"), list);
    intake_.ProcessDecode(QStringLiteral("1700000000.0     0241424"), list);
    EXPECT_EQ(host_.scrolls, 1);
    EXPECT_EQ(host_.log, QStringList{"2023-11-14-22:13:20 7100.0 USB: TO ABC" + nl});
    EXPECT_EQ(host_.text, host_.log.first() + "Invalid channel number: 1" + nl);
}

TEST_F(DecodeIntakeTest, RawWordLineTrimsTheAreaAboveItsLimit) {
    const std::vector<double> list{7100000.0};
    const QString line = QStringLiteral("1700000000.0     0241424300");
    // The number of characters one raw line adds, line end included. The fill sizes below are
    // worked out from it so that the append lands exactly on the limit or one past it.
    const qsizetype rawLength = (QStringLiteral("2023-11-14-22:13:20 7100.0 USB: TO ABC") + nl).size();

    // Exactly at the limit after the append: kept whole.
    host_.text = QString(DecodeIntake::kTrimAbove - rawLength, QLatin1Char('m'));
    intake_.ProcessDecode(line, list);
    EXPECT_EQ(host_.text.size(), DecodeIntake::kTrimAbove);
    EXPECT_EQ(host_.scrolls, 1);

    // One character over (a message line counts too): cut to the last 150,000.
    host_.text = QString(DecodeIntake::kTrimAbove - rawLength + 1, QLatin1Char('m'));
    intake_.ProcessDecode(line, list);
    ASSERT_EQ(host_.text.size(), DecodeIntake::kKeepAfterTrim);
    EXPECT_TRUE(host_.text.endsWith("TO ABC" + nl));
    // The raw line contains no "m", so this count shows that the cut took old filler from the
    // front and left the new line whole.
    EXPECT_EQ(host_.text.count(QLatin1Char('m')), DecodeIntake::kKeepAfterTrim - rawLength);
    EXPECT_EQ(host_.scrolls, 3) << "scrolled after the append and again after the trim";

    // Invalid channels and message lines never trim.
    host_.text = QString(DecodeIntake::kTrimAbove + 10, QLatin1Char('m'));
    intake_.ProcessDecode(QStringLiteral("1700000000.0     7241424300"), list);
    intake_.ParseDecode(line, list);
    EXPECT_GT(host_.text.size(), DecodeIntake::kTrimAbove);
}

TEST_F(DecodeIntakeTest, ParseDecodeShowsLogsAndReturnsTheMessageLine) {
    const std::vector<double> list{-7100500.0, 7100500.0, 3000.0, 4000.0, 5000.0};
    // The first word only opens a call, so there is nothing to return or show yet.
    EXPECT_EQ(intake_.ParseDecode(QStringLiteral("1700000000.0     0241424303"), list), "");
    EXPECT_EQ(host_.text, "");
    // A second TO with another address completes the first call. The printed line takes its time
    // from this closing word, 22:13:21, and the larger of the two error counts, 12 rather than 3.
    const QString printed = intake_.ParseDecode(QStringLiteral("1700000001.0     0258595A12"), list);
    EXPECT_EQ(printed, "[7100.5 LSB 2023-11-14 22:13:21 12] TO ABC" + nl);
    EXPECT_EQ(host_.text, printed);
    EXPECT_EQ(host_.log, QStringList{printed});
    EXPECT_EQ(host_.scrolls, 0) << "auto-scroll is off";

    // Assemblers are found by the signed frequency, so 7100.5 kHz LSB and 7100.5 kHz USB are
    // separate and their words do not mix.
    const AleParserClass *lsb = intake_.parserDictionary().find(-7100500.0);
    ASSERT_NE(lsb, nullptr);
    EXPECT_EQ(lsb->freqKhz(), 7100.5);
    EXPECT_EQ(lsb->mode(), "LSB");
    intake_.ParseDecode(QStringLiteral("1700000002.0     1241424300"), list);
    EXPECT_EQ(intake_.parserDictionary().find(7100500.0)->mode(), "USB");

    // Beyond the list, negative or of the wrong length: nothing, no assembler.
    for (const char *bad : {"1700000003.0     5241424300", "1700000003.0    -1241424300",
                            "1700000003.0     424142430", "1700000003.0     4241424300 "})
        EXPECT_EQ(intake_.ParseDecode(QString::fromLatin1(bad), list), "") << bad;
    // Two of the bad lines name channel 4, which is in the list, so it is their length of 26 and
    // 28 characters that keeps an assembler from being made.
    EXPECT_EQ(intake_.parserDictionary().size(), 2u);

    settings_.prefsAutoScrollMessagesWindows = true;
    // TO ABC is still pending on channel 1, so this TO DEF completes it and prints the one line
    // that scrolls.
    intake_.ParseDecode(QStringLiteral("1700000004.0     1244454600"), list);
    EXPECT_EQ(host_.scrolls, 1);
}

TEST_F(DecodeIntakeTest, MessagesPassTheCallsignStoreWhenLookupIsOn) {
    test::FakeDescriber describer;
    intake_.parserDictionary().attachCallsignDescriber(&describer);
    const std::vector<double> list{7100000.0};
    // Without the clear, TO XYZ left pending by the first pass would be completed by the second
    // pass's first word. The describer is attached once, before the loop, and must still work
    // after the clear.
    for (const int64_t lookup : {0, 2}) {
        settings_.prefsLookupCallsigns = lookup;
        intake_.parserDictionary().clear();
        intake_.ParseDecode(QStringLiteral("1700000000.0     0241424300"), list);
        const QString printed = intake_.ParseDecode(QStringLiteral("1700000001.0     0258595A00"), list);
        // The blank after the closing brace comes from the fake store and is expected to stay in
        // front of the line end.
        EXPECT_EQ(printed.endsWith(lookup ? "TO ABC { ORG } " + nl : "TO ABC" + nl), true)
            << printed.toStdString();
    }
}

// Most messages are closed by the time-out: their lines scroll the area
// exactly as word-completed ones do, and only while auto-scroll is on.
TEST_F(DecodeIntakeTest, TimeOutLinesAreShownLoggedAndScrolledLikeWordLines) {
    const std::vector<double> list{7100000.0, 7200000.0};
    for (const bool autoScroll : {true, false}) {
        SCOPED_TRACE(autoScroll);
        settings_.prefsAutoScrollMessagesWindows = autoScroll;
        // New assemblers for the second pass, so that neither pending words nor remembered texts
        // from the first affect the same words at the same times.
        intake_.parserDictionary().clear();
        host_.text.clear();
        host_.log.clear();
        host_.scrolls = 0;
        intake_.ParseDecode(QStringLiteral("1700000000.0     0241424300"), list);
        intake_.ParseDecode(QStringLiteral("1700000000.0     1244454600"), list);
        // Decode lines carry Unix time, but heartbeats are given in seconds since 1904, hence the
        // added offset. At 2 s the calls are still inside the 4 s dead time.
        intake_.ParseHeartbeat(8, 1700000002.0 + kUnixTo1904);
        EXPECT_EQ(host_.text, "");
        intake_.ParseHeartbeat(9, 1700000010.0 + kUnixTo1904);
        EXPECT_EQ(host_.text, "") << "kind 9 closes nothing";
        EXPECT_EQ(host_.scrolls, 0);
        // One heartbeat of kind 8 closes the calls of both channels. The lines bear the
        // heartbeat's time, 22:13:30, not the 22:13:20 of the words.
        intake_.ParseHeartbeat(8, 1700000010.0 + kUnixTo1904);
        const QString expected = "[7100.0 USB 2023-11-14 22:13:30 00] TO ABC" + nl +
                                 "[7200.0 USB 2023-11-14 22:13:30 00] TO DEF" + nl;
        EXPECT_EQ(host_.text, expected);
        EXPECT_EQ(host_.log.join(QString()), expected);
        EXPECT_EQ(host_.scrolls, autoScroll ? 2 : 0);
    }
}

TEST_F(DecodeIntakeTest, EndOfDataClosesEveryPendingCallAsTheTimeOutWould) {
    settings_.prefsLookupCallsigns = 0;
    const std::vector<double> list{7100000.0, -7200000.0, 7300000.0};
    intake_.ParseDecode(QStringLiteral("1700000000.0     0241424307"), list);
    intake_.ParseDecode(QStringLiteral("1700000001.0     1558595A00"), list);
    intake_.ParseHeartbeat(8, 1700000002.0 + kUnixTo1904);
    intake_.ParseHeartbeat(9, 1700000002.5 + kUnixTo1904);
    ASSERT_EQ(host_.text, "") << "still within the dead time";
    // The calls are 2.5 s and 1.5 s old here, so a heartbeat would leave them open. The given time
    // becomes the stamp, with its half second dropped.
    intake_.CloseOpenCalls(1700000002.5 + kUnixTo1904);
    const QString expected = "[7100.0 USB 2023-11-14 22:13:22 07] TO ABC" + nl +
                             "[7200.0 LSB 2023-11-14 22:13:22 00] TIS XYZ" + nl;
    EXPECT_EQ(host_.text, expected) << "stamped with the end of the data";
    EXPECT_EQ(host_.log.join(QString()), expected);
    // Neither a second close nor a late heartbeat may print the calls again.
    intake_.CloseOpenCalls(1700000100.0 + kUnixTo1904);
    intake_.ParseHeartbeat(8, 1700000100.0 + kUnixTo1904);
    EXPECT_EQ(host_.text, expected) << "closed once";
}

// Whatever codes a decoder or a replay file hands in, control characters
// are shown and logged by name: the raw word lines and the message lines of
// every layout keep their one line end, and nothing in them is cut or hidden.
TEST_F(DecodeIntakeTest, ControlCharactersAreShownAndLoggedByName) {
    const std::vector<double> list{7100000.0, 7200000.0};
    // Channel 0 forms a TWAS call and channel 1 a TO call extended by DATA and REP, so the control
    // codes fall in extension words of two separate messages.
    const QStringList lines{
        QStringLiteral("1700000000.0     0345564100"), // TWAS EVA
        QStringLiteral("1700000000.4     0000000000"), // DATA NUL NUL NUL
        QStringLiteral("1700000001.0     1241424300"), // TO ABC
        QStringLiteral("1700000001.4     10080A0D00"), // DATA BS LF CR
        QStringLiteral("1700000001.8     177F850900"), // REP DEL, a C1 code, HT
    };
    for (const QString &line : lines)
        intake_.ProcessDecode(line, list);
    EXPECT_EQ(host_.text, "2023-11-14-22:13:20 7100.0 USB: TWAS EVA" + nl +
                              "2023-11-14-22:13:20 7100.0 USB: DATA <NUL><NUL><NUL>" + nl +
                              "2023-11-14-22:13:21 7200.0 USB: TO ABC" + nl +
                              "2023-11-14-22:13:21 7200.0 USB: DATA <BS><LF><CR>" + nl +
                              "2023-11-14-22:13:21 7200.0 USB: REP <DEL><85><HT>" + nl);
    EXPECT_EQ(host_.log.join(QString()), host_.text);

    for (int64_t layout = 0; layout <= 4; ++layout) {
        SCOPED_TRACE(layout);
        settings_.prefsMsgDisplayFormat = layout;
        intake_.parserDictionary().clear();
        host_.text.clear();
        host_.log.clear();
        for (const QString &line : lines)
            intake_.ParseDecode(line, list);
        // More than 8 s after the last word, so both calls time out and each gives one line.
        intake_.ParseHeartbeat(8, 1700000010.0 + kUnixTo1904);
        EXPECT_TRUE(host_.text.contains(QStringLiteral("EVA<NUL><NUL><NUL>"))) << host_.text.toStdString();
        EXPECT_TRUE(host_.text.contains(QStringLiteral("ABC<BS><LF><CR><DEL><85><HT>")))
            << host_.text.toStdString();
        // Two messages, two line ends: an LF or CR from a word that got through unnamed could add
        // another or break the line.
        EXPECT_EQ(host_.text.count(nl), 2) << host_.text.toStdString();
        EXPECT_TRUE(host_.text.endsWith(nl));
        // Tab is let through here, so the check for <HT> above is what proves that a tab from a
        // word was named.
        for (const QChar c : host_.text)
            EXPECT_TRUE(c.unicode() >= 0x20 ? c.unicode() < 0x7F || c.unicode() > 0x9F
                                            : c == QLatin1Char('\t') || nl.contains(c))
                << int(c.unicode());
        EXPECT_EQ(host_.log.join(QString()), host_.text);
    }
}

TEST_F(DecodeIntakeTest, LogFailurePassesOutAfterTheLineWasShown) {
    // Only the log write is replaced. Shown text is still recorded, which lets the test see what
    // happened before the throw.
    struct FailingLogHost : IntakeTestHost {
        void writeDecodeLog(const QString &) override { throw std::runtime_error("disk full"); }
    } failing;
    // The fixture's intake is bound to the other host, so this one needs its own.
    DecodeIntake intake(failing, settings_, failing);
    const std::vector<double> list{7100000.0};
    EXPECT_THROW(intake.ProcessDecode(QStringLiteral("1700000000.0     0241424300"), list),
                 std::runtime_error);
    // The text is there although the call threw, which fixes the order: show first, then log.
    EXPECT_EQ(failing.text, "2023-11-14-22:13:20 7100.0 USB: TO ABC" + nl);
}

} // namespace
} // namespace ale
