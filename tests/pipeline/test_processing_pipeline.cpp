// The road of one recording over the fake decoder library: opening and its
// checks, the feed tick, the end of a recording, the watchdog, abort, the
// status tick, the statistics and the delete rule.

#include "PipelineTestSupport.h"
#include "RecordingWriters.h"
#include "VendorChunkWriters.h"
#include "ale/MessageFormats.h"
#include "config/Version.h"
#include "core/NumberText.h"
#include "pipeline/FeedParameters.h"
#include "pipeline/PipelineTexts.h"

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace ale {
namespace {

using test::decodeLine;
using test::kStart;
using test::RecordingSpec;

const std::string nl = lineEnd().toStdString();

// count complex samples of silence, then the end of the recording.
alerec::SampleSource silence(uint64_t count) {
    return [left = count](std::span<std::complex<float>> out) mutable {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, out.size()));
        std::fill_n(out.begin(), n, std::complex<float>());
        left -= n;
        return n;
    };
}

class Pipeline : public ::testing::Test, public test::PipelineFixture {
protected:
    QString nativePath(const QString &path) const {
        return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    }
    bool areaHas(const std::string &part) const {
        return window.text.toStdString().find(part) != std::string::npos;
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            pipeline.TimerDataFeed_Action();
    }
    // The number of add_data_for_fft_harrow calls and the second each block held.
    std::vector<int> fedSeconds() const {
        std::vector<int> seconds;
        for (const auto &call : fake.calls)
            if (call.name == "add_data_for_fft_harrow")
                seconds.push_back(call.blockHead.empty() ? -1 : call.blockHead[0]);
        return seconds;
    }
};

TEST_F(Pipeline, OpeningStartsTheLibraryOnTheRecording) {
    Settings &s = settings;
    s.prefsFftWindowType = 3;
    s.prefsFreqResolution = 1;
    s.prefsDisplayInfoInDecodeArea = true;
    const QString path = recordings.write("a.wav", RecordingSpec{});

    ASSERT_TRUE(pipeline.OpenFile(path));
    EXPECT_EQ(libCalls(), (std::vector<std::string>{"my_fft_process_iq_file_init"}));
    const auto *init = fake.last("my_fft_process_iq_file_init");
    EXPECT_EQ(init->ints, (std::vector<int64_t>{8000, 7'000'000, 4096, 3}));
    EXPECT_EQ(init->reals, (std::vector<double>{6000.0, static_cast<double>(kStart)}));
    ASSERT_FALSE(init->channels.empty());
    const std::span<const double> list = pipeline.frequencyList().entries();
    EXPECT_EQ(init->channels, std::vector<double>(list.begin(), list.end()));
    EXPECT_EQ(init->pointer, pipeline.frequencyList().data());
    EXPECT_EQ(list.front(), 6'997'000.0);

    const PipelineState &st = pipeline.state();
    EXPECT_EQ(st.bytesPerSecond, 32'000);
    EXPECT_EQ(st.lowFreq, 6'997'000);
    EXPECT_EQ(st.highFreq, 7'003'000);
    EXPECT_EQ(st.fileSize, 44 + 3 * 32'000);
    EXPECT_EQ(window.runMode, kTimerMultiple);
    EXPECT_EQ(window.searchLabel.left(4), "USB ");
    ASSERT_TRUE(pipeline.dataMB());
    EXPECT_EQ(pipeline.dataMB()->size(), 32'000);
    EXPECT_EQ(pipeline.dataMB()->front(), 1) << "the first second, right after the header";
    EXPECT_EQ(pipeline.theProcessingStats().file, path);
    EXPECT_EQ(pipeline.theProcessingStats().seconds, 3);
    EXPECT_TRUE(window.text.startsWith("Starting file a.wav 2023-11-14 22:13:20 - 2023-11-14 22:13:23 at "));
    EXPECT_TRUE(window.text.endsWith("Normal  Smoothing 4  High  USB   x.0 kHz x.5 kHz   " +
                                     decimalText(pipeline.frequencyList().numberOfFrequencyEntries()) +
                                     " frequencies: 6997 to 7003 kHz   " + lineEnd()));
}

TEST_F(Pipeline, AcceptanceTableRejectsWithoutCallingTheLibraryOrDeleting) {
    settings.prefsDeleteAfterProcessing = true;
    settings.prefsDisplayInfoInDecodeArea = true;
    const struct {
        const char *what;
        void (*spoil)(RecordingSpec &);
        const char *line; // the one line that names the file and the reason
    } cases[] = {
        {"data_len", [](RecordingSpec &r) { r.dataLen = 0; },
         "Skipped file x.wav: not a recording this program reads (no reader takes it)"},
        {"Bandwidth", [](RecordingSpec &r) { r.bandwidth = 0; }, "Skipped file x.wav: no bandwidth"},
        {"CenterFreq", [](RecordingSpec &r) { r.centreOverride = 0.0; },
         "Skipped file x.wav: no centre frequency"},
        {"bits_per_sample", [](RecordingSpec &r) { r.bitsOverride = 0; },
         "Skipped file x.wav: no sample width"},
        {"dt1", [](RecordingSpec &r) { r.noStartDate = true; }, "Skipped file x.wav: no start date"},
        {"dt2", [](RecordingSpec &r) { r.noEndDate = true; }, "Skipped file x.wav: no end date"},
        {"numberSeconds", [](RecordingSpec &r) { r.numberSeconds = 0; }, "Skipped file x.wav: no duration"},
        {"startTimestamp", [](RecordingSpec &r) { r.startTimestamp = 0; },
         "Skipped file x.wav: no start time"},
        {"endTimestamp", [](RecordingSpec &r) { r.endTimestamp = 0; }, "Skipped file x.wav: no end time"},
        {"8 bits", [](RecordingSpec &r) { r.bitsOverride = 8; },
         "Skipped file x.wav: 8 bits per sample cannot be processed"},
        {"rate below 1", [](RecordingSpec &r) { r.rate = 0.5, r.avgBytesPerSec = 32'000; },
         "Skipped file x.wav: a sample rate of 0.5 Hz is too low for an ALE channel"},
        {"end before start", [](RecordingSpec &r) { r.endTimestamp = static_cast<uint32_t>(kStart - 305); },
         "Skipped file x.wav: its end is before its start"},
        {"negative centre", [](RecordingSpec &r) { r.centreOverride = -7e6; },
         "Skipped file x.wav: a centre frequency of -7000000 Hz is not positive"},
    };
    for (const auto &c : cases) {
        window.text.clear();
        RecordingSpec setup;
        setup.dataBytes = 3 * 32'000;
        c.spoil(setup);
        const QString path = recordings.write("x.wav", setup);
        EXPECT_FALSE(pipeline.OpenFile(path)) << c.what;
        EXPECT_TRUE(QFileInfo::exists(path)) << c.what << ": a rejected recording is never deleted";
        EXPECT_EQ(window.text.toStdString(), c.line + nl) << c.what;
        EXPECT_FALSE(pipeline.theRecordingFile().ReadStream->isOpen()) << c.what;
    }
    EXPECT_TRUE(libCalls().empty());
    EXPECT_EQ(window.runMode, kTimerOff);
    EXPECT_EQ(pipeline.theProcessingStats().file, std::nullopt);
    EXPECT_TRUE(pipeline.frequencyList().isNil());

    // No file: nothing at all; one that is gone: one line.
    window.text.clear();
    EXPECT_FALSE(pipeline.OpenFile(std::nullopt));
    EXPECT_EQ(window.text, "");
    EXPECT_FALSE(pipeline.OpenFile(recordings.path("missing.wav")));
    EXPECT_EQ(window.text.toStdString(), "Skipped file missing.wav: it no longer exists" + nl);

    // A negative bandwidth passes and the usable bandwidth is 80 % of the rate.
    RecordingSpec negative;
    negative.bandwidth = -1;
    EXPECT_TRUE(pipeline.OpenFile(recordings.write("n.wav", negative)));
    EXPECT_EQ(pipeline.state().usableBW, 6400);
}

// One ready tick: heartbeat 8 with the block's time (seen through the
// time-out it causes), then the pull, then the block read ahead earlier.
TEST_F(Pipeline, FeedTickOrderHeartbeatPullFeedReadAhead) {
    RecordingSpec setup;
    setup.seconds = 6;
    setup.avgBytesPerSec = 48'000; // block times count the 32,000 bytes fed per second
    ASSERT_TRUE(pipeline.OpenFile(recordings.write("a.wav", setup)));
    fake.decodeTexts.push_back(decodeLine(kStart + 0.2, 0, 2, "ABC"));
    events.clear();
    ticks(6);
    // The sixth block starts 5 s in: the first heartbeat 4 s after the word.
    const std::vector<std::string> tick6(events.end() - 4, events.end());
    EXPECT_EQ(tick6, (std::vector<std::string>{"IsReadDataThreadFinished",
                                               "area: [6997.0 USB 2023-11-14 22:13:25 00] TO ABC" + nl,
                                               "ReadAcarsDecodeText", "add_data_for_fft_harrow"}));
    EXPECT_EQ(std::count(events.begin(), events.end(), "ReadAcarsDecodeText"), 6);
    EXPECT_EQ(fedSeconds(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    const auto *feed = fake.last("add_data_for_fft_harrow");
    EXPECT_EQ(feed->ints, (std::vector<int64_t>{16, 8000}));
    EXPECT_EQ(feed->pointer, pipeline.dataMB1()->constData());
    EXPECT_EQ(pipeline.state().bytesReadSoFar, 6 * 32'000);
    EXPECT_EQ(window.label1, "6");
}

TEST_F(Pipeline, DelaySettingSpacesTheAttempts) {
    ASSERT_TRUE(pipeline.OpenFile(recordings.write("a.wav", RecordingSpec{})));
    fake.readyDefault = 0;
    for (const auto &[delay, attempts] : {std::pair{0, 9}, {1, 9}, {3, 3}}) {
        settings.prefsDataFeedDelay = delay;
        const int before = fake.count("IsReadDataThreadFinished");
        ticks(9);
        EXPECT_EQ(fake.count("IsReadDataThreadFinished") - before, attempts) << delay;
    }
    EXPECT_EQ(window.label1, "27");
    EXPECT_EQ(window.feedStatus, "Data feed: 21");
}

TEST_F(Pipeline, EndOfRecordingReadsTheLastTextBeforeTheLibraryIsToldAndDeletes) {
    Settings &s = settings;
    s.prefsDeleteAfterProcessing = true;
    s.prefsDisplayInfoInDecodeArea = true;
    const QString path = recordings.write("a.wav", RecordingSpec{});
    ASSERT_TRUE(pipeline.OpenFile(path));
    fake.decodeTexts = {"", "", "",
                        decodeLine(kStart + 2.5, 0, 2, "ABC") + decodeLine(kStart + 2.9, 0, 2, "XYZ")};
    events.clear();
    EXPECT_EQ(runToEnd(), 4);

    EXPECT_EQ(libCalls(), (std::vector<std::string>{
                              "IsReadDataThreadFinished", "ReadAcarsDecodeText", "add_data_for_fft_harrow",
                              "IsReadDataThreadFinished", "ReadAcarsDecodeText", "add_data_for_fft_harrow",
                              "IsReadDataThreadFinished", "ReadAcarsDecodeText", "add_data_for_fft_harrow",
                              "IsReadDataThreadFinished", "ReadAcarsDecodeText", "ReadAcarsDecodeText",
                              "ale_hrw_file_done"}));
    EXPECT_EQ(fedSeconds(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(pipeline.dataMB1()->size(), 0) << "the short last block stays, never fed";
    const std::vector<std::string> lines = areaLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "[6997.0 USB 2023-11-14 22:13:22 00] TO ABC" + nl) << "read against its own list";
    EXPECT_EQ(lines[1], "[6997.0 USB 2023-11-14 22:13:23 00] TO XYZ" + nl) << "closed at the end of the data";
    EXPECT_EQ(lines[2].rfind("Ending file a.wav of length 3 seconds, at ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], "Deleted file " + nativePath(path).toStdString() + nl);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(window.runMode, kTimerOff);
    EXPECT_EQ(pipeline.state().processedFileBytes, 44u + 3 * 32'000);
    EXPECT_GE(pipeline.theProcessingStats().endingTimestamp, pipeline.theProcessingStats().startingTimestamp);
}

// A call whose last word comes within the dead time of a recording's end is
// closed with the end of the data, unless the next queued recording carries
// the data on; then that recording's heartbeats close it.
TEST_F(Pipeline, CallsOpenAtTheEndOfARecordingAreClosedUnlessTheNextCarriesOn) {
    const struct {
        const char *what;
        int nextStart; // seconds after this recording's start; -1: nothing queued
        bool nextVanishes;
        int closedAt; // seconds after this recording's start
        bool closedBeforeTheNext;
    } cases[] = {
        {"nothing queued", -1, false, 3, true},
        {"the next an hour later", 3600, false, 3, true},
        {"the next carries on", 3, false, 7, false},
        {"the next carries on but is gone before its turn", 3, true, 3, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        events.clear();
        window.text.clear();
        window.log.clear();
        const uint64_t base = kStart + 10'000 * i; // far apart: never duplicates
        RecordingSpec first;
        first.start = base;
        const QString suffix = QString::number(i) + QStringLiteral(".wav");
        const QString firstPath = recordings.write(QStringLiteral("a") + suffix, first);
        QString nextPath;
        if (c.nextStart >= 0) {
            RecordingSpec next;
            next.start = base + static_cast<uint64_t>(c.nextStart);
            next.seconds = 6;
            nextPath = recordings.write(QStringLiteral("b") + suffix, next);
            queue.AddIqFile(nextPath);
        }
        fake.decodeTexts = {"", "", "", decodeLine(static_cast<double>(base) + 2.5, 0, 2, "ABC")};
        ASSERT_TRUE(pipeline.OpenFile(firstPath)) << c.what;
        runToEnd();
        if (c.nextVanishes)
            QFile::remove(nextPath);
        pipeline.TimerStatus_Action();
        runToEnd();
        pipeline.TimerStatus_Action();

        const std::string line =
            "area: [6997.0 USB " +
            OurFormatDate(FwDate::fromUnix(static_cast<double>(base + c.closedAt))).toStdString() +
            " 00] TO ABC" + nl;
        const auto shown = std::find(events.begin(), events.end(), line);
        ASSERT_NE(shown, events.end()) << c.what << "\n" << window.text.toStdString();
        EXPECT_EQ(window.text.count("TO ABC"), 1) << c.what;
        EXPECT_EQ(window.log.filter("TO ABC").size(), 1) << c.what << ": logged as well";
        const auto nextStarted =
            std::find(std::next(events.begin()), events.end(), "my_fft_process_iq_file_init");
        if (c.nextStart >= 0 && !c.nextVanishes) {
            EXPECT_EQ(shown < nextStarted, c.closedBeforeTheNext) << c.what;
        }
        if (c.nextVanishes) {
            EXPECT_EQ(*std::next(shown),
                      "area: Skipped file b" + suffix.toStdString() + ": it no longer exists" + nl);
        }
    }
}

// An SDR# recording whose recorder left its RIFF and data sizes at 0 or
// 0xFFFFFFFF (it crashed, or was still writing): read by the real reader, it
// is fed whole, with its true length, never called cut short, and deleted
// like the finished one.
TEST_F(Pipeline, PlaceholderSizesOfAWholeRecordingGiveItsTrueLength) {
    settings.prefsDeleteAfterProcessing = true;
    settings.prefsDisplayInfoInDecodeArea = true;
    pipeline.setRecordingOpener(
        [](RecordingFileClass &recording, const std::optional<QString> &file) { recording.OpenFile(file); });
    QTemporaryDir folder;
    for (const uint32_t size : {uint32_t{0}, 0xFFFFFFFFu, 3u * 32000u}) {
        SCOPED_TRACE(size);
        window.text.clear();
        alerec::RecordingSpec setup{folder.path().toStdString(), static_cast<int64_t>(kStart), 7'000'000,
                                    8000, alerec::SampleFormat::Int16};
        const QString path =
            QString::fromStdString(alerec::writeSdrSharpWav(setup, silence(3 * 8000)).string());
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            const QByteArray le(reinterpret_cast<const char *>(&size), 4); // the test runs little-endian
            ASSERT_TRUE(file.seek(4) && file.write(le) == 4 && file.seek(42) && file.write(le) == 4);
        }
        ASSERT_TRUE(pipeline.OpenFile(path)) << window.text.toStdString();
        runToEnd();
        EXPECT_EQ(pipeline.theProcessingStats().seconds, 3);
        EXPECT_TRUE(areaHas("Starting file " + QFileInfo(path).fileName().toStdString() +
                            " 2023-11-14 22:13:20 - 2023-11-14 22:13:23 at "));
        EXPECT_TRUE(areaHas(" of length 3 seconds"));
        EXPECT_FALSE(areaHas("cut short")) << window.text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path)) << "fed to its end, so deleted";
    }
}

// Recordings whose header gives a start and a stop as well as a data size,
// read by their real readers. Where the data size is a placeholder, the stop
// is what the data fed must reach, give or take the few seconds its whole-
// second times leave open: a recording that ends more than 3 s before it is
// cut short and kept. "Ending file" gives the seconds fed, whatever the header
// says. Each is written 5.5 seconds long with its stop 5 seconds after its
// start, then changed as a recorder that did not close its file leaves it.
TEST_F(Pipeline, ARecordingWithoutADataSizeThatEndsBeforeItsStopIsCutShortAndKept) {
    settings.prefsDeleteAfterProcessing = true;
    settings.prefsDisplayInfoInDecodeArea = true;
    pipeline.setRecordingOpener(
        [](RecordingFileClass &recording, const std::optional<QString> &file) { recording.OpenFile(file); });
    constexpr int64_t kRate = 8000;
    constexpr int64_t kBlock = 4 * kRate; // one second of 16-bit samples
    const struct {
        const char *what;
        alerec::VendorChunkLayout layout;
        qint64 sizeAt; // the data size field
        qint64 stopAt; // the stop record
    } layouts[] = {
        {"RF Space", alerec::VendorChunkLayout::RfSpace, 122, 62},
        {"RF Space, data chunk first", alerec::VendorChunkLayout::RfSpaceData, 40, 62},
        {"ELAD", alerec::VendorChunkLayout::Elad, 184, 60},
        {"Studio1 Format 2", alerec::VendorChunkLayout::Studio1Format2, 212, 60},
    };
    const struct {
        const char *what;
        bool placeholder; // the data size left at 0xFFFFFFFF
        int64_t stop;     // seconds from the start to the stop record
        // Of samples left in the file; the RF Space reader leaves out the
        // first 32 bytes (a thousandth of a second here) of its data chunk.
        double seconds;
        int64_t fed;          // the length "Ending file" gives
        const char *cutShort; // "" for a whole recording, deleted
    } cases[] = {
        {"size unknown, samples up to the stop", true, 5, 5.5, 5, ""},
        // Whole: the stop stamped late (rounded up, or when the file closed).
        {"size unknown, samples end 1.4 s before the stop", true, 5, 3.6, 3, ""},
        {"size unknown, samples end 2 s before the stop", true, 5, 3.001, 3, ""},
        {"size unknown, samples end 3 s before the stop", true, 5, 2.001, 2, ""},
        {"size unknown, samples end more than 3 s before the stop", true, 5, 1.75, 1, "1 of the 5"},
        {"size given, samples end before it", false, 5, 2.5, 2, "2 of the 5"},
        {"size unknown, stop at the start", true, 0, 2.5, 2, ""},
        {"size unknown, samples past the stop", true, 3, 5.5, 5, ""},
    };
    for (const auto &layout : layouts) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(layout.what) + ", " + c.what);
            window.text.clear();
            QTemporaryDir folder;
            const alerec::RecordingSpec setup{folder.path().toStdString(), static_cast<int64_t>(kStart),
                                              7'000'000, kRate, alerec::SampleFormat::Int16};
            const QString path = QString::fromStdString(
                alerec::writeVendorChunkWav(setup, silence(11 * kRate / 2), layout.layout).string());
            {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                const std::string stop = alerec::systemTimeRecord(static_cast<int64_t>(kStart) + c.stop);
                ASSERT_TRUE(file.seek(layout.stopAt));
                ASSERT_EQ(file.write(stop.data(), 16), 16);
                const char *size = c.placeholder ? "\xFF\xFF\xFF\xFF" : nullptr;
                ASSERT_TRUE(!size || (file.seek(layout.sizeAt) && file.write(size, 4) == 4));
                ASSERT_TRUE(file.resize(file.size() - std::llround((5.5 - c.seconds) * kBlock)));
            }
            const std::string name = QFileInfo(path).fileName().toStdString();
            ASSERT_TRUE(pipeline.OpenFile(path)) << window.text.toStdString();
            runToEnd();
            EXPECT_EQ(pipeline.theProcessingStats().seconds, c.fed);
            EXPECT_TRUE(
                areaHas("Ending file " + name + " of length " + std::to_string(c.fed) + " seconds, at "))
                << window.text.toStdString();
            const std::string cutShort =
                *c.cutShort ? "Recording " + name + " was cut short: " + c.cutShort + " seconds"
                            : "cut short";
            EXPECT_EQ(areaHas(cutShort), *c.cutShort != 0) << window.text.toStdString();
            EXPECT_EQ(QFileInfo::exists(path), *c.cutShort != 0) << "only a recording fed whole is deleted";
        }
    }
}

TEST_F(Pipeline, ARecordingThatEndsBeforeItsHeaderSaysIsCutShortAndKept) {
    Settings &s = settings;
    s.prefsDeleteAfterProcessing = true;
    const int64_t block = 32'000;
    const struct {
        const char *what;
        double seconds;   // in the file
        int64_t dataLen;  // in the header
        const char *line; // "" = a whole recording, deleted
    } cases[] = {
        {"a minute promised, three seconds there", 3, 60 * block, "3 of the 60"},
        {"half a block short", 3.5, 4 * block, ""},
        {"exactly one block short", 3.5, 9 * block / 2, ""},
        {"a byte more than a block short", 3.5, 9 * block / 2 + 1, "3 of the 4"},
    };
    for (const auto &c : cases) {
        window.text.clear();
        RecordingSpec setup;
        setup.seconds = c.seconds;
        setup.dataLen = static_cast<uint64_t>(c.dataLen);
        const QString path = recordings.write("c.wav", setup);
        ASSERT_TRUE(pipeline.OpenFile(path)) << c.what;
        runToEnd();
        const std::string expected = *c.line ? "Recording c.wav was cut short: " + std::string(c.line) +
                                                   " seconds its header promised were fed" + nl
                                             : "";
        EXPECT_EQ(window.text.toStdString(), expected) << c.what;
        EXPECT_EQ(QFileInfo::exists(path), *c.line != 0) << c.what;
    }

    // The "Ending file" line gives the length fed, not the header's.
    s.prefsDisplayInfoInDecodeArea = true;
    window.text.clear();
    RecordingSpec three;
    three.seconds = 3;
    three.dataLen = 60 * block;
    ASSERT_TRUE(pipeline.OpenFile(recordings.write("e.wav", three)));
    runToEnd();
    EXPECT_EQ(pipeline.theProcessingStats().seconds, 3);
    EXPECT_TRUE(areaHas("Ending file e.wav of length 3 seconds, at ")) << window.text.toStdString();
    s.prefsDisplayInfoInDecodeArea = false;

    // A file truncated while it is fed: the block read before stays good.
    window.text.clear();
    RecordingSpec six;
    six.seconds = 6;
    const QString path = recordings.write("t.wav", six);
    ASSERT_TRUE(pipeline.OpenFile(path));
    ticks(1);
    ASSERT_TRUE(QFile::resize(path, 44 + block + block / 2));
    const std::size_t fedBefore = fedSeconds().size();
    runToEnd();
    EXPECT_EQ(fedSeconds().size(), fedBefore + 1) << "the whole second read ahead, then nothing";
    EXPECT_EQ(window.text.toStdString(),
              "Recording t.wav was cut short: 2 of the 6 seconds its header promised were fed" + nl);
    EXPECT_TRUE(QFileInfo::exists(path));
}

// With the real recognition: a file nobody waits for (found in a watched
// folder) shows no message box, the line that skips it says what the box
// would have said; a file that cannot be read says so; every such file is
// reported finished to the watcher.
TEST_F(Pipeline, UnattendedFilesAreSkippedWithTheirReasonNeverAMessageBox) {
    pipeline.setRecordingOpener(
        [](RecordingFileClass &recording, const std::optional<QString> &file) { recording.OpenFile(file); });
    QStringList finished;
    pipeline.setFinishedHook(
        [&](const QString &file, RecordingOutcome) { finished << QFileInfo(file).fileName(); });
    const QString notes = recordings.path("notes.txt");
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(QByteArray(6000, 'n')), 6000);
    }
    const QString folder = recordings.path("folder.wav");
    ASSERT_TRUE(QDir().mkpath(folder));

    pipeline.setUnattendedTest([](const QString &) { return true; });
    EXPECT_FALSE(pipeline.OpenFile(notes));
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(window.text.toStdString(),
              "Skipped file notes.txt: not a recording this program reads (No RIFF Field)" + nl);
    window.text.clear();
    EXPECT_FALSE(pipeline.OpenFile(folder));
    EXPECT_TRUE(
        window.text.endsWith(QStringLiteral("Skipped file folder.wav: it could not be read") + lineEnd()))
        << window.text.toStdString();

    // Chosen by the user, the same file keeps its message box.
    pipeline.setUnattendedTest([](const QString &) { return false; });
    window.text.clear();
    EXPECT_FALSE(pipeline.OpenFile(notes));
    EXPECT_EQ(dialogs.messages, QStringList({QStringLiteral("No RIFF Field")}));
    EXPECT_EQ(window.text.toStdString(),
              "Skipped file notes.txt: not a recording this program reads (No RIFF Field)" + nl);
    EXPECT_EQ(finished, QStringList({QStringLiteral("notes.txt"), QStringLiteral("folder.wav"),
                                     QStringLiteral("notes.txt")}));
}

// A recorder that closed its file and opened it again to append while it was
// processed: what it added was never fed, so the file is kept, with a line.
TEST_F(Pipeline, RecordingThatGrewWhileProcessedIsKept) {
    settings.prefsDeleteAfterProcessing = true;
    settings.prefsDisplayInfoInDecodeArea = false;
    const QString path = recordings.write("g.wav", RecordingSpec{});
    ASSERT_TRUE(pipeline.OpenFile(path));
    // Fed up to the end of the file as it was...
    for (int i = 0; i < 1000 && pipeline.dataMB()->size() >= pipeline.state().bytesPerSecond; ++i)
        ticks(1);
    ASSERT_LT(pipeline.dataMB()->size(), pipeline.state().bytesPerSecond);
    {
        // ...when the recorder appends more.
        QFile recorder(path);
        ASSERT_TRUE(recorder.open(QIODevice::Append));
        ASSERT_EQ(recorder.write(QByteArray(64'000, '\0')), 64'000);
    }
    runToEnd();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(window.text,
              nativePath(path) + QStringLiteral(" grew while it was processed; it is kept") + lineEnd());
}

TEST_F(Pipeline, NothingIsDeletedWhileTheDecodeLogHasFailed) {
    Settings &s = settings;
    s.prefsDeleteAfterProcessing = true;
    s.prefsDisplayInfoInDecodeArea = false;
    auto feed = [&](const char *name) {
        const QString path = recordings.write(QString::fromLatin1(name), RecordingSpec{});
        EXPECT_TRUE(pipeline.OpenFile(path));
        runToEnd();
        return path;
    };
    const std::string held = "Recordings are not deleted while the decode log cannot be written: kept ";
    window.logFailure = 1;
    const QString a = feed("a.wav");
    const QString b = feed("b.wav");
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_TRUE(QFileInfo::exists(b));
    EXPECT_EQ(window.text.toStdString(),
              held + nativePath(a).toStdString() + nl + held + nativePath(b).toStdString() + nl)
        << "every kept recording is named";

    window.logFailure = 0; // logging works again
    EXPECT_FALSE(QFileInfo::exists(feed("c.wav")));
    window.logFailure = 2; // a new failure is reported anew
    const QString d = feed("d.wav");
    EXPECT_TRUE(QFileInfo::exists(d));
    EXPECT_EQ(window.text.count(QString::fromStdString(held)), 3);
    EXPECT_TRUE(window.text.endsWith(nativePath(d) + lineEnd()));
}

TEST_F(Pipeline, TotalsGrowWithEveryFinishedRecordingWhetherOrNotLinesAreShown) {
    std::vector<double> clock{1000.0, 1020.6, 2000.0, 2010.7};
    std::size_t reading = 0;
    pipeline.setClock([&] { return clock.at(reading++); });
    settings.prefsDisplayInfoInDecodeArea = false;
    RecordingSpec two;
    two.seconds = 2;
    ASSERT_TRUE(pipeline.OpenFile(recordings.write("a.wav", RecordingSpec{})));
    runToEnd();
    EXPECT_EQ(pipeline.state().processedSeconds, 20);
    settings.prefsDisplayInfoInDecodeArea = true;
    ASSERT_TRUE(pipeline.OpenFile(recordings.write("b.wav", two)));
    runToEnd();
    EXPECT_EQ(pipeline.state().processedSeconds, 30) << "20, then 30.7 truncated";
    EXPECT_EQ(pipeline.state().processedFileBytes, (44u + 3 * 32'000) + (44u + 2 * 32'000));
    EXPECT_EQ(pipeline.theProcessingStats().startingTimestamp, 2000.0);
    EXPECT_EQ(pipeline.theProcessingStats().endingTimestamp, 2010.7);
    const std::vector<std::string> lines = areaLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("Starting file b.wav ", 0), 0u);
    EXPECT_NE(lines[1].find(" processing took 10.7 seconds 0.19x" + nl), std::string::npos) << lines[1];
}

TEST_F(Pipeline, HalfSecondAtTheEndIsNeverFed) {
    RecordingSpec setup;
    setup.seconds = 3.5;
    ASSERT_TRUE(pipeline.OpenFile(recordings.write("a.wav", setup)));
    runToEnd();
    EXPECT_EQ(fedSeconds(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(pipeline.dataMB1()->size(), 16'000);
    EXPECT_EQ(fake.count("ale_hrw_file_done"), 1);
}

TEST_F(Pipeline, WatchdogRestartsAfter1001BusyAttempts) {
    settings.prefsDisplayInfoInDecodeArea = true;
    const QString path = recordings.write("a.wav", RecordingSpec{});
    ASSERT_TRUE(pipeline.OpenFile(path));
    ticks(1); // feeds the first block
    fake.readyDefault = 0;
    ticks(1000);
    EXPECT_EQ(window.feedStatus, "Data feed: 1000");
    EXPECT_EQ(fake.count("my_fft_process_iq_file_init"), 1);
    ticks(1);
    EXPECT_EQ(window.feedStatus, "Data feed: 1001");
    EXPECT_EQ(fake.count("my_fft_process_iq_file_init"), 2);
    EXPECT_EQ(fake.count("ale_hrw_file_done"), 0) << "the library is not told in between";
    EXPECT_EQ(pipeline.state().feedDataWatchdogCounter, 0);
    EXPECT_TRUE(areaHas(nl + "******** feedDataWatchdogCounter reset at "));
    EXPECT_EQ(window.text.count("Starting file a.wav"), 2);
    EXPECT_EQ(window.runMode, kTimerMultiple);
    EXPECT_EQ(pipeline.dataMB()->front(), 1) << "again from the first second";
    EXPECT_EQ(pipeline.dataMB1()->front(), 1) << "the block the library still works on is kept";
    EXPECT_TRUE(QFileInfo::exists(path));

    // An answer of 1 resets the count.
    ticks(500);
    fake.readyAnswers = {1};
    ticks(1001);
    EXPECT_EQ(window.feedStatus, "Data feed: 1000");
    EXPECT_EQ(fake.count("my_fft_process_iq_file_init"), 2);
}

TEST_F(Pipeline, WatchdogRestartThatCannotReopenEndsTheRecordingCleanly) {
    settings.prefsDeleteAfterProcessing = true;
    const QString path = recordings.write("a.wav", RecordingSpec{});
    ASSERT_TRUE(pipeline.OpenFile(path));
    recordings.setup(path).bitsOverride = 12; // now rejected when opened again
    fake.readyDefault = 0;
    ticks(1001);
    EXPECT_EQ(window.runMode, kTimerOff);
    EXPECT_EQ(fake.count("ale_hrw_file_done"), 1);
    EXPECT_FALSE(pipeline.theRecordingFile().ReadStream->isOpen());
    EXPECT_TRUE(areaHas("Skipped file a.wav: 12 bits per sample cannot be processed" + nl));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(pipeline.state().processedFileBytes, 0u);
}

TEST_F(Pipeline, AbortEmptiesTheQueueAndDeletesNothing) {
    settings.prefsDeleteAfterProcessing = true;
    // Before anything was started: the library is told, nothing else happens.
    queue.append(QStringLiteral("q1"), 1);
    EXPECT_TRUE(pipeline._FileAbortProcessing_Action());
    EXPECT_EQ(libCalls(), (std::vector<std::string>{"ale_hrw_file_done"}));
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(queueRefreshes, 1);

    const QString path = recordings.write("a.wav", RecordingSpec{});
    ASSERT_TRUE(pipeline.OpenFile(path));
    ticks(2);
    queue.append(QStringLiteral("q2"), 2);
    EXPECT_TRUE(pipeline._FileAbortProcessing_Action());
    EXPECT_EQ(fake.count("ale_hrw_file_done"), 2);
    EXPECT_EQ(window.runMode, kTimerOff);
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(queueRefreshes, 2);
    EXPECT_TRUE(QFileInfo::exists(path)) << "an aborted recording is not deleted";
    EXPECT_FALSE(pipeline.theRecordingFile().ReadStream->isOpen());
    EXPECT_FALSE(areaHas("Ending file"));
    EXPECT_EQ(pipeline.state().processedFileBytes, 0u);
    EXPECT_EQ(pipeline.state().processedSeconds, 0);

    // The next status tick shows the plain title and opens nothing.
    pipeline.TimerStatus_Action();
    EXPECT_EQ(window.title, ALE_PRODUCT_TITLE);
    EXPECT_EQ(fake.count("my_fft_process_iq_file_init"), 1);
}

// Abort in the middle of a recording closes its open calls with its own
// clock, where feeding reached, and says where it stopped; the next
// recording, a day later, never closes them again under its date.
TEST_F(Pipeline, AbortClosesOpenCallsWhereFeedingReachedAndSaysSo) {
    settings.prefsDeleteAfterProcessing = true;
    RecordingSpec six;
    six.seconds = 6;
    const QString path = recordings.write("a.wav", six);
    ASSERT_TRUE(pipeline.OpenFile(path));
    fake.decodeTexts = {"", decodeLine(kStart + 1.5, 0, 2, "ABC")};
    ticks(3); // three seconds fed
    window.text.clear();
    EXPECT_TRUE(pipeline._FileAbortProcessing_Action());
    EXPECT_EQ(areaLines(),
              (std::vector<std::string>{"[6997.0 USB 2023-11-14 22:13:23 00] TO ABC" + nl,
                                        "Processing of file a.wav was stopped at 3 of the 6 seconds" + nl}));
    EXPECT_EQ(window.log.filter("TO ABC").size(), 1);
    EXPECT_TRUE(QFileInfo::exists(path));

    RecordingSpec dayLater;
    dayLater.start = kStart + 90'000;
    ASSERT_TRUE(pipeline.OpenFile(recordings.write("b.wav", dayLater)));
    runToEnd();
    pipeline.TimerStatus_Action();
    EXPECT_EQ(window.text.count("TO ABC"), 1) << window.text.toStdString();

    // Abort while nothing is fed writes no line.
    window.text.clear();
    EXPECT_TRUE(pipeline._FileAbortProcessing_Action());
    EXPECT_EQ(window.text, "");
}

TEST_F(Pipeline, RecordingCutShortByAFailedReadIsNotDeleted) {
    settings.prefsDeleteAfterProcessing = true;
    const QString path = recordings.write("a.wav", RecordingSpec{});
    ASSERT_TRUE(pipeline.OpenFile(path));
    ticks(1);
    pipeline.theRecordingFile().ReadStream->close(); // the next read fails
    ticks(1);
    EXPECT_TRUE(areaHas("Could not read data from " + nativePath(path).toStdString() + nl + "Error: "));
    EXPECT_EQ(pipeline.dataMB()->size(), 4);
    ticks(1);
    EXPECT_EQ(window.runMode, kTimerOff);
    EXPECT_EQ(fedSeconds(), (std::vector<int>{1, 2}));
    EXPECT_EQ(fake.count("ale_hrw_file_done"), 1);
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(Pipeline, StatusTickTitlesAndDispatchesOneRecordingPerTick) {
    auto record = [&](const char *name, uint64_t start, bool good = true) {
        RecordingSpec setup;
        setup.start = start;
        if (!good)
            setup.endTimestamp = 0;
        return recordings.write(QString::fromLatin1(name), setup);
    };
    const QString r300 = record("r300.wav", kStart + 300);
    const QString r100 = record("r100.wav", kStart + 100);
    const QString bad = record("bad.wav", kStart + 150, false);
    const QString r200 = record("r200.wav", kStart + 200);
    for (const QString &f : {r300, r100, bad, r200})
        queue.AddIqFile(f);
    queue.SortIqFiles();

    std::vector<QString> opened;
    auto statusTick = [&] {
        const std::optional<QString> before = pipeline.theProcessingStats().file;
        pipeline.TimerStatus_Action();
        if (pipeline.theProcessingStats().file != before)
            opened.push_back(QFileInfo(*pipeline.theProcessingStats().file).fileName());
    };
    statusTick();
    EXPECT_EQ(window.title, ALE_PRODUCT_TITLE);
    statusTick(); // feeding: the progress of the new recording, no dispatch
    EXPECT_TRUE(window.title.startsWith(ALE_PRODUCT_TITLE " - Processing r100.wav 0.0% "))
        << window.title.toStdString();
    EXPECT_TRUE(window.title.endsWith(" 22:15:00 UTC")) << window.title.toStdString();
    runToEnd();
    statusTick(); // takes bad.wav, which is rejected
    EXPECT_EQ(window.runMode, kTimerOff);
    statusTick();
    EXPECT_EQ(window.title, ALE_PRODUCT_TITLE);
    runToEnd();
    statusTick();
    runToEnd();
    statusTick();
    EXPECT_EQ(opened, (std::vector<QString>{"r100.wav", "r200.wav", "r300.wav"}));
    EXPECT_EQ(queueRefreshes, 1 + 4);
    EXPECT_TRUE(queue.isEmpty());
}

TEST_F(Pipeline, TitleCountsTheBytesActuallyFedPerSecond) {
    RecordingSpec setup;
    setup.avgBytesPerSec = 48'000; // as some readers report for 32-bit data
    ASSERT_TRUE(pipeline.OpenFile(recordings.write("p.wav", setup)));
    ticks(2);
    pipeline.TimerStatus_Action();
    EXPECT_TRUE(window.title.endsWith(" 22:13:22 UTC")) << window.title.toStdString();
    const double percent = 2.0 * 32'000 * 100.0 / (44 + 3 * 32'000);
    EXPECT_TRUE(window.title.contains(" " + formatNumber(percent, "###.0") + "% "))
        << window.title.toStdString();

    // Feeding without a recording file keeps the title.
    test::PipelineFixture other;
    other.window.runMode = kTimerMultiple;
    other.pipeline.TimerStatus_Action();
    EXPECT_EQ(other.window.title, "Untitled");
}

TEST_F(Pipeline, TimeLeftNeverWraps) {
    RecordingSpec setup;
    setup.filelength = 10; // some readers leave it smaller than the position
    ASSERT_TRUE(pipeline.OpenFile(recordings.write("a.wav", setup)));
    ticks(1);
    EXPECT_EQ(pipeline.state().bytesLeftToProcessInCurrentFile, 0u);

    RecordingSpec whole;
    ASSERT_TRUE(pipeline.OpenFile(recordings.write("b.wav", whole)));
    ticks(1);
    EXPECT_EQ(pipeline.state().bytesLeftToProcessInCurrentFile, 32'000u) << "beyond the block read ahead";
}

TEST_F(Pipeline, DecodePullClampsTheCountAndDropsWhatIsNotALine) {
    settings.prefsParseAleWordsOnly = false;
    ASSERT_TRUE(pipeline.OpenFile(recordings.write("a.wav", RecordingSpec{})));
    lib.overReport = 100'000; // a library that claims more than it was offered
    fake.decodeTexts.push_back(decodeLine(kStart, 0, 2, "ABC") + "\n" +
                               decodeLine(kStart, 0, 2, "DEF").substr(0, 27) + "\r\n");
    ticks(1);
    const auto *pull = fake.last("ReadAcarsDecodeText");
    EXPECT_EQ(pull->ints, (std::vector<int64_t>{49'000, 0}));
    // The piece after a CR LF starts with the LF and is dropped.
    EXPECT_EQ(window.text.toStdString(), "2023-11-14-22:13:20 6997.0 USB: TO ABC" + nl);
    EXPECT_EQ(window.log.size(), 1);

    // Only parsed messages: no raw lines, the words still reach the assemblers.
    settings.prefsParseAleWordsOnly = true;
    lib.overReport = 0;
    fake.decodeTexts.push_back(decodeLine(kStart + 1, 0, 2, "XYZ"));
    ticks(1);
    EXPECT_EQ(areaLines().back(), "[6997.0 USB 2023-11-14 22:13:21 00] TO ABC" + nl);
}

TEST_F(Pipeline, OpenIqFilesRefusesQueuesAndSorts) {
    params.doUSB = false;
    EXPECT_TRUE(pipeline._FileOpenIQFiles_Action());
    params.doLSB = true;
    params.freqSteps[0] = params.freqSteps[5] = false;
    params.freqSteps[1] = params.freqSteps[9] = true;
    EXPECT_TRUE(pipeline._FileOpenIQFiles_Action());
    EXPECT_EQ(dialogs.calls, (QStringList{"messageBox: LSB, USB, or both must be selected",
                                          "messageBox: x.0 kHz, x.5 kHz, or both must be selected"}));

    params.freqSteps[5] = true;
    EXPECT_TRUE(pipeline._FileOpenIQFiles_Action()); // cancelled
    EXPECT_EQ(dialogs.calls.last(), "openFiles: Select I/Q file(s)");
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(queueRefreshes, 0);

    auto record = [&](const char *name, uint64_t start) {
        RecordingSpec setup;
        setup.start = start;
        return recordings.write(QString::fromLatin1(name), setup);
    };
    queue.append(QStringLiteral("waiting"), 150);
    dialogs.openFileAnswers.push_back({record("c.wav", 300), record("a.wav", 100), record("b.wav", 200)});
    EXPECT_TRUE(pipeline._FileOpenIQFiles_Action());
    EXPECT_EQ(queue.iqFilesToOpenTimestamps(), (std::vector<int64_t>{100, 150, 200, 300}));
    EXPECT_EQ(QFileInfo(queue.iqFilesToOpen()[2]).fileName(), "b.wav");
    EXPECT_EQ(queueRefreshes, 1);
    EXPECT_TRUE(libCalls().empty()) << "queueing starts nothing";
}

TEST_F(Pipeline, DeleteRuleReportsWhatHappened) {
    Settings &s = settings;
    const QString path = recordings.write("d.wav", RecordingSpec{});
    s.prefsDeleteAfterProcessing = false;
    pipeline.DeleteFileIfNeeded(path);
    EXPECT_TRUE(QFileInfo::exists(path));

    s.prefsDeleteAfterProcessing = true;
    pipeline.DeleteFileIfNeeded(std::nullopt);
    pipeline.DeleteFileIfNeeded(recordings.path("gone.wav"));
    EXPECT_EQ(window.text, "");

    // An entry that stays after the delete (a folder cannot be removed as a
    // file) is reported even while information lines are off.
    const QString folder = recordings.path("folder.wav");
    QDir().mkpath(folder);
    pipeline.DeleteFileIfNeeded(folder);
    EXPECT_EQ(window.text, "Could not delete file " + nativePath(folder) + lineEnd());

    window.text.clear();
    s.prefsDisplayInfoInDecodeArea = false;
    pipeline.DeleteFileIfNeeded(path);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(window.text, "");
}

// Whoever handed a recording over learns how it ended, kept recordings with
// why; Abort reports the recording it stopped and every one it took out of
// the queue, so none of them counts as unfinished any more.
TEST_F(Pipeline, EveryRecordingIsReportedFinishedWithHowItEnded) {
    settings.prefsDeleteAfterProcessing = true;
    QStringList finished;
    pipeline.setFinishedHook([&](const QString &file, RecordingOutcome outcome) {
        finished << QFileInfo(file).fileName() + QLatin1Char(' ') + QString::number(int(outcome));
    });
    const auto feed = [&](const char *name, const RecordingSpec &recording) {
        ASSERT_TRUE(pipeline.OpenFile(recordings.write(QString::fromLatin1(name), recording)));
        runToEnd();
    };
    feed("done.wav", RecordingSpec{});
    window.logFailure = 1;
    feed("log.wav", RecordingSpec{});
    window.logFailure = 0;
    RecordingSpec cut;
    cut.dataLen = 10 * cut.blockBytes();
    feed("cut.wav", cut);
    EXPECT_FALSE(pipeline.OpenFile(recordings.path("missing.wav")));

    ASSERT_TRUE(pipeline.OpenFile(recordings.write("stopped.wav", RecordingSpec{})));
    ticks(2);
    queue.append(recordings.path("queued.wav"), 2);
    EXPECT_TRUE(pipeline._FileAbortProcessing_Action());
    const auto as = [](const char *name, RecordingOutcome outcome) {
        return QString::fromLatin1(name) + QLatin1Char(' ') + QString::number(int(outcome));
    };
    EXPECT_EQ(
        finished,
        QStringList(
            {as("done.wav", RecordingOutcome::Done), as("log.wav", RecordingOutcome::KeptForLog),
             as("cut.wav", RecordingOutcome::KeptCutShort), as("missing.wav", RecordingOutcome::Skipped),
             as("stopped.wav", RecordingOutcome::Aborted), as("queued.wav", RecordingOutcome::Aborted)}));
}

// A recording taken again after an interrupted run is decoded from its
// start, so that its calls are assembled whole; what it completes up to the
// time the interrupted run had logged is shown again but not logged twice.
TEST_F(Pipeline, RecordingTakenAgainAfterAnInterruptedRunLogsNoCallTwice) {
    RecordingSpec ten;
    ten.seconds = 10;
    const std::deque<std::string> texts = {"", decodeLine(kStart + 0.5, 0, 2, "ABC"), "", "", "", "",
                                           "", decodeLine(kStart + 6.5, 0, 2, "DEF")};
    std::optional<double> loggedUntil;
    pipeline.setLogProgress([](const QString &) { return std::optional<double>(); },
                            [&](const QString &, double time) { loggedUntil = time; });
    fake.decodeTexts = texts;
    ASSERT_TRUE(pipeline.OpenFile(recordings.write("a.wav", ten)));
    for (int i = 0; i < 20 && window.log.filter("ABC").isEmpty(); ++i)
        pipeline.TimerDataFeed_Action();
    ASSERT_EQ(window.log.filter("ABC").size(), 1);
    ASSERT_TRUE(loggedUntil.has_value());
    EXPECT_TRUE(window.log.filter("DEF").isEmpty());

    // The program is killed here; the next run takes the recording again.
    test::PipelineFixture next;
    next.pipeline.setLogProgress(
        [&](const QString &file) {
            return file.endsWith(QStringLiteral("a.wav")) ? loggedUntil : std::nullopt;
        },
        [](const QString &, double) {});
    next.fake.decodeTexts = texts;
    ASSERT_TRUE(next.pipeline.OpenFile(next.recordings.write("a.wav", ten)));
    next.runToEnd();
    EXPECT_EQ(next.window.text.count("TO ABC"), 1) << next.window.text.toStdString();
    EXPECT_EQ(next.window.text.count("TO DEF"), 1);
    EXPECT_TRUE(next.window.log.filter("ABC").isEmpty()) << next.window.log.join("").toStdString();
    EXPECT_EQ(next.window.log.filter("TO DEF").size(), 1);
    EXPECT_TRUE(next.window.text.startsWith(alreadyLoggedLine(QStringLiteral("a.wav"), *loggedUntil)));

    // The next recording logs as ever.
    next.fake.decodeTexts = texts;
    ASSERT_TRUE(next.pipeline.OpenFile(next.recordings.write("b.wav", ten)));
    next.runToEnd();
    EXPECT_EQ(next.window.log.filter("ABC").size(), 1);
}

// A recording processed again in the same run (kept while the log could not
// be written, and taken again once it works) is no repeat of itself: its
// messages are shown and logged again; a later recording's repeat is still one.
TEST_F(Pipeline, RecordingProcessedAgainInTheSameRunIsNoRepeatOfItself) {
    const QString path = recordings.write("a.wav", RecordingSpec{});
    for (int pass = 0; pass < 2; ++pass) {
        fake.decodeTexts = {"", decodeLine(kStart + 0.5, 0, 2, "ABC")};
        ASSERT_TRUE(pipeline.OpenFile(path));
        runToEnd();
    }
    EXPECT_EQ(window.log.filter("TO ABC").size(), 2) << window.text.toStdString();
    RecordingSpec later;
    later.start = kStart + 3;
    fake.decodeTexts = {"", decodeLine(kStart + 3.5, 0, 2, "ABC")};
    ASSERT_TRUE(pipeline.OpenFile(recordings.write("b.wav", later)));
    runToEnd();
    EXPECT_EQ(window.log.filter("TO ABC").size(), 2) << "a repeat within the minute";
}

// A headerless recording is dated from its name. When its writer closed it
// and wrote the rest anew under the same name after the first part was
// processed and deleted, the rest is dated after the first part, with a
// line; a file under that name that still holds the first part is not.
TEST_F(Pipeline, HeaderlessRecordingWrittenAgainUnderItsNameIsDatedAfterWhatWasFed) {
    pipeline.setRecordingOpener([this](RecordingFileClass &recording, const std::optional<QString> &file) {
        recordings.read(recording, *file);
        recording.recognisedReader = RecorderReader::Gqrx;
    });
    const auto startFed = [&] { return fake.last("my_fft_process_iq_file_init")->reals.back(); };
    RecordingSpec first;
    first.seconds = 9;
    RecordingSpec rest;
    rest.seconds = 3;
    settings.prefsDeleteAfterProcessing = true;
    const QString path = recordings.write("gqrx_20231114_221320_7000000_8000_fc.raw", first);
    ASSERT_TRUE(pipeline.OpenFile(path));
    runToEnd();
    ASSERT_FALSE(QFileInfo::exists(path));
    window.text.clear();
    recordings.write("gqrx_20231114_221320_7000000_8000_fc.raw", rest);
    ASSERT_TRUE(pipeline.OpenFile(path));
    EXPECT_EQ(startFed(), double(kStart + 9));
    EXPECT_EQ(pipeline.theRecordingFile().startTimestamp, kStart + 9);
    EXPECT_EQ(window.text, continuedLine(QStringLiteral("gqrx_20231114_221320_7000000_8000_fc.raw"),
                                         recordingTimeAt(kStart + 9, 0, 1)) +
                               lineEnd());
    runToEnd();

    // Across a restart the record of the watched folder says where the
    // first part ended, and is told where the rest ended once deleted.
    std::optional<double> noted;
    pipeline.setHeaderlessEnds(
        [](const QString &file) {
            return file.endsWith(QStringLiteral("_231320_7000000_8000_fc.raw"))
                       ? std::optional<double>(kStart + 3600 + 9)
                       : std::nullopt;
        },
        [&](const QString &, double end) { noted = end; });
    const QString restAfterRestart = recordings.write("gqrx_20231114_231320_7000000_8000_fc.raw", rest);
    window.text.clear();
    ASSERT_TRUE(pipeline.OpenFile(restAfterRestart));
    EXPECT_EQ(startFed(), double(kStart + 3600 + 9)) << "headerless across a restart";
    EXPECT_EQ(window.text, continuedLine(QStringLiteral("gqrx_20231114_231320_7000000_8000_fc.raw"),
                                         recordingTimeAt(kStart + 3600 + 9, 0, 1)) +
                               lineEnd());
    runToEnd();
    EXPECT_EQ(noted, double(kStart + 3600 + 12));

    settings.prefsDeleteAfterProcessing = false;
    const QString kept = recordings.write("gqrx_kept.raw", first);
    ASSERT_TRUE(pipeline.OpenFile(kept));
    runToEnd();
    recordings.write("gqrx_kept.raw", first);
    ASSERT_TRUE(pipeline.OpenFile(kept));
    EXPECT_EQ(startFed(), double(kStart));
}

} // namespace
} // namespace ale
