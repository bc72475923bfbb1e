/*
 * Opens one recording at a time and fills a shared set of fields describing it. OpenFile resets
 * the state, opens the stream, reads the header block, lets recognition choose a reader and runs
 * it, then adjusts and caps the bandwidth. Many failures are not thrown but kept as a refusal or a
 * fault text, which unacceptableReason later turns into one explanation. Block reads continue from
 * the stream's current position, so the order of seeks and reads matters.
 */
#include "recording/RecordingFileClass.h"

#include "config/Settings.h"
#include "core/ByteView.h"
#include "core/DecodeArea.h"
#include "core/Dialogs.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "recording/RecorderTypes.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <new>

namespace ale {
namespace {

IoError streamError(const QFile &file) { return lastSystemIoError(file.errorString()); }

void seekTo(QFile &file, int64_t position) {
    errno = 0; // a position refused before any system call leaves none
    if (!file.seek(position))
        throw lastSystemIoError(QStringLiteral("Cannot move to byte %1").arg(position));
}

// A header's byte offset as a position in the file (none before its start).
uint64_t fileOffset(int64_t from) { return static_cast<uint64_t>(std::max<int64_t>(0, from)); }

// Unix seconds of a date as a start time: 0 for a date before 1970.
uint64_t startSecondsOf(const FwDate &date) { return toUInt64Saturating(date.toUnix()); }

// Unix seconds of a date as an end time: 0 when it does not fit 32 bits.
uint32_t endSecondsOf(const FwDate &date) {
    const double unix = date.toUnix();
    // The negated test also catches NaN. The last end time that fits is 4294967295; one second
    // more gives 0, which counts as missing.
    if (!(unix >= 0) || unix >= 4294967296.0)
        return 0;
    return static_cast<uint32_t>(unix);
}

// The reason given when a data offset moves the first sample out of the file.
QString dataOffsetFaultText(int offsetIndex, int64_t offset) {
    // An index without a caption gives an empty name. "Elad:" becomes "Elad" so that it reads well
    // inside the sentence.
    QString recorder = dataOffsetCaptions().value(offsetIndex);
    if (recorder.endsWith(QLatin1Char(':')))
        recorder.chop(1);
    // Asked for only when the position without the offset lies in the file, so the offset is not 0
    // and its sign tells the direction.
    return QStringLiteral("the %1 data offset setting of %2 bytes moves the first sample %3 the file")
        .arg(recorder)
        .arg(offset)
        .arg(offset > 0 ? QStringLiteral("past the end of") : QStringLiteral("before the start of"));
}

// Why fields that are all present cannot describe one recording; nothing
// when they agree.
std::optional<QString> contradictionIn(const RecordingFileClass &rec) {
    if (rec.endTimestamp < rec.startTimestamp)
        return QStringLiteral("its end is before its start");
    // Written as a negated comparison, here and for the sample rate, so that NaN is refused too.
    if (!(rec.CenterFreq > 0))
        return QStringLiteral("a centre frequency of ") + defaultNumberText(rec.CenterFreq) +
               QStringLiteral(" Hz is not positive");
    if (!(rec.samples_per_sec >= RecordingFileClass::kLowestAleSampleRate))
        return QStringLiteral("a sample rate of ") + defaultNumberText(rec.samples_per_sec) +
               QStringLiteral(" Hz is too low for an ALE channel");
    return std::nullopt;
}

} // namespace

// Whole seconds that length bytes last, with the fraction dropped: 1,000,000 bytes at 192,000
// bytes per second give 5. An unusable rate or length gives 0 instead of a division by zero or a
// meaningless number.
int64_t durationSeconds(double length, double bytesPerSecond) {
    if (!(bytesPerSecond > 0) || !std::isfinite(bytesPerSecond))
        return 0;
    const double quotient = length / bytesPerSecond;
    if (!std::isfinite(quotient) || quotient < 0)
        return 0;
    return toInt64(quotient);
}

double bytesPerComplexSample(int64_t bitsPerSample) {
    switch (bitsPerSample) {
    case 16: return 4;
    case 24: return 6;
    case 32: return 8;
    default: return 0;
    }
}

uint64_t toUInt64Saturating(double value) {
    if (!(value > 0))
        return 0; // NaN and negative values
    // The bound is 2^64, because the largest uint64_t has no exact double. Converting a value at
    // or above the bound would be undefined.
    if (value >= 18446744073709551616.0)
        return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(value);
}

// Gives the first reason that applies, or nothing when the recording is acceptable. A refusal
// comes first because refuse clears the fields, which would otherwise all look missing.
// Contradictions are looked for last, once each required field is known to be present.
std::optional<QString> RecordingFileClass::unacceptableReason() const {
    if (refusal_)
        return refusal_;
    const QString timeFault = utcOffsetFault.isEmpty() ? QString() : QStringLiteral(": ") + utcOffsetFault;
    const std::pair<bool, QString> required[] = {
        {data_len != 0, noSampleDataReason()},
        {Bandwidth != 0, QStringLiteral("no bandwidth")},
        {CenterFreq != 0.0, QStringLiteral("no centre frequency")},
        {bits_per_sample != 0, QStringLiteral("no sample width")},
        {dt1.has_value(), QStringLiteral("no start date")},
        {dt2.has_value(), QStringLiteral("no end date")},
        {numberSeconds != 0, QStringLiteral("no duration")},
        {startTimestamp != 0, QStringLiteral("no start time") + timeFault},
        {endTimestamp != 0, QStringLiteral("no end time") + timeFault},
    };
    for (const auto &[present, reason] : required)
        if (!present)
            return reason;
    return contradictionIn(*this);
}

QString RecordingFileClass::noSampleDataReason() const {
    // Comes first because moveToFirstSample clears the fields when it records this fault, so the
    // missing data is only a consequence of the setting.
    if (!dataOffsetFault.isEmpty())
        return dataOffsetFault;
    // A reader took the file, but its writer has not written a sample yet.
    if (takenByAReader())
        return QStringLiteral("no sample data");
    return notARecordingText(QStringLiteral("no reader takes it"));
}

QString notARecordingText(const QString &detail) {
    return QStringLiteral("not a recording this program reads (") + detail + QLatin1Char(')');
}

// Both tests are needed: a reader that was chosen can still fail later, and refuse leaves
// recognisedReader as it was.
bool RecordingFileClass::takenByAReader() const { return readsRecordings(recognisedReader) && !refusal_; }

// Leaves theFile, ReadStream, recognisedReader and refusal_ alone, so it can also run in the
// middle of opening. A fault text must be set after this call, since both are emptied here.
void RecordingFileClass::clearRecordingFields() {
    filelength = 0;
    samples_per_sec = 0;
    avg_bytes_per_sec = 0;
    bits_per_sample = 0;
    data_len = 0;
    CenterFreq = 0;
    Bandwidth = 0;
    startTimestamp = 0;
    endTimestamp = 0;
    numberSeconds = 0;
    promisedSeconds = 0;
    dt1.reset();
    dt2.reset();
    mb.reset();
    dataStartPositon = 0;
    specialDataMode = 0;
    dataOffsetFault.clear();
    utcOffsetFault.clear();
}

void RecordingFileClass::OpenFile(const std::optional<QString> &file) {
    // Resetting before any early return keeps values of the previous file from passing as those of
    // this one.
    clearRecordingFields();
    recognisedReader = RecorderReader::NotRecognised;
    refusal_.reset();
    theFile = file;
    if (!file) {
        appendLine(QStringLiteral(" is nil"));
        return;
    }
    if (!openReadStream(*file))
        return;
    QByteArray header = readBlock(kHeaderBlockSize);
    const QString name = QFileInfo(*file).fileName();
    // Recognition needs the full 3,000 bytes; a shorter block could make it throw, so short files
    // are judged separately.
    if (header.size() != kHeaderBlockSize) {
        judgeShortFile(name, header);
        return;
    }
    const Recognition recognition = recogniseRecording(name, ByteView(header), settings_->prefsFileType);
    recognisedReader = recognition.reader;
    if (reportUnreadable(recognition))
        return;
    try {
        callReader(recognition, header, name);
    } catch (const ByteRangeError &) {
        // The reader may have stored some fields before it ran off the header; refusing clears
        // them, so no half-filled recording remains.
        refuse(QStringLiteral("a field of its header lies outside the header"));
        return;
    }
    // SDRconnect skips only the percentage; the cap below still applies to it.
    if (recognition.reader != RecorderReader::SDRconnect)
        AdjustBandwidthIfNeeded();
    keepBandwidthWithinSampleRate();
}

// With a rate of 0 there is no limit to apply and the bandwidth stays. A bandwidth of 60,000 Hz at
// a rate of 48,000 Hz becomes 48,000.
void RecordingFileClass::keepBandwidthWithinSampleRate() {
    // A complex recording holds no more spectrum than its sample rate.
    if (samples_per_sec > 0 && static_cast<double>(Bandwidth) > samples_per_sec)
        Bandwidth = toInt64(samples_per_sec);
}

void RecordingFileClass::appendLine(const QString &text) const { decodeArea_->appendText(text + lineEnd()); }

// Returns false when OpenFile must stop. A path that does not exist is only reported as a line,
// while one that exists but cannot be opened also sets refusal_.
bool RecordingFileClass::openReadStream(const QString &path) {
    const QFileInfo info(path);
    const QString nativePath = QDir::toNativeSeparators(info.absoluteFilePath());
    if (!info.exists()) {
        appendLine(nativePath + QStringLiteral(" does not exist"));
        return false;
    }
    auto opened = std::make_shared<QFile>(path);
    // A folder opens on some systems but never reads: refuse it here.
    if (info.isDir() || !opened->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        // Captured before the lines are written, because later system calls could replace the
        // error code.
        const IoError error = info.isDir() ? systemIoError(EISDIR) : streamError(*opened);
        appendLine(QStringLiteral("Can't Open File, is it open by another application: ") + nativePath);
        appendLine(error.displayText());
        refusal_ = QStringLiteral("it could not be read");
        return false;
    }
    // Replaced only after a successful open. Whoever still shares the old stream can go on reading
    // it.
    ReadStream = opened; // the previous stream is released without a close
    return true;
}

void RecordingFileClass::refuse(const QString &detail) {
    clearRecordingFields();
    refusal_ = notARecordingText(detail);
}

// Decides whether a file shorter than the header block is a recording just begun or no recording.
// With automatic type, an empty file named "gqrx_1.raw" counts as taken with no sample data yet,
// while an empty "notes.txt" is refused as empty. No message box appears on this path.
void RecordingFileClass::judgeShortFile(const QString &name, QByteArray header) {
    // Kept before the padding, which would hide the real length from the refusal text. The zeros
    // let recognition read each offset without throwing.
    const qsizetype length = header.size();
    // What the name, or the header as far as it goes, would lead to.
    header.append(QByteArray(kHeaderBlockSize - length, '\0'));
    const RecorderReader reader = recogniseRecording(name, ByteView(header), settings_->prefsFileType).reader;
    if (readsRecordings(reader)) {
        recognisedReader = reader; // taken, with no sample data yet
        return;
    }
    refuse(length == 0 ? QStringLiteral("it is empty")
                       : QStringLiteral("its %1 bytes are too few for a recording's header").arg(length));
}

// Returns true when opening ends here. Only the two missing header fields raise a message box; the
// other outcomes just record the refusal.
bool RecordingFileClass::reportUnreadable(const Recognition &recognition) {
    const auto refuseWithMessage = [this](const QString &message) {
        dialogs_->messageBox(message);
        refuse(message);
    };
    switch (recognition.reader) {
    case RecorderReader::NotRecognised:
        refuse(QStringLiteral("neither its name nor its header is one a known recorder writes"));
        return true;
    case RecorderReader::NoRiffField: refuseWithMessage(QStringLiteral("No RIFF Field")); return true;
    case RecorderReader::NoWaveFmtField:
        refuseWithMessage(QStringLiteral("No WAVEfmt Field: _") + recognition.waveFmtText +
                          QStringLiteral("_"));
        return true;
    case RecorderReader::WavNamedAsRaw:
        refuse(QStringLiteral("it holds a WAV recording, but its name marks a headerless Gqrx recording"));
        return true;
    // WinRadio passes through here as well, so its reader is still called although readsRecordings
    // is false for it.
    default: return false;
    }
}

// On false the fields have been cleared and the refusal recorded, so the caller must stop and not
// fill them again.
bool RecordingFileClass::hasDataChunkAt(const ByteView &header, int64_t offset, int64_t bytes) {
    // The range is checked first, so an offset outside the header ends in a refusal with a message
    // and not in a ByteRangeError.
    if (header.contains(offset, bytes) && header.fourCC(offset) == "data")
        return true;
    const QString message = QStringLiteral("Bad data chunk ID");
    dialogs_->messageBox(message);
    refuse(message);
    return false;
}

void RecordingFileClass::callReader(const Recognition &r, QByteArray &header, const QString &name) {
    // Has a value here: OpenFile returns early when it was given no file.
    const QString &path = *theFile;
    switch (r.reader) {
    case RecorderReader::SDRconnect: OpenSDRconnectFile(header, name, path); break;
    case RecorderReader::Sdrpp: OpenSdrppFile(header, name); break;
    case RecorderReader::WinRadio: OpenWinRadio(header, name); break;
    case RecorderReader::Gqrx: OpenGqrxFile(header, name); break;
    case RecorderReader::SdrSharp: OpenSdrSharpFile(header, name); break;
    case RecorderReader::SdrSharpBaseband: OpenSdrSharpBasebandRecorderFile(header, name, path); break;
    case RecorderReader::SdrRadio64:
        // This header keeps key="value" text beyond the usual block: read the
        // first 6,000 bytes again (fewer when the file is shorter).
        seekTo(stream("OpenFile"), 0);
        header = readBlock(kRf64HeaderBlockSize);
        OpenSdrRadio64File(header);
        break;
    case RecorderReader::SdrRadio: OpenSdrRadioFile(header, r.auxiSize); break;
    case RecorderReader::RfSpace: OpenRfSpaceFile(header, r.rfSpaceKind); break;
    case RecorderReader::Elad: OpenEladFile(header, r.chunkSize, r.eladSize); break;
    case RecorderReader::Perseus: OpenPerseusFile(header); break;
    case RecorderReader::Studio1: OpenStudio1File(header, r.chunkSize); break;
    case RecorderReader::Studio1Format2: OpenStudio1Format2(header, r.chunkSize); break;
    // OpenFile has already returned for these outcomes; the cases only complete the switch.
    case RecorderReader::NotRecognised:
    case RecorderReader::NoRiffField:
    case RecorderReader::NoWaveFmtField:
    case RecorderReader::WavNamedAsRaw: break;
    }
}

// numberSeconds must be set before this call, since the end is the start plus the duration. A file
// start of 12:00:00 with a UTC offset of 2 and 90 seconds gives 14:00:00 and 14:01:30.
void RecordingFileClass::setStartAndEnd(const FwDate &fileStart) {
    const int64_t utcOffset = settings_->prefsUtcOffset;
    int64_t offsetSeconds = 0;
    // An offset too large for 64-bit seconds is held at the limit of its sign, so it cannot wrap
    // round to a plausible time.
    if (__builtin_mul_overflow(utcOffset, int64_t{3600}, &offsetSeconds))
        offsetSeconds =
            utcOffset < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    dt1 = FwDate(fileStart.totalSeconds() + static_cast<double>(offsetSeconds));
    dt2 = FwDate(dt1->totalSeconds() + static_cast<double>(numberSeconds));
    startTimestamp = startSecondsOf(*dt1);
    endTimestamp = endSecondsOf(*dt2);
    utcOffsetFault.clear();
    // Times the clock holds without the offset and not with it: the setting is to blame.
    const FwDate fileEnd(fileStart.totalSeconds() + static_cast<double>(numberSeconds));
    // A zero time alone does not blame the setting, as the file's own date may be out of range. A
    // start of 01:00 on 1 January 1970 with an offset of -2 hours falls to -3600 seconds and is
    // stored as 0; without the offset it is 3600, so the setting is named.
    if ((startTimestamp == 0 && startSecondsOf(fileStart) != 0) ||
        (endTimestamp == 0 && endSecondsOf(fileEnd) != 0))
        utcOffsetFault =
            QStringLiteral("the UTC Offset setting of %1 hours moves it outside 1970 to 2106").arg(utcOffset);
}

uint64_t RecordingFileClass::streamLength() const {
    const qint64 size = stream("streamLength").size();
    return size > 0 ? static_cast<uint64_t>(size) : 0;
}

uint64_t RecordingFileClass::declaredOrFileSize(uint64_t declared, int64_t from, SizeField field) const {
    return declaredSizeOrRest(declared, fileOffset(from), streamLength(), field);
}

bool RecordingFileClass::isPlaceholderSize(uint64_t declared, int64_t from) const {
    // The qualifier is needed because the member of the same name hides the free function.
    return ale::isPlaceholderSize(declared, fileOffset(from), streamLength());
}

uint64_t RecordingFileClass::riffSize(const ByteView &header) const {
    // The RIFF size at byte 4 counts the bytes from 8 onward: a complete file of 1,044 bytes
    // declares 1,036.
    return declaredOrFileSize(header.u32(4), 8);
}

// A negative offsetIndex means that no offset setting applies. On false the fields are cleared and
// the stream has not moved, so the caller must stop.
bool RecordingFileClass::moveToFirstSample(int64_t base, int offsetIndex) {
    const std::optional<int64_t> position =
        offsetIndex < 0 ? std::optional<int64_t>(base)
                        : firstSamplePosition(base, dataOffset(*settings_, offsetIndex));
    QFile &file = stream("moveToFirstSample");
    // A position equal to the file size is accepted, since it only means no samples yet. With base
    // 44 and offset 100, a file of 120 bytes fails at 144, and the setting is blamed because 44
    // lies inside.
    const auto inFile = [&](std::optional<int64_t> at) { return at && *at >= 0 && *at <= file.size(); };
    if (!inFile(position)) {
        clearRecordingFields();
        // Where the file has its first sample but the offset moves it out: the setting is to blame.
        if (offsetIndex >= 0 && inFile(base))
            dataOffsetFault = dataOffsetFaultText(offsetIndex, dataOffset(*settings_, offsetIndex));
        return false;
    }
    seekTo(file, *position);
    return true;
}

QFile &RecordingFileClass::stream(const char *operation) const {
    if (!ReadStream)
        throw NilObject(QStringLiteral("RecordingFileClass.%1: no stream").arg(QLatin1String(operation)));
    return *ReadStream;
}

// Reads from the current position and may return fewer bytes than asked, so callers that need an
// exact size must check it.
QByteArray RecordingFileClass::readBlock(int64_t count) {
    QFile &file = stream("read");
    if (!file.isOpen())
        throw systemIoError(EBADF);
    // Never allocate more than the file still holds.
    const int64_t remaining = std::max<int64_t>(0, file.size() - file.pos());
    // Asking for 3,000 bytes with 1,200 left allocates 1,200; a negative count reads nothing.
    const int64_t wanted = std::clamp<int64_t>(count, 0, remaining);
    QByteArray block(static_cast<qsizetype>(wanted), Qt::Uninitialized);
    const qint64 got = wanted > 0 ? file.read(block.data(), wanted) : 0;
    if (got < 0)
        throw streamError(file);
    // The block starts uninitialised, so the part that the read did not fill has to be cut off.
    block.resize(static_cast<qsizetype>(got));
    return block;
}

// Gives nothing when memory runs out, and mb then keeps the block read before. Other failures
// still throw.
std::optional<QByteArray> RecordingFileClass::ReadBytes(int64_t count) {
    stream("ReadBytes");
    QByteArray block;
    try {
        block = readBlock(count);
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
    mb = block;
    return block;
}

bool RecordingFileClass::AtEndofFile() const { return stream("AtEndofFile").atEnd(); }

// Moves the shared position, so a following ReadBytes continues right after this block.
QByteArray RecordingFileClass::ReadBytesAtPosition(int64_t count, int64_t position) {
    seekTo(stream("ReadBytesAtPosition"), position);
    QByteArray block = readBlock(count);
    mb = block;
    return block;
}

void RecordingFileClass::CloseFile() {
    // The closed stream stays attached, so a later read fails with EBADF and not with NilObject.
    if (ReadStream)
        ReadStream->close();
}

QByteArray RecordingFileClass::ReturnBytes(uint64_t count) {
    stream("ReturnBytes");
    // Without the limit, a count above the signed 64-bit range would turn negative in the cast and
    // read nothing. Unlike ReadBytes, this leaves mb unchanged.
    return readBlock(static_cast<int64_t>(std::min<uint64_t>(count, std::numeric_limits<int64_t>::max())));
}

void RecordingFileClass::SetTitleInfo(const QString &) {}

void RecordingFileClass::AdjustBandwidthIfNeeded() {
    // The clamped value is stored, so the preferences show what was applied.
    double &percent = settings_->prefsBandwidthPercent;
    if (percent < 0)
        percent = 0;
    if (percent > 100)
        percent = 100;
    // Below 1 percent the bandwidth already set is kept, so 0 switches the adjustment off.
    if (percent < 1)
        return;
    // The percentage times 0.01, then times the rate: 29 % of 48,000 Hz is
    // 13,919 Hz this way, not 13,920.
    Bandwidth = toInt64(percent * 0.01 * samples_per_sec);
}

} // namespace ale
