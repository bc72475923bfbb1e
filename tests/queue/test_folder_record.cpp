// The record of the watched folder: what becomes of a file when watching
// starts, and the record's bytes.
#include "queue/FolderRecord.h"

#include <QFile>
#include <gtest/gtest.h>

namespace ale {
namespace {

constexpr uint64_t kContent = 0x5eed;
// In order: size in bytes, modification time in nanoseconds, inode, hash of the first block. The
// size must not exceed kFirstBlockBytes, because the first test expects the hash to be asked for
// over exactly these 1000 bytes.
const FileVersion kVersion{1000, 5'000'000'123, 77, kContent};

// Leaves the reason and both times (logged until, fed until) empty. Cases that depend on one of
// those build their RecordEntry in full.
RecordEntry entry(RecordState state, const FileVersion &version) {
    return {state, version, {}, std::nullopt, std::nullopt};
}

// Works on a copy, so kVersion stays as it is for the next case. The parameter is a plain function
// pointer, which a lambda converts to only while it captures nothing.
FileVersion with(void (*change)(FileVersion &)) {
    FileVersion v = kVersion;
    change(v);
    return v;
}

// How a file can differ from the version recorded, and the hash of its
// first block now (the version read from the file system holds none).
struct Change {
    const char *what;
    // The hash is cleared in each of these, as in a version just read from the file system; the
    // content has to come through the hash function passed beside it.
    FileVersion now;
    // Empty stands for a first block that could not be read, which is not the same as a block with
    // another hash.
    std::optional<uint64_t> content;
};
const Change kUnchanged{"unchanged", with([](FileVersion &v) { v.content.reset(); }), kContent};
// Status, owner, links and the device are not part of a version: a change
// of them alone reads as the same version.
const Change kStatusOnly{"status changed only (chmod, chown, a hard link, renamed away and back)",
                         with([](FileVersion &v) { v.content.reset(); }), kContent};
// Equal in value to kUnchanged and kStatusOnly. It has a name of its own so that a failing case
// says which situation was meant.
const Change kDeviceOnly{"device changed only (the disk mounted again)",
                         with([](FileVersion &v) { v.content.reset(); }), kContent};
// The time goes from ...123 to ...114 ns. An older time is no sign of another file while the size
// and the hash agree.
const Change kTimeMovedBack{"time moved back, same bytes",
                            with([](FileVersion &v) { v.modifiedNs -= 9, v.content.reset(); }), kContent};
const Change kRestored{"put back by a backup tool with its size and time (another inode), same bytes",
                       with([](FileVersion &v) { v.inode = 78, v.content.reset(); }), kContent};
// Size and time match the record and the inode alone differs (78 for 77), so a comparison by size
// and time would miss the other bytes; the hash 0xbad shows them.
const Change kCopiedOther{"other bytes put in its place with its size and time",
                          with([](FileVersion &v) { v.inode = 78, v.content.reset(); }), 0xbad};
// With no hash to compare, the equal size decides and the file counts as Same: a failed read must
// not make a recording look new.
const Change kUnreadable{"times moved and the bytes cannot be read",
                         with([](FileVersion &v) { v.modifiedNs += 1, v.content.reset(); }), std::nullopt};
// 1001 bytes now, but the hash is taken over the 1000 recorded ones and still matches, which makes
// the file Grown and not Other.
const Change kGrown{"grown", with([](FileVersion &v) { v.size += 1, v.modifiedNs += 1, v.content.reset(); }),
                    kContent};
// 999 bytes cannot hold the 1000 recorded ones, so the file is Other even though the hash function
// would answer with the recorded hash.
const Change kShrunk{"written anew, shorter", with([](FileVersion &v) { v.size -= 1, v.content.reset(); }),
                     kContent};

const Change kRewrittenInPlace{"rewritten in place with other bytes (same inode and size)",
                               with([](FileVersion &v) { v.modifiedNs += 5, v.content.reset(); }), 0xbad};
// 1010 bytes, so by size alone it would pass for a recording written further. The hash over the
// first 1000 bytes is 0xbad, and that makes it Other.
const Change kGrownOtherBeginning{
    "written anew, longer, another beginning",
    with([](FileVersion &v) { v.size += 10, v.modifiedNs += 1, v.content.reset(); }), 0xbad};

// How a file stands to the version recorded: a change of content, never of
// status, times alone, links, owner, permissions, inode or device; written
// further from the same beginning is the recording it was.
TEST(FolderRecord, OnlyTheContentTellsAFileFromTheVersionRecorded) {
    // The cases refer to the Change constants above without copying them, which is sound because
    // those live as long as the program.
    const struct {
        const Change &change;
        Continuity continuity;
    } cases[] = {
        {kUnchanged, Continuity::Same},
        {kStatusOnly, Continuity::Same},
        {kDeviceOnly, Continuity::Same},
        {kTimeMovedBack, Continuity::Same},
        {kRestored, Continuity::Same},
        {kCopiedOther, Continuity::Other},
        {kRewrittenInPlace, Continuity::Other},
        {kUnreadable, Continuity::Same},
        {kGrown, Continuity::Grown},
        {kGrownOtherBeginning, Continuity::Other},
        {kShrunk, Continuity::Other},
    };
    for (const auto &c : cases) {
        const std::optional<uint64_t> content = c.change.content;
        // Stays at -1 when continuityOf settles the case without asking for a hash, so the length
        // is checked further down only if one was asked for.
        int64_t hashed = -1;
        EXPECT_EQ(continuityOf(kVersion, c.change.now,
                               [&](int64_t bytes) {
                                   hashed = bytes;
                                   return content;
                               }),
                  c.continuity)
            << c.change.what;
        if (hashed >= 0) {
            EXPECT_EQ(hashed, kVersion.size) << "the bytes the recorded hash covers";
        }
    }
    // A version longer than the first block is hashed over the first block.
    FileVersion longer = kVersion;
    // Ten blocks long, growing by one byte: the hash must be asked for over kFirstBlockBytes, not
    // over the whole recorded size as with the 1000-byte file above.
    longer.size = 10 * kFirstBlockBytes;
    FileVersion longerNow = longer;
    longerNow.size += 1;
    longerNow.content.reset();
    int64_t hashed = 0;
    EXPECT_EQ(continuityOf(longer, longerNow,
                           [&](int64_t bytes) {
                               hashed = bytes;
                               return kContent;
                           }),
              Continuity::Grown);
    EXPECT_EQ(hashed, kFirstBlockBytes);
    // An entry of the record before hashes were kept: its size and inode tell.
    const FileVersion unhashed = with([](FileVersion &v) { v.content.reset(); });
    // Answers with a hash that matches nothing recorded. If it were weighed against an entry
    // without a hash, the first two results below would come out as Other.
    const ContentNow never = [](int64_t) -> std::optional<uint64_t> { return 0xbad; };
    // The size is 1000 in both, which is enough for Same here although the inode went from 77 to
    // 78.
    EXPECT_EQ(continuityOf(unhashed, kCopiedOther.now, never), Continuity::Same);
    // One byte longer under the same inode 77 is taken as the same recording written further.
    EXPECT_EQ(continuityOf(unhashed, kGrown.now, never), Continuity::Grown);
    // One byte longer and inode 78 for 77: without a hash nothing ties the longer file to the
    // recorded one, so it is Other. The inode matters here only because the size changed too.
    EXPECT_EQ(continuityOf(unhashed, with([](FileVersion &v) { v.size += 1, v.inode += 1; }), never),
              Continuity::Other);
    // Same bytes under other signs: the signs are noted, the hash kept.
    EXPECT_EQ(refreshedVersion(kVersion, kRestored.now), with([](FileVersion &v) { v.inode = 78; }));
    // Nothing to note: size, time and inode agree, and the missing hash in the version just read
    // does not count as a difference.
    EXPECT_EQ(refreshedVersion(kVersion, kStatusOnly.now), std::nullopt);
    // A changed size is more than a change of signs. The recorded version has to stay, since its
    // size says how many bytes its hash covers.
    EXPECT_EQ(refreshedVersion(kVersion, kGrown.now), std::nullopt);
}

// The one decision of what a file in the watched folder is, at a start and
// in a run alike, from its entry and its content.
TEST(FolderRecord, WhatAFileInTheWatchedFolderIs) {
    constexpr auto kStart = JudgedAt::Start;
    constexpr auto kRun = JudgedAt::Run;
    // The state is weighed first in several rows: a file gone, seen or left alone gets the same
    // verdict whatever its bytes, and so does one in progress during a run. For the other states
    // the continuity decides, for example Done with 1001 bytes and a matching hash is Continued,
    // while Done with 999 bytes is Changed.
    const struct {
        const char *what;
        std::optional<RecordEntry> entry;
        const Change &change;
        JudgedAt at;
        FileVerdict verdict;
    } cases[] = {
        {"not in the record (new, or a name the program deleted)", std::nullopt, kUnchanged, kRun,
         FileVerdict::New},
        {"not in the record", std::nullopt, kUnchanged, kStart, FileVerdict::New},
        {"headerless, processed and deleted; its rest there now", entry(RecordState::Gone, kVersion), kShrunk,
         kRun, FileVerdict::New},
        {"seen, not handed over yet", entry(RecordState::Seen, kVersion), kGrown, kRun, FileVerdict::Waiting},
        {"seen, not handed over when the program stopped", entry(RecordState::Seen, kVersion), kUnchanged,
         kStart, FileVerdict::Waiting},
        {"left alone", entry(RecordState::LeftAlone, kVersion), kUnchanged, kStart, FileVerdict::LeftAlone},
        {"left alone", entry(RecordState::LeftAlone, kVersion), kCopiedOther, kRun, FileVerdict::LeftAlone},
        {"left alone", entry(RecordState::LeftAlone, kVersion), kGrown, kStart, FileVerdict::LeftAlone},
        {"left alone", entry(RecordState::LeftAlone, kVersion), kShrunk, kRun, FileVerdict::LeftAlone},
        {"done", entry(RecordState::Done, kVersion), kUnchanged, kRun, FileVerdict::Unchanged},
        {"done", entry(RecordState::Done, kVersion), kRestored, kStart, FileVerdict::Unchanged},
        {"done", entry(RecordState::Done, kVersion), kStatusOnly, kRun, FileVerdict::Unchanged},
        {"done", entry(RecordState::Done, kVersion), kCopiedOther, kStart, FileVerdict::Changed},
        {"done", entry(RecordState::Done, kVersion), kShrunk, kRun, FileVerdict::Changed},
        {"done", entry(RecordState::Done, kVersion), kGrown, kRun, FileVerdict::Continued},
        {"set aside", entry(RecordState::SetAside, kVersion), kUnchanged, kRun, FileVerdict::Unchanged},
        {"set aside", entry(RecordState::SetAside, kVersion), kGrown, kRun, FileVerdict::Continued},
        {"in progress in this run", entry(RecordState::InProgress, kVersion), kGrown, kRun,
         FileVerdict::Pending},
        {"in progress in this run", entry(RecordState::InProgress, kVersion), kCopiedOther, kRun,
         FileVerdict::Pending},
        {"in progress when the program stopped", entry(RecordState::InProgress, kVersion), kUnchanged, kStart,
         FileVerdict::Unfinished},
        {"in progress when the program stopped", entry(RecordState::InProgress, kVersion), kDeviceOnly,
         kStart, FileVerdict::Unfinished},
        {"in progress when the program stopped", entry(RecordState::InProgress, kVersion), kGrown, kStart,
         FileVerdict::Continued},
        {"in progress, from before versions were kept", entry(RecordState::InProgress, FileVersion{}),
         kUnchanged, kStart, FileVerdict::Unfinished},
        {"kept cut short", entry(RecordState::Kept, kVersion), kDeviceOnly, kStart, FileVerdict::Unchanged},
        {"kept cut short", entry(RecordState::Kept, kVersion), kGrown, kRun, FileVerdict::Continued},
        {"kept cut short", entry(RecordState::Kept, kVersion), kGrown, kStart, FileVerdict::Continued},
        {"kept cut short", entry(RecordState::Kept, kVersion), kRewrittenInPlace, kStart,
         FileVerdict::Changed},
        {"kept cut short", entry(RecordState::Kept, kVersion), kGrownOtherBeginning, kRun,
         FileVerdict::Changed},
        {"kept for the log", entry(RecordState::KeptForLog, kVersion), kUnchanged, kStart,
         FileVerdict::KeptForLog},
        {"kept for the log", entry(RecordState::KeptForLog, kVersion), kDeviceOnly, kRun,
         FileVerdict::KeptForLog},
        {"kept for the log", entry(RecordState::KeptForLog, kVersion), kGrown, kRun, FileVerdict::Continued},
    };
    for (const auto &c : cases) {
        const Change &change = c.change;
        // A null entry means the file is not in the record. The look is two functions, one for the
        // version and one for the hash of the first block, so judgeFile can ask for either when it
        // needs it.
        const FileVerdict verdict = judgeFile(
            c.entry ? &*c.entry : nullptr,
            FileLook{[&change] { return change.now; }, [&change](int64_t) { return change.content; }}, c.at);
        EXPECT_EQ(verdict, c.verdict)
            << c.what << ", " << c.change.what << (c.at == kStart ? " (at a start)" : " (in a run)");
    }
}

// A file taken in turn carries, as it waits, what its entry before says
// of it: where a headerless recording's data ended, and, for the recording
// it was, the time its decodes were logged up to.
TEST(FolderRecord, AFileTakenInTurnCarriesWhatItsEntryBeforeSays) {
    // The last two values are the time logged up to (99) and the time the feed ended (77). They
    // differ so that a mix-up of the two would show.
    const RecordEntry kept{RecordState::Kept, kVersion, QStringLiteral("cut short"), 99.0, 77.0};
    const FileVersion now = kGrown.now;
    EXPECT_EQ(seenEntry(nullptr, FileVerdict::New, now), (RecordEntry{RecordState::Seen, now, {}, {}, {}}));
    // The recorded version is kept, not the one just read: the latter has no hash, and storing it
    // would lose what later tells whether this is still the same recording. The reason is dropped,
    // both times stay.
    EXPECT_EQ(seenEntry(&kept, FileVerdict::Continued, now),
              (RecordEntry{RecordState::Seen, kVersion, {}, 99.0, 77.0}));
    // Another recording now, so the version just read replaces the old one and the logged time 99
    // goes, as it belonged to the earlier content. The feed end 77 is still carried over.
    EXPECT_EQ(seenEntry(&kept, FileVerdict::Changed, now),
              (RecordEntry{RecordState::Seen, now, {}, std::nullopt, 77.0}));
}

TEST(FolderRecord, OnlyTheNewestHeaderlessRecordingsGoneAreRemembered) {
    QHash<QString, RecordEntry> files;
    // Five entries that differ in name and feed end, 100 to 104. With three to be kept, 102 to 104
    // stay and the files numbered 0 and 1 are returned as the ones to forget.
    for (int i = 0; i < 5; ++i)
        files.insert(QStringLiteral("/w/gqrx_%1.raw").arg(i),
                     RecordEntry{RecordState::Gone, kVersion, {}, {}, 100.0 + i});
    files.insert(QStringLiteral("/w/done.wav"), entry(RecordState::Done, kVersion));
    QStringList beyond = goneBeyond(files, 3);
    // QHash gives no fixed order, so the list is sorted before it is compared.
    beyond.sort();
    EXPECT_EQ(beyond, QStringList({QStringLiteral("/w/gqrx_0.raw"), QStringLiteral("/w/gqrx_1.raw")}));
    // Exactly at the limit nothing is returned. The processed file is the sixth entry, so counting
    // it as well would make this fail.
    EXPECT_TRUE(goneBeyond(files, 5).isEmpty());
}

TEST(FolderRecord, TheRecordIsOfTheFolderItselfNotOfItsPath) {
    // An inode and a birth time in nanoseconds. Both must agree: inode 4242 with a later birth
    // time is a folder made anew that was given the old number. A birth time of 0 means none is
    // kept, and then the inode decides.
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
    // A record without an identity is accepted for whatever folder is there, so records written
    // before identities existed stay usable.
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
        // Expected to survive for the three kept outcomes, which may be taken again; a recording
        // done, aborted or skipped drops it.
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
        // Each case starts from the same entry in progress, logged until 1234.5 and fed until 77,
        // so what differs in the result comes from the outcome and from whether the file is still
        // there. The local name hides the helper entry() inside this loop.
        const RecordEntry entry = finishedEntry(
            RecordEntry{RecordState::InProgress, kVersion, {}, 1234.5, 77.0}, c.outcome, c.stillThere);
        // A reason of "" equals a null QString in Qt's comparison, so the cases without a reason
        // hold for either form. The version must come through unchanged.
        EXPECT_EQ(entry,
                  (RecordEntry{c.state, kVersion, QString::fromLatin1(c.reason), c.loggedUntil, c.fedUntil}))
            << c.reason << (c.stillThere ? " (still there)" : " (deleted)");
    }

    // Taken again, a recording keeps that time while it is the same
    // recording, written further at most: its first block tells, not its inode.
    const struct {
        const char *what;
        RecordState state;
        FileVersion before;
        const Change &now;
        std::optional<double> logged;
    } retaken[] = {
        {"interrupted, unchanged", RecordState::InProgress, kVersion, kUnchanged, 99.0},
        {"interrupted, of a record without versions", RecordState::InProgress, {}, kUnchanged, 99.0},
        {"interrupted, restored", RecordState::InProgress, kVersion, kRestored, 99.0},
        {"kept, written further", RecordState::Kept, kVersion, kGrown, 99.0},
        {"kept for the log, the disk mounted again", RecordState::KeptForLog, kVersion, kDeviceOnly, 99.0},
        {"waiting as the recording it was", RecordState::Seen, kVersion, kGrown, 99.0},
        {"kept, written anew shorter", RecordState::Kept, kVersion, kShrunk, std::nullopt},
        {"kept, another file", RecordState::Kept, kVersion, kCopiedOther, std::nullopt},
        {"kept, rewritten in place", RecordState::Kept, kVersion, kRewrittenInPlace, std::nullopt},
        {"kept, written anew from another beginning", RecordState::Kept, kVersion, kGrownOtherBeginning,
         std::nullopt},
    };
    for (const auto &r : retaken) {
        const std::optional<uint64_t> content = r.now.content;
        // The entry always holds 99 as its logged time, so an empty result means that loggedBefore
        // refused it because the content is another, as with 999 bytes or a hash of 0xbad.
        EXPECT_EQ(loggedBefore(RecordEntry{r.state, r.before, {}, 99.0, std::nullopt}, r.now.now,
                               [&](int64_t) { return content; }),
                  r.logged)
            << r.what;
    }
    EXPECT_EQ(loggedBefore(entry(RecordState::Done, kVersion), kGrown.now, [](int64_t) { return kContent; }),
              std::nullopt)
        << "nothing logged is kept of a recording processed";
}

// Names with a space, a line break and a letter outside ASCII, and one entry for each state but
// set aside. The tests below count on these six entries and on single names, so an entry added
// here changes their numbers.
FolderRecord sampleRecord() {
    FolderRecord record;
    record.folder = QStringLiteral("/data/ünder watch");
    record.identity = FolderIdentity{4242, 1'700'000'000'123'456'789};
    // The times in this record are whole numbers, halves or quarters, which a double holds
    // exactly, so the entries can be compared with == after the round trip.
    record.files.insert(QStringLiteral("/data/ünder watch/a b.wav"),
                        RecordEntry{RecordState::InProgress, kVersion, {}, 3'900'000'000.25, std::nullopt});
    record.files.insert(
        QStringLiteral("/data/ünder watch/line\nbreak.wav"),
        RecordEntry{RecordState::Kept, kVersion, QStringLiteral("cut short"), std::nullopt, 1.5e9});
    // An entry with an empty version and no hash has to survive the round trip as well.
    record.files.insert(QStringLiteral("/data/ünder watch/x"), entry(RecordState::LeftAlone, FileVersion{}));
    record.files.insert(QStringLiteral("/data/ünder watch/done.wav"), entry(RecordState::Done, kVersion));
    record.files.insert(QStringLiteral("/data/ünder watch/gqrx_1.raw"),
                        RecordEntry{RecordState::Gone, kVersion, {}, std::nullopt, 1'700'000'009.5});
    record.files.insert(QStringLiteral("/data/ünder watch/waiting.wav"),
                        RecordEntry{RecordState::Seen, kVersion, {}, 12.5, std::nullopt});
    return record;
}

TEST(FolderRecord, RecordSurvivesTheRoundTripAndDamageLosesOnlyWhatItTouches) {
    const FolderRecord record = sampleRecord();
    const QByteArray bytes = encodeFolderRecord(record);
    // Starts at -1 so that a count never written cannot pass for the expected 0.
    int dropped = -1;
    EXPECT_EQ(decodeFolderRecord(bytes, &dropped), record);
    EXPECT_EQ(dropped, 0);

    // The name as it stands in the bytes, in the file system's encoding, used to find the place of
    // one entry and damage it there.
    const QByteArray kept = QFile::encodeName(QStringLiteral("/data/ünder watch/line\nbreak.wav"));
    // Literals with zero bytes inside are given their length, or QByteArray would stop at the
    // first zero. The one beginning with \x7f is split in two because the E after it is a
    // hexadecimal digit and would be read as part of the escape. In the inserted junk, \xc3
    // followed by a bracket is not valid UTF-8; it costs one dropped piece, and the six real
    // entries after and before it are still found.
    const struct {
        const char *what;
        QByteArray bytes;
        std::optional<int> entries; // nothing: no record at all
        int dropped;
    } cases[] = {
        {"cut off in the last entry", bytes.left(bytes.size() - 3), 5, 1},
        {"a state never written", QByteArray(bytes).replace("kept ", "lost "), 5, 1},
        {"a name that is not UTF-8", QByteArray(bytes).replace(kept, kept + "\xff"), 5, 1},
        {"bytes inserted before an entry",
         QByteArray(bytes).insert(bytes.indexOf(kept), QByteArray("\xc3(\0junk\0", 8)), 6, 1},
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
        // Fatal on purpose: the lines below dereference the result. Empty input gives a record
        // with no entries, which is not the same as no record.
        ASSERT_EQ(read.has_value(), c.entries.has_value()) << c.what;
        if (!read)
            continue;
        EXPECT_EQ(read->files.size(), *c.entries) << c.what;
        EXPECT_EQ(count, c.dropped) << c.what;
        // Qt puts this character where bytes could not be decoded, so finding it in a name would
        // mean a damaged entry was taken in under a name no file has.
        for (auto it = read->files.cbegin(); it != read->files.cend(); ++it)
            EXPECT_FALSE(it.key().contains(QChar::ReplacementCharacter)) << c.what;
    }
    // The old format holds paths ended by zero bytes and nothing else. The folder is taken from
    // the paths, each file counts as in progress, and the flag tells such a record from a full
    // one.
    const FolderRecord listed = *decodeFolderRecord(QByteArray("/w/a.wav\0/w/b.wav\0", 18));
    EXPECT_EQ(listed.folder, QStringLiteral("/w"));
    EXPECT_TRUE(listed.onlyInProgress);
    EXPECT_EQ(listed.files.value(QStringLiteral("/w/a.wav")).state, RecordState::InProgress);

    // Written by earlier versions, with each file's device and status change
    // time (30 and 50), or when it left the folder, which are read over: the
    // first without identity, hashes or feed ends.
    const struct {
        const char *what;
        QByteArray bytes;
        std::optional<FolderIdentity> identity;
        RecordEntry entry;
    } earlier[] = {
        {"record 1", QByteArray("ALE Harrower folder record 1\n/w\0/w/a.wav\0done 10 20 30 40 50 -\0\0", 64),
         std::nullopt,
         RecordEntry{RecordState::Done, {10, 20, 40, std::nullopt}, {}, std::nullopt, std::nullopt}},
        {"record 2",
         QByteArray(
             "ALE Harrower folder record 2\n/w\0-\0/w/a.wav\0kept 10 20 30 40 50 7.5 5eed 9\0cut short\0",
             84),
         std::nullopt,
         RecordEntry{RecordState::Kept, {10, 20, 40, kContent}, QStringLiteral("cut short"), 7.5, 9.0}},
        {"record 3",
         QByteArrayLiteral("ALE Harrower folder record 3\n/w\0-\0/w/a.wav\0left 10 20 40 - 5eed - 50\0\0"),
         std::nullopt,
         RecordEntry{RecordState::LeftAlone, {10, 20, 40, kContent}, {}, std::nullopt, std::nullopt}},
    };
    // The numbers after the state read, in records 1 and 2, as size 10, time 20, device 30, inode
    // 40 and status change 50; record 3 has no device and ends with the time the file left. A dash
    // stands for an empty value. The dropped count must be 0: fields read over are not damage.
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
    // Sought without a space after it, because in record 3 this number ends its line of fields.
    EXPECT_FALSE(encodeFolderRecord(*decodeFolderRecord(earlier[2].bytes)).contains(" 50"));
}

// A record too large to be stored whole keeps what guards a file first,
// then as many files left alone as fit; never a processed or set-aside one.
TEST(FolderRecord, RecordKeptInPartKeepsWhatGuardsFilesFirst) {
    const FolderRecord record = sampleRecord(); // one of each state but set aside
    // What must survive when room is short: the entries in progress, kept, gone and seen, four in
    // number. The file left alone and the processed one are taken out.
    FolderRecord guards = record;
    guards.files.remove(QStringLiteral("/data/ünder watch/x"));
    guards.files.remove(QStringLiteral("/data/ünder watch/done.wav"));
    // Set before measuring, so that the size is that of the record as partOfRecord returns it,
    // with its mark.
    guards.partial = true;
    const qint64 guardBytes = encodeFolderRecord(guards).size();
    const struct {
        const char *what;
        qint64 room;
        std::optional<qsizetype> files; // nothing: no part fits
        bool leftAloneKept;
    } cases[] = {
        {"room for everything", 1'000'000, 5, true},
        {"room for the guards and the file left alone, to the byte",
         guardBytes + QFile::encodeName(QStringLiteral("/data/ünder watch/x")).size() + 20, 5, true},
        {"room for the guards alone", guardBytes, 4, false},
        {"no room for the guards", guardBytes - 1, std::nullopt, false},
    };
    for (const auto &c : cases) {
        // The entries that guard files go in together or not at all: one byte less than they need
        // gives no part, not a smaller one.
        const std::optional<FolderRecord> part = partOfRecord(record, c.room);
        ASSERT_EQ(part.has_value(), c.files.has_value()) << c.what;
        if (!part)
            continue;
        EXPECT_TRUE(part->partial) << c.what;
        EXPECT_LE(encodeFolderRecord(*part).size(), c.room) << c.what;
        EXPECT_EQ(part->files.size(), *c.files) << c.what;
        EXPECT_EQ(part->files.contains(QStringLiteral("/data/ünder watch/x")), c.leftAloneKept) << c.what;
        // Holds even with a million bytes of room, so a part is never the whole record where
        // processed files were in it.
        EXPECT_FALSE(part->files.contains(QStringLiteral("/data/ünder watch/done.wav"))) << c.what;
        for (auto it = guards.files.cbegin(); it != guards.files.cend(); ++it)
            EXPECT_EQ(part->files.value(it.key()), *it) << c.what;
        // The mark that the record is partial must be stored too, or a part would read back as a
        // complete record.
        EXPECT_EQ(decodeFolderRecord(encodeFolderRecord(*part)), part) << c.what;
    }
}

// The records of other folders once watched at the path are stored
// together; one record as earlier versions kept it reads as a list of one.
TEST(FolderRecord, RecordsOfOtherFoldersSurviveTheRoundTrip) {
    // The same path as the sample but another identity and no files: two folders that stood at one
    // path in turn, which the identity alone keeps apart.
    FolderRecord stand = sampleRecord();
    stand.identity = FolderIdentity{9, 9};
    stand.files.clear();
    const QList<FolderRecord> records = {sampleRecord(), stand};
    EXPECT_EQ(decodeOtherFolders(encodeOtherFolders(records)), records);
    // The bytes of a single record, without the wrapping of a list, are accepted as well.
    EXPECT_EQ(decodeOtherFolders(encodeFolderRecord(sampleRecord())), QList<FolderRecord>{sampleRecord()});
    // Five bytes off the end reach into the second record only, so the first must still be read
    // whole.
    QByteArray cut = encodeOtherFolders(records);
    cut.chop(5);
    EXPECT_EQ(decodeOtherFolders(cut), QList<FolderRecord>{sampleRecord()}) << "a damaged last one is lost";
    // decodeFolderRecord does accept such a list as a record in progress; here it must not turn
    // into another folder's record.
    EXPECT_TRUE(decodeOtherFolders(QByteArray("/w/a.wav\0", 9)).isEmpty()) << "a list of paths is none";
    EXPECT_TRUE(decodeOtherFolders(QByteArray()).isEmpty());
}

} // namespace
} // namespace ale
