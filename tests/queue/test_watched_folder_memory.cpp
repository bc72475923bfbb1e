#include "queue/WatchedFolderMemory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace ale {
namespace {

class WatchedFolderMemoryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString store() const { return dir.filePath(QStringLiteral("memory")); }
    QString changes() const { return store() + QStringLiteral(" (changes)"); }

    static QString file(int i) {
        return QStringLiteral("/watched/recording %1.wav").arg(i, 5, 10, QChar(u'0'));
    }
    static RecordEntry entry(RecordState state, int64_t size) {
        RecordEntry e;
        e.state = state;
        e.version = FileVersion{size, 1'700'000'000'000'000'000, uint64_t(size), std::nullopt};
        return e;
    }

    // A record of `count` files left alone, written whole.
    void writeFolderOf(WatchedFolderMemory &memory, int count) {
        memory.setFolder(QStringLiteral("/watched"), FolderIdentity{7, 8});
        for (int i = 0; i < count; ++i)
            memory.set(file(i), entry(RecordState::LeftAlone, 1000 + i));
        ASSERT_EQ(memory.save(), std::nullopt);
    }

    FolderRecord readBack() const {
        WatchedFolderMemory again(store());
        EXPECT_TRUE(again.takeNotices().isEmpty());
        return again.takeEarlierRun().value_or(FolderRecord{});
    }

    static int64_t inodeOf(const QString &path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int64_t(st.st_ino) : -1;
    }
    static qint64 sizeOf(const QString &path) { return QFileInfo(path).size(); }

    QTemporaryDir dir;
};

// A change of a few entries costs what they take, whatever the size of the
// record: the record of 5,000 files is not written again for it, and what is
// read back is the record as it stands.
TEST_F(WatchedFolderMemoryTest, ChangedEntriesAreWrittenInProportionAndReadBackWhole) {
    WatchedFolderMemory memory(store());
    writeFolderOf(memory, 5000);
    const qint64 whole = sizeOf(store());
    ASSERT_GT(whole, 300'000);

    const struct {
        const char *what;
        std::function<void()> change;
    } steps[] = {
        {"a file taken", [&] { memory.set(file(5000), entry(RecordState::InProgress, 77)); }},
        {"its decodes logged",
         [&] {
             RecordEntry logged = entry(RecordState::InProgress, 77);
             logged.loggedUntil = 3.5e9;
             memory.set(file(5000), logged);
         }},
        {"it is done", [&] { memory.set(file(5000), entry(RecordState::Done, 77)); }},
        {"it is gone", [&] { memory.erase(file(5000)); }},
        {"a left-alone file is gone", [&] { memory.erase(file(17)); }},
    };
    const int64_t inode = inodeOf(store());
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        const qint64 before = sizeOf(changes());
        step.change();
        ASSERT_EQ(memory.save(), std::nullopt);
        EXPECT_EQ(inodeOf(store()), inode) << "the whole record was written again";
        EXPECT_EQ(sizeOf(store()), whole);
        EXPECT_LT(sizeOf(changes()) - before, 1024);
        EXPECT_EQ(readBack(), memory.record());
    }
}

// Once the changes have grown as large as the record, the record is written
// whole and the changes begin anew; a change that is not of an entry (the
// folder) is written whole at once.
TEST_F(WatchedFolderMemoryTest, ChangesAsLargeAsTheRecordAreFoldedIntoIt) {
    WatchedFolderMemory memory(store());
    writeFolderOf(memory, 3);
    int64_t inode = inodeOf(store());
    int wholeWrites = 0;
    for (int i = 0; i < 600; ++i) {
        memory.set(file(1), entry(RecordState::Kept, 2000 + i));
        ASSERT_EQ(memory.save(), std::nullopt);
        EXPECT_LE(sizeOf(changes()), WatchedFolderMemory::kMinChangesBytes + 1024);
        if (inodeOf(store()) != std::exchange(inode, inodeOf(store())))
            ++wholeWrites;
    }
    EXPECT_GE(wholeWrites, 1);
    EXPECT_LE(wholeWrites, 10);
    EXPECT_EQ(readBack(), memory.record());

    memory.setFolder(QStringLiteral("/elsewhere"), FolderIdentity{9, 10});
    ASSERT_EQ(memory.save(), std::nullopt);
    EXPECT_NE(inodeOf(store()), inode);
    EXPECT_EQ(readBack(), memory.record());
}

// A whole write that ended before the changes were begun anew (a kill between
// the two) leaves changes older than the record: they are never read over it.
// Damaged changes lose only what cannot be read, with the line of a damaged
// record.
TEST_F(WatchedFolderMemoryTest, ChangesOlderThanTheRecordOrDamagedNeverOverrideIt) {
    WatchedFolderMemory memory(store());
    writeFolderOf(memory, 3);
    memory.set(file(1), entry(RecordState::InProgress, 50));
    ASSERT_EQ(memory.save(), std::nullopt);
    const QByteArray older = [&] {
        QFile f(changes());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    memory.set(file(1), entry(RecordState::Done, 50));
    memory.setFolder(QStringLiteral("/watched"), FolderIdentity{7, 9}); // written whole
    ASSERT_EQ(memory.save(), std::nullopt);
    {
        QFile f(changes());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(older), older.size());
    }
    EXPECT_EQ(readBack(), memory.record());
    EXPECT_EQ(readBack().files.value(file(1)).state, RecordState::Done);

    // Damage between two changes.
    QFile::remove(changes());
    memory.setFolder(QStringLiteral("/watched"), FolderIdentity{7, 10});
    ASSERT_EQ(memory.save(), std::nullopt);
    memory.set(file(0), entry(RecordState::Kept, 60));
    ASSERT_EQ(memory.save(), std::nullopt);
    memory.set(file(2), entry(RecordState::Done, 70));
    ASSERT_EQ(memory.save(), std::nullopt);
    QFile f(changes());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const qsizetype second = bytes.lastIndexOf('S', bytes.lastIndexOf(":ALE Harrower"));
    bytes.insert(second, "S99:garbage");
    ASSERT_TRUE(f.resize(0));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    WatchedFolderMemory damaged(store());
    EXPECT_EQ(damaged.takeNotices(), QStringList{memorytext::dropped(1, store())});
    EXPECT_EQ(damaged.takeEarlierRun(), memory.record()) << "both changes read past the damage";
}

// A record is never written larger than a start reads: the folder that
// outgrows it keeps the record of what guards a file (recordings waiting,
// in progress and kept, then as many files left alone as fit, and the
// record's time), with one line saying how many files are not kept.
// A larger stored file is no record of ours: it is not read at all (reading
// it would hold up the start), but set aside with a line, as an unreadable one.
TEST_F(WatchedFolderMemoryTest, NoRecordIsWrittenOrReadLargerThanAStartReads) {
    // A name of about a kilobyte: 20,000 of them are past the limit.
    const QString longName = QString(1000, QLatin1Char('n'));
    const struct {
        const char *what;
        int files;
        QString name; // of each file
        bool pastTheLimit;
    } rows[] = {
        {"a folder of 5,000 files", 5'000, QString(), false},
        {"a folder of 100,000 files", 100'000, QString(), false},
        {"folder past the limit", 20'000, longName, true},
    };
    const auto fileOf = [](const auto &row, int i) { return file(i) + row.name; };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        QFile::remove(store());
        QFile::remove(changes());
        FolderRecord written;
        {
            WatchedFolderMemory memory(store());
            writeFolderOf(memory, 10); // an earlier, smaller record of the folder
            for (int i = 0; i < row.files; ++i)
                memory.set(fileOf(row, i), entry(RecordState::LeftAlone, 2000 + i));
            // What guards a file: recordings waiting, in progress and kept.
            memory.set(fileOf(row, 1), entry(RecordState::InProgress, 3001));
            memory.set(fileOf(row, 2), entry(RecordState::Kept, 3002));
            memory.set(fileOf(row, 3), entry(RecordState::KeptForLog, 3003));
            memory.set(fileOf(row, 5), entry(RecordState::Seen, 3005));
            memory.set(fileOf(row, 6), entry(RecordState::Done, 3006));
            const std::optional<QString> line = memory.save();
            const qsizetype stored = readBack().files.size();
            EXPECT_EQ(line.value_or(QString()),
                      row.pastTheLimit
                          ? memorytext::keptInPart(QStringLiteral("/watched"), row.files + 10 - stored)
                          : QString());
            // Said once.
            memory.set(fileOf(row, 4), entry(RecordState::Done, 3004));
            EXPECT_EQ(memory.save(), std::nullopt);
            written = memory.record();
        }
        EXPECT_LE(sizeOf(store()), WatchedFolderMemory::kMaxStoredBytes);
        const FolderRecord read = readBack();
        if (!row.pastTheLimit) {
            EXPECT_EQ(read, written);
            continue;
        }
        EXPECT_TRUE(read.partial);
        EXPECT_EQ(read.folder, QStringLiteral("/watched"));
        for (int i : {1, 2, 3, 4, 5})
            EXPECT_EQ(read.files.value(fileOf(row, i)), written.files.value(fileOf(row, i))) << i;
        EXPECT_FALSE(read.files.contains(fileOf(row, 6))) << "processed: not kept";
        qsizetype leftAlone = 0;
        for (auto it = read.files.cbegin(); it != read.files.cend(); ++it)
            if (it->state == RecordState::LeftAlone) {
                EXPECT_EQ(*it, written.files.value(it.key()));
                ++leftAlone;
            }
        EXPECT_GT(leftAlone, row.files / 2) << "as many left alone as fit";
        EXPECT_LT(leftAlone, row.files);
    }
}

TEST_F(WatchedFolderMemoryTest, StoredFileLargerThanAnyRecordIsSetAsideWithALine) {
    QFile big(store());
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(WatchedFolderMemory::kMaxStoredBytes + 1));
    big.close();
    WatchedFolderMemory read(store());
    const QString aside = store() + QStringLiteral(" (too large)");
    EXPECT_EQ(read.takeNotices(), QStringList{memorytext::tooLarge(store(), aside)});
    EXPECT_TRUE(read.takeEarlierRun().value_or(FolderRecord{}).files.isEmpty());
    EXPECT_TRUE(read.earlierRunDamaged());
    EXPECT_TRUE(QFileInfo::exists(aside));
    EXPECT_FALSE(QFileInfo::exists(store()));
}

} // namespace
} // namespace ale
