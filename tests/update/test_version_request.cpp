#include "update/VersionRequest.h"

#include <gtest/gtest.h>

using namespace ale;

namespace {

struct RequestCase {
    int64_t programNumber;
    const char *digits;
    int64_t skipped;
    OsVersion os;
    const char *expected;
};

} // namespace

TEST(VersionRequest, BuildsTwelveCharactersFromItsFourFields) {
    const RequestCase cases[] = {
        {1540, "111", 0, {6, 1}, "1540111L0601"},
        {7, "111", 0, {6, 1}, "0007111L0601"},       // program number padded
        {12345, "111", 0, {6, 1}, "1234111L0601"},   // and cut
        {1540, "111", 120, {10, 9}, "1540120L1009"}, // a larger skipped version replaces the digits
        {1540, "111", 1100, {6, 1}, "1540110L0601"}, // and is cut to three characters
        {1540, "111", 20, {6, 1}, "1540111L0601"},   // a smaller one does not
        {1540, "111", 111, {6, 1}, "1540111L0601"},  // nor an equal one
        {1540, "111", -5, {6, 1}, "1540111L0601"},
        {1540, "111", 0, {100, 1}, "1540111L1000"}, // a three-digit major is cut
        {1540, "111", 0, {14, 2}, "1540111L1402"},
    };
    for (const RequestCase &c : cases) {
        const VersionRequestFields fields =
            buildVersionRequest(c.programNumber, QString::fromLatin1(c.digits), c.skipped, c.os);
        EXPECT_EQ(fields.joined(), QString::fromLatin1(c.expected)) << c.expected;
        EXPECT_EQ(fields.joined().size(), 12);
    }
    const VersionRequestFields plain = buildVersionRequest(1540, versionDigits(1, 1, 1), 0, {6, 1});
    EXPECT_EQ(plain.programNumber, QStringLiteral("1540"));
    EXPECT_EQ(plain.version, QStringLiteral("111"));
    EXPECT_EQ(plain.OS, QStringLiteral("L"));
    EXPECT_EQ(plain.osVersion, QStringLiteral("0601"));
    EXPECT_EQ(versionRequestPathAndQuery(plain), QStringLiteral("/version/versionb.html?p=1540111L0601"));
}

TEST(VersionRequest, ReadsTheKernelsMajorAndMinorNumbers) {
    const std::pair<const char *, OsVersion> cases[] = {
        {"6.1.0-18-amd64", {6, 1}}, {"5.15.0", {5, 15}}, {"6", {6, 0}}, {"", {0, 0}}, {"x.y", {0, 0}}};
    for (const auto &[text, expected] : cases) {
        const OsVersion os = parseKernelVersion(QString::fromLatin1(text));
        EXPECT_EQ(os.major, expected.major) << text;
        EXPECT_EQ(os.minor, expected.minor) << text;
    }
}

TEST(VersionReply, IsTheBodysFirstWord) {
    const std::pair<const char *, const char *> cases[] = {
        {"LATEST", "LATEST"},
        {"LATEST and more", "LATEST"},
        {"LATEST\r\n", "LATEST"},
        {"LATEST\n", "LATEST"},
        {"1.2.0\tbeta", "1.2.0"},
        {"1.2.0", "1.2.0"},
        {"", ""},
        {" 1.2.0", ""},
        {"\n1.2.0", ""},
    };
    for (const auto &[body, expected] : cases)
        EXPECT_EQ(versionReply(QString::fromLatin1(body)), QString::fromLatin1(expected)) << body;
    EXPECT_TRUE(isLatestReply(QStringLiteral("LATEST")));
    EXPECT_TRUE(isLatestReply(QStringLiteral("latest")));
    EXPECT_TRUE(isLatestReply(QStringLiteral("Latest")));
    EXPECT_FALSE(isLatestReply(QStringLiteral("1.2.0")));
}

// Dotted numbers compare as numbers, number by number.
TEST(VersionReply, ANewerVersionHasALargerNumberWhereTheyFirstDiffer) {
    const struct {
        const char *version;
        const char *running;
        bool newer;
    } cases[] = {
        {"1.1.1", "1.1.1", false},
        {"1.1.0", "1.1.1", false},
        {"1.0.9", "1.1.1", false},
        {"0.9", "1.1.1", false},
        {"1.1.2", "1.1.1", true},
        {"1.2", "1.1.1", true},
        {"2", "1.1.1", true},
        {"1.10.0", "1.9.2", true}, // not compared as text
        {"1.9.2", "1.10.0", false},
        {"1.1.10", "1.1.9", true},
        {"1.1", "1.1.0", false}, // a missing number is 0
        {"1.1.0.0", "1.1", false},
        {"1.1.0.1", "1.1", true},
        {"01.02.03", "1.2.3", false}, // leading zeros do not count
        {"1.2.003", "1.2.3", false},
        {"1.1.99999999999999999999", "1.1.99999999999999999998", true}, // beyond any integer type
        {"1.1.99999999999999999999", "1.2", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isNewerVersion(QString::fromLatin1(c.version), QString::fromLatin1(c.running)), c.newer)
            << c.version << " against " << c.running;
}

// Only a version newer than the running one is offered, and never the one
// the user skipped.
TEST(VersionReply, OffersOnlyANewerVersionThatWasNotSkipped) {
    const QString running = QStringLiteral("0.0.1");
    const struct {
        const char *reply;
        int64_t skipped;
        bool offered;
        const char *skippedText = "";
    } cases[] = {
        {"1.2.0", 0, true},
        {"1.2.0", 110, true},
        {"1.2.0", 120, false},             // skipped
        {"2.0", 20, false},                // skipped, though the request still sends the program's digits
        {"1.10.0", 1100, false, "1.10.0"}, // likewise
        {"1", 0, true},                    // nothing skipped: 0 is never a skip
        {"10", 10, false, "10"},
        {"0.0.1", 0, false}, // the running version
        {"0.0.0", 0, false}, // an older one
        {"0", 0, false},
        {"LATEST", 0, false},
        {"latest", 0, false},
        {"<!DOCTYPE", 0, false}, // a captive portal's page
        {"<html><body>1.2", 0, false},
        {".1.2", 0, false}, // does not begin with a digit
        {"2.", 0, false},   // cut short: no number after the point
        {"1..2", 0, false},
        {"1.2b", 0, false},
        {"1,2", 0, false},
        {"", 0, false},
        {"\u0661.2", 0, false}, // a digit of another script
    };
    for (const auto &c : cases)
        EXPECT_EQ(offersVersion(QString::fromUtf8(c.reply), {c.skipped, QString::fromLatin1(c.skippedText)},
                                running),
                  c.offered)
            << c.reply << " " << c.skipped;
    EXPECT_TRUE(isVersionText(QStringLiteral("1.2.0")));
    EXPECT_FALSE(isVersionText(QStringLiteral("LATEST")));
}

// One skip number stands for several versions (1.2.0, 12.0 and 1.20 are all
// 120): the kept version text says which one was skipped, and every version
// newer than it is offered. Settings that hold the number alone are read as
// the earliest version newer than the running one that its digits spell.
TEST(VersionReply, AVersionNewerThanTheSkippedOneIsAlwaysOffered) {
    const QString running = QStringLiteral("1.1.1");
    const struct {
        const char *reply;
        int64_t number;
        const char *text; // "": settings from before the text was kept
        bool offered;
    } cases[] = {
        {"1.2.0", 120, "1.2.0", false},
        {"1.2", 120, "1.2.0", false}, // the same version written shorter
        {"12.0", 120, "1.2.0", true},
        {"1.20", 120, "1.2.0", true},
        {"120", 120, "1.2.0", true},
        {"1.3.0", 120, "1.2.0", true},
        {"1.2.0.1", 120, "1.2.0", true},
        {"1.1.5", 120, "1.2.0", true}, // newer than the running one, older than the skipped one
        {"12.0", 120, "12.0", false},
        {"1.2.0", 120, "12.0", true},
        {"1.20", 120, "1.20", false},
        {"1.2.0", 120, "", false}, // the number alone: 1.2.0
        {"12.0", 120, "", true},
        {"1.20", 120, "", true},
        {"1.3.0", 120, "", true},
        {"1.10.0", 1100, "", false}, // 1.1.0.0 is not newer than 1.1.1; 1.10.0 is
        {"11.0.0", 1100, "", true},
        {"9.0.0", 900, "", false},
        {"90.0", 900, "", true},
        {"10.5", 105, "", false},       // 1.0.5 is older, and 1.05 is not how a version is written
        {"1.3.0", 130, "1.2.0", false}, // a text that is not the number's is not the skip
        {"1.2.0", 130, "1.2.0", true},
        {"1.2.0", 0, "1.2.0", true}, // a cleared skip
        {"1.2.0", -120, "1.2.0", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(
            offersVersion(QString::fromLatin1(c.reply), {c.number, QString::fromLatin1(c.text)}, running),
            c.offered)
            << c.reply << " after skipping " << c.number << " \"" << c.text << "\"";

    // What the skip is read as; nothing when no version newer than the running one is spelt.
    const struct {
        int64_t number;
        const char *text;
        const char *skipped;
    } readings[] = {
        {120, "", "1.2.0"},    {1100, "", "1.10.0"},
        {10, "", "10"},        {111, "", "1.11"},
        {100, "", "10.0"},     {0, "", ""},
        {120, "12.0", "12.0"}, {120, "1.2b", "1.2.0"},
        {120, "x", "1.2.0"},   {INT32_MAX, "", "2.1.4.7.4.8.3.6.4.7"},
    };
    for (const auto &r : readings)
        EXPECT_EQ(skippedVersionText({r.number, QString::fromLatin1(r.text)}, running),
                  QString::fromLatin1(r.skipped))
            << r.number << " \"" << r.text << "\"";
}

TEST(VersionReply, SkipsTheNamedVersionAsItsDigits) {
    const std::pair<const char *, int64_t> cases[] = {
        {"1.2.0", 120}, {"1.10.0", 1100}, {"2.0", 20}, {"1.2b", 12}, {"beta", 0}, {"99999999999", INT32_MAX}};
    for (const auto &[reply, expected] : cases)
        EXPECT_EQ(skipNumber(QString::fromLatin1(reply)), expected) << reply;
}

TEST(VersionReply, OffersTheDownloadPageOrToSkip) {
    const DialogSpec dialog = newVersionDialog(QStringLiteral("1.2.0"));
    EXPECT_EQ(dialog.message,
              QStringLiteral("A new version of this program, 1.2.0, is now available. Would you "
                             "like your web browser to open the download page so you can get "
                             "a copy?"));
    EXPECT_EQ(dialog.actionButton, QStringLiteral("Yes"));
    EXPECT_EQ(dialog.cancelButton, QStringLiteral("Not Now"));
    EXPECT_EQ(dialog.alternateButton, QStringLiteral("Skip This Version"));
    EXPECT_TRUE(dialog.title.isEmpty());
    EXPECT_TRUE(dialog.explanation.isEmpty());
}
