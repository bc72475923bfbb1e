// The demodulator behind the library's engine: generated recordings written
// as 16-, 24- and 32-bit samples at several rates come out as decode lines
// with exactly the words sent, on their channels, at their times.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "AleFrames.h"
#include "SampleFormat.h"
#include "engine/Engine.h"
#include "test_demod_support.h"

namespace {

// Runs a synthetic two-transmission scene through the engine's public calls and compares the text
// it returns with the generator's truth list. Each one-second block is encoded, added, waited for
// and drained into one string, which is cut into fixed 28-character records only after the
// recording ends. Matching works both ways: every truth word needs a record of its own, and every
// record must be claimed by a truth word.
struct Line {
    double time = 0;
    int64_t channel = 0;
    int preamble = 0;
    uint8_t chars[3] = {0, 0, 0};
    int ber = 0;
};

// Expects a decimal digit or an upper-case letter: 'B' gives 11, while a lower-case letter would
// give a wrong value.
int hexValue(char c) { return c >= 'A' ? c - 'A' + 10 : c - '0'; }

// Right-aligned decimal field with an optional one-digit fraction.
double fieldValue(const std::string &field) {
    // Characters other than digits and the point are skipped, so padding needs no trimming and a
    // blank field gives 0. For " 12.5" the value goes 1, 12, then 12 + 0.1 * 5.
    double value = 0;
    double scale = 0;
    for (char c : field) {
        if (c == '.') {
            scale = 0.1;
        } else if (c >= '0' && c <= '9') {
            if (scale > 0) {
                value += scale * (c - '0');
                scale *= 0.1;
            } else {
                value = value * 10 + (c - '0');
            }
        }
    }
    return value;
}

// Record layout by offset: time 0-11, channel 12-17, preamble digit 18, three hex pairs 19-24, ber
// 25-26, carriage return 27. A tail shorter than 28 characters is ignored.
std::vector<Line> parseLines(const std::string &text) {
    std::vector<Line> lines;
    for (size_t at = 0; at + 28 <= text.size(); at += 28) {
        const std::string l = text.substr(at, 28);
        EXPECT_EQ(l[27], '\r');
        Line line;
        line.time = fieldValue(l.substr(0, 12));
        line.channel = int64_t(fieldValue(l.substr(12, 6)));
        line.preamble = l[18] - '0';
        for (int i = 0; i < 3; ++i)
            line.chars[i] = uint8_t(hexValue(l[size_t(19 + 2 * i)]) * 16 + hexValue(l[size_t(20 + 2 * i)]));
        line.ber = int(fieldValue(l.substr(25, 2)));
        lines.push_back(line);
    }
    return lines;
}

// The bit count is all addBlock is told about the encoding, so the Float32 and Int32 cases both
// pass 32 and the engine has to tell them apart itself.
struct FormatCase {
    alerec::SampleFormat format;
    int bits;
    double sampleRate;
    int64_t fftLength;
};

class ThroughTheEngine : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ThroughTheEngine, LinesCarryEveryWordSent) {
    const FormatCase &c = GetParam();
    alegen::SceneSpec setup;
    setup.sampleRate = c.sampleRate;
    setup.centreHz = 14100000;
    setup.startUnix = 1700000000;
    setup.seconds = 4;
    // The transmissions use indexes 3 and 0 only; a line on any other entry, the 0.0 one included,
    // fails as extra.
    const std::vector<double> channels = {-14090000, 14090000, -14095000, 14095000, 14104500, 0.0};
    alegen::CallSpec call;
    call.to = "LINE";
    call.from = "TEST";
    call.scanWords = 1;
    alegen::Transmission usb;
    usb.channel = 3;
    usb.dialHz = 14095000;
    usb.startSeconds = 0.45;
    usb.words = alegen::callWords(call);
    usb.snrDb = 8;
    setup.transmissions.push_back(usb);
    // Copied from usb, so it keeps the 8 dB level; only the fields set below differ.
    alegen::Transmission lsb = usb;
    lsb.channel = 0;
    lsb.dialHz = -14090000;
    lsb.startSeconds = 1.1;
    lsb.words = alegen::soundingWords("SND", 3, false);
    lsb.offsetHz = -35;
    setup.transmissions.push_back(lsb);
    alegen::SceneGenerator gen(setup);

    aledec::Engine engine;
    engine.configureThreads(3, 0);
    engine.startRecording(int64_t(c.sampleRate), int64_t(setup.centreHz), channels.data(), c.fftLength, 0,
                          c.sampleRate * 0.8, setup.startUnix);
    std::vector<std::complex<float>> second(size_t(c.sampleRate));
    std::string text;
    char buffer[4096];
    // A short fill ends the loop without being sent, so the engine gets whole one-second blocks
    // only.
    for (size_t n = gen.fill(second); n == second.size(); n = gen.fill(second)) {
        std::vector<uint8_t> bytes;
        alerec::encodeSamples(second, c.format, bytes);
        engine.addBlock(bytes.data(), c.bits, int64_t(c.sampleRate));
        // The deadline turns a stalled engine into a failed assertion instead of an endless wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!engine.ready() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(engine.ready());
        // The buffer holds at most 146 whole records, so reading repeats until nothing is
        // returned. Parsing waits for the joined text, so a record split between two reads would
        // do no harm.
        for (int64_t got = engine.readLines(buffer, sizeof buffer); got > 0;
             got = engine.readLines(buffer, sizeof buffer))
            text.append(buffer, size_t(got));
    }
    engine.endRecording();

    // Without this, an empty scene and an empty output would agree and pass.
    ASSERT_FALSE(gen.truth().empty());
    const auto lines = parseLines(text);
    // A record can satisfy one truth word only, so a word reported twice leaves a record
    // unclaimed.
    std::vector<bool> used(lines.size(), false);
    for (const auto &t : gen.truth()) {
        bool found = false;
        for (size_t i = 0; i < lines.size() && !found; ++i) {
            const Line &l = lines[i];
            found = !used[i] && l.channel == t.channel && l.preamble == t.preamble &&
                    l.chars[0] == t.chars[0] && l.chars[1] == t.chars[1] && l.chars[2] == t.chars[2] &&
                    std::fabs(l.time - t.startUnix) <= 0.15;
            if (found)
                used[i] = true;
        }
        EXPECT_TRUE(found) << "missed ch " << t.channel << " at " << t.startUnix << " " << t.text();
    }
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(used[i]) << "extra line " << text.substr(28 * i, 27);
    EXPECT_EQ(lines.size(), gen.truth().size());
}

// The first three cases keep the same bin width, 48000 / 2048 = 23.4 Hz; the last one narrows it
// to 64000 / 4096 = 15.6 Hz.
INSTANTIATE_TEST_SUITE_P(Formats, ThroughTheEngine,
                         ::testing::Values(FormatCase{alerec::SampleFormat::Int16, 16, 48000, 2048},
                                           FormatCase{alerec::SampleFormat::Int24, 24, 96000, 4096},
                                           FormatCase{alerec::SampleFormat::Float32, 32, 192000, 8192},
                                           FormatCase{alerec::SampleFormat::Int32, 32, 64000, 4096}));

} // namespace
