#pragma once
// The processing pipeline without a main window: a fake window (title,
// labels, feed timer, decode area, decode log), small generated recordings
// with a stand-in reader that fills the recording object from a table, and a
// decoder library wrapper that writes every call into one event list shared
// with the decode area, so their order can be checked.

#include "ale/DecodeIntake.h"
#include "config/Settings.h"
#include "core/DecodeArea.h"
#include "core/FakeDialogs.h"
#include "pipeline/PipelineHost.h"
#include "pipeline/ProcessingPipeline.h"
#include "pipeline/decoderlib/FakeDecoderLib.h"
#include "queue/RecordingQueue.h"
#include "recording/RecordingFileClass.h"
#include "search/SearchParametersClass.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace ale::test {

// Unix 1700000000 = 2023-11-14 22:13:20 UTC.
inline constexpr uint64_t kStart = 1700000000;

// Everything that happened, in order: decoder library calls by name, decode
// area appends as "area: " + text.
using Events = std::vector<std::string>;

class FakeWindow : public PipelineHost, public IntakeHost, public DecodeArea {
public:
    explicit FakeWindow(Events &events) : events_(events) {}
    FakeWindow(const FakeWindow &) = delete;
    FakeWindow &operator=(const FakeWindow &) = delete;

    void setWindowTitle(const QString &t) override { title = t; }
    QString label1Text() const override { return label1; }
    void setLabel1Text(const QString &t) override { label1 = t; }
    void setLabelFeedStatusText(const QString &t) override { feedStatus = t; }
    int feedTimerRunMode() const override { return runMode; }
    void setFeedTimerRunMode(int mode) override { runMode = mode; }
    void setSearchParamLabelText(const QString &t) override { searchLabel = t; }
    uint64_t decodeLogFailure() const override { return logFailure; }

    void appendText(const QString &t) override {
        text += t;
        events_.push_back("area: " + t.toStdString());
    }
    QString decodeText() const override { return text; }
    qsizetype decodeTextLength() const override { return text.size(); }
    void setDecodeText(const QString &t) override { text = t; }
    void scrollDecodeAreaToEnd() override {}
    void writeDecodeLog(const QString &line) override { log.append(line); }

    QString title = QStringLiteral("Untitled");
    QString label1 = QStringLiteral("0");
    QString feedStatus = QStringLiteral("-");
    QString searchLabel = QStringLiteral("-");
    int runMode = kTimerOff;
    uint64_t logFailure = 0;
    QString text;
    QStringList log;

private:
    Events &events_;
};

// A decoder library that records its calls into the event list and hands
// the rest to a FakeDecoderLib; `overReport` is added to every count of
// decode text the library reports.
class EventLib : public DecoderLib {
public:
    EventLib(FakeDecoderLib &fake, Events &events) : fake_(fake), events_(events) {}
    int64_t overReport = 0;

    int64_t set_debug_build(int64_t on) override {
        return note("set_debug_build"), fake_.set_debug_build(on);
    }
    int64_t ale_harrow_settings(int64_t a, int64_t b, int64_t c) override {
        return note("ale_harrow_settings"), fake_.ale_harrow_settings(a, b, c);
    }
    int64_t ale_harrow_init(int64_t a, int64_t b, int64_t c) override {
        return note("ale_harrow_init"), fake_.ale_harrow_init(a, b, c);
    }
    int64_t my_fft_process_iq_file_init(int64_t rate, int64_t centre, const double *list, int64_t fft,
                                        int64_t window, double bw, double start) override {
        note("my_fft_process_iq_file_init");
        return fake_.my_fft_process_iq_file_init(rate, centre, list, fft, window, bw, start);
    }
    int64_t add_data_for_fft_harrow(const uint8_t *block, int64_t bits, int64_t rate) override {
        return note("add_data_for_fft_harrow"), fake_.add_data_for_fft_harrow(block, bits, rate);
    }
    int64_t IsReadDataThreadFinished() override {
        return note("IsReadDataThreadFinished"), fake_.IsReadDataThreadFinished();
    }
    int64_t ReadAcarsDecodeText(char *buffer, int64_t capacity, int64_t reserved) override {
        note("ReadAcarsDecodeText");
        const int64_t n = fake_.ReadAcarsDecodeText(buffer, capacity, reserved);
        return n > 0 ? n + overReport : n;
    }
    int64_t ale_hrw_file_done(int64_t reserved) override {
        return note("ale_hrw_file_done"), fake_.ale_hrw_file_done(reserved);
    }

private:
    void note(const char *name) { events_.push_back(name); }
    FakeDecoderLib &fake_;
    Events &events_;
};

// The header fields of a generated recording; the file holds `headerBytes`
// bytes of header and then `dataBytes` bytes of samples, byte k of the
// samples being k / bytesPerSecond + 1 (the second it belongs to, from 1).
struct RecordingSpec {
    double rate = 8000;
    int64_t bits = 16;
    double centreHz = 7'000'000;
    int64_t bandwidth = 6000;
    uint64_t start = kStart;
    int64_t headerBytes = 44;
    int64_t dataBytes = 0; // 0: `seconds` whole seconds
    double seconds = 3;
    uint64_t avgBytesPerSec = 0; // 0: rate x bits / 4
    // Overrides of the checked fields, to make a recording unacceptable.
    std::optional<uint64_t> dataLen;
    std::optional<double> centreOverride;
    std::optional<int64_t> bitsOverride;
    std::optional<int64_t> numberSeconds;
    std::optional<uint64_t> startTimestamp;
    std::optional<uint32_t> endTimestamp;
    bool noStartDate = false;
    bool noEndDate = false;
    std::optional<uint64_t> filelength; // default: the file's length

    int64_t blockBytes() const { return static_cast<int64_t>(rate) * bits / 4; }
};

// Writes recordings and reads them back into the recording object as a
// reader would, from the table that describes them.
class RecordingFactory {
public:
    RecordingFactory() : dir_(std::make_unique<QTemporaryDir>()) {}

    QString write(const QString &name, const RecordingSpec &setup) {
        const QString path = dir_->filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(static_cast<qsizetype>(setup.headerBytes), 'H'));
        const int64_t block = std::max<int64_t>(1, setup.blockBytes());
        const int64_t total = setup.dataBytes > 0
                                  ? setup.dataBytes
                                  : static_cast<int64_t>(setup.seconds * static_cast<double>(block));
        QByteArray data(static_cast<qsizetype>(total), '\0');
        for (int64_t k = 0; k < total; ++k)
            data[static_cast<qsizetype>(k)] = static_cast<char>(k / block + 1);
        file.write(data);
        specs_[path] = setup;
        return path;
    }

    // The stand-in for RecordingFileClass::OpenFile.
    ProcessingPipeline::RecordingOpener opener() {
        return [this](RecordingFileClass &rec, const std::optional<QString> &file) { read(rec, *file); };
    }

    void read(RecordingFileClass &rec, const QString &path) const {
        rec.clearRecordingFields();
        rec.theFile = path;
        const auto it = specs_.find(path);
        auto stream = std::make_shared<QFile>(path);
        if (!stream->open(QIODevice::ReadOnly) || it == specs_.end())
            return;
        rec.ReadStream = stream;
        const RecordingSpec &s = it->second;
        stream->seek(s.headerBytes);
        const uint64_t size = static_cast<uint64_t>(stream->size());
        rec.filelength = s.filelength.value_or(size);
        rec.samples_per_sec = s.rate;
        rec.bits_per_sample = s.bitsOverride.value_or(s.bits);
        rec.avg_bytes_per_sec =
            s.avgBytesPerSec ? s.avgBytesPerSec : static_cast<uint64_t>(std::max<int64_t>(0, s.blockBytes()));
        rec.data_len = s.dataLen.value_or(size - static_cast<uint64_t>(s.headerBytes));
        rec.CenterFreq = s.centreOverride.value_or(s.centreHz);
        rec.Bandwidth = s.bandwidth;
        const int64_t secs =
            rec.avg_bytes_per_sec ? static_cast<int64_t>(rec.data_len / rec.avg_bytes_per_sec) : 0;
        rec.numberSeconds = s.numberSeconds.value_or(secs);
        rec.startTimestamp = s.startTimestamp.value_or(s.start);
        rec.endTimestamp =
            s.endTimestamp.value_or(static_cast<uint32_t>(s.start + static_cast<uint64_t>(secs)));
        if (!s.noStartDate)
            rec.dt1 = FwDate::fromUnix(static_cast<double>(s.start));
        if (!s.noEndDate)
            rec.dt2 = FwDate::fromUnix(static_cast<double>(s.start + static_cast<uint64_t>(secs)));
    }

    QString path(const QString &name) const { return dir_->filePath(name); }
    // The setup a written recording is read with, to change before it is read again.
    RecordingSpec &setup(const QString &path) { return specs_.at(path); }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::map<QString, RecordingSpec> specs_;
};

// A decode line of the library: time, channel, preamble, three characters,
// BER, then a carriage return.
std::string decodeLine(double unixTime, int channel, int preamble, const char *chars, int ber = 0);

// The whole road: fake window, queue, intake and pipeline over a fake library.
class PipelineFixture {
public:
    PipelineFixture();

    Events events;
    FakeDecoderLib fake;
    EventLib lib{fake, events};
    FakeDialogs dialogs;
    Settings settings;
    FakeWindow window{events};
    RecordingFactory recordings;
    int queueRefreshes = 0;
    RecordingQueue queue;
    DecodeIntake intake{window, settings, window};
    SearchParametersClass params;
    ProcessingPipeline pipeline{window, queue, intake, settings, dialogs, lib, window};

    // Feed ticks until the feed timer is off (at most `limit`); returns how many ran.
    int runToEnd(int limit = 1000);
    // The names of the events that are decoder library calls, in order.
    std::vector<std::string> libCalls() const;
    std::vector<std::string> areaLines() const;
};

} // namespace ale::test
