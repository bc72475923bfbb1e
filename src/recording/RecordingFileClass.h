#pragma once
// One opened I/Q recording: its read stream, its sample format, its amount of
// sample data, its centre frequency, usable bandwidth, start, end and
// duration. OpenFile recognises the recorder that made the file and hands it
// to exactly one reader (a method of this class), which fills the fields and
// leaves ReadStream at the first sample; the processing pipeline then reads
// the samples one second at a time with ReadBytes.
//
// Every OpenFile clears all per-recording fields before recognition, so a
// reader that gives up early can never leave the previous recording's values
// behind. A reader that cannot describe its recording leaves data_len 0.
// QtCore only: the settings record, the dialogs that show its messages and
// the decode area that takes its status lines are handed to the constructor.

#include "core/FwDate.h"
#include "recording/Recognition.h"
#include "recording/RiffChunks.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace ale {

class DecodeArea;
class Dialogs;
struct Settings;

class RecordingFileClass {
public:
    // The lowest sample rate of a recording worth processing: the decoder
    // library analyses none below it. (One ALE channel's tones span 750 to
    // 2,500 Hz of a 3 kHz SSB channel, so no recording much slower than
    // 3,000 samples per second could hold even one channel.)
    static constexpr double kLowestAleSampleRate = 4000;

    // Reads the forced recorder type, the data offsets, the UTC offset and the
    // bandwidth percentage from settings at each use, and stores the clamped
    // percentage back there; shows messages through dialogs and writes status
    // lines to decodeArea. All three must outlive the object.
    RecordingFileClass(Settings &settings, Dialogs &dialogs, DecodeArea &decodeArea)
        : settings_(&settings), dialogs_(&dialogs), decodeArea_(&decodeArea) {}

    // The recording file, opened read-only by OpenFile. After CloseFile it
    // still refers to the closed stream; a failed open leaves it as it was.
    std::shared_ptr<QFile> ReadStream;
    // Length of the file as the reader takes it (RIFF size or file length).
    uint64_t filelength = 0;
    double samples_per_sec = 0;     // complex samples per second
    uint64_t avg_bytes_per_sec = 0; // bytes of sample data per second
    int64_t bits_per_sample = 0;    // bits of one I or Q value
    uint64_t data_len = 0;          // bytes of sample data; 0: no reader accepted the file
    double CenterFreq = 0;          // Hz
    int64_t Bandwidth = 0;          // usable bandwidth in Hz
    uint64_t startTimestamp = 0;    // Unix seconds, UTC offset included
    uint32_t endTimestamp = 0;      // Unix seconds, UTC offset included
    int64_t numberSeconds = 0;      // duration in whole seconds
    // Where the header's data size is a placeholder but its start and stop
    // give a span: that span in whole seconds, which the data fed must reach
    // for the recording to be whole. 0 where the data size says how much
    // there is, or where nothing but the data does.
    int64_t promisedSeconds = 0;
    std::optional<FwDate> dt1;      // start as a date (seconds since 1904)
    std::optional<FwDate> dt2;      // end as a date
    std::optional<QByteArray> mb;   // the block of the last ReadBytes / ReadBytesAtPosition
    uint64_t dataStartPositon = 0;  // first-sample position, where a reader records it
    std::optional<QString> theFile; // the recording's path; nothing for a nil entry
    int64_t specialDataMode = 0;
    // What a setting did when it made the recording unacceptable, naming the
    // setting: the data offset that moved the first sample out of the file
    // (the recording is then unread), or the UTC offset that moved the start
    // or end out of the times the recording clock holds. Empty otherwise.
    QString dataOffsetFault;
    QString utcOffsetFault;
    // What recognition made of the file at the last OpenFile.
    RecorderReader recognisedReader = RecorderReader::NotRecognised;

    // Opens the file (nullopt stands for a nil entry), reads the header block,
    // recognises the recorder and calls its reader, then adjusts the bandwidth
    // (not after the SDRconnect reader). Reports failures in the decode area or
    // a message box; returns nothing: the caller judges the fields.
    void OpenFile(const std::optional<QString> &file);

    // The nine fields the processing pipeline requires before it feeds a
    // recording: data_len, Bandwidth, CenterFreq, bits_per_sample, dt1, dt2,
    // numberSeconds, startTimestamp and endTimestamp all set; and fields that
    // agree with each other: an end not before the start, a positive centre
    // frequency and a sample rate of at least kLowestAleSampleRate.
    bool isAcceptable() const { return !unacceptableReason(); }
    // Why the recording is not acceptable, in plain words: "not a recording
    // this program reads (...)" with what was wrong when no reader takes the
    // file, "no sample data" when a reader took it but found no samples yet,
    // else the first of the other eight fields that is missing, as "no start
    // time", else the first contradiction, as "its end is before its start";
    // nothing for an acceptable recording. Where a setting is the cause, the
    // reason names it. A file that could not be read says so.
    std::optional<QString> unacceptableReason() const;
    // Whether a reader took the file: when it is not acceptable, it may still
    // become a recording once its writer fills in what is missing.
    bool takenByAReader() const;

    // Readers, each called only by OpenFile with the header block (the file's
    // first 3,000 bytes; up to 6,000 for the SDR Console RF64 reader).
    void OpenRfSpaceFile(const QByteArray &header, int64_t kind);
    void OpenPerseusFile(const QByteArray &header);
    void OpenEladFile(const QByteArray &header, int64_t auxiSize, int64_t eladSize);
    void OpenStudio1File(const QByteArray &header, int64_t size);
    void OpenSdrRadioFile(const QByteArray &header, int64_t auxiSize);
    void OpenStudio1Format2(const QByteArray &header, int64_t size);
    void OpenSdrSharpBasebandRecorderFile(const QByteArray &header, const QString &name, const QString &file);
    void OpenSdrSharpFile(const QByteArray &header, const QString &name);
    void OpenGqrxFile(const QByteArray &header, const QString &name);
    void OpenSdrRadio64File(const QByteArray &header);
    void OpenWinRadio(const QByteArray &header, const QString &name);
    void OpenSdrppFile(const QByteArray &header, const QString &name);
    void OpenSDRconnectFile(const QByteArray &header, const QString &name, const QString &file);

    // Byte access. Without a stream every operation but CloseFile throws
    // NilObject; stream failures throw IoError.
    //
    // Reads up to count bytes from the current position (fewer near the end,
    // none at the end) into a new block, kept in mb and returned; nothing
    // (mb unchanged) when memory runs out.
    std::optional<QByteArray> ReadBytes(int64_t count);
    bool AtEndofFile() const;
    // Moves to position, then reads as ReadBytes does; running out of memory throws.
    QByteArray ReadBytesAtPosition(int64_t count, int64_t position);
    // Closes ReadStream when there is one; the field keeps the closed stream.
    void CloseFile();
    // Reads up to count bytes from the current position; mb is not touched.
    QByteArray ReturnBytes(uint64_t count);

    // The recorder label some readers hand over; it has no effect.
    void SetTitleInfo(const QString &label);

    // Clamps prefsBandwidthPercent to 0..100 (storing the clamped value) and,
    // at 1 or more, sets Bandwidth to (percent x 0.01) x samples_per_sec,
    // truncated.
    void AdjustBandwidthIfNeeded();

    // Helpers shared by the readers.
    //
    // Clears every per-recording field (not ReadStream or theFile).
    void clearRecordingFields();
    // Sets dt1, dt2, startTimestamp and endTimestamp from the start that the
    // file gives (before the UTC offset) and numberSeconds: the start moved by
    // prefsUtcOffset hours, the end numberSeconds later. A start before 1970
    // gives startTimestamp 0; an end before 1970 or past 32 bits gives
    // endTimestamp 0.
    void setStartAndEnd(const FwDate &fileStart);
    // True when the header holds `bytes` bytes at offset and the first four
    // read "data"; otherwise shows "Bad data chunk ID" and refuses the file.
    bool hasDataChunkAt(const ByteView &header, int64_t offset, int64_t bytes = 4);
    // Moves ReadStream to base + prefsDataOffsets[offsetIndex] (no offset when
    // offsetIndex is negative). A position below 0, past the end of the file or
    // out of range clears the recording (unread) and returns false.
    bool moveToFirstSample(int64_t base, int offsetIndex = -1);
    // The length in bytes of the open file.
    uint64_t streamLength() const;
    // The bytes a header's size field declares from byte `from` on, or what
    // the open file holds from there where the field is a placeholder (0 or
    // all ones) or has wrapped past 4 GiB: declaredSizeOrRest.
    uint64_t declaredOrFileSize(uint64_t declared, int64_t from, SizeField field = SizeField::Bits32) const;
    // Whether such a size field is a placeholder in the open file (isPlaceholderSize).
    bool isPlaceholderSize(uint64_t declared, int64_t from) const;
    // The RIFF size at byte 4 (the file's length less 8), the same way.
    uint64_t riffSize(const ByteView &header) const;

private:
    // Limits Bandwidth to the sample rate, where a header gives more.
    void keepBandwidthWithinSampleRate();
    // Appends text and a line end to the decode area.
    void appendLine(const QString &text) const;
    // Opens path read-only into ReadStream; reports a missing or unopenable file.
    bool openReadStream(const QString &path);
    // The reader does not take the file after all: it stays unread, with
    // "not a recording this program reads" and the detail as its reason.
    void refuse(const QString &detail);
    // Reason of a recording without sample data: a data offset that moved
    // the first sample out of the file, a reader that took the file but
    // found no samples yet, or no reader at all.
    QString noSampleDataReason() const;
    // A file shorter than the header block reaches no reader: taken, without
    // sample data, where its name or its header so far leads to a reader;
    // refused otherwise.
    void judgeShortFile(const QString &name, QByteArray header);
    // Shows what the user sees of a header no reader takes; true when there is no reader.
    bool reportUnreadable(const Recognition &recognition);
    QFile &stream(const char *operation) const;
    QByteArray readBlock(int64_t count);
    void callReader(const Recognition &recognition, QByteArray &header, const QString &name);

    // Why the last OpenFile read nothing, where it knows better than the fields.
    std::optional<QString> refusal_;
    // Pointers, so that a recording can be assigned like the value it describes.
    Settings *settings_;
    Dialogs *dialogs_;
    DecodeArea *decodeArea_;
};

// "not a recording this program reads (" + detail + ")": the reason given
// for a file that no reader takes.
QString notARecordingText(const QString &detail);

// Whole seconds of length / bytesPerSecond, truncated; 0 for a zero,
// negative or non-finite divisor or quotient.
int64_t durationSeconds(double length, double bytesPerSecond);

// Bytes of one complex sample (I and Q) of the widths the pipeline handles:
// 4, 6 and 8 for 16, 24 and 32 bits per value; 0 for any other width.
double bytesPerComplexSample(int64_t bitsPerSample);

// A double converted to an unsigned 64-bit field: truncated, NaN and negative
// values give 0, values beyond the range saturate.
uint64_t toUInt64Saturating(double value);

} // namespace ale
