// The record of the watched folder: what becomes of a file when watching
// starts, and the record's bytes.
#include "queue/FolderRecord.h"

#include <QFile>
#include <gtest/gtest.h>

namespace ale {
namespace {

constexpr uint64_t kContent = 0x5eed;
const FileVersion kVersion{1000, 5'000'000'123, 77, kContent};

RecordEntry entry(RecordState state, const FileVersion &version) {
    return {state, version, {}, std::nullopt, std::nullopt, std::nullopt};
}

FileVersion with(void (*change)(FileVersion &)) {
    FileVersion v = kVersion;
    change(v);
    return v;
}

// How a file can differ from the version recorded, and the hash of its
// first block now (the version read from the file system holds none).
struct Change {
    const char *what;
    FileVersion now;
    std::optional<uint64_t> content;
};
const Change kUnchanged{"unchanged", with([](FileVersion &v) { v.content.reset(); }), kContent};
// Status, owner, links and the device are not part of a version: a change
// of them alone reads as the same version.
const Change kStatusOnly{"status changed only (chmod, chown, a hard link, renamed away and back)",
                         with([](FileVersion &v) { v.content.reset(); }), kContent};
const Change kDeviceOnly{"device changed only (the disk mounted again)",
                         with([](FileVersion &v) { v.content.reset(); }), kContent};
const Change kTimeMovedBack{"time moved back, same bytes",
                            with([](FileVersion &v) { v.modifiedNs -= 9, v.content.reset(); }), kContent};
const Change kRestored{"put back by a backup tool with its size and time (another inode), same bytes",
                       with([](FileVersion &v) { v.inode = 78, v.content.reset(); }), kContent};
const Change kCopiedOther{"other bytes put in its place with its size and time",
                          with([](FileVersion &v) { v.inode = 78, v.content.reset(); }), 0xbad};
const Change kUnreadable{"times moved and the bytes cannot be read",
                         with([](FileVersion &v) { v.modifiedNs += 1, v.content.reset(); }), std::nullopt};
const Change kGrown{"grown", with([](FileVersion &v) { v.size += 1, v.modifiedNs += 1, v.content.reset(); }),
                    kContent};
const Change kShrunk{"written anew, shorter", with([](FileVersion &v) { v.size -= 1, v.content.reset(); }),
                     kContent};

// The one rule of what is a new version, in a run and at a start alike: a
// change of content, never of status, times alone, links, owner,
// permissions, inode or device; a file left alone never.
TEST(FolderRecord, OnlyAChangeOfContentMakesANewVersion) {
    const struct {
        RecordState state;
        const Change &change;
        bool isNew;
    } cases[] = {
        {RecordState::Done, kUnchanged, false},
        {RecordState::Done, kStatusOnly, false},
        {RecordState::Done, kDeviceOnly, false},
        {RecordState::Done, kTimeMovedBack, false},
        {RecordState::Done, kRestored, false},
        {RecordState::Done, kCopiedOther, true},
        {RecordState::Done, kUnreadable, false},
        {RecordState::Done, kGrown, true},
        {RecordState::Done, kShrunk, true},
        {RecordState::Kept, kStatusOnly, false},
        {RecordState::Kept, kGrown, true},
        {RecordState::SetAside, kDeviceOnly, false},
        {RecordState::SetAside, kCopiedOther, true},
        {RecordState::KeptForLog, kRestored, false},
        {RecordState::LeftAlone, kUnchanged, false},
        {RecordState::LeftAlone, kStatusOnly, false},
        {RecordState::LeftAlone, kDeviceOnly, false},
        {RecordState::LeftAlone, kTimeMovedBack, false},
        {RecordState::LeftAlone, kCopiedOther, false},
        {RecordState::LeftAlone, kShrunk, false},
        {RecordState::LeftAlone, kGrown, false},
        {RecordState::InProgress, kDeviceOnly, false},
        {RecordState::InProgress, kGrown, true},
        {RecordState::Gone, kUnchanged, true},
    };
    for (const auto &c : cases) {
        const std::optional<uint64_t> content = c.change.content;
        EXPECT_EQ(isNewVersion(entry(c.state, kVersion), c.change.now, [&] { return content; }), c.isNew)
            << int(c.state) << ": " << c.change.what;
    }
    // An entry of the record before hashes were kept: only its size tells.
    const FileVersion unhashed = with([](FileVersion &v) { v.content.reset(); });
    EXPECT_FALSE(isNewVersion(entry(RecordState::Done, unhashed), kCopiedOther.now, [] { return 0xbad; }));
    EXPECT_TRUE(isNewVersion(entry(RecordState::Done, unhashed), kGrown.now, [] { return 0xbad; }));
    // Same bytes under other signs: the signs are noted, the hash kept.
    EXPECT_EQ(refreshedVersion(kVersion, kRestored.now), with([](FileVersion &v) { v.inode = 78; }));
    EXPECT_EQ(refreshedVersion(kVersion, kStatusOnly.now), std::nullopt);
    EXPECT_EQ(refreshedVersion(kVersion, kGrown.now), std::nullopt);
}

TEST(FolderRecord, WhatBecomesOfAFileWhenWatchingStartsOnARecordedFolder) {
    const struct {
        const char *what;
        std::optional<RecordEntry> entry;
        const Change &change;
        bool logWorks;
        StartVerdict verdict;
    } cases[] = {
        {"not in the record", std::nullopt, kUnchanged, true, StartVerdict::New},
        {"headerless, processed and deleted; its rest there now", entry(RecordState::Gone, kVersion), kShrunk,
         true, StartVerdict::New},
        {"left alone", entry(RecordState::LeftAlone, kVersion), kUnchanged, true, StartVerdict::Unchanged},
        {"left alone", entry(RecordState::LeftAlone, kVersion), kStatusOnly, true, StartVerdict::Unchanged},
        {"left alone", entry(RecordState::LeftAlone, kVersion), kDeviceOnly, true, StartVerdict::Unchanged},
        {"left alone", entry(RecordState::LeftAlone, kVersion), kTimeMovedBack, true,
         StartVerdict::Unchanged},
        {"left alone", entry(RecordState::LeftAlone, kVersion), kGrown, true, StartVerdict::Unchanged},
        {"done", entry(RecordState::Done, kVersion), kUnchanged, true, StartVerdict::Unchanged},
        {"done", entry(RecordState::Done, kVersion), kRestored, true, StartVerdict::Unchanged},
        {"done", entry(RecordState::Done, kVersion), kCopiedOther, true, StartVerdict::Changed},
        {"done", entry(RecordState::Done, kVersion), kStatusOnly, true, StartVerdict::Unchanged},
        {"set aside", entry(RecordState::SetAside, kVersion), kUnchanged, true, StartVerdict::Unchanged},
        {"in progress", entry(RecordState::InProgress, kVersion), kUnchanged, false,
         StartVerdict::Interrupted},
        {"in progress", entry(RecordState::InProgress, kVersion), kDeviceOnly, false,
         StartVerdict::Interrupted},
        {"in progress", entry(RecordState::InProgress, kVersion), kGrown, true, StartVerdict::Changed},
        {"in progress, from before versions were kept", entry(RecordState::InProgress, FileVersion{}),
         kUnchanged, true, StartVerdict::Interrupted},
        {"kept cut short", entry(RecordState::Kept, kVersion), kUnchanged, true, StartVerdict::Unchanged},
        {"kept cut short", entry(RecordState::Kept, kVersion), kDeviceOnly, true, StartVerdict::Unchanged},
        {"kept cut short", entry(RecordState::Kept, kVersion), kGrown, true, StartVerdict::Changed},
        {"kept for the log, log works", entry(RecordState::KeptForLog, kVersion), kUnchanged, true,
         StartVerdict::LogWorks},
        {"kept for the log, log works", entry(RecordState::KeptForLog, kVersion), kDeviceOnly, true,
         StartVerdict::LogWorks},
        {"kept for the log, log fails", entry(RecordState::KeptForLog, kVersion), kUnchanged, false,
         StartVerdict::Unchanged},
    };
    for (const auto &c : cases) {
        const std::optional<uint64_t> content = c.change.content;
        EXPECT_EQ(judgeAtStart(
                      c.entry ? &*c.entry : nullptr, c.change.now, [&] { return content; }, c.logWorks),
                  c.verdict)
            << c.what << ", " << c.change.what;
    }
}

TEST(FolderRecord, OnlyTheNewestHeaderlessRecordingsGoneAreRemembered) {
    QHash<QString, RecordEntry> files;
    for (int i = 0; i < 5; ++i)
        files.insert(QStringLiteral("/w/gqrx_%1.raw").arg(i),
                     RecordEntry{RecordState::Gone, kVersion, {}, {}, 100.0 + i, std::nullopt});
    files.insert(QStringLiteral("/w/done.wav"), entry(RecordState::Done, kVersion));
    QStringList beyond = goneBeyond(files, 3);
    beyond.sort();
    EXPECT_EQ(beyond, QStringList({QStringLiteral("/w/gqrx_0.raw"), QStringLiteral("/w/gqrx_1.raw")}));
    EXPECT_TRUE(goneBeyond(files, 5).isEmpty());
}

TEST(FolderRecord, TheRecordIsOfTheFolderItselfNotOfItsPath) {
    const FolderIdentity recorded{4242, 1'700'000'000'123'456'789};
    const struct {
        const char *what;
        std::optional<FolderIdentity> recorded;
        FolderIdentity now;
        bool same;
    } cases[] = {
        {"the same folder", recorded, recorded, true},
        {"folder replaced (made again with the same inode)",
         recorded,
         {4242, 1'700'000'999'000'000'000},
         false},
        {"folder replaced (another inode)", recorded, {4243, 1'700'000'000'123'456'789}, false},
        {"another disk, no birth times kept", FolderIdentity{2, 0}, {5, 0}, false},
        {"no birth times kept, same inode", FolderIdentity{2, 0}, {2, 0}, true},
        {"a record of the version before, which kept no identity", std::nullopt, recorded, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sameFolder(c.recorded, c.now), c.same) << c.what;
}

TEST(FolderRecord, FinishedRecordingsAreRememberedWithWhatBecameOfThem) {
    // A headerless recording's feed end is kept once it is deleted, or
    // while it is kept to be taken again.
    const struct {
        RecordingOutcome outcome;
        bool stillThere;
        RecordState state;
        const char *reason;
        std::optional<double> loggedUntil;
        std::optional<double> fedUntil;
    } cases[] = {
        {RecordingOutcome::Done, false, RecordState::Done, "", std::nullopt, 77.0},
        {RecordingOutcome::Done, true, RecordState::Done, "", std::nullopt, std::nullopt},
        {RecordingOutcome::Aborted, true, RecordState::Done, "", std::nullopt, std::nullopt},
        {RecordingOutcome::Skipped, true, RecordState::SetAside, "", std::nullopt, std::nullopt},
        {RecordingOutcome::KeptCutShort, true, RecordState::Kept, "cut short", 1234.5, 77.0},
        {RecordingOutcome::KeptGrew, true, RecordState::Kept, "grew while it was processed", 1234.5, 77.0},
        {RecordingOutcome::KeptForLog, true, RecordState::KeptForLog, "the decode log could not be written",
         1234.5, 77.0},
    };
    for (const auto &c : cases) {
        const RecordEntry entry =
            finishedEntry(RecordEntry{RecordState::InProgress, kVersion, {}, 1234.5, 77.0, std::nullopt},
                          c.outcome, c.stillThere);
        EXPECT_EQ(entry, (RecordEntry{c.state, kVersion, QString::fromLatin1(c.reason), c.loggedUntil,
                                      c.fedUntil, std::nullopt}))
            << c.reason << (c.stillThere ? " (still there)" : " (deleted)");
    }

    // Taken again, a recording keeps that time while it is the same
    // recording written further: the same file, or the same first block.
    const FileVersion grown = with([](FileVersion &v) { v.size += 10; });
    const FileVersion rewritten = with([](FileVersion &v) { v.size -= 10; });
    const FileVersion another = with([](FileVersion &v) { v.inode += 1, v.content = 0xbad; });
    const FileVersion remounted = kVersion;
    const FileVersion restored = with([](FileVersion &v) { v.inode += 1; });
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
        {RecordState::KeptForLog, kVersion, remounted, 99.0},
        {RecordState::InProgress, kVersion, restored, 99.0},
        {RecordState::Kept, kVersion, rewritten, std::nullopt},
        {RecordState::Kept, kVersion, another, std::nullopt},
        {RecordState::Done, kVersion, grown, std::nullopt},
    };
    for (const auto &r : retaken)
        EXPECT_EQ(loggedBefore(RecordEntry{r.state, r.before, {}, 99.0, std::nullopt, std::nullopt}, r.now),
                  r.logged)
            << int(r.state);
}

FolderRecord sampleRecord() {
    FolderRecord record;
    record.folder = QStringLiteral("/data/ünder watch");
    record.identity = FolderIdentity{4242, 1'700'000'000'123'456'789};
    record.files.insert(
        QStringLiteral("/data/ünder watch/a b.wav"),
        RecordEntry{RecordState::InProgress, kVersion, {}, 3'900'000'000.25, std::nullopt, std::nullopt});
    record.files.insert(QStringLiteral("/data/ünder watch/line\nbreak.wav"),
                        RecordEntry{RecordState::Kept, kVersion, QStringLiteral("cut short"), std::nullopt,
                                    1.5e9, std::nullopt});
    record.files.insert(QStringLiteral("/data/ünder watch/x"), entry(RecordState::LeftAlone, FileVersion{}));
    RecordEntry away = entry(RecordState::Done, kVersion);
    away.awaySinceNs = 1'700'000'000'987'654'321;
    record.files.insert(QStringLiteral("/data/ünder watch/moved out.wav"), away);
    record.files.insert(
        QStringLiteral("/data/ünder watch/gqrx_1.raw"),
        RecordEntry{RecordState::Gone, kVersion, {}, std::nullopt, 1'700'000'009.5, std::nullopt});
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
        {"cut off in the last entry", bytes.left(bytes.size() - 3), 4, 1},
        {"a state never written", QByteArray(bytes).replace("kept ", "lost "), 4, 1},
        {"a name that is not UTF-8", QByteArray(bytes).replace(kept, kept + "\xff"), 4, 1},
        {"bytes inserted before an entry",
         QByteArray(bytes).insert(bytes.indexOf(kept), QByteArray("\xc3(\0junk\0", 8)), 5, 1},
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

    // Written by earlier versions, with each file's device and status change
    // time (30 and 50), which are read over: the first without identity,
    // hashes or feed ends.
    const struct {
        const char *what;
        QByteArray bytes;
        std::optional<FolderIdentity> identity;
        RecordEntry entry;
    } earlier[] = {
        {"record 1", QByteArray("ALE Harrower folder record 1\n/w\0/w/a.wav\0done 10 20 30 40 50 -\0\0", 64),
         std::nullopt,
         RecordEntry{
             RecordState::Done, {10, 20, 40, std::nullopt}, {}, std::nullopt, std::nullopt, std::nullopt}},
        {"record 2",
         QByteArray(
             "ALE Harrower folder record 2\n/w\0-\0/w/a.wav\0kept 10 20 30 40 50 7.5 5eed 9\0cut short\0",
             84),
         std::nullopt,
         RecordEntry{
             RecordState::Kept, {10, 20, 40, kContent}, QStringLiteral("cut short"), 7.5, 9.0, std::nullopt}},
    };
    for (const auto &e : earlier) {
        int count = -1;
        const std::optional<FolderRecord> old = decodeFolderRecord(e.bytes, &count);
        ASSERT_TRUE(old.has_value()) << e.what;
        EXPECT_EQ(count, 0) << e.what;
        EXPECT_EQ(old->identity, e.identity) << e.what;
        EXPECT_EQ(old->files.value(QStringLiteral("/w/a.wav")), e.entry) << e.what;
    }
    // What is read over is not written.
    EXPECT_FALSE(encodeFolderRecord(*decodeFolderRecord(earlier[1].bytes)).contains(" 30 "));
}

} // namespace
} // namespace ale
