/*
 * Checks the queue of recordings, which keeps file paths and their start times in two parallel
 * lists. AddIqFile obtains the time from a reader function given at construction, append takes it
 * from the caller, and SortIqFiles reorders both lists together and then calls the refresh hook.
 * Most tests use a reader backed by a fixed map; the last one runs the real recognition on a file
 * that is no recording.
 */
#include "queue/RecordingQueue.h"

#include "config/Settings.h"
#include "core/DecodeArea.h"
#include "core/FakeDialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace ale {
namespace {

// Start times looked up by file name, as a recognition would find them.
RecordingQueue queueWithTimes(std::map<QString, uint64_t> times) {
    // The map moves into the reader, so the returned queue carries its own times. A name not
    // listed yields 0, like a file without a start time.
    return RecordingQueue([times = std::move(times)](const QString &file) {
        const auto it = times.find(file);
        return it == times.end() ? uint64_t{0} : it->second;
    });
}

QStringList toList(std::initializer_list<const char *> names) {
    QStringList list;
    for (const char *name : names)
        list.append(QString::fromLatin1(name));
    return list;
}

TEST(RecordingQueue, SortsWholeQueueByStartTimeKeepingListsParallel) {
    RecordingQueue queue = queueWithTimes({{"a", 150}, {"b", 300}, {"c", 100}, {"d", 200}, {"e", 0}});
    int refreshes = 0;
    queue.setRefreshHook([&] { ++refreshes; });

    queue.AddIqFile(QStringLiteral("a"));
    // Sorting a single entry changes no order but still refreshes, which accounts for the one
    // refresh expected below.
    queue.SortIqFiles();
    for (const char *name : {"b", "c", "d", "e"})
        queue.AddIqFile(QString::fromLatin1(name));
    EXPECT_EQ(refreshes, 1) << "appending neither sorts nor refreshes";
    EXPECT_EQ(queue.iqFilesToOpen(), toList({"a", "b", "c", "d", "e"}));

    queue.SortIqFiles();
    EXPECT_EQ(refreshes, 2);
    // A file without a start time (0) goes before every recognised one.
    EXPECT_EQ(queue.iqFilesToOpen(), toList({"e", "c", "a", "d", "b"}));
    // Times arrived as 150, 300, 100, 200, 0; each must have moved along with its file.
    EXPECT_EQ(queue.iqFilesToOpenTimestamps(), (std::vector<int64_t>{0, 100, 150, 200, 300}));
}

TEST(RecordingQueue, StartTimesCompareAsSignedValues) {
    // 2^63 does not fit a signed 64-bit value and becomes the lowest one, so it sorts ahead of 5.
    // An unsigned comparison would put it last.
    RecordingQueue queue = queueWithTimes({{"huge", 0x8000000000000000ULL}, {"small", 5}});
    queue.AddIqFile(QStringLiteral("small"));
    queue.AddIqFile(QStringLiteral("huge"));
    queue.SortIqFiles();
    // The unsigned value is kept unchanged in the signed list, where it is negative.
    EXPECT_EQ(queue.iqFilesToOpen(), toList({"huge", "small"}));
}

TEST(RecordingQueue, SameFileTwiceGivesTwoEntriesTakenInTurn) {
    RecordingQueue queue = queueWithTimes({{"x", 10}});
    queue.AddIqFile(QStringLiteral("x"));
    queue.AddIqFile(QStringLiteral("x"));
    ASSERT_EQ(queue.size(), 2);
    EXPECT_EQ(queue.takeFirst(), QStringLiteral("x"));
    // Taking a file also removes its start time; otherwise the remaining times would belong to the
    // wrong files.
    EXPECT_EQ(queue.iqFilesToOpenTimestamps().size(), 1u);
    EXPECT_EQ(queue.takeFirst(), QStringLiteral("x"));
    EXPECT_TRUE(queue.isEmpty());
    // An empty queue answers with no value instead of failing.
    EXPECT_EQ(queue.takeFirst(), std::nullopt);
    EXPECT_TRUE(queue.iqFilesToOpenTimestamps().empty());
}

TEST(RecordingQueue, ClearEmptiesBothLists) {
    RecordingQueue queue = queueWithTimes({});
    queue.append(QStringLiteral("p"), 3);
    queue.append(QStringLiteral("q"), 1);
    queue.clear();
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_TRUE(queue.iqFilesToOpenTimestamps().empty());
}

// An exception from the reader reaches the caller with neither list changed. A path added without
// its time would shift the pairing of later entries.
TEST(RecordingQueue, ReaderFailureLeavesQueueUnchanged) {
    RecordingQueue queue([](const QString &) -> uint64_t { throw std::runtime_error("unreadable"); });
    queue.append(QStringLiteral("before"), 1);
    EXPECT_THROW(queue.AddIqFile(QStringLiteral("bad")), std::runtime_error);
    EXPECT_EQ(queue.iqFilesToOpen(), toList({"before"}));
    EXPECT_EQ(queue.iqFilesToOpenTimestamps().size(), 1u);
}

TEST(RecordingQueue, UnrecognisedFileIsQueuedWithStartTimeZero) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("not-a-recording.wav"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("plain text, no RIFF header at all");
    // Closed first, so that the text is on disk when the recognition opens the file by its path.
    file.close();

    Settings settings;
    FakeDialogs dialogs; // the recognition may report the file in a message box
    RecordingDecodeArea area;
    RecordingQueue queue(settings, dialogs, area); // the full recognition of the recording model
    // Queued first with a later time, so the unrecognised file can reach the front only through
    // the sort.
    queue.append(QStringLiteral("later"), 500);
    queue.AddIqFile(path);
    queue.SortIqFiles();
    EXPECT_EQ(queue.iqFilesToOpen().first(), path);
    EXPECT_EQ(queue.iqFilesToOpenTimestamps().front(), 0);
}

} // namespace
} // namespace ale
