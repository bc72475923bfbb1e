// The engine behind the C entry points, driven through its C++ class with a
// test demodulator injected: ready flag, line queue, cancellation, sample
// clock, settings and bad calls.
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace aledec {
namespace {

using namespace std::chrono_literals;

// What one process() call saw.
struct BlockSeen {
    // Position on the demodulator's own running count, not a number handed over by the engine, so
    // a test can tell whether blocks arrived in sequence.
    int64_t firstSample = 0;
    std::size_t count = 0;
    std::complex<float> firstValue;
    Settings settings;
};

// Shared between a test and the demodulators its engine makes. The script
// decides each block's words; hold() makes process() wait until release()
// or cancellation.
struct Script {
    // Guards the fields below once a block may be running. Tests set the words callback without
    // it, which is sound only while no block is in progress.
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    // True only while process() is held. Without hold() it is set and cleared under one unbroken
    // lock, so no other thread could see it.
    bool inside = false;
    std::vector<BlockSeen> blocks;
    std::vector<RecordingParams> starts;
    // Called with the mutex held, so a callback must not call hold(), release() or anything else
    // that locks the script.
    std::function<void(int64_t firstSample, std::size_t count, std::vector<DecodedWord> &)> words;
    // Words appended after a cancelled wait, which must never reach the queue.
    bool emitWhenCancelled = true;

    // Must come before the feed it is meant to stop; otherwise the block may run to its end first.
    void hold() {
        std::lock_guard lock(mutex);
        holding = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            holding = false;
        }
        // Notifying after the inner scope has unlocked lets a woken process() take the mutex at
        // once.
        changed.notify_all();
    }
    bool waitInside() {
        std::unique_lock lock(mutex);
        // The predicate is tested before sleeping, so a block that is already inside is not
        // missed. A false result means ten seconds passed without one.
        return changed.wait_for(lock, 10s, [&] { return inside; });
    }
};

class ScriptedDemodulator final : public Demodulator {
public:
    explicit ScriptedDemodulator(std::shared_ptr<Script> script) : script_(std::move(script)) {}
    // The running sample count is not reset here. Tests whose words use the block's first index
    // over several recordings therefore need a fresh demodulator for each recording.
    void start(const RecordingParams &params) override {
        std::lock_guard lock(script_->mutex);
        script_->starts.push_back(params);
    }
    void process(std::span<const std::complex<float>> samples, const Settings &settings,
                 const ParallelFor &parallelFor, const CancelToken &cancel,
                 std::vector<DecodedWord> &out) override {
        // Atomic because the loop body may run on several pool threads at once.
        std::atomic<std::size_t> touched{0};
        // The loop runs before the script's mutex is taken, so a held block has already finished
        // its parallel work.
        parallelFor(8, [&](std::size_t) { touched.fetch_add(1); });
        std::unique_lock lock(script_->mutex);
        script_->blocks.push_back(
            {seen_, samples.size(), samples.empty() ? std::complex<float>{} : samples[0], settings});
        script_->inside = true;
        script_->changed.notify_all();
        // Cancellation does not notify this condition variable, so the wait wakes every
        // millisecond to look at the token. An untimed wait would leave a cancelled block stuck
        // until release().
        while (script_->holding && !cancel.cancelled())
            script_->changed.wait_for(lock, 1ms);
        script_->inside = false;
        // By default words are appended even after cancellation, which puts the duty of discarding
        // them on the engine.
        if (script_->words && (!cancel.cancelled() || script_->emitWhenCancelled))
            script_->words(seen_, samples.size(), out);
        // Advanced after the callback, so the callback gets the index of the current block's first
        // sample: 0, then 1000 for one-second blocks at rate 1000.
        seen_ += static_cast<int64_t>(samples.size());
        EXPECT_EQ(touched.load(), 8u);
    }

private:
    std::shared_ptr<Script> script_;
    int64_t seen_ = 0;
};

// The chars argument must offer three readable bytes. They are copied by index, not as a C string,
// so an embedded zero byte is kept. The default "ABC" shows up as 414243 in the line.
DecodedWord makeWord(int64_t channel, int64_t sampleIndex, int preamble = 2, const char *chars = "ABC",
                     int ber = 0) {
    DecodedWord w;
    w.channel = channel;
    w.sampleIndex = sampleIndex;
    w.preamble = preamble;
    for (int i = 0; i < 3; ++i)
        w.chars[i] = static_cast<uint8_t>(chars[i]);
    w.ber = ber;
    return w;
}

// One sample is one millisecond and a block of 1000 samples is one second, so sample 500 falls at
// start + 0.5.
constexpr int64_t kRate = 1000;
// Ten integer digits plus the point and one decimal fill the 12-character time column exactly.
constexpr double kStart = 1700000000.0;

class EngineTest : public ::testing::Test {
protected:
    EngineTest() : script_(std::make_shared<Script>()), engine_(options()) {}

    // The factory captures its own shared_ptr to the script, so each demodulator it makes keeps
    // the script alive and reports into the same one.
    EngineOptions options(std::size_t lineCapacity = 262144) {
        EngineOptions o;
        o.demodulatorFactory = [script = script_] { return std::make_unique<ScriptedDemodulator>(script); };
        o.lineCapacity = lineCapacity;
        return o;
    }

    void start(Engine &engine, const std::vector<double> &channels = {7e6, -7e6, 7.0005e6},
               double startTime = kStart) {
        std::vector<double> list = channels;
        // Zero ends the list. The vector is gone when this helper returns, so the engine has to
        // copy the channels inside startRecording().
        list.push_back(0.0);
        engine.startRecording(kRate, 7000000, list.data(), 1024, 0, 3000.0, startTime);
    }
    void start(const std::vector<double> &channels = {7e6, -7e6, 7.0005e6}) { start(engine_, channels); }

    static std::vector<uint8_t> block16(int16_t firstI = 0, int64_t rate = kRate) {
        std::vector<uint8_t> bytes(static_cast<std::size_t>(rate) * 4, 0);
        bytes[0] = static_cast<uint8_t>(firstI);
        bytes[1] = static_cast<uint8_t>(static_cast<uint16_t>(firstI) >> 8);
        return bytes;
    }
    void feed(Engine &engine, const std::vector<uint8_t> &bytes, int64_t bits = 16) {
        // The sample count comes from the byte count: 4000 bytes at 16 bits give 32000 / 32 = 1000
        // samples, and 8000 bytes at 32 bits also give 1000.
        engine.addBlock(bytes.data(), bits,
                        static_cast<int64_t>(bytes.size() * 8 / (2 * static_cast<std::size_t>(bits))));
    }
    void feed(int16_t firstI = 0) { feed(engine_, block16(firstI)); }

    // A feed returns while its block may still be running, so tests wait here before they read
    // lines or feed again. Returns false after ten seconds, turning a hang into a failed
    // assertion.
    static bool waitReady(const Engine &engine) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!engine.ready()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // Pulls until a read returns 0. That means an empty queue only if capacity holds at least one
    // 28-byte line; the default holds 1750 whole lines.
    static std::string pullAll(Engine &engine, int64_t capacity = 49000) {
        std::string text;
        std::vector<char> buffer(static_cast<std::size_t>(std::max<int64_t>(capacity, 1)));
        for (int64_t n; (n = engine.readLines(buffer.data(), capacity)) > 0;)
            text.append(buffer.data(), static_cast<std::size_t>(n));
        return text;
    }
    std::size_t blocksSeen() {
        std::lock_guard lock(script_->mutex);
        return script_->blocks.size();
    }

    // Declared before the engine because options() copies this pointer while the engine is being
    // constructed. Members are destroyed in reverse order, so the engine also goes first.
    std::shared_ptr<Script> script_;
    Engine engine_;
};

TEST_F(EngineTest, ReadyBeforeAnyRecordingBusyWhileABlockRunsReadyWhenItsLinesAreQueued) {
    EXPECT_TRUE(engine_.ready());
    start();
    EXPECT_TRUE(engine_.ready());
    script_->words = [](int64_t first, std::size_t, std::vector<DecodedWord> &out) {
        out.push_back(makeWord(0, first + 500));
    };
    // Holding before the feed makes the busy state certain to be seen; an unheld block could
    // finish before the next check.
    script_->hold();
    feed();
    // The engine must be busy as soon as addBlock() returns, even if the worker has not yet
    // entered process(). The check after waitInside() covers the block in progress.
    EXPECT_FALSE(engine_.ready());
    ASSERT_TRUE(script_->waitInside());
    EXPECT_FALSE(engine_.ready());
    EXPECT_EQ(pullAll(engine_), "");
    script_->release();
    ASSERT_TRUE(waitReady(engine_));
    // Ready is raised only after the block's line is queued.
    EXPECT_EQ(pullAll(engine_), "1700000000.5     02414243 0\r");
    engine_.endRecording();
    EXPECT_TRUE(engine_.ready());
}

TEST_F(EngineTest, LinesAreByteExactOnTheRecordingsSampleClockAndInTimeOrder) {
    start({7e6, -7e6, 7.0005e6, 14e6});
    script_->words = [](int64_t first, std::size_t, std::vector<DecodedWord> &out) {
        if (first == 0) {
            // Words are emitted out of time order on purpose: sample 900 comes before 260, yet the
            // lines must come out as .3 and then .9. The zero byte in the middle must print as 00.
            out.push_back(makeWord(3, 900, 6, "\x7f\x00J", 48));
            out.push_back(makeWord(1, 260, 4, "K1Z", 3));
            out.push_back(makeWord(4, 300));    // not in the list: dropped
            out.push_back(makeWord(2, 400, 9)); // no such preamble: dropped
        } else {
            // The second block begins at sample 1000, so this is sample 1060, 1.06 s after the
            // start, and prints as 1.1.
            out.push_back(makeWord(0, first + 60, 1, "a b", 12));
        }
    };
    feed();
    ASSERT_TRUE(waitReady(engine_));
    feed();
    ASSERT_TRUE(waitReady(engine_));
    // Each line is 28 bytes: time in 12, channel in 6, preamble in 1, three bytes as hex in 6,
    // error count in 2, then a carriage return. A two-digit count such as 48 touches the hex.
    EXPECT_EQ(pullAll(engine_), "1700000000.3     144B315A 3\r"
                                "1700000000.9     367F004A48\r"
                                "1700000001.1     0161206212\r");
    std::lock_guard lock(script_->mutex);
    ASSERT_EQ(script_->starts.size(), 1u);
    // The demodulator gets the list without its closing zero.
    EXPECT_EQ(script_->starts[0].channels, (std::vector<double>{7e6, -7e6, 7.0005e6, 14e6}));
    EXPECT_EQ(script_->starts[0].sampleRate, kRate);
    EXPECT_EQ(script_->starts[0].startTime, kStart);
    ASSERT_EQ(script_->blocks.size(), 2u);
    EXPECT_EQ(script_->blocks[1].firstSample, kRate);
    EXPECT_EQ(script_->blocks[1].count, static_cast<std::size_t>(kRate));
}

TEST_F(EngineTest, PullsCopyWholeLinesOnlyOldestFirst) {
    start();
    script_->words = [](int64_t, std::size_t, std::vector<DecodedWord> &out) {
        for (int i = 0; i < 3; ++i)
            out.push_back(makeWord(i, 100 * (i + 1)));
    };
    feed();
    ASSERT_TRUE(waitReady(engine_));
    char buffer[200];
    // A null buffer, 27 bytes (one short of a line) and a negative size all return 0 and must
    // consume nothing, since the first line is still there for the next pull.
    EXPECT_EQ(engine_.readLines(nullptr, 200), 0);
    EXPECT_EQ(engine_.readLines(buffer, 27), 0);
    EXPECT_EQ(engine_.readLines(buffer, -5), 0);
    // 83 bytes have room for two lines and 27 spare bytes. The result is 56, and the third line
    // stays queued whole.
    EXPECT_EQ(engine_.readLines(buffer, 28 * 2 + 27), 56);
    EXPECT_EQ(std::string(buffer, 56), "1700000000.1     02414243 0\r1700000000.2     12414243 0\r");
    EXPECT_EQ(engine_.readLines(buffer, 200), 28);
    EXPECT_EQ(std::string(buffer, 28), "1700000000.3     22414243 0\r");
    EXPECT_EQ(engine_.readLines(buffer, 200), 0);
}

// The cancelled demodulator still emits its word, so the empty pulls prove that the engine drops
// output belonging to a replaced or ended recording.
TEST_F(EngineTest, RestartOrEndWhileBusyReturnsAtOnceAndNoStaleLineFollows) {
    script_->words = [](int64_t, std::size_t, std::vector<DecodedWord> &out) {
        out.push_back(makeWord(0, 10));
    };
    for (bool restart : {true, false}) {
        SCOPED_TRACE(restart ? "init while busy" : "file done while busy");
        start();
        script_->hold();
        feed();
        ASSERT_TRUE(script_->waitInside());
        const auto before = std::chrono::steady_clock::now();
        // The different start time makes a stale line recognisable: it would begin with 17 instead
        // of 18.
        if (restart)
            start(engine_, {14e6}, 1800000000.0);
        else
            engine_.endRecording();
        // Only a hang is caught here; the held block would wait forever.
        EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
        EXPECT_TRUE(engine_.ready());
        EXPECT_EQ(pullAll(engine_), "");
        // Clears the hold flag before the next feed; otherwise the new recording's block would be
        // held as well.
        script_->release();
        if (restart) {
            feed();
            ASSERT_TRUE(waitReady(engine_));
            EXPECT_EQ(pullAll(engine_), "1800000000.0     02414243 0\r");
        } else {
            // Gives the cancelled block time to leave process() and hand over its word before the
            // queue is checked again.
            std::this_thread::sleep_for(20ms);
            EXPECT_EQ(pullAll(engine_), "");
        }
        engine_.endRecording();
    }
}

// Both ways of leaving a recording discard lines that were queued but not pulled: starting another
// one, and ending it.
TEST_F(EngineTest, RestartDropsUndeliveredLines) {
    start();
    script_->words = [](int64_t, std::size_t, std::vector<DecodedWord> &out) {
        out.push_back(makeWord(0, 10));
    };
    feed();
    ASSERT_TRUE(waitReady(engine_));
    EXPECT_EQ(engine_.queuedLines(), 1u);
    start();
    EXPECT_EQ(pullAll(engine_), "");
    feed();
    ASSERT_TRUE(waitReady(engine_));
    engine_.endRecording();
    EXPECT_EQ(pullAll(engine_), "");
}

TEST_F(EngineTest, CallsOutOfOrderAndBadArgumentsAreIgnoredAndLeaveItReady) {
    const auto block = block16();
    // Before any recording, and after one has ended.
    engine_.addBlock(block.data(), 16, kRate);
    engine_.endRecording();
    engine_.endRecording();
    EXPECT_TRUE(engine_.ready());
    start();
    engine_.addBlock(nullptr, 16, kRate);
    engine_.addBlock(block.data(), 8, kRate);
    engine_.addBlock(block.data(), 12, kRate);
    engine_.addBlock(block.data(), 16, 0);
    engine_.addBlock(block.data(), 16, -kRate);
    engine_.addBlock(block.data(), 16, kRate / 2); // not the recording's rate
    // Must be refused on the count alone, because the buffer holds only 1000 samples.
    engine_.addBlock(block.data(), 16, Engine::kMaxSampleRate + 1);
    EXPECT_TRUE(engine_.ready());
    // A recording with unusable parameters takes no blocks.
    const double list[] = {7e6, 0.0};
    // A zero rate and a NaN start time each make the recording unusable. The block that follows is
    // valid in itself and must still be ignored.
    for (auto [rate, startTime] : {std::pair{int64_t{0}, kStart}, std::pair{kRate, std::nan("")}}) {
        engine_.startRecording(rate, 7000000, list, 1024, 0, 3000.0, startTime);
        engine_.addBlock(block.data(), 16, kRate);
        EXPECT_TRUE(engine_.ready());
    }
    // Counts over all the calls above, so a single bad block reaching the demodulator would show
    // here.
    EXPECT_EQ(blocksSeen(), 0u);
    // Thread settings out of range are clamped; the engine keeps working.
    engine_.configureThreads(0, -9);
    engine_.configureThreads(99, 9);
    engine_.setSettings(true, 77);
    start();
    feed();
    ASSERT_TRUE(waitReady(engine_));
    EXPECT_EQ(blocksSeen(), 1u);
}

TEST_F(EngineTest, ChannelListIsCopiedUpToItsEndAndBadListsAreEmpty) {
    script_->words = [](int64_t, std::size_t, std::vector<DecodedWord> &out) {
        out.push_back(makeWord(999998, 1));
        out.push_back(makeWord(999999, 2));
    };
    std::vector<double> list(Engine::kMaxChannelSlots, 5e6);
    // The zero at index 999999 leaves 999999 channels, numbered 0 to 999998. The word for 999998
    // is therefore kept and the one for 999999 dropped.
    list[999999] = 0.0;
    engine_.startRecording(kRate, 5000000, list.data(), 1024, 0, 3000.0, kStart);
    list.assign(list.size(), -1.0); // the caller's buffer is no longer read
    feed();
    ASSERT_TRUE(waitReady(engine_));
    // A six-digit channel fills its column, so it follows the time 1700000000.0 with no space
    // between.
    EXPECT_EQ(pullAll(engine_), "1700000000.09999982414243 0\r");

    // No zero in any slot: the search must stop at the slot limit, and the list then counts as
    // empty instead of being cut to that length.
    std::vector<double> unterminated(Engine::kMaxChannelSlots, 5e6);
    // One NaN before the end rejects the whole list, including the good entry in front of it.
    std::vector<double> withNan = {5e6, std::nan(""), 6e6, 0.0};
    for (const double *bad : std::vector<const double *>{nullptr, unterminated.data(), withNan.data()}) {
        engine_.startRecording(kRate, 5000000, bad, 1024, 0, 3000.0, kStart);
        // A recording with an empty list still takes blocks, but its words match no channel and
        // yield no lines.
        feed();
        ASSERT_TRUE(waitReady(engine_));
        EXPECT_EQ(pullAll(engine_), "");
    }
    std::lock_guard lock(script_->mutex);
    ASSERT_EQ(script_->starts.size(), 4u);
    EXPECT_EQ(script_->starts[0].channels.size(), 999999u);
    EXPECT_TRUE(script_->starts[1].channels.empty());
    EXPECT_TRUE(script_->starts[2].channels.empty());
    EXPECT_TRUE(script_->starts[3].channels.empty());
}

TEST_F(EngineTest, SettingsApplyFromTheNextBlock) {
    start();
    engine_.setSettings(false, 2);
    script_->hold();
    feed();
    ASSERT_TRUE(script_->waitInside());
    // Changed while the first block is held, so that block must report tone type 2 and only the
    // second one 5.
    engine_.setSettings(true, 5);
    script_->release();
    ASSERT_TRUE(waitReady(engine_));
    feed();
    ASSERT_TRUE(waitReady(engine_));
    std::lock_guard lock(script_->mutex);
    ASSERT_EQ(script_->blocks.size(), 2u);
    EXPECT_EQ(script_->blocks[0].settings.toneType, 2);
    EXPECT_FALSE(script_->blocks[0].settings.debugDecodes);
    EXPECT_EQ(script_->blocks[1].settings.toneType, 5);
    EXPECT_TRUE(script_->blocks[1].settings.debugDecodes);
}

TEST_F(EngineTest, ThreadPoolRebuildsWhileABlockRuns) {
    start();
    script_->hold();
    feed();
    ASSERT_TRUE(script_->waitInside());
    // The held block is already past its parallel loop, so the second feed is what runs work on
    // the rebuilt pool.
    engine_.configureThreads(7, 0);
    engine_.configureThreads(2, 1);
    script_->release();
    ASSERT_TRUE(waitReady(engine_));
    feed(); // the scripted demodulator checks its parallel loop covered every index
    ASSERT_TRUE(waitReady(engine_));
    EXPECT_EQ(blocksSeen(), 2u);
}

TEST_F(EngineTest, ThirtyTwoBitFormatIsDecidedOncePerRecording) {
    auto floatBlock = [](float first) {
        std::vector<uint8_t> bytes(kRate * 8, 0);
        std::memcpy(bytes.data(), &first, 4);
        return bytes;
    };
    auto intBlock = [](int32_t first) {
        std::vector<uint8_t> bytes(kRate * 8, 0);
        std::memcpy(bytes.data(), &first, 4);
        bytes[4] = 0xFF; // a small negative Q value: NaN as float
        bytes[5] = bytes[6] = bytes[7] = 0xFF;
        return bytes;
    };
    start();
    feed(engine_, floatBlock(0.75f), 32);
    ASSERT_TRUE(waitReady(engine_));
    // Two to the power 30 would scale to 0.5 as an integer. Reading it as 2.0 shows that the first
    // block's choice of float still holds.
    feed(engine_, intBlock(1 << 30), 32); // read as float like the first block
    ASSERT_TRUE(waitReady(engine_));
    // A new recording decides afresh: the same bytes now come first and are read as integers, 2^30
    // / 2^31 = 0.5.
    start();
    feed(engine_, intBlock(1 << 30), 32);
    ASSERT_TRUE(waitReady(engine_));
    // The sample width is given with each block, so a 16-bit block may follow 32-bit ones in one
    // recording: 16384 / 32768 = 0.5.
    feed(engine_, block16(16384), 16);
    ASSERT_TRUE(waitReady(engine_));
    std::lock_guard lock(script_->mutex);
    ASSERT_EQ(script_->blocks.size(), 4u);
    EXPECT_FLOAT_EQ(script_->blocks[0].firstValue.real(), 0.75f);
    EXPECT_FLOAT_EQ(script_->blocks[1].firstValue.real(), 2.0f); // 0x40000000 as float
    EXPECT_FLOAT_EQ(script_->blocks[2].firstValue.real(), 0.5f);
    EXPECT_FLOAT_EQ(script_->blocks[3].firstValue.real(), 0.5f);
    EXPECT_EQ(script_->blocks[3].count, static_cast<std::size_t>(kRate));
}

// Two blocks of three lines meet a queue of four. The first block fits, the second adds only its
// earliest line, and two are refused. Nothing is pulled in between, or room would open up.
TEST(EngineQueue, FullQueueRefusesNewerLinesAndKeepsOlderOnes) {
    auto script = std::make_shared<Script>();
    script->words = [](int64_t first, std::size_t, std::vector<DecodedWord> &out) {
        for (int i = 0; i < 3; ++i)
            out.push_back(makeWord(i, first + 100 * (i + 1)));
    };
    EngineOptions o;
    o.demodulatorFactory = [script] { return std::make_unique<ScriptedDemodulator>(script); };
    o.lineCapacity = 4;
    Engine engine(o);
    const double list[] = {7e6, 7.1e6, 7.2e6, 0.0};
    engine.startRecording(1000, 7000000, list, 1024, 0, 3000.0, 0.0);
    std::vector<uint8_t> block(4000, 0);
    for (int i = 0; i < 2; ++i) {
        engine.addBlock(block.data(), 16, 1000);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!engine.ready() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(engine.ready());
    }
    EXPECT_EQ(engine.queuedLines(), 4u);
    EXPECT_EQ(engine.refusedLines(), 2u);
    char buffer[28 * 4];
    ASSERT_EQ(engine.readLines(buffer, sizeof buffer), 28 * 4);
    // The last line kept is sample 1100 of a recording that starts at time 0, hence 1.1 padded to
    // the 12-character column.
    EXPECT_EQ(std::string(buffer + 28 * 3, 28), "         1.1     02414243 0\r");
}

TEST_F(EngineTest, DebugOutputGoesToStderrAndChangesNoLine) {
    script_->words = [](int64_t first, std::size_t, std::vector<DecodedWord> &out) {
        out.push_back(makeWord(1, first + 10));
        out.push_back(makeWord(7, first + 20)); // dropped either way
    };
    std::string quiet, loud;
    for (bool debug : {false, true}) {
        engine_.setDebugOutput(debug);
        engine_.setSettings(debug, 0);
        ::testing::internal::CaptureStderr();
        start();
        feed();
        const bool ready = waitReady(engine_);
        // Capture is ended before the assertion, because a failed ASSERT returns from the test and
        // would leave stderr redirected.
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ready);
        (debug ? loud : quiet) = pullAll(engine_);
        if (debug)
            EXPECT_NE(err.find("1700000000.0     12414243 0"), std::string::npos) << err;
        else
            EXPECT_EQ(err, "");
    }
    engine_.setDebugOutput(false);
    EXPECT_EQ(quiet, "1700000000.0     12414243 0\r");
    EXPECT_EQ(loud, quiet);
}

} // namespace
} // namespace aledec
