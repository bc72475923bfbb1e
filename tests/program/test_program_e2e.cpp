// The whole program, started in-process as main() starts it, offscreen, with
// the real decoder library and preferences written for the test: generated
// recordings of several recorders and sample formats, with calls on many
// channels of both sidebands, are queued through "Open I/Q Files..." and
// through a watched folder. The messages in the decode area and in the
// automatic log must be exactly those the generator sent, and delete after
// processing must delete exactly the recordings fed to their end.

#include "GeneratedRecordings.h"

#include "app/PrefsFile.h"
#include "mainwindow/Window1.h"
#include "pipeline/decoderlib/DecoderLib.h"
#include "pipeline/decoderlib/RealDecoderLib.h"
#include "program/ProgramDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

namespace ale {

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace e2e {

inline void PrintTo(const Message &m, std::ostream *os) {
    *os << '[' << m.frequency.toStdString() << ' ' << m.time.toStdString() << "] " << m.text.toStdString();
}

namespace {

using alerec::SampleFormat;

constexpr int kDeadTime = 4;
// Generous: a hang fails the test, speed is never asserted.
constexpr int kRunTimeoutMs = 900'000;
constexpr int64_t kT0 = 1'700'000'000; // 2023-11-14 22:13:20 UTC

// Four calls around a centre: USB and LSB, on x.0 and x.5 kHz channels,
// two scanning calls and two soundings, overlapping in time.
std::vector<CallPlan> callsAround(double centreHz, const std::string &tag) {
    return {
        {centreHz + 10'000, 1.0, "A" + tag, "B" + tag},
        {-(centreHz - 14'500), 1.6, "C" + tag, "D" + tag},
        {centreHz + 23'500, 2.3, "", "E" + tag},
        {-(centreHz - 30'000), 3.1, "", "F" + tag},
    };
}

RecordingPlan plan(Writer writer, SampleFormat format, double centreHz, int64_t start,
                   const std::string &tag) {
    RecordingPlan p;
    p.writer = writer;
    p.format = format;
    p.centreHz = centreHz;
    p.startUnix = start;
    p.calls = callsAround(centreHz, tag);
    return p;
}

QString readAll(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

class ProgramEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        qputenv(kDecoderLibraryEnvironment, QByteArray(ALEDECODER_SO));
        setDecoderLib(nullptr);
        settings = firstRunSettings(callsignFolderDefault());
        settings.prefsDoLsb = true;
        settings.prefsNumThreads = 2;
        settings.prefsEndOfTxDeadTime = kDeadTime;
        settings.prefsAutoLog = true;
        settings.prefsAutoLoggingFilePath = dir.filePath(QStringLiteral("automatic log.txt"));
        settings.prefsDeleteAfterProcessing = true;
        settings.noUpdateCheck = true;
    }

    WrittenRecording write(const RecordingPlan &p, const QString &folder) {
        return writeRecording(p, folder, kDeadTime);
    }

    // Every line of the decode area is an expected message, every expected
    // message is there, and the automatic log holds the same lines.
    void expectMessages(ProgramDriver &program, const std::vector<Message> &expected) {
        QStringList others;
        const std::vector<Message> shown = messagesIn(program.decodeText(), &others);
        EXPECT_EQ(sorted(shown), sorted(expected)) << program.decodeText().toStdString();
        EXPECT_TRUE(others.isEmpty()) << others.join(QLatin1Char('\n')).toStdString();

        program.choose(QStringLiteral("FileStopLogging"));
        QStringList logOthers;
        EXPECT_EQ(messagesIn(readAll(settings.prefsAutoLoggingFilePath), &logOthers), shown);
        EXPECT_TRUE(logOthers.isEmpty()) << logOthers.join(QLatin1Char('\n')).toStdString();
    }

    QTemporaryDir dir;
    Settings settings;
};

TEST_F(ProgramEndToEnd, OpenedRecordingsOfEveryRecorderGiveExactlyTheirCalls) {
    const QString folder = dir.path();
    const WrittenRecording sdrSharp =
        write(plan(Writer::SdrSharp, SampleFormat::Int24, 7'000'000, kT0, "SA"), folder);
    const WrittenRecording gqrx =
        write(plan(Writer::GqrxRaw, SampleFormat::Float32, 10'000'000, kT0 + 3600, "GQ"), folder);
    const WrittenRecording sdrpp =
        write(plan(Writer::Sdrpp, SampleFormat::Int16, 14'000'000, kT0 + 7200, "PP"), folder);
    const WrittenRecording sdrConnect =
        write(plan(Writer::SdrConnectRiff, SampleFormat::Int32, 5'000'000, kT0 + 10'800, "SC"), folder);
    // WinRadio recordings are recognised but never read: rejected, kept, silent.
    const WrittenRecording winRadio =
        write(plan(Writer::WinRadio, SampleFormat::Int16, 7'000'000, kT0 + 1800, "WR"), folder);

    ProgramDriver program(settings);
    ASSERT_TRUE(program.waitOpened(60'000));
    // Chosen out of time order: the queue processes them by start time.
    ASSERT_TRUE(program.openIqFiles({sdrConnect.path, winRadio.path, sdrpp.path, gqrx.path, sdrSharp.path}));
    ASSERT_TRUE(program.runUntil([&] { return program.idle(); }, kRunTimeoutMs)) << "processing did not end";

    std::vector<Message> expected;
    for (const WrittenRecording *fed : {&sdrSharp, &gqrx, &sdrpp, &sdrConnect}) {
        expected.insert(expected.end(), fed->expected.begin(), fed->expected.end());
        EXPECT_FALSE(QFileInfo::exists(fed->path))
            << "fed to its end, so deleted: " << fed->path.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(winRadio.path)) << "a rejected recording is never deleted";
    expectMessages(program, expected);

    // Every message here is closed by the time-out, so the lines follow the
    // recordings' time order.
    const std::vector<Message> shown = messagesIn(program.decodeText());
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end(),
                               [](const Message &a, const Message &b) { return a.time < b.time; }));
}

TEST_F(ProgramEndToEnd, WatchedFolderFeedsNewRecordingsOnly) {
    settings.prefsFileWaitTime = 1;
    const QString incoming = dir.filePath(QStringLiteral("incoming"));
    const QString staging = dir.filePath(QStringLiteral("staging"));
    ASSERT_TRUE(QDir().mkpath(incoming) && QDir().mkpath(staging));
    // Already there when watching starts: never taken.
    const WrittenRecording before =
        write(plan(Writer::SdrSharp, SampleFormat::Int16, 7'000'000, kT0 + 20'000, "OL"), incoming);

    ProgramDriver program(settings);
    ASSERT_TRUE(program.waitOpened(60'000));
    ASSERT_TRUE(program.watchFolder(incoming));

    // The receiver program's recordings appear in the folder whole.
    std::vector<WrittenRecording> arrived;
    arrived.push_back(
        write(plan(Writer::SdrConnectRf64, SampleFormat::Float32, 3'600'000, kT0 + 30'000, "RF"), staging));
    arrived.push_back(
        write(plan(Writer::SdrSharp, SampleFormat::Int32, 18'100'000, kT0 + 40'000, "SI"), staging));
    std::vector<Message> expected;
    for (WrittenRecording &recording : arrived) {
        const QString moved = QDir(incoming).filePath(QFileInfo(recording.path).fileName());
        ASSERT_TRUE(QFile::rename(recording.path, moved));
        recording.path = moved;
        expected.insert(expected.end(), recording.expected.begin(), recording.expected.end());
    }

    const bool done = program.runUntil(
        [&] {
            return program.idle() &&
                   std::none_of(arrived.begin(), arrived.end(),
                                [](const WrittenRecording &r) { return QFileInfo::exists(r.path); });
        },
        kRunTimeoutMs);
    ASSERT_TRUE(done) << "the new recordings were not all processed and deleted\n"
                      << program.decodeText().toStdString();
    EXPECT_TRUE(QFileInfo::exists(before.path)) << "present before watching began, so never taken";
    expectMessages(program, expected);
}

} // namespace
} // namespace e2e
} // namespace ale
