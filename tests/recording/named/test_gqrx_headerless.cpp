// Gqrx writes headerless float I/Q from the first byte: a generated Gqrx
// recording with ALE calls must be read from byte 0, so that every 32-bit
// value the pipeline feeds is the one the recorder wrote.
#include "AleFrames.h"
#include "Scene.h"
#include "core/FakeDialogs.h"
#include "recording/RecordingFileClass.h"
#include "tests/recording/GeneratedRecordings.h"
#include "tests/recording/RecordingTestSupport.h"

#include "engine/Engine.h"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace ale {
namespace {

TEST(GqrxHeaderless, RecordingWithCallsIsReadFromTheFirstByte) {
    Settings settings;
    test::TempFolder folder;
    FakeDialogs dialogs;
    RecordingDecodeArea area;

    alegen::SceneSpec scene;
    scene.sampleRate = 24000;
    scene.centreHz = 7100000;
    scene.startUnix = 1700000000;
    scene.seconds = 4;
    alegen::CallSpec call;
    call.to = "ABC";
    call.from = "XYZ";
    scene.transmissions.push_back({0, 7103000, 0.2, alegen::callWords(call), 20, 0, false});
    alegen::SceneGenerator generator(scene);
    ASSERT_FALSE(generator.truth().empty());

    alerec::RecordingSpec setup{test::fsPath(folder.path({})), 1700000000, 7100000, 24000,
                                alerec::SampleFormat::Float32};
    const QString path = test::qPath(
        alerec::writeGqrxRaw(setup, [&](std::span<std::complex<float>> out) { return generator.fill(out); }));

    RecordingFileClass rec{settings, dialogs, area};
    rec.OpenFile(path);
    ASSERT_TRUE(rec.isAcceptable());
    EXPECT_EQ(rec.ReadStream->pos(), 0);
    EXPECT_EQ(rec.data_len, 4u * 24000 * 8);
    EXPECT_EQ(rec.numberSeconds, 4);
    EXPECT_EQ(rec.bits_per_sample, 32);

    // The first second as fed equals the first second generated, value for value.
    std::vector<std::complex<float>> expected(24000);
    ASSERT_EQ(generator.render(0, expected), expected.size());
    const std::optional<QByteArray> block = rec.ReadBytes(static_cast<int64_t>(rec.avg_bytes_per_sec));
    ASSERT_TRUE(block.has_value());
    ASSERT_EQ(static_cast<size_t>(block->size()), expected.size() * sizeof(std::complex<float>));
    std::vector<std::complex<float>> fed(expected.size());
    std::memcpy(fed.data(), block->constData(), static_cast<size_t>(block->size()));
    EXPECT_EQ(fed, expected);

    // Fed one second at a time from where the reader left the stream, the
    // recording decodes to every word it holds.
    aledec::Engine engine;
    const double channels[] = {7103000.0, 0.0};
    rec.OpenFile(path);
    ASSERT_EQ(rec.ReadStream->pos(), 0);
    engine.startRecording(24000, 7100000, channels, 0, 0, 24000, 1700000000.0);
    std::string text;
    const auto waitAndPull = [&] {
        for (int i = 0; i < 60000 && !engine.ready(); ++i) // a guard against a hang, not a timing check
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        char buffer[4096];
        for (int64_t n; (n = engine.readLines(buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(n));
    };
    for (std::optional<QByteArray> second = rec.ReadBytes(24000 * 8); second && second->size() == 24000 * 8;
         second = rec.ReadBytes(24000 * 8)) {
        waitAndPull();
        engine.addBlock(reinterpret_cast<const uint8_t *>(second->constData()), 32, 24000);
    }
    waitAndPull();
    engine.endRecording();

    // Decode lines: 27 characters and a CR; column 19 the preamble, 20-25 the characters in hex.
    std::set<std::tuple<int, std::string>> decoded;
    for (size_t at = 0; at + 28 <= text.size(); at += 28)
        decoded.emplace(text[at + 18] - '0', text.substr(at + 19, 6));
    for (const alegen::TruthWord &word : generator.truth()) {
        std::string hex;
        for (const uint8_t c : word.chars)
            hex += {"0123456789ABCDEF"[c >> 4], "0123456789ABCDEF"[c & 15]};
        EXPECT_TRUE(decoded.count({word.preamble, hex})) << word.text();
    }
}

} // namespace
} // namespace ale
