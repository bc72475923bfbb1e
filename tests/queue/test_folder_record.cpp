// The record of the watched folder: what becomes of a file when watching
// starts, and the record's bytes.
#include "queue/FolderRecord.h"

#include <QFile>
#include <gtest/gtest.h>

namespace ale {
namespace {

const FileVersion kVersion{1000, 5'000'000'123, 2049, 77, 6'000'000'456};

RecordEntry entry(RecordState state, const FileVersion &version) {
    return {state, version, {}, std::nullopt};
}

FileVersion with(void (*change)(FileVersion &)) {
    FileVersion v = kVersion;
    change(v);
    return v;
}

TEST(FolderRecord, WhatBecomesOfAFileWhenWatchingStartsOnARecordedFolder) {
    const FileVersion copied = with([](FileVersion &v) { v.inode = 78, v.changedNs += 1; });
    const FileVersion touched = with([](FileVersion &v) { v.changedNs += 1; });
    const FileVersion grown = with([](FileVersion &v) { v.size += 1, v.modifiedNs += 1, v.changedNs += 1; });
    const struct {
        const char *what;
        std::optional<RecordEntry> entry;
        FileVersion now;
        bool logWorks;
        StartVerdict verdict;
    } cases[] = {
        {"not in the record", std::nullopt, kVersion, true, StartVerdict::New},
        {"left alone, unchanged", entry(RecordState::LeftAlone, kVersion), kVersion, true,
         StartVerdict::LeftAlone},
        {"left alone, then grown", entry(RecordState::LeftAlone, kVersion), grown, true,
         StartVerdict::Changed},
        {"done, unchanged", entry(RecordState::Done, kVersion), kVersion, true, StartVerdict::LeftAlone},
        {"done, copied back with size and time", entry(RecordState::Done, kVersion), copied, true,
         StartVerdict::Changed},
        {"done, its status changed", entry(RecordState::Done, kVersion), touched, true,
         StartVerdict::Changed},
        {"set aside, unchanged", entry(RecordState::SetAside, kVersion), kVersion, true,
         StartVerdict::LeftAlone},
        {"in progress, unchanged", entry(RecordState::InProgress, kVersion), kVersion, false,
         StartVerdict::Interrupted},
        {"in progress, appended to since", entry(RecordState::InProgress, kVersion), grown, true,
         StartVerdict::Changed},
        {"in progress, from before versions were kept", entry(RecordState::InProgress, FileVersion{}),
         kVersion, true, StartVerdict::Interrupted},
        {"kept cut short, unchanged", entry(RecordState::Kept, kVersion), kVersion, true,
         StartVerdict::LeftAlone},
        {"kept cut short, completed", entry(RecordState::Kept, kVersion), grown, true, StartVerdict::Changed},
        {"kept for the log, log works", entry(RecordState::KeptForLog, kVersion), kVersion, true,
         StartVerdict::LogWorks},
        {"kept for the log, log fails", entry(RecordState::KeptForLog, kVersion), kVersion, false,
         StartVerdict::LeftAlone},
    };
    for (const auto &c : cases)
        EXPECT_EQ(judgeAtStart(c.entry ? &*c.entry : nullptr, c.now, c.logWorks), c.verdict) << c.what;
}

TEST(FolderRecord, OnlyHandledFilesAreTakenAgainWhenTheyChangeWhileWatched) {
    for (const RecordState state :
         {RecordState::Done, RecordState::SetAside, RecordState::Kept, RecordState::KeptForLog}) {
        EXPECT_FALSE(changedSinceHandled(entry(state, kVersion), kVersion));
        EXPECT_TRUE(changedSinceHandled(entry(state, kVersion), with([](FileVersion &v) { v.inode++; })));
    }
    for (const RecordState state : {RecordState::LeftAlone, RecordState::InProgress})
        EXPECT_FALSE(changedSinceHandled(entry(state, kVersion), with([](FileVersion &v) { v.size++; })));
}

TEST(FolderRecord, FinishedRecordingsAreRememberedWithWhatBecameOfThem) {
    const struct {
        RecordingOutcome outcome;
        RecordState state;
        const char *reason;
        std::optional<double> loggedUntil;
    } cases[] = {
        {RecordingOutcome::Done, RecordState::Done, "", std::nullopt},
        {RecordingOutcome::Aborted, RecordState::Done, "", std::nullopt},
        {RecordingOutcome::Skipped, RecordState::SetAside, "", std::nullopt},
        {RecordingOutcome::KeptCutShort, RecordState::Kept, "cut short", 1234.5},
        {RecordingOutcome::KeptGrew, RecordState::Kept, "grew while it was processed", 1234.5},
        {RecordingOutcome::KeptForLog, RecordState::KeptForLog, "the decode log could not be written",
         1234.5},
    };
    for (const auto &c : cases) {
        const RecordEntry entry =
            finishedEntry(RecordEntry{RecordState::InProgress, kVersion, {}, 1234.5}, c.outcome);
        EXPECT_EQ(entry, (RecordEntry{c.state, kVersion, QString::fromLatin1(c.reason), c.loggedUntil}))
            << c.reason;
    }

    // Taken again, a recording keeps that time while it is the same file written further.
    const FileVersion grown = with([](FileVersion &v) { v.size += 10, v.changedNs += 1; });
    const FileVersion rewritten = with([](FileVersion &v) { v.size -= 10, v.changedNs += 1; });
    const FileVersion another = with([](FileVersion &v) { v.inode += 1; });
    const struct {
        RecordState state;
        FileVersion before;
        FileVersion now;
        std::optional<double> logged;
    } retaken[] = {
        {RecordState::InProgress, kVersion, kVersion, 99.0},
        {RecordState::InProgress, {}, kVersion, 99.0},
        {RecordState::Kept, kVersion, grown, 99.0},
        {RecordState::KeptForLog, kVersion, kVersion, 99.0},
        {RecordState::Kept, kVersion, rewritten, std::nullopt},
        {RecordState::Kept, kVersion, another, std::nullopt},
        {RecordState::Done, kVersion, grown, std::nullopt},
    };
    for (const auto &r : retaken)
        EXPECT_EQ(loggedBefore(RecordEntry{r.state, r.before, {}, 99.0}, r.now), r.logged) << int(r.state);
}

FolderRecord sampleRecord() {
    FolderRecord record;
    record.folder = QStringLiteral("/data/ünder watch");
    record.files.insert(QStringLiteral("/data/ünder watch/a b.wav"),
                        RecordEntry{RecordState::InProgress, kVersion, {}, 3'900'000'000.25});
    record.files.insert(QStringLiteral("/data/ünder watch/line\nbreak.wav"),
                        RecordEntry{RecordState::Kept, kVersion, QStringLiteral("cut short"), std::nullopt});
    record.files.insert(QStringLiteral("/data/ünder watch/x"), entry(RecordState::LeftAlone, FileVersion{}));
    return record;
}

TEST(FolderRecord, RecordSurvivesTheRoundTripAndDamageLosesOnlyWhatItTouches) {
    const FolderRecord record = sampleRecord();
    const QByteArray bytes = encodeFolderRecord(record);
    int dropped = -1;
    EXPECT_EQ(decodeFolderRecord(bytes, &dropped), record);
    EXPECT_EQ(dropped, 0);

    const QByteArray kept = QFile::encodeName(QStringLiteral("/data/ünder watch/line\nbreak.wav"));
    const struct {
        const char *what;
        QByteArray bytes;
        std::optional<int> entries; // nothing: no record at all
        int dropped;
    } cases[] = {
        {"cut off in the last entry", bytes.left(bytes.size() - 3), 2, 1},
        {"a state never written", QByteArray(bytes).replace("kept ", "lost "), 2, 1},
        {"a name that is not UTF-8", QByteArray(bytes).replace(kept, kept + "\xff"), 2, 1},
        {"bytes inserted before an entry",
         QByteArray(bytes).insert(bytes.indexOf(kept), QByteArray("\xc3(\0junk\0", 8)), 3, 1},
        {"the folder not UTF-8", QByteArray(bytes).replace("/data/\xc3\xbcnder watch\0", "\xff\0"), {}, 0},
        {"not a record",
         QByteArray("\x7f"
                    "ELF\0\0\0",
                    7),
         {},
         1},
        {"an earlier version's list of paths in progress", QByteArray("/w/a.wav\0/w/b.wav\0\xff\0", 20), 2,
         1},
        {"empty", QByteArray(), 0, 0},
    };
    for (const auto &c : cases) {
        int count = -1;
        const std::optional<FolderRecord> read = decodeFolderRecord(c.bytes, &count);
        ASSERT_EQ(read.has_value(), c.entries.has_value()) << c.what;
        if (!read)
            continue;
        EXPECT_EQ(read->files.size(), *c.entries) << c.what;
        EXPECT_EQ(count, c.dropped) << c.what;
        for (auto it = read->files.cbegin(); it != read->files.cend(); ++it)
            EXPECT_FALSE(it.key().contains(QChar::ReplacementCharacter)) << c.what;
    }
    const FolderRecord listed = *decodeFolderRecord(QByteArray("/w/a.wav\0/w/b.wav\0", 18));
    EXPECT_EQ(listed.folder, QStringLiteral("/w"));
    EXPECT_TRUE(listed.onlyInProgress);
    EXPECT_EQ(listed.files.value(QStringLiteral("/w/a.wav")).state, RecordState::InProgress);
}

} // namespace
} // namespace ale
