#include "CallsignTestFiles.h"
#include "callsigns/CallsignFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ale;

namespace {
QStringList names(const QStringList &paths) {
    QStringList out;
    for (const QString &p : paths)
        out << QFileInfo(p).fileName();
    return out;
}
} // namespace

TEST(CallsignFolder, AcceptsTxtFilesWithTheMarker) {
    QTemporaryDir dir;
    const auto at = [&](const char *n) { return dir.filePath(QString::fromUtf8(n)); };
    writeFile(at("b.txt"), "CALLSIGN_FILE\nAB1\n");
    writeFile(at("A.TXT"), "callsign_file\tlist\n");
    writeFile(at("c.Txt"), "\xEF\xBB\xBF"
                           "CALLSIGN_FILE");
    writeFile(at("blank.txt"), " CALLSIGN_FILE\n");
    writeFile(at("space.txt"), "CALLSIGN FILE\n");
    writeFile(at("empty.txt"), "");
    writeFile(at("other.text"), "CALLSIGN_FILE\n");
    writeFile(at("d.txt.bak"), "CALLSIGN_FILE\n");
    QDir(dir.path()).mkdir(QStringLiteral("sub.txt"));
    const CallsignFolderScan scan = scanCallsignFolder(dir.path());
    EXPECT_TRUE(scan.folderExists);
    EXPECT_FALSE(scan.isDefaultFolder);
    EXPECT_EQ(names(scan.files),
              (QStringList{QStringLiteral("A.TXT"), QStringLiteral("b.txt"), QStringLiteral("c.Txt")}));
}

TEST(CallsignFolder, DefaultFolderWaivesTheMarkerAndMissingFolderListsNothing) {
    const QString folder = defaultCallsignsFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    writeFile(QDir(folder).filePath(QStringLiteral("plain.txt")), "no marker\n");
    writeFile(QDir(folder).filePath(QStringLiteral("empty.txt")), "");
    const CallsignFolderScan scan = scanCallsignFolder(folder);
    EXPECT_TRUE(scan.isDefaultFolder);
    EXPECT_EQ(names(scan.files), (QStringList{QStringLiteral("empty.txt"), QStringLiteral("plain.txt")}));
    QDir(folder).removeRecursively();

    EXPECT_FALSE(scanCallsignFolder(folder).folderExists);
    EXPECT_FALSE(scanCallsignFolder(QString()).folderExists);
}
