// The message assembler: formed texts of word sequences, the time-out, the
// duplicate and minimum-word filters and the link-quality command text.

#include "AleTestSupport.h"
#include "ale/AleParserClass.h"

#include <gtest/gtest.h>

namespace ale {
namespace {

using test::lqaWord;
using test::runWords;
using test::words;

class AleParserTest : public ::testing::Test {
protected:
    void SetUp() override { test::usePlainMessageSettings(settings_); }
    Settings settings_;
    AleParserClass parser_{settings_, 0, 7100000.0};
};

struct FormedCase {
    const char *words;
    int returnedAtWord; // index of the word that returns the text; -1: none
    const char *byWord;
    const char *atTimeout;
};

const QString kLqaText = QStringLiteral("KA=0 MP=3 SINAD=20 BER=5");

// Word sequences given to a new object and what they form. "LQA" stands for a
// link-quality CMD word with the codes 29 and 5.
const FormedCase kFormedCases[] = {
    {"TO ABC, DATA DEF, REP GHI, DATA JKL, REP MNO", 4, "TO ABCDEFGHIJKLMNO", ""},
    {"TO ABC", -1, "", "TO ABC"},
    {"TO ABC, REP GHI", -1, "", "TO ABC___GHI"},
    {"TO ABC, DATA DEF, TO XYZ", 2, "TO ABCDEF", "TO XYZ"},
    {"TO ABC, TIS XYZ, DATA QRS", -1, "", "TO ABC | TIS XYZQRS"},
    {"TO ABC, CMD LQA, TIS XYZ", -1, "", "TO ABC | KA=0 MP=3 SINAD=20 BER=5 | TIS XYZ"},
    {"TIS ABC, DATA D@@", -1, "", "TIS ABCD"},
    {"TIS AB@", -1, "", "TIS AB"},
    // A later address starts with empty extension words.
    {"TO ABC, DATA DEF, TIS XYZ", -1, "", "TO ABCDEF | TIS XYZ"},
    {"TIS ABC, DATA DEF, REP GHI, TIS XYZ", 3, "TIS ABCDEFGHI", "TIS XYZ"},
    // The command text survives a filled address.
    {"TO AB@, CMD LQA, TIS XYZ", -1, "", "TO AB | KA=0 MP=3 SINAD=20 BER=5 | TIS XYZ"},
    {"TO AB@, TIS XYZ", -1, "", "TO AB | TIS XYZ"},
    // Scanning call: the repeated first word is taken once.
    {"TO ABC, TO ABC, TO ABC", -1, "", "TO ABC"},
    {"TO ABC, DATA DEF, REP GHI, TO ABC, DATA DEF, REP GHI", 3, "TO ABCDEFGHI", "TO ABCDEFGHI"},
    // The fifth word must come under REP: DATA in state 13 is ignored.
    {"TO ABC, DATA DEF, DATA GHI, DATA JKL, REP MNO", 4, "TO ABCDEF___GHIMNO", ""},
    {"TO ABC, REP GHI, DATA DEF, DATA JKL, REP MNO", 4, "TO ABCDEFGHIJKLMNO", ""},
    {"TO ABC, DATA DEF, REP GHI, REP JKL", 3, "TO ABCDEFGHI___JKL", ""},
    // After FROM only TIS and TWAS are taken.
    {"TO ABC, FROM XYZ, TO DEF, DATA GHI, TWAS QRS", -1, "", "TO ABC | TWAS QRS"},
    {"TIS ABC, TWAS DEF", 1, "TIS ABC", "TWAS DEF"},
    // A CMD word after TIS is not decoded but lets a following TIS add a part.
    {"TIS ABC, CMD LQA, TIS DEF", -1, "", "TIS ABC | TIS DEF"},
    {"TO ABC, CMD ABC", -1, "", "TO ABC | 41 42 43"},
    {"DATA DEF", -1, "", " DEF"},
    {"THRU ABC", -1, "", ""},
    {"REP ABC, FROM DEF, CMD GHI", -1, "", " ___ABC"},
};

TEST_F(AleParserTest, FormsTheTextOfEachWordSequence) {
    for (const FormedCase &c : kFormedCases) {
        SCOPED_TRACE(c.words);
        AleParserClass parser(settings_, 0, 7100000.0);
        auto ws = words(QString::fromLatin1(c.words));
        for (auto &w : ws)
            if (w.second == QStringLiteral("LQA"))
                w.second = lqaWord(29, 5);
        const test::Outcome outcome = runWords(parser, settings_, ws);
        if (c.returnedAtWord < 0) {
            EXPECT_TRUE(outcome.byWord.empty());
        } else {
            ASSERT_EQ(outcome.byWord.size(), 1u);
            EXPECT_EQ(outcome.byWord[0].first, c.returnedAtWord);
            EXPECT_EQ(outcome.byWord[0].second, QString::fromLatin1(c.byWord));
        }
        EXPECT_EQ(outcome.atTimeout, QString::fromLatin1(c.atTimeout));
        EXPECT_EQ(parser.state(), 0);
        EXPECT_EQ(parser.lastTimeStamp(), 0.0);
    }
}

TEST_F(AleParserTest, RepeatedWordIsCountedButNotTaken) {
    int64_t ber = -1;
    EXPECT_EQ(parser_.AddWord(100, kPreambleTo, "ABC", 7, ber), "");
    EXPECT_EQ(ber, 7);
    ber = -1;
    EXPECT_EQ(parser_.AddWord(103, kPreambleTo, "ABC", 20, ber), "");
    EXPECT_EQ(ber, -1) << "a repeat leaves maxBerOut unwritten";
    EXPECT_EQ(parser_.maxBer(), 7) << "a repeat does not raise maxBer";
    EXPECT_EQ(parser_.numbersOfWordsRx(), 2);
    EXPECT_EQ(parser_.lastTimeStamp(), 103);
    // The repeat postponed the time-out.
    EXPECT_EQ(parser_.Heartbeat(8, 106.5, ber), "");
    EXPECT_EQ(parser_.Heartbeat(8, 107, ber), "TO ABC");
}

TEST_F(AleParserTest, MaxBerIsTheLargestSinceTheTimeOut) {
    int64_t ber = 0;
    parser_.AddWord(1, kPreambleTo, "ABC", 5, ber);
    parser_.AddWord(2, kPreambleData, "DEF", 12, ber);
    parser_.AddWord(3, kPreambleRep, "GHI", 3, ber);
    EXPECT_EQ(ber, 12);
    int64_t out = -1;
    EXPECT_EQ(parser_.Heartbeat(9, 100, out), "");
    EXPECT_EQ(out, 12) << "kind 9 reports maxBer and closes nothing";
    EXPECT_EQ(parser_.Heartbeat(8, 100, out), "TO ABCDEFGHI");
    EXPECT_EQ(out, 12);
    EXPECT_EQ(parser_.maxBer(), 0);
    parser_.AddWord(200, kPreambleTo, "XYZ", 2, ber);
    EXPECT_EQ(ber, 2);
}

TEST_F(AleParserTest, TimeOutComesExactlyAtTheDeadTime) {
    int64_t ber = 0;
    parser_.AddWord(1000.4, kPreambleTo, "ABC", 0, ber);
    EXPECT_EQ(parser_.Heartbeat(8, 990, ber), "") << "a heartbeat before the latest word";
    EXPECT_EQ(parser_.Heartbeat(8, 1004.3, ber), "");
    EXPECT_EQ(parser_.Heartbeat(8, 1004.4, ber), "TO ABC");
    EXPECT_EQ(parser_.Heartbeat(8, 2000, ber), "") << "nothing pending after the time-out";
}

TEST_F(AleParserTest, EndOfDataClosesThePendingCallWhateverItsAge) {
    int64_t ber = 0;
    parser_.AddWord(1000.4, kPreambleTo, "ABC", 7, ber);
    int64_t out = -1;
    EXPECT_EQ(parser_.Heartbeat(8, 1001, out), "") << "within the dead time";
    EXPECT_EQ(parser_.CloseAtEndOfData(out), "TO ABC");
    EXPECT_EQ(out, 7);
    EXPECT_EQ(parser_.lastTimeStamp(), 0.0);
    EXPECT_EQ(parser_.CloseAtEndOfData(out), "") << "nothing pending any more";
    EXPECT_EQ(out, 0);
    // Incomplete texts are rejected as at the time-out, and the object is cleared.
    settings_.prefsRejectIncompleteMessages = true;
    parser_.AddWord(3000, kPreambleTo, "ABC", 0, ber);
    parser_.AddWord(3000.4, kPreambleRep, "GHI", 0, ber);
    EXPECT_EQ(parser_.CloseAtEndOfData(out), "");
    EXPECT_EQ(parser_.state(), 0);
}

TEST_F(AleParserTest, CompletedCallIsNotFormedAgainAtTheTimeOut) {
    settings_.prefsPrintDupes = true;
    const auto outcome = runWords(parser_, settings_, words("TO ABC, DATA DEF, REP GHI, DATA JKL, REP MNO"));
    ASSERT_EQ(outcome.byWord.size(), 1u);
    EXPECT_EQ(outcome.atTimeout, "");
}

TEST_F(AleParserTest, TimeOutResetsTheRepeatMemory) {
    int64_t ber = 0;
    parser_.AddWord(1, kPreambleTo, "ABC", 0, ber);
    EXPECT_EQ(parser_.Heartbeat(8, 10, ber), "TO ABC");
    parser_.AddWord(20, kPreambleTo, "ABC", 0, ber);
    EXPECT_EQ(parser_.Heartbeat(8, 30, ber), "TO ABC");
}

TEST_F(AleParserTest, RejectIncompleteDropsMarkedTexts) {
    settings_.prefsRejectIncompleteMessages = true;
    // Completed by a word: the text is dropped, and its earlier part with it.
    auto outcome = runWords(parser_, settings_, words("TO ABC, TIS XYZ, REP GHI, REP JKL, TO QRS"));
    EXPECT_TRUE(outcome.byWord.empty());
    EXPECT_EQ(outcome.atTimeout, "TO QRS");
    // Closed by the time-out: dropped, and the object is cleared all the same.
    outcome = runWords(parser_, settings_, words("TO ABC, REP GHI"), 5000);
    EXPECT_EQ(outcome.atTimeout, "");
    EXPECT_EQ(parser_.state(), 0);
    EXPECT_EQ(parser_.lastTimeStamp(), 0.0);
    // Complete texts pass.
    outcome = runWords(parser_, settings_, words("TO ABC, DATA DEF"), 9000);
    EXPECT_EQ(outcome.atTimeout, "TO ABCDEF");
}

TEST(DecodeCmdMsg, LinkQualityAndHexForms) {
    const struct {
        QString word;
        const char *text;
    } cases[] = {
        {lqaWord(29, 5), "KA=0 MP=3 SINAD=20 BER=5"},
        {lqaWord(0, 0), "KA=0 MP=0 SINAD=0 BER=0"},
        {lqaWord(127, 127), "KA=1 MP=7 SINAD=31 BER=31"},
        {lqaWord(64, 0), "KA=1 MP=0 SINAD=0 BER=0"},
        {QStringLiteral("ABC"), "41 42 43"},
        {QString(QChar(1)) + QChar(2) + QChar(3), "01 02 03"},
        {QString(QChar(10)) + QChar(0) + QChar(255), "0A 00 FF"},
        {QStringLiteral("ab"), ""},
        {QStringLiteral("abcd"), ""},
        {QString(), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AleParserClass::DecodeCmdMsg(c.word), QString::fromLatin1(c.text)) << c.text;
}

TEST_F(AleParserTest, DuplicateWindowRunsOnWordTime) {
    // Gap in word time since the previous check, and whether the text passes.
    const struct {
        double time;
        bool passes;
    } checks[] = {
        {100, true},  // first check always forgets
        {160, false}, // 60 s: still a duplicate
        {220, false}, // the dropped duplicate renewed the check time
        {281, true},  // 61 s
        {282, false},
        // Word time going back (an older recording after a newer one) counts
        // the same way: 60 s back is still within, 61 s back forgets.
        {222, false},
        {161, true},
    };
    int64_t ber = 0;
    for (const auto &c : checks) {
        parser_.AddWord(c.time, kPreambleThru, QString::number(c.time), 0, ber);
        EXPECT_EQ(parser_.CheckForDuplicateMessage("TO ABC"), c.passes ? "TO ABC" : "") << c.time;
    }
    EXPECT_EQ(parser_.CheckForDuplicateMessage("TO XYZ"), "TO XYZ");
    EXPECT_EQ(parser_.CheckForDuplicateMessage(""), "");
}

TEST_F(AleParserTest, PrintDupesLetsEveryTextThroughWithoutRecordingTheCheck) {
    int64_t ber = 0;
    parser_.AddWord(100, kPreambleThru, "A", 0, ber);
    EXPECT_EQ(parser_.CheckForDuplicateMessage("TO ABC"), "TO ABC");
    settings_.prefsPrintDupes = true;
    parser_.AddWord(150, kPreambleThru, "B", 0, ber);
    EXPECT_EQ(parser_.CheckForDuplicateMessage("TO ABC"), "TO ABC");
    EXPECT_EQ(parser_.CheckForDuplicateMessage("TO ABC"), "TO ABC");
    // The window still runs from the check at 100: 61 s later the text passes.
    settings_.prefsPrintDupes = false;
    parser_.AddWord(161, kPreambleThru, "C", 0, ber);
    EXPECT_EQ(parser_.CheckForDuplicateMessage("TO ABC"), "TO ABC");
}

TEST_F(AleParserTest, MinimumWordsCountsSinceTheLastTest) {
    settings_.prefsReqMinNumberOfWords = 2;
    auto outcome = runWords(parser_, settings_, words("TO ABC"));
    EXPECT_EQ(parser_.CheckForDuplicateMessage(outcome.atTimeout), "TO ABC");
    EXPECT_EQ(parser_.DidWeGetEnoughWords("TO ABC"), "") << "one word";
    EXPECT_EQ(parser_.numbersOfWordsRx(), 0);
    // The dropped text was forgotten by the duplicate filter.
    outcome = runWords(parser_, settings_, words("TO ABC, TO ABC"), 1010);
    EXPECT_EQ(parser_.CheckForDuplicateMessage(outcome.atTimeout), "TO ABC");
    EXPECT_EQ(parser_.DidWeGetEnoughWords("TO ABC"), "TO ABC") << "a repeat counts";
}

} // namespace
} // namespace ale
