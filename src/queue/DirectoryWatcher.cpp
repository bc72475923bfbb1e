#include "queue/DirectoryWatcher.h"

#include "config/Settings.h"
#include "core/DecodeArea.h"
#include "core/Dialogs.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/TextFiles.h"
#include "queue/OpenForWriting.h"
#include "queue/RecordingQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <dirent.h>

namespace ale {

namespace watchertext {
QString notADirectory(const QString &name) {
    return QStringLiteral("Cannot check for new I/Q files, specified location is not a directory ") + name;
}
QString doesNotExist(const QString &path) {
    return QStringLiteral("Cannot check for new I/Q files, specified location does not exist ") + path;
}
QString couldNotOpenDirectory(const QString &path) {
    return QStringLiteral("Could not open the directory ") + path;
}
QString checkingIn(const QString &folder) {
    return QStringLiteral("Checking for new I/Q files in ") + folder;
}
QString foundNewFile(const QString &name) { return QStringLiteral("Found new file: ") + name; }
QString watchingNewFile(const QString &name, uint64_t length) {
    const int64_t megabytes = toInt64(static_cast<double>(length) / 1024.0 / 1024.0 + 0.5);
    return QStringLiteral("Watching new file: ") + name + QLatin1Char(' ') + decimalText(megabytes) +
           QStringLiteral(" MB");
}
QString verifying(const QString &name, int64_t seconds) {
    return QStringLiteral("Verifying new file is finished: ") + name + QLatin1Char(' ') +
           decimalText(seconds) + QStringLiteral(" seconds");
}
QString stillOpen(const QString &name) {
    return QStringLiteral("Checking if ") + name + QStringLiteral(" is open - still seems to be open");
}
QString readyToProcess(const QString &name) { return QStringLiteral("Ready to process new file: ") + name; }
QString notYetARecording(const QString &name) {
    return QStringLiteral("Waiting for ") + name + QStringLiteral(" to become a complete recording");
}
QString notYetARecordingLine(const QString &path, const QString &reason) {
    return QDir::toNativeSeparators(path) + QStringLiteral(" is not a complete recording yet (") + reason +
           QStringLiteral("); it will be checked again when it changes.");
}
QString notARecordingLine(const QString &path, const QString &reason) {
    return QDir::toNativeSeparators(path) + QStringLiteral(" is set aside: ") + reason +
           QStringLiteral("; it will be checked again if it changes.");
}
QString leftAloneLine(qsizetype count, const QString &folder) {
    return decimalText(count) +
           (count == 1 ? QStringLiteral(" file already in ") : QStringLiteral(" files already in ")) +
           QDir::toNativeSeparators(folder) + (count == 1 ? QStringLiteral(" is") : QStringLiteral(" are")) +
           QStringLiteral(" left alone; files written there from now on are processed.");
}
QString leftAloneBeforeLine(qsizetype count, const QString &folder) {
    return decimalText(count) + (count == 1 ? QStringLiteral(" file in ") : QStringLiteral(" files in ")) +
           QDir::toNativeSeparators(folder) +
           (count == 1 ? QStringLiteral(" left alone before is") : QStringLiteral(" left alone before are")) +
           QStringLiteral(" left alone still; files written there since it was last watched, and from now "
                          "on, are processed.");
}
QString otherFolderLine(const QString &folder) {
    return QDir::toNativeSeparators(folder) +
           QStringLiteral(
               " is not the folder the program watched there before (it was made again, or another "
               "disk or a restored copy is there now), so the files in it are treated as already "
               "there.");
}
namespace {
// Names, as many as a line should hold, and how many more.
QString someNames(const QStringList &names) {
    constexpr qsizetype kShown = 10;
    QString text = names.mid(0, kShown).join(QStringLiteral(", "));
    if (names.size() > kShown)
        text += QStringLiteral(" and ") + decimalText(names.size() - kShown) + QStringLiteral(" more");
    return text;
}
} // namespace
QString damagedRecordTakenLine(const QString &folder, const QStringList &names) {
    return QStringLiteral("The record of ") + QDir::toNativeSeparators(folder) +
           QStringLiteral(" was damaged; written after it, these files are processed: ") + someNames(names) +
           QLatin1Char('.');
}
QString damagedRecordLeftAloneLine(const QString &folder, const QStringList &names) {
    return QStringLiteral("The record of ") + QDir::toNativeSeparators(folder) +
           QStringLiteral(" was damaged; not written after it, these files are left alone: ") +
           someNames(names) + QLatin1Char('.');
}
QString changedWhileStoppedLine(const QString &path) {
    return QDir::toNativeSeparators(path) +
           QStringLiteral(" changed while the program was not running; it is processed as a new recording.");
}
QString grewWhileStoppedLine(const QString &path) {
    return QDir::toNativeSeparators(path) +
           QStringLiteral(" was written further while the program was not running; it is processed again.");
}
QString takenAgainLine(const QString &path) {
    return QDir::toNativeSeparators(path) +
           QStringLiteral(" was not finished when the program stopped; it is processed again.");
}
QString unknownWriterLine(const QString &path, int64_t seconds) {
    return QDir::toNativeSeparators(path) +
           QStringLiteral(" may still be open for writing: that cannot be told here (another user's file, or "
                          "a file system without leases), and nothing in it says where it ends. It, and "
                          "every such file, is processed once it has not been written to for ") +
           decimalText(seconds) + QStringLiteral(" seconds; the other files go on meanwhile.");
}
QString waitingUntilQuiet(const QString &name) {
    return QStringLiteral("Waiting for ") + name + QStringLiteral(" to be left untouched by its writer");
}
QString undecodableNameLine(const QString &path) {
    return QDir::toNativeSeparators(path) +
           QStringLiteral(
               " cannot be opened: its name is not valid UTF-8, and this program cannot hand such a "
               "name back to the file system. Rename it to have it processed.");
}
QString undecodableFolder(const QString &path) {
    return QStringLiteral("Cannot check for new I/Q files, the name of the location is not valid UTF-8 and "
                          "this program cannot open it: ") +
           path;
}
QString retakenForLogLine(const QString &path) {
    return QDir::toNativeSeparators(path) +
           QStringLiteral(" was kept while the decode log could not be written; it is processed again now "
                          "that the log can be written.");
}
} // namespace watchertext

namespace {

// Opens a file and closes it at once, reading nothing.
void openAndClose(const QString &file, DirectoryWatcher::OpenKind kind) {
    if (kind == DirectoryWatcher::OpenKind::Text) {
        openTextForReading(file);
        return;
    }
    QFile stream(file);
    if (!stream.open(QIODevice::ReadOnly))
        throwFileError(stream);
}

// The name of an entry within its folder: the last part of its path.
QString entryName(const QString &path) { return QFileInfo(QDir::cleanPath(path)).fileName(); }

// A fresh look at the file system, never a cached one.
QFileInfo freshInfo(const QString &path) {
    QFileInfo info(path);
    info.setCaching(false);
    return info;
}

uint64_t lengthOf(const QFileInfo &info) {
    const qint64 size = info.size();
    return size > 0 ? static_cast<uint64_t>(size) : 0;
}

// Entries the watcher can follow and open without blocking: regular files
// (or links to them). Folders, pipes, sockets, devices and broken links are not.
bool isWatchable(const QFileInfo &info) { return info.exists() && info.isFile(); }

QFileInfoList folderEntries(const QString &folder) {
    // Hidden files count like any other; the listing is by name.
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
}

// The names in a folder whose bytes do not survive the round trip through
// a QString (they are not valid UTF-8): Qt cannot open such a file, and its
// listing leaves them out altogether.
QSet<QByteArray> undecodableNames(const QString &folder) {
    QSet<QByteArray> names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        if (QFile::encodeName(QFile::decodeName(raw)) != raw)
            names.insert(raw);
    }
    ::closedir(dir);
    return names;
}

FileVersion versionOf(const QString &path) { return fileVersionOf(path).value_or(FileVersion{}); }

QString folderOf(const QString &path) { return path.left(path.lastIndexOf(QLatin1Char('/'))); }

} // namespace

DirectoryWatcher::DirectoryWatcher(DirectoryWatcherHost &host, RecordingQueue &queue, Settings &settings,
                                   Dialogs &dialogs, DecodeArea &decodeArea)
    : host_(host), queue_(queue), settings_(settings), dialogs_(dialogs), decodeArea_(decodeArea),
      probe_(openAndClose), recordingCheck_([&settings, &dialogs, &decodeArea](const QString &file) {
          return recogniseFoundFile(file, settings, dialogs, decodeArea);
      }) {}

const QString &DirectoryWatcher::monitorDirectory() const { return settings_.prefsIqMonitorDirectory; }

void DirectoryWatcher::appendLine(const QString &text) { decodeArea_.appendText(text + lineEnd()); }

void DirectoryWatcher::CheckForNewFIleTimer_Action() {
    if (!checkingForNewFiles_) {
        setLabel(QString());
        return;
    }
    const QString folderPath = monitorDirectory();
    const QFileInfo folder = freshInfo(folderPath);
    if (!folder.isDir()) {
        setLabel(watchertext::notADirectory(entryName(folderPath)));
        return;
    }
    listing_.passed(periodMs_);
    const QString absolute = folder.absoluteFilePath();
    if (currentNewFile_) {
        if (!watchTick(absolute))
            return;
    } else {
        setLabel(watchertext::checkingIn(QDir::toNativeSeparators(absolute)));
    }
    scan(absolute);
}

bool DirectoryWatcher::watchTick(const QString &folder) {
    const QString file = *currentNewFile_;
    const QString name = entryName(file);
    const QFileInfo info = freshInfo(file);
    if (!isWatchable(info)) {
        // Gone (deleted, renamed) or no longer a file: nothing more can come
        // of it, so it is dropped and the folder is looked at again.
        forgetIfGone(file);
        forgetWatchedFile();
        newFileFinishedCounter_ = 0;
        setLabel(watchertext::checkingIn(QDir::toNativeSeparators(folder)));
        return true;
    }
    const uint64_t length = lengthOf(info);
    if (length > currentNewFileLength_) {
        currentNewFileLength_ = length;
        setLabel(watchertext::watchingNewFile(name, currentNewFileLength_));
        newFileFinishedCounter_ = 0;
        // A file still being written holds up none that finished before it.
        if (const std::optional<QString> finished = nextInTurn(folder, file, true))
            watch(*finished);
        return false;
    }
    const double elapsed = static_cast<double>(periodMs_ * newFileFinishedCounter_) / 1000.0;
    const double wait = static_cast<double>(settings_.prefsFileWaitTime) + 1.0;
    if (elapsed < wait) {
        setLabel(watchertext::verifying(name, toInt64(std::floor(elapsed))));
        ++newFileFinishedCounter_;
        return false;
    }
    // The text open is the test of whether the file is still being written:
    // opening alone cannot tell that here, so the lease test comes with it.
    WriterState writer = WriterState::Writing;
    try {
        probe_(file, OpenKind::Text);
        writer = openForWriting(file);
    } catch (const IoError &) {
    }
    if (writer == WriterState::Writing) {
        newFileFinishedCounter_ = 0;
        setLabel(watchertext::stillOpen(name));
        return false;
    }
    // Forgotten before the hand-over, so that an exception passing out of
    // it cannot have the same file tried again and again.
    newFileFinishedCounter_ = 0;
    forgetWatchedFile();
    std::optional<FoundRecording> found;
    if (writer == WriterState::CannotTell) {
        // A header tells a recording cut short from a whole one; without one
        // only the file's own quiet time can.
        found = recordingCheck_(file);
        if (found->headerless && !quietLongEnough(file)) {
            waitUntilQuiet(file);
            return true;
        }
    }
    setLabel(watchertext::readyToProcess(name));
    handOver(file, found);
    return true;
}

double unknownWriterQuietSeconds(int64_t wait) { return 10.0 * (static_cast<double>(wait) + 1.0); }

int64_t DirectoryWatcher::nowNs() const {
    return nowNs_ ? nowNs_() : QDateTime::currentMSecsSinceEpoch() * 1'000'000;
}

bool DirectoryWatcher::quietFor(const FileVersion &version, double seconds) const {
    return static_cast<double>(nowNs() - version.modifiedNs) / 1e9 >= seconds;
}

bool DirectoryWatcher::quietLongEnough(const QString &file) const {
    const std::optional<FileVersion> now = fileVersionOf(file);
    return now && quietFor(*now, unknownWriterQuietSeconds(settings_.prefsFileWaitTime));
}

void DirectoryWatcher::waitUntilQuiet(const QString &file) {
    waitingUntilQuiet_.insert(QFileInfo(file).absoluteFilePath());
    setLabel(watchertext::waitingUntilQuiet(entryName(file)));
    if (!std::exchange(toldUnknownWriter_, true))
        appendLine(watchertext::unknownWriterLine(
            file, toInt64(unknownWriterQuietSeconds(settings_.prefsFileWaitTime))));
}

bool ListingSchedule::due(const QString &folder, const std::optional<FileVersion> &now) {
    if (folder != folder_ || !now || now != state_) {
        folder_ = folder;
        state_ = now;
        sinceChangeMs_ = 0;
    }
    const bool due =
        std::exchange(again_, false) || sinceChangeMs_ < kSettleMs || sinceListingMs_ >= kLongestMs;
    if (due)
        sinceListingMs_ = 0;
    return due;
}

void DirectoryWatcher::scan(const QString &folder) {
    if (listing_.due(folder, fileVersionOf(folder))) {
        reportUndecodableNames(folder);
        const QFileInfoList entries = folderEntries(folder);
        if (isRecordedFolder(folder, entries))
            for (const QFileInfo &entry : entries)
                if (isWatchable(entry)) // sub-folders and other non-files are never watched
                    judgeInRun(entry.absoluteFilePath());
    } else {
        // Only a change of the folder brings a new name; a handled file
        // written in place changes no folder.
        for (const RecordState state :
             {RecordState::Done, RecordState::SetAside, RecordState::Kept, RecordState::KeptForLog})
            for (const QString &path : QSet<QString>(memory_.pathsIn(state))) // judging may change it
                if (folderOf(path) == folder && isWatchable(freshInfo(path)))
                    judgeInRun(path);
    }
    saveMemory();
    if (const std::optional<QString> next = nextInTurn(folder, QString(), false))
        watch(*next);
}

ContentNow DirectoryWatcher::contentOf(const QString &path) {
    return [path](int64_t bytes) { return contentHashOf(path, bytes); };
}

void DirectoryWatcher::judgeInRun(const QString &path) {
    const RecordEntry *entry = memory_.entry(path);
    std::optional<FileVersion> now;
    const auto look = [&] {
        if (!now)
            now = versionOf(path);
        return *now;
    };
    const FileVerdict verdict = judgeFile(entry, FileLook{look, contentOf(path)}, JudgedAt::Run);
    if (isTakenInTurn(verdict))
        memory_.set(path, seenEntry(entry, verdict, look()));
    else if (entry && now)
        keepSignsOf(path, *entry, *now);
}

std::optional<QString> DirectoryWatcher::nextInTurn(const QString &folder, const QString &except,
                                                    bool finishedOnly) {
    const double finishedAfter = static_cast<double>(settings_.prefsFileWaitTime) + 1.0;
    std::optional<QString> next;
    int64_t nextChangedNs = 0;
    for (const QString &path : QSet<QString>(memory_.pathsIn(RecordState::Seen))) { // may drop some
        if (path == except || folderOf(path) != folder)
            continue;
        const std::optional<FileVersion> now = fileVersionOf(path);
        if (!now || !isWatchable(freshInfo(path))) {
            forgetIfGone(path);
            continue;
        }
        if (waitingUntilQuiet_.contains(path) && !quietLongEnough(path))
            continue;
        if (finishedOnly && !quietFor(*now, finishedAfter))
            continue;
        // The one whose last change is the oldest, whatever its name.
        if (!next || now->modifiedNs < nextChangedNs || (now->modifiedNs == nextChangedNs && path < *next)) {
            next = path;
            nextChangedNs = now->modifiedNs;
        }
    }
    return next;
}

void DirectoryWatcher::watch(const QString &path) {
    setLabel(watchertext::foundNewFile(entryName(path)));
    currentNewFile_ = path;
    currentNewFileLength_ = lengthOf(freshInfo(path));
    newFileFinishedCounter_ = 0;
    waitingUntilQuiet_.remove(path);
}

void DirectoryWatcher::forgetIfGone(const QString &path) {
    waitingUntilQuiet_.remove(path);
    const RecordEntry *entry = memory_.entry(path);
    // A file that comes back under its name is new all the same; one that
    // carries what was logged of it, or where its data follows on, waits
    // for its file.
    if (entry && entry->state == RecordState::Seen && !entry->carriesProgress())
        memory_.erase(path);
}

namespace {
// Entries of headerless recordings processed and deleted, kept for the
// newest few: the rest of a recording comes soon after.
constexpr qsizetype kGoneRemembered = 64;
} // namespace

void DirectoryWatcher::forgetDeleted(const QString &path, RecordEntry finished) {
    if (!finished.fedUntil) {
        memory_.erase(path);
        return;
    }
    // The rest of a headerless recording processed and deleted may come
    // under its name; taken as new all the same.
    finished.state = RecordState::Gone;
    memory_.set(path, finished);
    for (const QString &old : goneBeyond(memory_.record().files, kGoneRemembered))
        memory_.erase(old);
}

bool DirectoryWatcher::isRecordedFolder(const QString &folder, const QFileInfoList &entries) {
    const FolderRecord &record = memory_.record();
    const std::optional<FolderIdentity> identity = folderIdentityOf(folder);
    if (record.folder != folder || !identity || sameFolder(record.identity, *identity))
        return true;
    // Another folder at the path: one found empty (a disk not mounted) keeps
    // the record for the folder's return; one with files is watched from now
    // on, with its own record, the record of the folder before kept beside.
    if (std::none_of(entries.cbegin(), entries.cend(), isWatchable))
        return false;
    memory_.keepOtherFolder(record);
    memory_.replace(memory_.takeOtherFolder(folder, *identity)
                        .value_or(FolderRecord{folder, identity, {}, false, false}));
    return true;
}

void DirectoryWatcher::reportUndecodableNames(const QString &folder) {
    for (const QByteArray &raw : undecodableNames(folder)) {
        if (undecodableNames_.contains(raw))
            continue;
        undecodableNames_.insert(raw);
        appendLine(watchertext::undecodableNameLine(folder + QLatin1Char('/') + QFile::decodeName(raw)));
    }
}

void DirectoryWatcher::keepSignsOf(const QString &path, const RecordEntry &seen, const FileVersion &now) {
    if (const std::optional<FileVersion> refreshed = refreshedVersion(seen.version, now)) {
        RecordEntry entry = seen;
        entry.version = *refreshed;
        remember(path, entry);
    }
}

void DirectoryWatcher::remember(const QString &file, const RecordEntry &entry) {
    memory_.set(QFileInfo(file).absoluteFilePath(), entry);
    saveMemory();
}

void DirectoryWatcher::saveMemory() {
    if (const std::optional<QString> line = memory_.save())
        appendLine(*line);
}

void DirectoryWatcher::setMemoryStore(const QString &storePath) {
    memory_ = WatchedFolderMemory(storePath);
    for (const QString &line : memory_.takeNotices())
        appendLine(line);
}

void DirectoryWatcher::waitForChange(const QString &file, const FoundRecording &found) {
    setLabel(watchertext::notYetARecording(entryName(file)));
    appendLine(found.state == FoundRecording::State::NotComplete
                   ? watchertext::notYetARecordingLine(file, found.reason)
                   : watchertext::notARecordingLine(file, found.reason));
}

bool DirectoryWatcher::isPending(const QString &file) const {
    return pendingEntry(QFileInfo(file).absoluteFilePath()) != nullptr;
}

void DirectoryWatcher::recordingFinished(const QString &file, RecordingOutcome outcome) {
    const QString path = QFileInfo(file).absoluteFilePath();
    const RecordEntry *entry = pendingEntry(path);
    if (!entry)
        return; // not handed over by the watcher, or already done with
    const bool stillThere = QFileInfo::exists(path);
    const RecordEntry finished = finishedEntry(*entry, outcome, stillThere);
    if (stillThere || finished.state != RecordState::Done)
        memory_.set(path, finished);
    else
        forgetDeleted(path, finished); // nothing of it can come back
    saveMemory();
}

const RecordEntry *DirectoryWatcher::pendingEntry(const QString &path) const {
    const RecordEntry *entry = memory_.entry(path);
    return entry && entry->state == RecordState::InProgress ? entry : nullptr;
}

std::optional<double> DirectoryWatcher::loggedUntil(const QString &file) const {
    const RecordEntry *entry = pendingEntry(QFileInfo(file).absoluteFilePath());
    return entry ? entry->loggedUntil : std::nullopt;
}

void DirectoryWatcher::changePending(const QString &file, const std::function<void(RecordEntry &)> &change) {
    const QString path = QFileInfo(file).absoluteFilePath();
    if (const RecordEntry *entry = pendingEntry(path)) {
        RecordEntry changed = *entry;
        change(changed);
        remember(path, changed);
    }
}

void DirectoryWatcher::noteLogged(const QString &file, double recordingTime) {
    changePending(file, [recordingTime](RecordEntry &entry) {
        entry.loggedUntil = std::max(recordingTime, entry.loggedUntil.value_or(recordingTime));
    });
}

std::optional<double> DirectoryWatcher::headerlessEndBefore(const QString &file) const {
    const RecordEntry *entry = pendingEntry(QFileInfo(file).absoluteFilePath());
    return entry ? entry->fedUntil : std::nullopt;
}

void DirectoryWatcher::noteHeaderlessEnd(const QString &file, double end) {
    changePending(file, [end](RecordEntry &entry) { entry.fedUntil = end; });
}

void DirectoryWatcher::decodeLogWorksAgain() {
    QStringList kept(memory_.pathsIn(RecordState::KeptForLog).cbegin(),
                     memory_.pathsIn(RecordState::KeptForLog).cend());
    kept.sort();
    for (const QString &file : kept)
        if (isWatchable(freshInfo(file)))
            takeAgain(file, watchertext::retakenForLogLine(file));
}

void DirectoryWatcher::takeAgain(const QString &file, const QString &line) {
    appendLine(line);
    AddFoundIqFile(file);
}

void DirectoryWatcher::forgetWatchedFile() {
    currentNewFile_.reset();
    currentNewFileLength_ = 0;
}

bool DirectoryWatcher::_FileMonitorIQFileDirectory_Action() {
    if (!checkingForNewFiles_) {
        if (!BuildInitialCheckFilesArray())
            return true;
        checkingForNewFiles_ = true;
    } else {
        checkingForNewFiles_ = false;
    }
    host_.setMonitorCheckMark(checkingForNewFiles_);
    return true;
}

bool DirectoryWatcher::BuildInitialCheckFilesArray() {
    forgetWatchedFile();
    listing_.listAgain();
    const QString path = monitorDirectory();
    // A path the file system cannot take at all.
    if (path.contains(QChar(u'\0'))) {
        dialogs_.messageBox(watchertext::couldNotOpenDirectory(path));
        return false;
    }
    const QFileInfo folder = freshInfo(path);
    if (!folder.exists() && path.contains(QChar::ReplacementCharacter)) {
        dialogs_.messageBox(watchertext::undecodableFolder(path));
        return false;
    }
    if (!folder.exists()) {
        dialogs_.messageBox(watchertext::doesNotExist(path));
        return false;
    }
    if (!folder.isDir()) {
        dialogs_.messageBox(watchertext::notADirectory(path));
        return false;
    }
    if (!QDir(path).isReadable()) {
        // A folder whose entries cannot be listed could never show a new file.
        dialogs_.messageBox(watchertext::couldNotOpenDirectory(path));
        return false;
    }
    waitingUntilQuiet_.clear();
    toldUnknownWriter_ = false;
    undecodableNames_ = undecodableNames(path); // left alone like every other file there
    const QFileInfoList entries = folderEntries(path);
    const QString absolute = folder.absoluteFilePath();
    const std::optional<FolderIdentity> identity = folderIdentityOf(absolute);
    const std::optional<FolderRecord> earlier = memory_.takeEarlierRun();
    // A record that could not be read at all names no folder: it is taken as
    // this folder's, with every entry lost.
    const bool recorded = earlier && (earlier->folder == absolute ||
                                      (memory_.earlierRunDamaged() && earlier->folder.isEmpty()));
    const bool empty = std::none_of(entries.cbegin(), entries.cend(), isWatchable);
    // The records of folders watched before at another path are of no use.
    memory_.forgetOtherFoldersNotAt(absolute);
    if (recorded && (empty || !identity || sameFolder(earlier->identity, *identity))) {
        // The folder itself; or found empty (not mounted yet, or its files
        // moved aside), when the record waits for its files.
        const std::optional<FolderIdentity> &of = empty ? earlier->identity : identity;
        appendLeftAloneLine(watchertext::leftAloneBeforeLine, resume(*earlier, absolute, of, entries),
                            absolute);
        return true;
    }
    if (recorded)
        memory_.keepOtherFolder(*earlier);
    // Watched before another stood in its place, and back.
    if (const std::optional<FolderRecord> back =
            recorded ? memory_.takeOtherFolder(absolute, *identity) : std::nullopt) {
        appendLeftAloneLine(watchertext::leftAloneBeforeLine, resume(*back, absolute, identity, entries),
                            absolute);
        return true;
    }
    if (recorded)
        appendLine(watchertext::otherFolderLine(absolute));
    appendLeftAloneLine(watchertext::leftAloneLine, snapshot(absolute, identity, entries), absolute);
    return true;
}

void DirectoryWatcher::appendLeftAloneLine(QString (*line)(qsizetype, const QString &), qsizetype count,
                                           const QString &folder) {
    if (count > 0)
        appendLine(line(count, folder));
}

qsizetype DirectoryWatcher::snapshot(const QString &folder, const std::optional<FolderIdentity> &identity,
                                     const QFileInfoList &entries) {
    memory_.setFolder(folder, identity);
    // Only what waits in the queue, or is kept with a reason, is remembered
    // as it was; everything else is left alone as it is now.
    QSet<QString> keep;
    for (const RecordState state :
         {RecordState::InProgress, RecordState::Kept, RecordState::KeptForLog, RecordState::Gone})
        keep.unite(memory_.pathsIn(state));
    for (const QString &path : memory_.pathsIn(RecordState::Seen))
        if (memory_.entry(path)->carriesProgress())
            keep.insert(path);
    const QStringList paths = memory_.record().files.keys();
    for (const QString &path : paths)
        if (!keep.contains(path))
            memory_.erase(path);
    qsizetype leftAlone = 0;
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        if (!isWatchable(entry) || keep.contains(path))
            continue;
        memory_.set(path,
                    RecordEntry{RecordState::LeftAlone, versionOf(path), {}, std::nullopt, std::nullopt});
        ++leftAlone;
    }
    saveMemory();
    return leftAlone;
}

qsizetype DirectoryWatcher::resume(const FolderRecord &earlier, const QString &folder,
                                   const std::optional<FolderIdentity> &identity,
                                   const QFileInfoList &entries) {
    memory_.setFolder(folder, identity);
    for (auto it = earlier.files.cbegin(); it != earlier.files.cend(); ++it)
        memory_.set(it.key(), *it);
    const bool logWorks = !logWorks_ || logWorks_();
    // Files a damaged record lost the word of, or one kept in part does not
    // hold, are taken only when written after it was: left alone, they cost
    // nothing. Lines name them when the record was damaged.
    const bool damaged = memory_.earlierRunDamaged() && !earlier.onlyInProgress;
    const bool byTime = damaged || earlier.partial;
    qsizetype leftAlone = 0;
    QSet<QString> present;
    QStringList interrupted;
    QStringList keptForLog;
    QStringList takenUnrecorded;
    QStringList leftUnrecorded;
    for (const QFileInfo &entry : entries) {
        if (!isWatchable(entry))
            continue;
        const QString path = entry.absoluteFilePath();
        present.insert(path);
        const RecordEntry *seen = memory_.entry(path);
        const FileVersion now = versionOf(path);
        if (!seen && byTime && now.modifiedNs > memory_.earlierRunWrittenNs()) {
            takenUnrecorded << entry.fileName();
            continue; // new: the scan takes it once it is finished
        }
        if (!seen && (earlier.onlyInProgress || byTime)) {
            // An earlier version's list names no other file; a damaged record lost it.
            memory_.set(path, RecordEntry{RecordState::LeftAlone, now, {}, std::nullopt, std::nullopt});
            seen = memory_.entry(path);
            if (damaged)
                leftUnrecorded << entry.fileName();
        }
        const FileVerdict verdict =
            judgeFile(seen, FileLook{[&now] { return now; }, contentOf(path)}, JudgedAt::Start);
        switch (verdict) {
        case FileVerdict::Changed: appendLine(watchertext::changedWhileStoppedLine(path)); break;
        case FileVerdict::Continued: appendLine(watchertext::grewWhileStoppedLine(path)); break;
        case FileVerdict::Unfinished: interrupted << path; break;
        case FileVerdict::KeptForLog:
            if (logWorks)
                keptForLog << path;
            break;
        case FileVerdict::LeftAlone: ++leftAlone; break;
        case FileVerdict::New:
        case FileVerdict::Waiting:
        case FileVerdict::Pending:
        case FileVerdict::Unchanged: break;
        }
        if (isTakenInTurn(verdict))
            memory_.set(path, seenEntry(seen, verdict, now));
        else if (seen)
            keepSignsOf(path, *seen, now);
    }
    // Handed over by the earlier run, not here now: taken in turn once back,
    // as the recording it was.
    for (const QString &path : QSet<QString>(memory_.pathsIn(RecordState::InProgress))) {
        if (present.contains(path))
            continue;
        RecordEntry waiting = *memory_.entry(path);
        waiting.state = RecordState::Seen;
        memory_.set(path, waiting);
    }
    if (damaged && !takenUnrecorded.isEmpty())
        appendLine(watchertext::damagedRecordTakenLine(folder, takenUnrecorded));
    if (!leftUnrecorded.isEmpty())
        appendLine(watchertext::damagedRecordLeftAloneLine(folder, leftUnrecorded));
    saveMemory();
    interrupted.sort();
    for (const QString &path : interrupted)
        takeAgain(path, watchertext::takenAgainLine(path));
    keptForLog.sort();
    for (const QString &path : keptForLog)
        takeAgain(path, watchertext::retakenForLogLine(path));
    return leftAlone;
}

void DirectoryWatcher::AddFoundIqFile(const QString &file) { handOver(file, std::nullopt); }

void DirectoryWatcher::handOver(const QString &file, const std::optional<FoundRecording> &foundBefore) {
    // Whatever comes of it, the file is taken again only once it changes.
    const QString path = QFileInfo(file).absoluteFilePath();
    RecordEntry entry;
    entry.state = RecordState::InProgress;
    entry.version = fileVersionOf(path, true).value_or(FileVersion{});
    if (const RecordEntry *before = memory_.entry(path)) {
        // Decodes of an interrupted run, or of a kept recording, already in
        // the log stay there once, while it is still that recording.
        entry.loggedUntil = loggedBefore(*before, entry.version, contentOf(path));
        // The rest of a headerless recording whose first part was deleted,
        // or a part of it taken again.
        entry.fedUntil = before->fedUntil;
    }
    try {
        probe_(file, OpenKind::BinaryReadOnly);
        // A recorder may write a placeholder header first and pause longer
        // than the wait: such a file is taken again once it changes.
        const FoundRecording found = foundBefore ? *foundBefore : recordingCheck_(file);
        if (found.state != FoundRecording::State::Recording) {
            remember(path, RecordEntry{RecordState::SetAside, entry.version, found.reason, std::nullopt,
                                       std::nullopt});
            waitForChange(file, found);
            return;
        }
        // The start time is the one just found: a second recognition could
        // only repeat it.
        queue_.append(file, static_cast<int64_t>(found.startTime));
        remember(path, entry);
    } catch (const IoError &error) {
        remember(path, RecordEntry{RecordState::SetAside, entry.version, error.message(), std::nullopt,
                                   std::nullopt});
        appendLine(QDir::toNativeSeparators(file) +
                   QStringLiteral(" cannot be opened, perhaps it is still in use? Skipping."));
        appendLine(error.displayText());
    }
}

bool DirectoryWatcher::_FileSetDirectoryToMonitorForNewIQFiles_Action() {
    const QString stored = monitorDirectory();
    QString initialFolder;
    if (stored.size() >= 3)
        initialFolder = QDir::toNativeSeparators(QFileInfo(stored).absoluteFilePath());
    const QString chosen = dialogs_.chooseFolder(watchertext::kChooseFolderTitle,
                                                 watchertext::kChooseFolderTitle, initialFolder);
    if (!chosen.isEmpty())
        settings_.prefsIqMonitorDirectory = QDir::toNativeSeparators(chosen);
    return true;
}

} // namespace ale
