#include "queue/FolderRecord.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <cmath>
#include <functional>

namespace ale {

QString keptReason(RecordingOutcome outcome) {
    switch (outcome) {
    case RecordingOutcome::KeptCutShort: return QStringLiteral("cut short");
    case RecordingOutcome::KeptGrew: return QStringLiteral("grew while it was processed");
    case RecordingOutcome::KeptForLog: return QStringLiteral("the decode log could not be written");
    case RecordingOutcome::Done:
    case RecordingOutcome::Skipped:
    case RecordingOutcome::Aborted: break;
    }
    return {};
}

Continuity continuityOf(const FileVersion &recorded, const FileVersion &now, const ContentNow &contentNow) {
    if (!recorded.known())
        return Continuity::Same; // nothing recorded to tell it by
    const bool sameSigns = recorded.modifiedNs == now.modifiedNs && recorded.inode == now.inode;
    if (now.size == recorded.size && sameSigns)
        return Continuity::Same;
    if (now.size < recorded.size)
        return Continuity::Other;
    // Times moved, a copy put in its place, or written further or anew: only
    // the bytes can tell. Without them (an entry without a hash, bytes that
    // cannot be read now) the file is taken for the one it was.
    const std::optional<uint64_t> content =
        recorded.content ? contentNow(std::min(recorded.size, kFirstBlockBytes)) : std::nullopt;
    if (content && *content != *recorded.content)
        return Continuity::Other;
    if (now.size == recorded.size)
        return Continuity::Same;
    return content || recorded.inode == now.inode ? Continuity::Grown : Continuity::Other;
}

bool sameFolder(const std::optional<FolderIdentity> &recorded, const FolderIdentity &now) {
    if (!recorded)
        return true;
    const bool bornKnown = recorded->bornNs != 0 && now.bornNs != 0;
    return recorded->inode == now.inode && (!bornKnown || recorded->bornNs == now.bornNs);
}

std::optional<FileVersion> refreshedVersion(const FileVersion &recorded, const FileVersion &now) {
    if (!recorded.known() || recorded.size != now.size ||
        (recorded.modifiedNs == now.modifiedNs && recorded.inode == now.inode))
        return std::nullopt;
    FileVersion refreshed = now;
    refreshed.content = recorded.content;
    return refreshed;
}

FileVerdict judgeFile(const RecordEntry *entry, const FileLook &now, JudgedAt at) {
    if (!entry || entry->state == RecordState::Gone)
        return FileVerdict::New;
    switch (entry->state) {
    case RecordState::Seen: return FileVerdict::Waiting;
    case RecordState::LeftAlone: return FileVerdict::LeftAlone;
    case RecordState::InProgress:
        // Whatever becomes of it meanwhile, the pipeline tells how it ended.
        if (at == JudgedAt::Run)
            return FileVerdict::Pending;
        break;
    default: break;
    }
    switch (continuityOf(entry->version, now.version(), now.content)) {
    case Continuity::Other: return FileVerdict::Changed;
    case Continuity::Grown: return FileVerdict::Continued;
    case Continuity::Same: break;
    }
    switch (entry->state) {
    case RecordState::InProgress: return FileVerdict::Unfinished;
    case RecordState::KeptForLog: return FileVerdict::KeptForLog;
    default: return FileVerdict::Unchanged;
    }
}

bool isTakenInTurn(FileVerdict verdict) {
    return verdict == FileVerdict::New || verdict == FileVerdict::Continued ||
           verdict == FileVerdict::Changed;
}

RecordEntry seenEntry(const RecordEntry *before, FileVerdict verdict, const FileVersion &now) {
    RecordEntry entry;
    entry.state = RecordState::Seen;
    entry.version = now;
    if (!before)
        return entry;
    entry.fedUntil = before->fedUntil;
    if (verdict == FileVerdict::Continued) {
        entry.version = before->version;
        entry.loggedUntil = before->loggedUntil;
    }
    return entry;
}

namespace {
// The entries that `when` gives a time for, beyond the newest `limit` by that time.
QStringList newestBeyond(const QHash<QString, RecordEntry> &files, qsizetype limit,
                         const std::function<std::optional<double>(const RecordEntry &)> &when) {
    QList<std::pair<double, QString>> timed;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        if (const std::optional<double> time = when(*it))
            timed.append({*time, it.key()});
    if (timed.size() <= limit)
        return {};
    std::sort(timed.begin(), timed.end(), std::greater<>());
    QStringList beyond;
    for (qsizetype i = limit; i < timed.size(); ++i)
        beyond << timed[i].second;
    return beyond;
}
} // namespace

QStringList goneBeyond(const QHash<QString, RecordEntry> &files, qsizetype limit) {
    return newestBeyond(files, limit, [](const RecordEntry &entry) {
        return entry.state == RecordState::Gone ? std::optional<double>(entry.fedUntil.value_or(0.0))
                                                : std::nullopt;
    });
}

namespace {
// The order in which entries are kept in a record stored in part: what
// guards a recording's progress or a kept file first, then files left
// alone; processed and set-aside files are not kept.
int keepRank(RecordState state) {
    switch (state) {
    case RecordState::Seen:
    case RecordState::InProgress:
    case RecordState::Kept:
    case RecordState::KeptForLog:
    case RecordState::Gone: return 0;
    case RecordState::LeftAlone: return 1;
    case RecordState::Done:
    case RecordState::SetAside: break;
    }
    return 2;
}
QByteArray encodedEntry(const QString &path, const RecordEntry &entry);
QByteArray encodedHeader(const FolderRecord &record);
} // namespace

std::optional<FolderRecord> partOfRecord(const FolderRecord &record, qint64 roomBytes) {
    FolderRecord part = record;
    part.partial = true;
    part.files.clear();
    qint64 bytes = encodedHeader(part).size();
    for (int rank = 0; rank < 2; ++rank) {
        QStringList paths;
        for (auto it = record.files.cbegin(); it != record.files.cend(); ++it)
            if (keepRank(it->state) == rank)
                paths << it.key();
        paths.sort(); // the same part at every write
        for (const QString &path : paths) {
            const RecordEntry &entry = record.files[path];
            bytes += encodedEntry(path, entry).size();
            if (bytes > roomBytes) {
                if (rank == 0)
                    return std::nullopt;
                return part;
            }
            part.files.insert(path, entry);
        }
    }
    return part;
}

qint64 storedBytesAtLeast(const FolderRecord &record) {
    // A path and a reason take at least a byte for each of their characters;
    // the three NUL bytes and the fields of an entry at least 20 more.
    qint64 bytes = record.folder.size();
    for (auto it = record.files.cbegin(); it != record.files.cend(); ++it)
        bytes += it.key().size() + it->reason.size() + 20;
    return bytes;
}

RecordEntry finishedEntry(RecordEntry entry, RecordingOutcome outcome, bool stillThere) {
    entry.reason = keptReason(outcome);
    switch (outcome) {
    case RecordingOutcome::Done:
    case RecordingOutcome::Aborted: entry.state = RecordState::Done; break;
    case RecordingOutcome::Skipped: entry.state = RecordState::SetAside; break;
    case RecordingOutcome::KeptCutShort:
    case RecordingOutcome::KeptGrew: entry.state = RecordState::Kept; break;
    case RecordingOutcome::KeptForLog: entry.state = RecordState::KeptForLog; break;
    }
    // A kept recording is taken again: what of it reached the log stays there.
    if (entry.state != RecordState::Kept && entry.state != RecordState::KeptForLog)
        entry.loggedUntil.reset();
    // Where the data of a headerless recording ended (after the part fed
    // before it, if any) matters while the rest may come under its name:
    // once it was deleted, or while it is kept to be taken again.
    if (stillThere && entry.state != RecordState::Kept && entry.state != RecordState::KeptForLog)
        entry.fedUntil.reset();
    return entry;
}

std::optional<double> loggedBefore(const RecordEntry &before, const FileVersion &now,
                                   const ContentNow &contentNow) {
    if (!before.loggedUntil || continuityOf(before.version, now, contentNow) == Continuity::Other)
        return std::nullopt;
    return before.loggedUntil;
}

namespace {

// The record as this version writes it, and as earlier ones wrote it: the
// first without the folder's identity, the content hashes and the feed
// ends; both first and second with each file's device and status change
// time, the third with when a file left the folder, which are read over.
struct Layout {
    QByteArray magic;
    qsizetype fields;
    bool identity;         // the folder's identity follows its path
    bool deviceAndChanged; // each entry holds the two fields read over
    bool contentAndFed;    // each entry holds its content hash and feed end
    bool away;             // each entry holds when its file left the folder, read over
    bool partial;          // a record kept in part
};
const Layout kLayouts[] = {
    {QByteArrayLiteral("ALE Harrower folder record 4\n"), 7, true, false, true, false, false},
    {QByteArrayLiteral("ALE Harrower folder record 4, in part\n"), 7, true, false, true, false, true},
    {QByteArrayLiteral("ALE Harrower folder record 3\n"), 8, true, false, true, true, false},
    {QByteArrayLiteral("ALE Harrower folder record 3, in part\n"), 8, true, false, true, true, true},
    {QByteArrayLiteral("ALE Harrower folder record 2\n"), 9, true, true, true, false, false},
    {QByteArrayLiteral("ALE Harrower folder record 1\n"), 7, false, true, false, false, false},
};
const Layout &kWhole = kLayouts[0];
const Layout &kInPart = kLayouts[1];
const QByteArray kNone = QByteArrayLiteral("-");

struct StateName {
    RecordState state;
    const char *name;
};
constexpr StateName kStateNames[] = {
    {RecordState::LeftAlone, "left"}, {RecordState::InProgress, "progress"},
    {RecordState::Done, "done"},      {RecordState::SetAside, "aside"},
    {RecordState::Kept, "kept"},      {RecordState::KeptForLog, "keptforlog"},
    {RecordState::Gone, "gone"},      {RecordState::Seen, "seen"},
};

QByteArray stateName(RecordState state) {
    for (const StateName &s : kStateNames)
        if (s.state == state)
            return s.name;
    return {};
}

std::optional<RecordState> stateNamed(const QByteArray &name) {
    for (const StateName &s : kStateNames)
        if (name == s.name)
            return s.state;
    return std::nullopt;
}

// Text that survives the round trip through the file system's encoding:
// anything else is damage, never handed on as replacement characters.
std::optional<QString> cleanText(const QByteArray &bytes) {
    const QString text = QFile::decodeName(bytes);
    if (QFile::encodeName(text) != bytes)
        return std::nullopt;
    return text;
}

std::optional<int64_t> integer(const QByteArray &text) {
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok ? std::optional<int64_t>(value) : std::nullopt;
}

std::optional<uint64_t> unsignedInteger(const QByteArray &text) {
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    return ok ? std::optional<uint64_t>(value) : std::nullopt;
}

QByteArray optionalNumber(const std::optional<double> &value) {
    return value ? QByteArray::number(*value, 'g', 17) : kNone;
}

// Nothing when the text is not "-" nor a finite number.
std::optional<std::optional<double>> optionalNumberFrom(const QByteArray &text) {
    if (text == kNone)
        return std::optional<double>{};
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return std::optional<double>{value};
}

std::optional<std::optional<int64_t>> optionalIntegerFrom(const QByteArray &text) {
    if (text == kNone)
        return std::optional<int64_t>{};
    const std::optional<int64_t> value = integer(text);
    if (!value)
        return std::nullopt;
    return std::optional<int64_t>{*value};
}

std::optional<std::optional<uint64_t>> optionalHashFrom(const QByteArray &text) {
    if (text == kNone)
        return std::optional<uint64_t>{};
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 16);
    if (!ok)
        return std::nullopt;
    return std::optional<uint64_t>{value};
}

QByteArray fieldsOf(const RecordEntry &entry) {
    const FileVersion &v = entry.version;
    return stateName(entry.state) + ' ' + QByteArray::number(qint64(v.size)) + ' ' +
           QByteArray::number(qint64(v.modifiedNs)) + ' ' + QByteArray::number(quint64(v.inode)) + ' ' +
           optionalNumber(entry.loggedUntil) + ' ' +
           (v.content ? QByteArray::number(quint64(*v.content), 16) : kNone) + ' ' +
           optionalNumber(entry.fedUntil);
}

std::optional<RecordEntry> entryFrom(const QByteArray &fields, const QByteArray &reason,
                                     const Layout &layout) {
    const QList<QByteArray> parts = fields.split(' ');
    if (parts.size() != layout.fields)
        return std::nullopt;
    qsizetype at = 0;
    const std::optional<RecordState> state = stateNamed(parts[at++]);
    const std::optional<int64_t> size = integer(parts[at++]);
    const std::optional<int64_t> modified = integer(parts[at++]);
    // The device and the status change time, read over; still checked, so
    // that a damaged entry is not taken for a whole one.
    const bool readOver = !layout.deviceAndChanged || unsignedInteger(parts[at++]);
    const std::optional<uint64_t> inode = unsignedInteger(parts[at++]);
    const bool readOverToo = !layout.deviceAndChanged || integer(parts[at++]);
    const std::optional<std::optional<double>> logged = optionalNumberFrom(parts[at++]);
    // The first record had neither: each is read as not known.
    const std::optional<std::optional<uint64_t>> content =
        layout.contentAndFed ? optionalHashFrom(parts[at++]) : std::make_optional(std::optional<uint64_t>{});
    const std::optional<std::optional<double>> fed =
        layout.contentAndFed ? optionalNumberFrom(parts[at++]) : std::make_optional(std::optional<double>{});
    const bool awayReadOver = !layout.away || optionalIntegerFrom(parts[at++]);
    const std::optional<QString> reasonText = cleanText(reason);
    if (!state || !size || !modified || !readOver || !inode || !readOverToo || !logged || !content || !fed ||
        !awayReadOver || !reasonText)
        return std::nullopt;
    return RecordEntry{*state, {*size, *modified, *inode, *content}, *reasonText, *logged, *fed};
}

QByteArray identityText(const std::optional<FolderIdentity> &identity) {
    return identity ? QByteArray::number(quint64(identity->inode)) + ' ' +
                          QByteArray::number(qint64(identity->bornNs))
                    : kNone;
}

// Nothing when the text is no identity; an empty optional for "-".
std::optional<std::optional<FolderIdentity>> identityFrom(const QByteArray &text) {
    if (text == kNone)
        return std::optional<FolderIdentity>{};
    const QList<QByteArray> parts = text.split(' ');
    if (parts.size() != 2)
        return std::nullopt;
    const std::optional<uint64_t> inode = unsignedInteger(parts[0]);
    const std::optional<int64_t> born = integer(parts[1]);
    if (!inode || !born)
        return std::nullopt;
    return std::optional<FolderIdentity>{FolderIdentity{*inode, *born}};
}

bool isAbsolutePath(const std::optional<QString> &path) { return path && path->startsWith(QLatin1Char('/')); }

// The list of absolute paths in progress, each ended by a NUL byte, that
// earlier versions kept.
std::optional<FolderRecord> decodePathList(const QByteArray &bytes, int *dropped) {
    FolderRecord record;
    record.onlyInProgress = true;
    for (const QByteArray &part : bytes.split('\0')) {
        if (part.isEmpty())
            continue;
        const std::optional<QString> path = cleanText(part);
        if (!isAbsolutePath(path)) {
            ++*dropped;
            continue;
        }
        record.files.insert(*path, RecordEntry{RecordState::InProgress, {}, {}, std::nullopt, std::nullopt});
    }
    if (record.files.isEmpty() && *dropped > 0)
        return std::nullopt;
    // The folder is where the paths lie, when they all lie in one.
    for (auto it = record.files.cbegin(); it != record.files.cend(); ++it) {
        const QString folder = it.key().left(it.key().lastIndexOf(QLatin1Char('/')));
        if (it == record.files.cbegin())
            record.folder = folder;
        else if (record.folder != folder)
            record.folder.clear();
    }
    return record;
}

QByteArray encodedHeader(const FolderRecord &record) {
    return (record.partial ? kInPart : kWhole).magic + QFile::encodeName(record.folder) + '\0' +
           identityText(record.identity) + '\0';
}

QByteArray encodedEntry(const QString &path, const RecordEntry &entry) {
    return QFile::encodeName(path) + '\0' + fieldsOf(entry) + '\0' + QFile::encodeName(entry.reason) + '\0';
}

} // namespace

QByteArray encodeFolderRecord(const FolderRecord &record) {
    QByteArray bytes = encodedHeader(record);
    for (auto it = record.files.cbegin(); it != record.files.cend(); ++it)
        bytes += encodedEntry(it.key(), it.value());
    return bytes;
}

std::optional<FolderRecord> decodeFolderRecord(const QByteArray &bytes, int *dropped) {
    int droppedHere = 0;
    int *count = dropped ? dropped : &droppedHere;
    *count = 0;
    const auto layout = std::find_if(std::begin(kLayouts), std::end(kLayouts),
                                     [&bytes](const Layout &l) { return bytes.startsWith(l.magic); });
    if (layout == std::end(kLayouts))
        return decodePathList(bytes, count);
    QList<QByteArray> parts = bytes.mid(layout->magic.size()).split('\0');
    // Every part, the last one included, is ended by a NUL byte.
    const QByteArray unended = parts.takeLast();
    const qsizetype headerParts = layout->identity ? 2 : 1;
    if (parts.size() < headerParts)
        return std::nullopt;
    FolderRecord record;
    // The folder may be unknown (a list of paths in more than one folder).
    const std::optional<QString> folder = cleanText(parts.front());
    if (!folder || (!folder->isEmpty() && !isAbsolutePath(folder)))
        return std::nullopt;
    record.folder = *folder;
    record.partial = layout->partial;
    if (layout->identity) {
        const std::optional<std::optional<FolderIdentity>> identity = identityFrom(parts[1]);
        if (!identity)
            return std::nullopt;
        record.identity = *identity;
    }
    // A damaged entry may shift the parts after it: the reading moves on by
    // one part until entries can be read again, and counts the stretch once.
    bool inDamage = false;
    qsizetype i = headerParts;
    while (i + 2 < parts.size()) {
        const std::optional<QString> path = cleanText(parts[i]);
        const std::optional<RecordEntry> entry = entryFrom(parts[i + 1], parts[i + 2], *layout);
        if (!isAbsolutePath(path) || !entry) {
            *count += inDamage ? 0 : 1;
            inDamage = true;
            ++i;
            continue;
        }
        inDamage = false;
        record.files.insert(*path, *entry);
        i += 3;
    }
    if (!inDamage && (i < parts.size() || !unended.isEmpty()))
        ++*count; // an entry cut off
    return record;
}

} // namespace ale

namespace ale {

namespace {
const QByteArray kOtherFoldersMagic = QByteArrayLiteral("ALE Harrower other folders 1\n");
} // namespace

QByteArray encodeOtherFolders(const QList<FolderRecord> &records) {
    QByteArray bytes = kOtherFoldersMagic;
    for (const FolderRecord &record : records) {
        const QByteArray one = encodeFolderRecord(record);
        bytes += QByteArray::number(one.size()) + ':' + one;
    }
    return bytes;
}

QList<FolderRecord> decodeOtherFolders(const QByteArray &bytes) {
    QList<FolderRecord> records;
    if (!bytes.startsWith(kOtherFoldersMagic)) {
        const std::optional<FolderRecord> one = decodeFolderRecord(bytes);
        if (one && !one->onlyInProgress)
            records << *one;
        return records;
    }
    for (qsizetype at = kOtherFoldersMagic.size(); at < bytes.size();) {
        const qsizetype colon = bytes.indexOf(':', at);
        bool ok = false;
        const qsizetype length =
            colon < 0 || colon - at > 12 ? -1 : bytes.mid(at, colon - at).toLongLong(&ok);
        if (!ok || length < 0 || length > bytes.size() - colon - 1)
            break; // damaged: the rest cannot be told apart
        if (const std::optional<FolderRecord> one = decodeFolderRecord(bytes.mid(colon + 1, length));
            one && !one->onlyInProgress)
            records << *one;
        at = colon + 1 + length;
    }
    return records;
}

} // namespace ale
