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

bool contentChanged(const FileVersion &recorded, const FileVersion &now, const ContentNow &contentNow) {
    if (!recorded.known())
        return false;
    if (recorded.size != now.size)
        return true;
    if (recorded.modifiedNs == now.modifiedNs && recorded.inode == now.inode)
        return false;
    // Times moved, or a copy put in its place: only the bytes can tell, and
    // without a recorded hash nothing says they changed.
    if (!recorded.content)
        return false;
    const std::optional<uint64_t> content = contentNow();
    return content && *content != *recorded.content;
}

bool sameFolder(const std::optional<FolderIdentity> &recorded, const FolderIdentity &now) {
    if (!recorded)
        return true;
    const bool bornKnown = recorded->bornNs != 0 && now.bornNs != 0;
    return recorded->inode == now.inode && (!bornKnown || recorded->bornNs == now.bornNs);
}

bool takenWhenChanged(RecordState state) {
    // Left alone is left alone, whatever becomes of it.
    return state != RecordState::LeftAlone;
}

bool isNewVersion(const RecordEntry &entry, const FileVersion &now, const ContentNow &contentNow) {
    if (!takenWhenChanged(entry.state))
        return false;
    // A file where one was processed and deleted is a new one.
    if (entry.state == RecordState::Gone)
        return true;
    return contentChanged(entry.version, now, contentNow);
}

std::optional<FileVersion> refreshedVersion(const FileVersion &recorded, const FileVersion &now) {
    if (!recorded.known() || recorded.size != now.size ||
        (recorded.modifiedNs == now.modifiedNs && recorded.inode == now.inode))
        return std::nullopt;
    FileVersion refreshed = now;
    refreshed.content = recorded.content;
    return refreshed;
}

StartVerdict judgeAtStart(const RecordEntry *entry, const FileVersion &now, const ContentNow &contentNow,
                          bool logWorks) {
    if (!entry || entry->state == RecordState::Gone)
        return StartVerdict::New;
    if (isNewVersion(*entry, now, contentNow))
        return StartVerdict::Changed;
    if (entry->state == RecordState::InProgress)
        return StartVerdict::Interrupted;
    if (entry->state == RecordState::KeptForLog && logWorks)
        return StartVerdict::LogWorks;
    return StartVerdict::Unchanged;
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

QStringList awayBeyond(const QHash<QString, RecordEntry> &files, qsizetype limit) {
    return newestBeyond(files, limit, [](const RecordEntry &entry) {
        return entry.awaySinceNs ? std::optional<double>(double(*entry.awaySinceNs)) : std::nullopt;
    });
}

FolderRecord partOfRecord(const FolderRecord &record) {
    FolderRecord part = record;
    part.partial = true;
    part.files.removeIf([](const auto &file) {
        const RecordState state = file.value().state;
        return state != RecordState::InProgress && state != RecordState::Kept &&
               state != RecordState::KeptForLog && state != RecordState::Gone;
    });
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

std::optional<double> loggedBefore(const RecordEntry &before, const FileVersion &now) {
    const bool unfinishedOrKept = before.state == RecordState::InProgress ||
                                  before.state == RecordState::Kept ||
                                  before.state == RecordState::KeptForLog;
    // The same file, written further at most: its beginning is what was logged.
    const FileVersion &then = before.version;
    const bool sameBeginning = then.inode == now.inode || (then.content && then.content == now.content);
    const bool sameRecording = !then.known() || (sameBeginning && now.size >= then.size);
    return unfinishedOrKept && sameRecording ? before.loggedUntil : std::nullopt;
}

namespace {

// The record as this version writes it, and as earlier ones wrote it: the
// first without the folder's identity, the content hashes and the feed
// ends; both first and second with each file's device and status change
// time, which are read over.
struct Layout {
    QByteArray magic;
    qsizetype fields;
    bool identity;         // the folder's identity follows its path
    bool deviceAndChanged; // each entry holds the two fields read over
    bool contentAndFed;    // each entry holds its content hash and feed end
    bool away;             // each entry holds when its file left the folder
    bool partial;          // a record kept in part
};
const Layout kLayouts[] = {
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
    {RecordState::Gone, "gone"},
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
           optionalNumber(entry.fedUntil) + ' ' +
           (entry.awaySinceNs ? QByteArray::number(qint64(*entry.awaySinceNs)) : kNone);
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
    const std::optional<std::optional<int64_t>> away =
        layout.away ? optionalIntegerFrom(parts[at++]) : std::make_optional(std::optional<int64_t>{});
    const std::optional<QString> reasonText = cleanText(reason);
    if (!state || !size || !modified || !readOver || !inode || !readOverToo || !logged || !content || !fed ||
        !away || !reasonText)
        return std::nullopt;
    return RecordEntry{*state, {*size, *modified, *inode, *content}, *reasonText, *logged, *fed, *away};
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
        record.files.insert(
            *path, RecordEntry{RecordState::InProgress, {}, {}, std::nullopt, std::nullopt, std::nullopt});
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

} // namespace

QByteArray encodeFolderRecord(const FolderRecord &record) {
    QByteArray bytes = (record.partial ? kInPart : kWhole).magic + QFile::encodeName(record.folder) + '\0' +
                       identityText(record.identity) + '\0';
    for (auto it = record.files.cbegin(); it != record.files.cend(); ++it)
        bytes += QFile::encodeName(it.key()) + '\0' + fieldsOf(it.value()) + '\0' +
                 QFile::encodeName(it.value().reason) + '\0';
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
