/*
 * Pins which files a folder scan lists. Files are written to disk, scanned, and compared by name
 * in the order the scan gives. An ordinary folder needs the marker at the very start of a file,
 * after any byte order mark; the default folder waives it.
 */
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
    // One blank before the marker, or a blank in place of its underscore, is enough to keep a file
    // out.
    writeFile(at("blank.txt"), " CALLSIGN_FILE\n");
    writeFile(at("space.txt"), "CALLSIGN FILE\n");
    writeFile(at("empty.txt"), "");
    // UTF-16 with its mark; a huge file without a line end is not read whole.
    writeFile(at("e16.txt"),
              QByteArray("\xFF\xFE") + QByteArray("C\0A\0L\0L\0S\0I\0G\0N\0_\0F\0I\0L\0E\0\n\0", 28));
    QFile huge(at("huge.txt"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // 256 << 20 is 256 MiB, grown by resize with nothing written, so no marker is in it.
    ASSERT_TRUE(huge.resize(qint64(256) << 20));
    huge.close();
    writeFile(at("other.text"), "CALLSIGN_FILE\n");
    writeFile(at("d.txt.bak"), "CALLSIGN_FILE\n");
    // A directory whose name ends in .txt must not be listed as a file.
    QDir(dir.path()).mkdir(QStringLiteral("sub.txt"));
    const CallsignFolderScan scan = scanCallsignFolder(dir.path());
    EXPECT_TRUE(scan.folderExists);
    EXPECT_FALSE(scan.isDefaultFolder);
    EXPECT_EQ(names(scan.files), (QStringList{QStringLiteral("A.TXT"), QStringLiteral("b.txt"),
                                              QStringLiteral("c.Txt"), QStringLiteral("e16.txt")}));
}

TEST(CallsignFolder, DefaultFolderWaivesTheMarkerAndMissingFolderListsNothing) {
    const QString folder = defaultCallsignsFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    writeFile(QDir(folder).filePath(QStringLiteral("plain.txt")), "no marker\n");
    writeFile(QDir(folder).filePath(QStringLiteral("empty.txt")), "");
    const CallsignFolderScan scan = scanCallsignFolder(folder);
    EXPECT_TRUE(scan.isDefaultFolder);
    EXPECT_EQ(names(scan.files), (QStringList{QStringLiteral("empty.txt"), QStringLiteral("plain.txt")}));
    // This folder is no QTemporaryDir, so the test removes it itself; the removal also sets up the
    // check below on a path that was listed a moment ago.
    QDir(folder).removeRecursively();

    EXPECT_FALSE(scanCallsignFolder(folder).folderExists);
    EXPECT_FALSE(scanCallsignFolder(QString()).folderExists);
}
