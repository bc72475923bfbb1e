// The command-line harness on generated recordings of several recorders:
// every word sent comes out as a decode line on its own channel frequency,
// and nothing else.
#include "AleFrames.h"
#include "RecordingWriters.h"
#include "Scene.h"
#include "SdrConsoleWriters.h"
#include "VendorChunkWriters.h"
#include "codec/AleWord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <unistd.h>

namespace {

using Word = std::tuple<long long, int, std::string>; // Hz, preamble, hex

std::string hex3(const uint8_t chars[3]) {
    char text[7];
    std::snprintf(text, sizeof text, "%02X%02X%02X", chars[0], chars[1], chars[2]);
    return text;
}

// A folder of its own for this process: test runs of other build trees may
// run at the same time.
std::filesystem::path freshFolder() {
    const auto folder =
        std::filesystem::temp_directory_path() / ("alefeed_test." + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

std::string runCommand(const std::string &command) {
    std::string output;
    FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    ::pclose(pipe);
    return output;
}

using WriteRecording =
    std::function<std::filesystem::path(const alerec::RecordingSpec &, const alerec::SampleSource &)>;

// Writes a call and a sounding with `write` and runs alefeed on the file.
void expectEveryWordSent(const WriteRecording &write, double sampleRate, alerec::SampleFormat format) {
    const auto folder = freshFolder();

    alegen::SceneSpec scene;
    scene.sampleRate = sampleRate;
    scene.centreHz = 7000000;
    scene.startUnix = 1767225600;
    scene.seconds = 8;
    scene.transmissions.push_back(
        {0, 7010000, 1.0, alegen::callWords({"ABC", "XYZ", 3, {}, true}), 10, 0, false});
    scene.transmissions.push_back({1, -6975000, 1.5, alegen::soundingWords("NAVY1", 2, false), 10, 0, false});
    alegen::SceneGenerator generator(scene);
    const auto path = write({folder, 1767225600, 7000000, sampleRate, format},
                            [&](std::span<std::complex<float>> out) { return generator.fill(out); });

    // Each word with the times it was sent at, in order.
    std::map<Word, std::vector<double>> expected;
    for (const alegen::TruthWord &w : generator.truth())
        expected[{std::llround(w.dialHz), w.preamble, hex3(w.chars)}].push_back(w.startUnix);
    ASSERT_FALSE(expected.empty());

    std::map<Word, std::vector<double>> found;
    std::istringstream lines(runCommand(std::string(ALEFEED_PATH) + " '" + path.string() +
                                        "' --lsb --usb --threads 2 2>/dev/null"));
    std::string line;
    while (std::getline(lines, line)) {
        ASSERT_GT(line.size(), 28u) << line;
        found[{std::stoll(line.substr(28)), line[18] - '0', line.substr(19, 6)}].push_back(
            std::stod(line.substr(0, 12)));
    }
    ASSERT_EQ(found.size(), expected.size());
    for (const auto &[word, times] : expected) {
        const auto it = found.find(word);
        ASSERT_NE(it, found.end()) << std::get<2>(word);
        ASSERT_EQ(it->second.size(), times.size()) << std::get<2>(word);
        for (size_t k = 0; k < times.size(); ++k)
            EXPECT_NEAR(it->second[k], times[k], 0.1) << std::get<2>(word);
    }
    std::filesystem::remove_all(folder);
}

} // namespace

// A link-quality command followed by a DATA word of three NULs (its data may
// be any 7-bit code): the message line the harness prints names them, keeps
// its line end, and the lines after it follow.
TEST(Alefeed, AMessageWithControlCharactersIsPrintedWhole) {
    using namespace aledec::codec;
    const auto folder = freshFolder();
    alegen::SceneSpec scene;
    scene.sampleRate = 96000;
    scene.centreHz = 7000000;
    scene.startUnix = 1767225600;
    scene.seconds = 5;
    const std::vector<uint32_t> middle{packWord(CMD, 'a', 0x1D, 0x05), packWord(DATA, 0, 0, 0)};
    scene.transmissions.push_back(
        {0, 7010000, 0.5, alegen::callWords({"ABC", "XYZ", 2, middle, true}), 10, 0, false});
    alegen::SceneGenerator generator(scene);
    const auto path =
        alerec::writeSdrSharpWav({folder, 1767225600, 7000000, 96000, alerec::SampleFormat::Int16},
                                 [&](std::span<std::complex<float>> out) { return generator.fill(out); });

    const std::string errors =
        runCommand(std::string(ALEFEED_PATH) + " '" + path.string() + "' --threads 2 2>&1 >/dev/null");
    EXPECT_EQ(errors.find('\0'), std::string::npos);
    const size_t message = errors.find("] TO ABC<NUL><NUL><NUL> | KA=0 MP=3 SINAD=20 BER=5 | TIS XYZ\n");
    EXPECT_NE(message, std::string::npos) << errors;
    EXPECT_NE(errors.find("\nalefeed: ", message), std::string::npos) << errors;
    std::filesystem::remove_all(folder);
}

TEST(Alefeed, PrintsEveryWordSentOnItsChannelAndNothingElse) {
    expectEveryWordSent(alerec::writeSdrSharpWav, 96000, alerec::SampleFormat::Int16);
}

TEST(Alefeed, ReadsEveryRecordingWithVendorChunks) {
    using alerec::SampleFormat;
    using alerec::VendorChunkLayout;
    struct Case {
        VendorChunkLayout layout;
        double rate;
        SampleFormat format;
    };
    for (const Case c : {Case{VendorChunkLayout::RfSpace, 96000, SampleFormat::Int16},
                         Case{VendorChunkLayout::RfSpaceData, 96000, SampleFormat::Int24},
                         Case{VendorChunkLayout::Perseus, 125000, SampleFormat::Int32},
                         Case{VendorChunkLayout::Elad, 96000, SampleFormat::Int32},
                         Case{VendorChunkLayout::Studio1, 96000, SampleFormat::Int16},
                         Case{VendorChunkLayout::Studio1Format2, 96000, SampleFormat::Int24}}) {
        SCOPED_TRACE(static_cast<int>(c.layout));
        expectEveryWordSent(
            [&](const alerec::RecordingSpec &setup, const alerec::SampleSource &source) {
                return alerec::writeVendorChunkWav(setup, source, c.layout);
            },
            c.rate, c.format);
    }
}

// A recording whose data size was never written and whose samples end
// before the stop in its header: the harness says it was cut short and
// gives the seconds fed, as the program does.
TEST(Alefeed, TellsARecordingThatEndsBeforeItsStopAndGivesTheSecondsFed) {
    const struct {
        const char *what;
        alerec::VendorChunkLayout layout;
        long sizeAt; // the data size field
    } layouts[] = {{"RF Space", alerec::VendorChunkLayout::RfSpace, 122},
                   {"ELAD", alerec::VendorChunkLayout::Elad, 184}};
    constexpr long kRate = 48000;
    constexpr long kBlock = 4 * kRate; // one second of 16-bit samples
    for (const auto &layout : layouts) {
        SCOPED_TRACE(layout.what);
        const auto folder = freshFolder();
        const auto path = alerec::writeVendorChunkWav(
            {folder, 1767225600, 7000000, kRate, alerec::SampleFormat::Int16},
            [left = 6 * kRate](std::span<std::complex<float>> out) mutable {
                const auto n = std::min<size_t>(static_cast<size_t>(left), out.size());
                std::fill_n(out.begin(), n, std::complex<float>());
                left -= static_cast<long>(n);
                return n;
            },
            layout.layout);
        // Two and a half of its six seconds stay, too few to be the whole
        // recording whatever its whole-second stop; the size reads "not written".
        std::filesystem::resize_file(path, std::filesystem::file_size(path) - kBlock * 7 / 2);
        FILE *file = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fseek(file, layout.sizeAt, SEEK_SET), 0);
        ASSERT_EQ(std::fwrite("\xFF\xFF\xFF\xFF", 1, 4, file), 4u);
        std::fclose(file);

        const std::string errors =
            runCommand(std::string(ALEFEED_PATH) + " '" + path.string() + "' --threads 2 2>&1 >/dev/null");
        EXPECT_NE(errors.find("Recording " + path.filename().string() +
                              " was cut short: 2 of the 6 seconds its header promised were fed\n"),
                  std::string::npos)
            << errors;
        EXPECT_NE(errors.find("alefeed: 2 s of recording in "), std::string::npos) << errors;
        std::filesystem::remove_all(folder);
    }
}

TEST(Alefeed, ReadsSdrConsoleWavAndRf64Recordings) {
    using alerec::SdrConsoleLayout;
    for (const auto &[layout, format] : {std::pair{SdrConsoleLayout::Wav, alerec::SampleFormat::Int24},
                                         std::pair{SdrConsoleLayout::Rf64, alerec::SampleFormat::Float32}}) {
        SCOPED_TRACE(layout == SdrConsoleLayout::Rf64 ? "RF64" : "WAV");
        expectEveryWordSent(
            [layout](const alerec::RecordingSpec &setup, const alerec::SampleSource &source) {
                return alerec::writeSdrConsoleWav(setup, source, layout);
            },
            96000, format);
    }
}
