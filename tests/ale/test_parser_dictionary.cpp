// The parser table, the word intake chain, the heartbeat distribution and the
// raw-word log.

#include "AleTestSupport.h"
#include "ale/ParserDictionary.h"
#include "ale/RawWordLog.h"
#include "core/LineEnd.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace ale {
namespace {

using test::FakeDescriber;

// Unix 1700000000 = 2023-11-14 22:13:20 UTC.
constexpr double kT0 = 1700000000.0 + kUnixTo1904;

// The time is on the 1904 count, like kT0, whereas the text of a decode line carries Unix seconds.
// Tests that use this helper pass over the text decoding.
DecodeLineFields word(double time, int64_t channel, int64_t preamble, const char *chars, int64_t ber = 0) {
    DecodeLineFields f;
    f.time = time;
    f.channel = channel;
    f.preamble = preamble;
    f.word = QString::fromLatin1(chars);
    f.ber = ber;
    return f;
}

class ParserDictionaryTest : public ::testing::Test {
protected:
    void SetUp() override { test::usePlainMessageSettings(settings_); }

    // Feeds "TO <addr>" words on a frequency and returns the lines shown.
    QString feed(double freqHz, double time, int64_t preamble, const char *chars, int64_t ber = 0) {
        // The channel is 0 in each call because the frequency alone picks the assembler. Its sign
        // carries the sideband: -7100500 is 7100.5 LSB and 7100500 is 7100.5 USB.
        return dict_.parseWord(word(time, 0, preamble, chars, ber), freqHz);
    }
    // Gathers the lines handed to the callback in the order they arrive, so tests can check both
    // the texts and their order.
    QStringList heartbeat(int64_t kind, double time, RawWordLog *raw = nullptr) {
        QStringList lines;
        dict_.distributeHeartbeat(
            kind, time, [&](const QString &l) { lines.append(l); }, raw);
        return lines;
    }

    Settings settings_;
    // Built from settings_, which must therefore be declared first. Tests change settings_ later
    // and expect the dictionary to follow the change.
    ParserDictionary dict_{settings_};
};

TEST_F(ParserDictionaryTest, KeysKeepInsertionOrderAndCreationValues) {
    dict_.findOrCreate(7100000.0, 4);
    dict_.findOrCreate(-7100500.0, 9);
    dict_.findOrCreate(3000.0, 1);
    // The key exists already, so the channel 2 given here is ignored and the assembler keeps the 9
    // it was created with.
    AleParserClass &again = dict_.findOrCreate(-7100500.0, 2);
    EXPECT_EQ(dict_.keys(), (std::vector<double>{7100000.0, -7100500.0, 3000.0}));
    EXPECT_EQ(again.channelNum(), 9);
    EXPECT_EQ(again.freq(), -7100500.0);
    EXPECT_EQ(again.freqKhz(), 7100.5);
    EXPECT_EQ(again.mode(), "LSB");
    EXPECT_EQ(dict_.find(7100000.0)->mode(), "USB");

    // 0.0 and -0.0 are one key, and so are NaNs.
    dict_.findOrCreate(0.0, 0);
    dict_.findOrCreate(-0.0, 0);
    // A NaN is not equal to itself, so a plain comparison of keys would add a new assembler for
    // each one.
    dict_.findOrCreate(std::numeric_limits<double>::quiet_NaN(), 0);
    dict_.findOrCreate(std::numeric_limits<double>::quiet_NaN(), 0);
    // Three frequencies, one zero and one NaN.
    EXPECT_EQ(dict_.size(), 5u);
    EXPECT_EQ(dict_.find(0.0)->mode(), "USB");

    dict_.clear();
    EXPECT_EQ(dict_.size(), 0u);
    EXPECT_FALSE(dict_.contains(7100000.0));
}

TEST_F(ParserDictionaryTest, WordIntakeFormsTheMessageLine) {
    // The first word only opens a call. A line appears when a later word closes it, and it carries
    // the time of that closing word.
    EXPECT_EQ(feed(-7100500.0, kT0, kPreambleTo, "ABC", 3), "");
    // TO XYZ closes TO ABC; the line carries the largest BER so far.
    EXPECT_EQ(feed(-7100500.0, kT0 + 1, kPreambleTo, "XYZ", 12),
              "[7100.5 LSB 2023-11-14 22:13:21 12] TO ABC" + lineEnd());
    EXPECT_EQ(feed(-7100500.0, kT0 + 1.5, kPreambleTo, "XYZ", 40), "") << "a repeat";
    // The other sideband of the same frequency has its own assembler.
    EXPECT_EQ(feed(7100500.0, kT0 + 3, kPreambleTo, "QRS"), "");
    EXPECT_EQ(dict_.size(), 2u);
    // The repeated word with BER 40 did not raise the maximum, so it is dropped before it is
    // counted.
    EXPECT_EQ(dict_.find(-7100500.0)->maxBer(), 12);
}

// A decode line must have exactly 27 characters. In "1241424305" the 1 is the channel, the 2 the
// preamble for TO, 414243 the letters ABC in hexadecimal and 05 the BER. The channel is an index
// into the frequency list, so it must be from 0 to 2 here.
TEST_F(ParserDictionaryTest, DecodeLineIntakeChecksLengthAndChannel) {
    const std::vector<double> list{7100000.0, -7100000.0, 7100000.0};
    const struct {
        const char *line;
        bool makesAssembler;
    } cases[] = {
        {"1700000000.0     5241424305", false},  // beyond the list
        {"1700000000.0    -1241424305", false},  // negative
        {"1700000000.0     024142430", false},   // 26 characters
        {"1700000000.0     0241424305 ", false}, // 28 characters
        {"1700000000.0     1241424305", true},
    };
    for (const auto &c : cases) {
        // Emptying the table first lets the size show whether this one line made an assembler. The
        // last case is accepted, and its assembler is used after the loop.
        dict_.clear();
        EXPECT_EQ(dict_.parseDecodeLine(QString::fromLatin1(c.line), list), "") << c.line;
        EXPECT_EQ(dict_.size(), c.makesAssembler ? 1u : 0u) << c.line;
    }
    EXPECT_EQ(dict_.find(-7100000.0)->channelNum(), 1);
    // Channels 0 and 2 share one frequency and so one assembler.
    dict_.parseDecodeLine(QStringLiteral("1700000000.0     0241424305"), list);
    // DEF on channel 2 closes ABC from channel 0, because both channels map to 7100000.0.
    EXPECT_EQ(dict_.parseDecodeLine(QStringLiteral("1700000001.0     2244454605"), list),
              "[7100.0 USB 2023-11-14 22:13:21 05] TO ABC" + lineEnd());
    EXPECT_EQ(dict_.size(), 2u);
    // The assembler keeps the channel that created it, although the last word came from channel 2.
    EXPECT_EQ(dict_.find(7100000.0)->channelNum(), 0);
}

TEST_F(ParserDictionaryTest, DuplicateTestComesBeforeTheAnnotation) {
    FakeDescriber describer;
    dict_.attachCallsignDescriber(&describer);
    settings_.prefsLookupCallsigns = 1;
    const char *addr[] = {"ABC", "DEF", "GHI", "JKL", "MNO"};
    const int64_t pre[] = {kPreambleTo, kPreambleData, kPreambleRep, kPreambleData, kPreambleRep};
    QStringList lines;
    // The second round sends the same call five seconds later. It is dropped because the plain
    // texts are compared; had the annotation been added first, the stored and the new text might
    // differ.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 5; ++i)
            lines.append(feed(7100000.0, kT0 + 5 * round + i, pre[i], addr[i]));
    // Words that complete nothing return an empty text, which is removed so that only real lines
    // are compared.
    lines.removeAll(QString());
    EXPECT_EQ(lines,
              (QStringList{"[7100.0 USB 2023-11-14 22:13:24 00] TO ABCDEFGHIJKLMNO { ORG } " + lineEnd()}));
    // The store saw the first copy unannotated and, for every other word,
    // including the dropped copy, the empty text.
    EXPECT_EQ(describer.calls.count(QStringLiteral("TO ABCDEFGHIJKLMNO")), 1);
    // Ten words were fed and one of them gave a line to annotate, which leaves nine.
    EXPECT_EQ(describer.calls.count(QString()), 9);

    // Lookup off, or no store: no annotation.
    settings_.prefsLookupCallsigns = 0;
    feed(7100000.0, kT0 + 100, kPreambleTo, "QRS");
    EXPECT_EQ(feed(7100000.0, kT0 + 101, kPreambleTo, "XYZ"),
              "[7100.0 USB 2023-11-14 22:15:01 00] TO QRS" + lineEnd());
    settings_.prefsLookupCallsigns = 1;
    // With the lookup switched on again but no describer attached, the line passes without an
    // annotation.
    dict_.attachCallsignDescriber(nullptr);
    EXPECT_EQ(feed(7100000.0, kT0 + 102, kPreambleTo, "ABC"),
              "[7100.0 USB 2023-11-14 22:15:02 00] TO XYZ" + lineEnd());
}

// A channel quiet for 3.5 s stays open and one quiet for 4 s is closed. At 4.9 s the first two
// channels have been quiet for 4.4 s and 4.0 s, the third for only 1.9 s. Lines come in the order
// the keys were created, not by frequency, and carry the time of the heartbeat.
TEST_F(ParserDictionaryTest, HeartbeatClosesEveryQuietChannelInKeyOrder) {
    feed(14109500.0, kT0 + 0.5, kPreambleTo, "ABC", 5);
    feed(-7100000.0, kT0 + 0.9, kPreambleTis, "XYZ", 9);
    feed(3500000.0, kT0 + 3.0, kPreambleTo, "LAT", 1);
    EXPECT_TRUE(heartbeat(8, kT0 + 4.0).isEmpty());
    EXPECT_EQ(heartbeat(8, kT0 + 4.9),
              (QStringList{"[14109.5 USB 2023-11-14 22:13:24 05] TO ABC" + lineEnd(),
                           "[7100.0 LSB 2023-11-14 22:13:24 09] TIS XYZ" + lineEnd()}));
    EXPECT_TRUE(heartbeat(8, kT0 + 5.0).isEmpty());
    EXPECT_EQ(heartbeat(8, kT0 + 7.0),
              (QStringList{"[3500.0 USB 2023-11-14 22:13:27 01] TO LAT" + lineEnd()}));
}

// Kind 8 is the one that closes calls. After kinds 7, 10 and 9 the call is still pending and comes
// out with the next 8.
TEST_F(ParserDictionaryTest, HeartbeatKinds) {
    EXPECT_TRUE(heartbeat(8, kT0).isEmpty()) << "empty table";
    feed(7100000.0, kT0, kPreambleTo, "ABC");
    EXPECT_TRUE(heartbeat(7, kT0 + 100).isEmpty());
    EXPECT_TRUE(heartbeat(10, kT0 + 100).isEmpty());
    EXPECT_TRUE(heartbeat(9, kT0 + 100).isEmpty()) << "end of data closes nothing";
    EXPECT_EQ(heartbeat(8, kT0 + 200).size(), 1) << "the call stayed pending";
}

TEST_F(ParserDictionaryTest, TimeOutLinesPassTheFilters) {
    FakeDescriber describer;
    dict_.attachCallsignDescriber(&describer);
    settings_.prefsLookupCallsigns = 2;
    feed(7100000.0, kT0, kPreambleTo, "ABC");
    EXPECT_EQ(heartbeat(8, kT0 + 4),
              (QStringList{"[7100.0 USB 2023-11-14 22:13:24 00] TO ABC { ORG } " + lineEnd()}));
    // The same call again within 60 s is a duplicate.
    feed(7100000.0, kT0 + 10, kPreambleTo, "ABC");
    EXPECT_TRUE(heartbeat(8, kT0 + 20).isEmpty());
    // Too few words; the words of the dropped duplicate count toward the
    // next message of their channel.
    settings_.prefsReqMinNumberOfWords = 2;
    feed(7100000.0, kT0 + 100, kPreambleTo, "XYZ");
    feed(14100000.0, kT0 + 100, kPreambleTo, "XYZ");
    // On 7100 the dropped ABC and the new XYZ make two words, which meets the minimum; on 14100
    // there is just one, so its line is held back.
    EXPECT_EQ(heartbeat(8, kT0 + 200),
              (QStringList{"[7100.0 USB 2023-11-14 22:16:40 00] TO XYZ { ORG } " + lineEnd()}));
}

// With duplicates printed, the duplicate filter cannot hide a second copy. One line therefore
// proves that the fifth word ended the call and left nothing for the heartbeat to close.
TEST_F(ParserDictionaryTest, CompletedCallGivesOneLineEvenWithDuplicatesPrinted) {
    settings_.prefsPrintDupes = true;
    const char *addr[] = {"ABC", "DEF", "GHI", "JKL", "MNO"};
    const int64_t pre[] = {kPreambleTo, kPreambleData, kPreambleRep, kPreambleData, kPreambleRep};
    QStringList lines;
    for (int i = 0; i < 5; ++i)
        lines.append(feed(7100000.0, kT0 + i, pre[i], addr[i]));
    lines.append(heartbeat(8, kT0 + 100));
    lines.removeAll(QString());
    EXPECT_EQ(lines, (QStringList{"[7100.0 USB 2023-11-14 22:13:24 00] TO ABCDEFGHIJKLMNO" + lineEnd()}));
}

class RawWordLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("raw.txt"));
    }
    void open() { log_.setStream(std::make_unique<TextAppender>(path_)); }
    // Reads the file while log_ still holds its stream, so written text must have reached the disk
    // by then. The marker text tells a missing file from an empty one.
    QString contents() {
        QFile f(path_);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("<no file>");
        return QString::fromUtf8(f.readAll());
    }
    QTemporaryDir dir_;
    QString path_;
    RawWordLog log_;
};

const QString kTo = QStringLiteral("1700000000.0     1241424305");
const QString kCmd = QStringLiteral("1700000000.0     1661023F05");
const std::vector<double> kList{7100000.0, -7102500.0};

// No stream means logging is off: the calls are accepted, and not even an empty file is made.
TEST_F(RawWordLogTest, WithoutAStreamNothingIsWritten) {
    log_.SaveRawAleWord(kTo, QStringLiteral("some message line\n"), kList);
    log_.writeHeartbeat(8, kT0);
    log_.writeMessageLine(QStringLiteral("a message\n"));
    EXPECT_FALSE(QFile::exists(path_));
}

TEST_F(RawWordLogTest, WordsMessagesAndHeartbeats) {
    open();
    log_.SaveRawAleWord(kTo, QStringLiteral("[7102.5 LSB] TO XYZ\n"), kList);
    // The CMD word is logged with its three characters as hexadecimal bytes, but the text "short"
    // given with it leaves no line.
    log_.SaveRawAleWord(kCmd, QStringLiteral("short"), kList);
    // A word of 26 characters is refused together with its message, and so are the two words below
    // whose channel is not in the two-entry list.
    log_.SaveRawAleWord(kTo.left(26), QStringLiteral("[ignored line]\n"), kList);
    log_.SaveRawAleWord(QStringLiteral("1700000000.0     2241424305"), QString(), kList);
    log_.SaveRawAleWord(QStringLiteral("1700000000.0    -1241424305"), QString(), kList);
    log_.writeHeartbeat(8, kT0);
    // Kind 7 leaves no trace in the log, while 8 and 9 are written.
    log_.writeHeartbeat(7, kT0);
    log_.writeHeartbeat(9, kT0 + 1);
    EXPECT_EQ(contents(), QStringLiteral("RAW 2023-11-14-22:13:20 7102.5 LSB: TO ABC\n"
                                         "[7102.5 LSB] TO XYZ\n"
                                         "RAW 2023-11-14-22:13:20 7102.5 LSB: CMD 61 02 3F\n"
                                         "RAW 2023-11-14-22:13:20 HEARTBEAT 8\n"
                                         "RAW 2023-11-14-22:13:21 HEARTBEAT 9\n"));
}

TEST_F(ParserDictionaryTest, HeartbeatWritesToAnOpenRawWordLog) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("raw.txt"));
    RawWordLog raw;
    raw.setStream(std::make_unique<TextAppender>(path));
    feed(7100000.0, kT0, kPreambleTo, "ABC");
    const QStringList lines = heartbeat(8, kT0 + 4, &raw);
    ASSERT_EQ(lines.size(), 1);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The heartbeat is logged before the message it closes, so the log shows the cause first.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "RAW 2023-11-14-22:13:24 HEARTBEAT 8\n" + lines[0]);
}

} // namespace
} // namespace ale
