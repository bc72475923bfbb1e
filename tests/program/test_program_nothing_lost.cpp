// The whole program with a recording that is cut short while it is fed, as
// when a recorder's disk fills or a file is truncated by another program:
// what was fed is decoded and logged in full, the recording is reported as
// cut short and kept although delete after processing is on, and the
// recording queued behind it is processed and deleted as usual.

#include "ProgramEndToEnd.h"

#include <QRegularExpression>

namespace ale::e2e {
namespace {

TEST_F(ProgramEndToEnd, RecordingTruncatedWhileFedIsKeptAndEveryDecodeOfItShown) {
    // Every call of the first recording is closed within its first ten seconds.
    const WrittenRecording truncated =
        write(plan(Writer::SdrSharp, SampleFormat::Int16, 7'000'000, kT0, "TR"), dir.path());
    const WrittenRecording whole =
        write(plan(Writer::SdrSharp, SampleFormat::Int16, 10'000'000, kT0 + 3600, "WH"), dir.path());
    const qint64 fullSize = QFileInfo(truncated.path).size();

    ProgramDriver program(settings);
    ASSERT_TRUE(program.waitOpened(60'000));
    ASSERT_TRUE(program.openIqFiles({whole.path, truncated.path}));

    // Ten seconds in, the file loses its last four and a half seconds.
    const auto fedSeconds = [&] {
        const PipelineState &state = program.window().pipeline()->state();
        return state.bytesPerSecond > 0 ? state.bytesReadSoFar / state.bytesPerSecond : 0;
    };
    ASSERT_TRUE(program.runUntil([&] { return fedSeconds() >= 10; }, kRunTimeoutMs));
    const int64_t bytesPerSecond = program.window().pipeline()->state().bytesPerSecond;
    ASSERT_TRUE(QFile::resize(truncated.path, fullSize - bytesPerSecond * 9 / 2));
    ASSERT_TRUE(
        program.runUntil([&] { return program.idle() && !QFileInfo::exists(whole.path); }, kRunTimeoutMs))
        << program.decodeText().toStdString();

    EXPECT_TRUE(QFileInfo::exists(truncated.path)) << "cut short, so never deleted";
    QStringList others;
    messagesIn(program.decodeText(), &others);
    ASSERT_EQ(others.size(), 1) << others.join(QLatin1Char('\n')).toStdString();
    const QRegularExpression cutShort(QStringLiteral("^Recording ") +
                                      QRegularExpression::escape(QFileInfo(truncated.path).fileName()) +
                                      QStringLiteral(" was cut short: 1[01] of the 16 seconds its header "
                                                     "promised were fed$"));
    EXPECT_TRUE(cutShort.match(others.front()).hasMatch()) << others.front().toStdString();
    std::vector<Message> expected = truncated.expected;
    expected.insert(expected.end(), whole.expected.begin(), whole.expected.end());
    expectMessages(program, expected, others);
}

TEST_F(ProgramEndToEnd, RecordingsCutShortBeforeTheyAreOpenedAreKeptInEveryFormatWhoseHeaderGivesASize) {
    // Each file loses its last four and a half seconds before the program
    // sees it; every call is closed within the first ten.
    const Writer writers[] = {Writer::SdrSharp, Writer::Sdrpp, Writer::Elad, Writer::SdrConsoleRf64};
    std::vector<WrittenRecording> recordings;
    QStringList expectedLines;
    std::vector<Message> expected;
    for (std::size_t i = 0; i < std::size(writers); ++i) {
        const RecordingPlan p = plan(writers[i], SampleFormat::Int16, 7'000'000 + 1'000'000 * double(i),
                                     kT0 + 3600 * int64_t(i), std::string("C").append(std::to_string(i)));
        const WrittenRecording recording = write(p, dir.path());
        const auto bytesPerSecond = static_cast<qint64>(p.sampleRate * 4);
        ASSERT_TRUE(QFile::resize(recording.path, QFileInfo(recording.path).size() - bytesPerSecond * 9 / 2));
        recordings.push_back(recording);
        expectedLines << QStringLiteral("Recording ") + QFileInfo(recording.path).fileName() +
                             QStringLiteral(
                                 " was cut short: 11 of the 16 seconds its header promised were fed");
        expected.insert(expected.end(), recording.expected.begin(), recording.expected.end());
    }

    ProgramDriver program(settings);
    ASSERT_TRUE(program.waitOpened(60'000));
    QStringList paths;
    for (const WrittenRecording &recording : recordings)
        paths << recording.path;
    ASSERT_TRUE(program.openIqFiles(paths));
    ASSERT_TRUE(program.runUntil([&] { return program.idle(); }, kRunTimeoutMs))
        << program.decodeText().toStdString();

    for (const WrittenRecording &recording : recordings)
        EXPECT_TRUE(QFileInfo::exists(recording.path)) << recording.path.toStdString() << ": cut short, kept";
    expectMessages(program, expected, expectedLines);
}

} // namespace
} // namespace ale::e2e
