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
    EXPECT_FALSE(isLatestReply(QStringLiteral("latest")));
    EXPECT_FALSE(isLatestReply(QStringLiteral("1.2.0")));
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
