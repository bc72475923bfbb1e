// The app's decoder-library loader, the process-wide accessor and the fake.
#include "core/Errors.h"
#include "pipeline/decoderlib/FakeDecoderLib.h"
#include "pipeline/decoderlib/RealDecoderLib.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace ale {
namespace {

using namespace std::chrono_literals;

// One invocation of each entry point with harmless arguments.
const std::vector<std::pair<const char *, std::function<void(DecoderLib &)>>> &everyEntry() {
    // The channel list ends at its first 0.0, so this one is empty. Being static, it and the
    // buffer can be used by the lambdas without a capture and outlive them.
    static const double noChannels[] = {0.0};
    static char buffer[64];
    // Built on the first call and handed out by reference. The lambdas drop the return values, so
    // callers learn one thing from a call: whether it throws. The name labels a failure and lets a
    // test pick out single entries.
    static const std::vector<std::pair<const char *, std::function<void(DecoderLib &)>>> entries = {
        {"set_debug_build", [](DecoderLib &l) { l.set_debug_build(0); }},
        {"ale_harrow_settings", [](DecoderLib &l) { l.ale_harrow_settings(1, 0, 0); }},
        {"ale_harrow_init", [](DecoderLib &l) { l.ale_harrow_init(2, 0, 0); }},
        {"my_fft_process_iq_file_init",
         [](DecoderLib &l) { l.my_fft_process_iq_file_init(48000, 7000000, noChannels, 4096, 0, 40000, 0); }},
        {"add_data_for_fft_harrow", [](DecoderLib &l) { l.add_data_for_fft_harrow(nullptr, 16, 48000); }},
        {"IsReadDataThreadFinished", [](DecoderLib &l) { l.IsReadDataThreadFinished(); }},
        {"ReadAcarsDecodeText", [](DecoderLib &l) { l.ReadAcarsDecodeText(buffer, sizeof buffer, 0); }},
        {"ale_hrw_file_done", [](DecoderLib &l) { l.ale_hrw_file_done(0); }},
    };
    return entries;
}

// The files are created from the lowest-ranked place upwards, so each new one has to win over
// those already there. Created the other way round, the best place would hide the rest and their
// order would go untested.
TEST(DecoderLibLoader, ChoosesTheEnvironmentFileThenBesideTheExecutableThenThePrivateFolderThenLib) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString bin = root.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    // Derived from the executable's folder, so it has to fall inside the temporary root; the
    // checks below confirm that before anything is created there.
    const QString privateFolder = decoderLibraryPrivateFolder(bin);
    EXPECT_TRUE(privateFolder.startsWith(root.path() + QLatin1Char('/'))) << privateFolder.toStdString();
    EXPECT_TRUE(privateFolder.endsWith(QStringLiteral("/ale-harrower"))) << privateFolder.toStdString();
    const QString inPrivate = privateFolder + QStringLiteral("/libaledecoder.so");
    const QString inLib = root.filePath(QStringLiteral("lib/libaledecoder.so"));
    const QString beside = bin + QStringLiteral("/libaledecoder.so");
    // An empty file is enough, since the choice goes by a file being present and not by whether it
    // loads. The lambda returns nothing because the ASSERT macros need a void function.
    const auto create = [](const QString &path) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };

    // A path given by the environment comes back unchanged and is not searched for in the other
    // places.
    EXPECT_EQ(chooseDecoderLibraryPath(QStringLiteral("/opt/x/libother.so"), bin),
              QStringLiteral("/opt/x/libother.so"));
    // Found nowhere: the file an installed program lacks.
    EXPECT_EQ(chooseDecoderLibraryPath(QString(), bin), inPrivate);
    // With no file anywhere the private path was merely the answer of last resort; a file that
    // exists in lib now beats it.
    create(inLib);
    EXPECT_EQ(chooseDecoderLibraryPath(QString(), bin), inLib);
    create(inPrivate);
    EXPECT_EQ(chooseDecoderLibraryPath(QString(), bin), inPrivate);
    create(beside);
    EXPECT_EQ(chooseDecoderLibraryPath(QString(), bin), beside);
    // The same question as at the start, now with all three files in place: the environment still
    // wins.
    EXPECT_EQ(chooseDecoderLibraryPath(QStringLiteral("/opt/x/libother.so"), bin),
              QStringLiteral("/opt/x/libother.so"));
}

// Constructing the loader does not throw; the failure surfaces at the calls. One object serves the
// whole loop, so an earlier failed attempt must not change what later calls raise.
TEST(DecoderLibLoader, MissingFileRaisesFunctionNotFoundOnEveryCall) {
    RealDecoderLib lib(QStringLiteral("/nonexistent/libaledecoder.so"));
    for (const auto &[name, call] : everyEntry()) {
        SCOPED_TRACE(name);
        EXPECT_THROW(call(lib), FunctionNotFound);
    }
    // The message says the library could not be loaded, names the file once
    // and gives the loader's reason (it is shown when start-up fails).
    try {
        // By now this object has failed once for each entry, so the full message has to be
        // available on repeated calls too, not just on the first.
        lib.set_debug_build(1);
        ADD_FAILURE() << "no exception";
    } catch (const FunctionNotFound &error) {
        const std::string what = error.what();
        const std::string lead = "The library /nonexistent/libaledecoder.so could not be loaded: ";
        // rfind with position 0 can match at the very start or not at all, which makes this a
        // starts-with test: 0 on a match, npos otherwise.
        EXPECT_EQ(what.rfind(lead, 0), 0u) << what;
        // The loader's reason, without the file's name a second time.
        EXPECT_GT(what.size(), lead.size()) << what;
        // The search begins behind the lead, which itself holds the file's name once.
        EXPECT_EQ(what.find("libaledecoder.so", lead.size()), std::string::npos) << what;
    }
    // The environment variable names the file, and a missing one is not replaced by another.
    setenv("ALE_DECODER_LIBRARY", "/nonexistent/libnamed.so", 1);
    // Without a path argument the loader takes its file from the environment, so the variable has
    // to be set before this line.
    RealDecoderLib named;
    EXPECT_THROW(named.IsReadDataThreadFinished(), FunctionNotFound);
    EXPECT_EQ(named.libraryPath(), QStringLiteral("/nonexistent/libnamed.so"));
    // The environment belongs to the whole process; left set, it would steer later tests that
    // build a loader without a path.
    unsetenv("ALE_DECODER_LIBRARY");
}

// A program copied away from its library (here the test, whose folder holds
// none): the message names every place the program looked at, in order.
TEST(DecoderLibLoader, ALibraryFoundNowhereNamesEachPlaceLookedAt) {
    // The variable may be set in the shell that runs the tests, and it would replace the search
    // this test is about.
    unsetenv("ALE_DECODER_LIBRARY");
    const QString appDir = QCoreApplication::applicationDirPath();
    // Listed in search order, which the loop at the end relies on. cleanPath folds the "/../", so
    // /b/tests gives /b/lib/libaledecoder.so, the spelling expected in the message.
    const QString places[] = {
        appDir + QStringLiteral("/libaledecoder.so"),
        decoderLibraryPrivateFolder(appDir) + QStringLiteral("/libaledecoder.so"),
        QDir::cleanPath(appDir + QStringLiteral("/../lib/libaledecoder.so")),
    };
    // A precondition: a library in one of these places could load, and there would be no message
    // to examine.
    for (const QString &place : places)
        ASSERT_FALSE(QFileInfo::exists(place)) << place.toStdString();
    RealDecoderLib lib;
    try {
        lib.IsReadDataThreadFinished();
        ADD_FAILURE() << "no exception";
    } catch (const FunctionNotFound &error) {
        const QString what = QString::fromStdString(error.what());
        // No single path was asked for here, so the lead has the bare file name, where the test
        // above expects the full path.
        EXPECT_TRUE(what.startsWith(QStringLiteral("The library libaledecoder.so could not be loaded: ")))
            << error.what();
        // Each search starts where the previous place was found, which checks the order as well as
        // the presence. With places at 60, 120 and 40, the third search starts at 120, finds
        // nothing and returns -1, which is below 120.
        qsizetype after = 0;
        for (const QString &place : places) {
            const qsizetype at = what.indexOf(place, after);
            EXPECT_GE(at, after) << place.toStdString() << " in " << error.what();
            // Keeps the position from falling back to -1 after a miss, so the next place is still
            // judged against the last one found.
            after = std::max(after, at);
        }
    }
}

// A library that lacks some entries still loads, and those it has stay usable; the exception comes
// from calling one that is absent.
TEST(DecoderLibLoader, MissingEntryPointRaisesFunctionNotFound) {
    RealDecoderLib lib(QStringLiteral(PARTIAL_STUB_SO));
    // The stub adds 41 to its argument, so 1 gives 42: both the argument and the result pass
    // through the loader.
    EXPECT_EQ(lib.set_debug_build(1), 42);
    EXPECT_EQ(lib.IsReadDataThreadFinished(), 7);
    for (const auto &[name, call] : everyEntry()) {
        SCOPED_TRACE(name);
        // The names are C strings, so a plain == would compare addresses; string_view compares the
        // text.
        if (std::string_view(name) == "set_debug_build" ||
            std::string_view(name) == "IsReadDataThreadFinished")
            EXPECT_NO_THROW(call(lib));
        else
            EXPECT_THROW(call(lib), FunctionNotFound);
    }
}

TEST(DecoderLibLoader, LoadsTheRealLibraryNamedByTheEnvironmentAndRunsARecording) {
    setenv("ALE_DECODER_LIBRARY", ALEDECODER_SO, 1);
    RealDecoderLib lib;
    EXPECT_EQ(lib.IsReadDataThreadFinished(), 1);
    // Cleared after the first call has gone through; the calls that follow must carry on with the
    // library already chosen.
    unsetenv("ALE_DECODER_LIBRARY");
    EXPECT_EQ(lib.libraryPath(), QStringLiteral(ALEDECODER_SO));
    EXPECT_EQ(lib.set_debug_build(0), 0);
    EXPECT_EQ(lib.ale_harrow_settings(1, 0, 0), 0);
    EXPECT_EQ(lib.ale_harrow_init(2, 0, 0), 0);
    // The closing 0.0 marks the end of the list, as no count is passed.
    const double channels[] = {7.1e6, -7.1e6, 0.0};
    EXPECT_EQ(lib.my_fft_process_iq_file_init(48000, 7100000, channels, 4096, 0, 40000.0, 1700000000.0), 0);
    std::vector<uint8_t> block(48000 * 4, 0);
    EXPECT_EQ(lib.add_data_for_fft_harrow(block.data(), 16, 48000), 0);
    // The library works on the block after the feeding call has returned, so the test polls. The
    // deadline turns a library that never becomes ready into a failure instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (lib.IsReadDataThreadFinished() != 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    // The loop also ends when time runs out, so the answer has to be checked once more.
    EXPECT_EQ(lib.IsReadDataThreadFinished(), 1);
    std::vector<char> text(50000);
    EXPECT_EQ(lib.ReadAcarsDecodeText(text.data(), 49000, 0), 0); // silence decodes to nothing
    EXPECT_EQ(lib.ale_hrw_file_done(0), 0);
    EXPECT_EQ(lib.IsReadDataThreadFinished(), 1);
}

TEST(FakeDecoderLib, RecordsCallsAndAnswersFromItsScript) {
    FakeDecoderLib fake;
    // The scripted answers are used up in order; after the two zeros the fake falls back to its
    // default of 1.
    fake.readyAnswers = {0, 0};
    // 56 letters read with room for 30 come out as 30 and then 26. The next text waits for its own
    // call, even when there is room for both.
    fake.decodeTexts = {std::string(56, 'a'), "bc"};
    // The 9e6 behind the 0.0 must not show up in the record, which proves that copying stops at
    // the terminator.
    const double channels[] = {-7e6, 7e6, 0.0, 9e6};
    // 20 bytes are five 4-byte samples, longer than the 16 bytes the fake keeps as the head of a
    // block.
    const uint8_t block[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    char buffer[64] = {};

    fake.set_debug_build(1);
    fake.my_fft_process_iq_file_init(5, 7000000, channels, 4096, 3, 1500.5, 1700000000.25);
    fake.add_data_for_fft_harrow(block, 16, 5);
    EXPECT_EQ(fake.IsReadDataThreadFinished(), 0);
    EXPECT_EQ(fake.IsReadDataThreadFinished(), 0);
    EXPECT_EQ(fake.IsReadDataThreadFinished(), 1);
    EXPECT_EQ(fake.ReadAcarsDecodeText(buffer, 30, 0), 30);
    EXPECT_EQ(fake.ReadAcarsDecodeText(buffer, 49000, 0), 26);
    EXPECT_EQ(fake.ReadAcarsDecodeText(buffer, 49000, 0), 2);
    EXPECT_EQ(std::string(buffer, 2), "bc");
    EXPECT_EQ(fake.ReadAcarsDecodeText(buffer, 49000, 0), 0);

    EXPECT_EQ(
        fake.callNames(),
        (std::vector<std::string>{"set_debug_build", "my_fft_process_iq_file_init", "add_data_for_fft_harrow",
                                  "IsReadDataThreadFinished", "IsReadDataThreadFinished",
                                  "IsReadDataThreadFinished", "ReadAcarsDecodeText", "ReadAcarsDecodeText",
                                  "ReadAcarsDecodeText", "ReadAcarsDecodeText"}));
    const auto *init = fake.last("my_fft_process_iq_file_init");
    ASSERT_NE(init, nullptr);
    // The integer arguments in call order, with the array and the reals recorded apart.
    EXPECT_EQ(init->ints, (std::vector<int64_t>{5, 7000000, 4096, 3}));
    EXPECT_EQ(init->reals, (std::vector<double>{1500.5, 1700000000.25}));
    EXPECT_EQ(init->channels, (std::vector<double>{-7e6, 7e6}));
    // The address is kept beside the copied values, so a test can tell whether the caller's own
    // array was passed.
    EXPECT_EQ(init->pointer, channels);
    const auto *data = fake.last("add_data_for_fft_harrow");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->blockHead, std::vector<uint8_t>(block, block + 16));
    // last gives the most recent call of that name, hence 49000 and not the 30 of the first read.
    EXPECT_EQ(fake.last("ReadAcarsDecodeText")->ints, (std::vector<int64_t>{49000, 0}));

    // Makes the fake fail as the real loader does without a library, so that callers can be tested
    // for it.
    fake.missing = true;
    EXPECT_THROW(fake.IsReadDataThreadFinished(), FunctionNotFound);
}

} // namespace
} // namespace ale
