// The whole program on recordings with vendor chunks: RF Space of both kinds,
// Perseus, ELAD, Studio1 and Studio1 Format 2, queued through "Open I/Q
// Files..." or found in a watched folder, give exactly the calls sent, and
// each is deleted once fed to its end.

#include "ProgramEndToEnd.h"

namespace ale {
namespace e2e {
namespace {

TEST_F(ProgramEndToEnd, RecordingsWithVendorChunksGiveExactlyTheirCalls) {
    const QString folder = dir.path();
    RecordingPlan perseusPlan = plan(Writer::Perseus, SampleFormat::Int32, 7'000'000, kT0 + 3600, "PE");
    perseusPlan.sampleRate = 125'000; // a rate of the Perseus rate table
    const WrittenRecording recordings[] = {
        write(plan(Writer::RfSpace, SampleFormat::Int24, 5'000'000, kT0, "RS"), folder),
        write(plan(Writer::RfSpaceData, SampleFormat::Int16, 6'000'000, kT0 + 1800, "RD"), folder),
        write(perseusPlan, folder),
        write(plan(Writer::Elad, SampleFormat::Int32, 8'000'000, kT0 + 5400, "EL"), folder),
        write(plan(Writer::Studio1, SampleFormat::Int16, 9'000'000, kT0 + 7200, "SO"), folder),
        write(plan(Writer::Studio1Format2, SampleFormat::Int24, 10'000'000, kT0 + 9000, "SF"), folder),
    };

    ProgramDriver program(settings);
    ASSERT_TRUE(program.waitOpened(60'000));
    QStringList paths;
    for (const WrittenRecording &r : recordings)
        paths.prepend(r.path); // out of time order: the queue sorts them by start
    ASSERT_TRUE(program.openIqFiles(paths));
    ASSERT_TRUE(program.runUntil([&] { return program.idle(); }, kRunTimeoutMs)) << "processing did not end";

    std::vector<Message> expected;
    for (const WrittenRecording &fed : recordings) {
        expected.insert(expected.end(), fed.expected.begin(), fed.expected.end());
        EXPECT_FALSE(QFileInfo::exists(fed.path)) << "fed to its end, so deleted: " << fed.path.toStdString();
    }
    expectMessages(program, expected);
}

// A recorder that never fills in the data size and stamps its stop in whole
// seconds when it closes the file leaves the stop up to two seconds after the
// last sample. Such a recording is whole: found in the watched folder, it is
// processed and, with delete after processing on, deleted.
TEST_F(ProgramEndToEnd, WatchedRecordingsWithoutADataSizeWhoseStopIsLateAreWholeAndDeleted) {
    settings.prefsFileWaitTime = 1;
    const QString incoming = dir.filePath(QStringLiteral("incoming"));
    const QString staging = dir.filePath(QStringLiteral("staging"));
    ASSERT_TRUE(QDir().mkpath(incoming) && QDir().mkpath(staging));
    ProgramDriver program(settings);
    ASSERT_TRUE(program.waitOpened(60'000));
    ASSERT_TRUE(program.watchFolder(incoming));

    const Writer writers[] = {Writer::RfSpace, Writer::Elad, Writer::Studio1Format2};
    std::vector<WrittenRecording> arrived;
    std::vector<Message> expected;
    for (std::size_t i = 0; i < std::size(writers); ++i) {
        RecordingPlan p = plan(writers[i], SampleFormat::Int16, 7'000'000 + 1'000'000 * double(i),
                               kT0 + 3600 * int64_t(i), std::string("L").append(std::to_string(i)));
        p.stamps = {.dataSizeUnknown = true, .stopLateSeconds = 2};
        arrived.push_back(write(p, staging));
        ASSERT_NO_FATAL_FAILURE(moveInto(arrived.back(), incoming));
        expected.insert(expected.end(), arrived.back().expected.begin(), arrived.back().expected.end());
    }

    ASSERT_TRUE(runUntilAllDeleted(program, arrived)) << program.decodeText().toStdString();
    expectMessages(program, expected);
}

} // namespace
} // namespace e2e
} // namespace ale
