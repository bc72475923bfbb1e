#pragma once
// What the whole-program tests share: the program started in-process with
// the real decoder library and preferences written for the test, recordings
// planned with four calls around their centre, and the check that the decode
// area and the automatic log hold exactly the expected messages.

#include "GeneratedRecordings.h"
#include "ProgramTestSupport.h"

#include "app/PrefsFile.h"
#include "mainwindow/Window1.h"
#include "pipeline/decoderlib/RealDecoderLib.h"
#include "program/ProgramDriver.h"
#include "program/ProgramServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>

namespace ale {

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace e2e {

inline void PrintTo(const Message &m, std::ostream *os) {
    *os << '[' << m.frequency.toStdString() << ' ' << m.time.toStdString() << "] " << m.text.toStdString();
}

using alerec::SampleFormat;

constexpr int kDeadTime = 4;
// Generous: a hang fails the test, speed is never asserted.
constexpr int kRunTimeoutMs = 900'000;
constexpr int64_t kT0 = 1'700'000'000; // 2023-11-14 22:13:20 UTC

// Four calls around a centre: USB and LSB, on x.0 and x.5 kHz channels,
// two scanning calls and two soundings, overlapping in time.
inline std::vector<CallPlan> callsAround(double centreHz, const std::string &tag) {
    return {
        {centreHz + 10'000, 1.0, "A" + tag, "B" + tag},
        {-(centreHz - 14'500), 1.6, "C" + tag, "D" + tag},
        {centreHz + 23'500, 2.3, "", "E" + tag},
        {-(centreHz - 30'000), 3.1, "", "F" + tag},
    };
}

inline RecordingPlan plan(Writer writer, SampleFormat format, double centreHz, int64_t start,
                          const std::string &tag) {
    RecordingPlan p;
    p.writer = writer;
    p.format = format;
    p.centreHz = centreHz;
    p.startUnix = start;
    p.calls = callsAround(centreHz, tag);
    return p;
}

class ProgramEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        useBuiltDecoderLibrary();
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

    // Moves a recording written elsewhere into folder whole, as a receiver
    // program moves a finished recording into a watched folder.
    static void moveInto(WrittenRecording &recording, const QString &folder) {
        const QString moved = QDir(folder).filePath(QFileInfo(recording.path).fileName());
        ASSERT_TRUE(QFile::rename(recording.path, moved));
        recording.path = moved;
    }

    // Runs until nothing is queued or fed and each of recordings is deleted
    // or named in the decode area (a recording kept is, with the reason);
    // true when every one of them was deleted.
    static bool runUntilAllDeleted(ProgramDriver &program, const std::vector<WrittenRecording> &recordings) {
        const auto done = [&](const WrittenRecording &r) {
            return !QFileInfo::exists(r.path) || program.decodeText().contains(QFileInfo(r.path).fileName());
        };
        program.runUntil(
            [&] { return program.idle() && std::all_of(recordings.begin(), recordings.end(), done); },
            kRunTimeoutMs);
        return std::none_of(recordings.begin(), recordings.end(),
                            [](const WrittenRecording &r) { return QFileInfo::exists(r.path); });
    }

    // Every line of the decode area is an expected message or one of the
    // expected other lines, every expected message is there, and the
    // automatic log holds the same messages.
    void expectMessages(ProgramDriver &program, const std::vector<Message> &expected,
                        const QStringList &expectedOthers = {}) {
        QStringList others;
        const std::vector<Message> shown = messagesIn(program.decodeText(), &others);
        EXPECT_EQ(sorted(shown), sorted(expected)) << program.decodeText().toStdString();
        EXPECT_EQ(others, expectedOthers) << others.join(QLatin1Char('\n')).toStdString();

        program.choose(QStringLiteral("FileStopLogging"));
        QStringList logOthers;
        EXPECT_EQ(messagesIn(readAll(settings.prefsAutoLoggingFilePath), &logOthers), shown);
        EXPECT_TRUE(logOthers.isEmpty()) << logOthers.join(QLatin1Char('\n')).toStdString();
    }

    QTemporaryDir dir;
    Settings settings;
};

} // namespace e2e
} // namespace ale
