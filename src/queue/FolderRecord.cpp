#include "queue/FolderRecord.h"

#include <QFile>
#include <QList>

#include <cmath>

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

StartVerdict judgeAtStart(const RecordEntry *entry, const FileVersion &now, bool logWorks) {
    if (!entry)
        return StartVerdict::New;
    // An entry from before versions were kept has none: it cannot have changed.
    const bool unknownVersion = entry->version == FileVersion{};
    if (!unknownVersion && entry->version != now)
        return StartVerdict::Changed;
    if (entry->state == RecordState::InProgress)
        return StartVerdict::Interrupted;
    if (entry->state == RecordState::KeptForLog && logWorks)
        return StartVerdict::LogWorks;
    return StartVerdict::LeftAlone;
}

bool changedSinceHandled(const RecordEntry &entry, const FileVersion &now) {
    return entry.state != RecordState::LeftAlone && entry.state != RecordState::InProgress &&
           entry.version != now;
}

RecordEntry finishedEntry(RecordEntry entry, RecordingOutcome outcome) {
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
    return entry;
}

std::optional<double> loggedBefore(const RecordEntry &before, const FileVersion &now) {
    const bool unfinishedOrKept = before.state == RecordState::InProgress ||
                                  before.state == RecordState::Kept ||
                                  before.state == RecordState::KeptForLog;
    // The same file, written further at most: its beginning is what was logged.
    const bool sameRecording = before.version == FileVersion{} ||
                               (before.version.sameFileAs(now) && now.size >= before.version.size);
    return unfinishedOrKept && sameRecording ? before.loggedUntil : std::nullopt;
}

namespace {

const QByteArray kMagic = QByteArrayLiteral("ALE Harrower folder record 1\n");

struct StateName {
    RecordState state;
    const char *name;
};
constexpr StateName kStateNames[] = {
    {RecordState::LeftAlone, "left"}, {RecordState::InProgress, "progress"},
    {RecordState::Done, "done"},      {RecordState::SetAside, "aside"},
    {RecordState::Kept, "kept"},      {RecordState::KeptForLog, "keptforlog"},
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

QByteArray fieldsOf(const RecordEntry &entry) {
    const FileVersion &v = entry.version;
    return stateName(entry.state) + ' ' + QByteArray::number(qint64(v.size)) + ' ' +
           QByteArray::number(qint64(v.modifiedNs)) + ' ' + QByteArray::number(quint64(v.device)) + ' ' +
           QByteArray::number(quint64(v.inode)) + ' ' + QByteArray::number(qint64(v.changedNs)) + ' ' +
           (entry.loggedUntil ? QByteArray::number(*entry.loggedUntil, 'g', 17) : QByteArrayLiteral("-"));
}

std::optional<RecordEntry> entryFrom(const QByteArray &fields, const QByteArray &reason) {
    const QList<QByteArray> parts = fields.split(' ');
    if (parts.size() != 7)
        return std::nullopt;
    const std::optional<RecordState> state = stateNamed(parts[0]);
    const std::optional<int64_t> size = integer(parts[1]);
    const std::optional<int64_t> modified = integer(parts[2]);
    const std::optional<uint64_t> device = unsignedInteger(parts[3]);
    const std::optional<uint64_t> inode = unsignedInteger(parts[4]);
    const std::optional<int64_t> changed = integer(parts[5]);
    const std::optional<QString> reasonText = cleanText(reason);
    if (!state || !size || !modified || !device || !inode || !changed || !reasonText)
        return std::nullopt;
    RecordEntry entry{*state, {*size, *modified, *device, *inode, *changed}, *reasonText, std::nullopt};
    if (parts[6] != "-") {
        bool ok = false;
        const double logged = parts[6].toDouble(&ok);
        if (!ok || !std::isfinite(logged))
            return std::nullopt;
        entry.loggedUntil = logged;
    }
    return entry;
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
        record.files.insert(*path, RecordEntry{RecordState::InProgress, {}, {}, std::nullopt});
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
    QByteArray bytes = kMagic + QFile::encodeName(record.folder) + '\0';
    for (auto it = record.files.cbegin(); it != record.files.cend(); ++it)
        bytes += QFile::encodeName(it.key()) + '\0' + fieldsOf(it.value()) + '\0' +
                 QFile::encodeName(it.value().reason) + '\0';
    return bytes;
}

std::optional<FolderRecord> decodeFolderRecord(const QByteArray &bytes, int *dropped) {
    int droppedHere = 0;
    int *count = dropped ? dropped : &droppedHere;
    *count = 0;
    if (!bytes.startsWith(kMagic))
        return decodePathList(bytes, count);
    QList<QByteArray> parts = bytes.mid(kMagic.size()).split('\0');
    // Every part, the last one included, is ended by a NUL byte.
    const QByteArray unended = parts.takeLast();
    if (parts.isEmpty())
        return std::nullopt;
    FolderRecord record;
    // The folder may be unknown (a list of paths in more than one folder).
    const std::optional<QString> folder = cleanText(parts.front());
    if (!folder || (!folder->isEmpty() && !isAbsolutePath(folder)))
        return std::nullopt;
    record.folder = *folder;
    // A damaged entry may shift the parts after it: the reading moves on by
    // one part until entries can be read again, and counts the stretch once.
    bool inDamage = false;
    qsizetype i = 1;
    while (i + 2 < parts.size()) {
        const std::optional<QString> path = cleanText(parts[i]);
        const std::optional<RecordEntry> entry = entryFrom(parts[i + 1], parts[i + 2]);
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
