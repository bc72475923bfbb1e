// The real libaledecoder.so through its eight C entry points, loaded with
// dlopen the way the app loads it.
#include "aledecoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <dlfcn.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The pointer types come from the header's declarations, so a changed signature shows when the
// tests are compiled. The functions themselves are looked up by name at run time.
struct Api {
    decltype(&set_debug_build) setDebugBuild = nullptr;
    decltype(&ale_harrow_settings) settings = nullptr;
    decltype(&ale_harrow_init) init = nullptr;
    decltype(&my_fft_process_iq_file_init) fileInit = nullptr;
    decltype(&add_data_for_fft_harrow) addData = nullptr;
    decltype(&IsReadDataThreadFinished) ready = nullptr;
    decltype(&ReadAcarsDecodeText) readText = nullptr;
    decltype(&ale_hrw_file_done) fileDone = nullptr;
};

// The library is loaded once for all tests here, so its state can carry over from one to the next.
// Calling fileDone before and after each test ends a recording left open.
class ApiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // RTLD_NOW makes an unresolved symbol fail at this call rather than in the middle of a
        // test.
        handle_ = dlopen(ALEDECODER_SO, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        resolve(api_.setDebugBuild, "set_debug_build");
        resolve(api_.settings, "ale_harrow_settings");
        resolve(api_.init, "ale_harrow_init");
        resolve(api_.fileInit, "my_fft_process_iq_file_init");
        resolve(api_.addData, "add_data_for_fft_harrow");
        resolve(api_.ready, "IsReadDataThreadFinished");
        resolve(api_.readText, "ReadAcarsDecodeText");
        resolve(api_.fileDone, "ale_hrw_file_done");
    }
    static void TearDownTestSuite() {
        if (handle_)
            dlclose(handle_);
        handle_ = nullptr;
    }
    template <typename Fn>
    static void resolve(Fn &fn, const char *name) {
        // dlsym takes the name as a plain string, so a misspelt or unexported one shows only here,
        // as null.
        fn = reinterpret_cast<Fn>(dlsym(handle_, name));
        ASSERT_NE(fn, nullptr) << name;
    }
    void SetUp() override {
        ASSERT_NE(api_.fileDone, nullptr);
        api_.fileDone(0);
    }
    void TearDown() override { api_.fileDone(0); }

    // Polls until the decoder reports 1. It gives up after 20 seconds, so a stuck decoder fails
    // the test instead of hanging it.
    static bool waitReady() {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (api_.ready() != 1) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // A recording at 48 kS/s around 7.1 MHz with the given channels.
    static void startRecording(const double *channels) {
        // No count is passed with the channels, so the list has to end with 0.0.
        EXPECT_EQ(api_.fileInit(48000, 7100000, channels, 4096, 0, 40000.0, 1700000000.0), 0);
    }

    static inline void *handle_ = nullptr;
    static inline Api api_;
};

TEST_F(ApiTest, ReadyBeforeAnyRecordingAndCallsBeforeInitAreAccepted) {
    EXPECT_EQ(api_.ready(), 1);
    // One second of 16-bit data: 48,000 pairs of 2-byte values, 192,000 bytes.
    std::vector<uint8_t> block(48000 * 4, 0);
    EXPECT_EQ(api_.addData(block.data(), 16, 48000), 0); // no recording yet: ignored
    EXPECT_EQ(api_.ready(), 1);
    char buffer[100];
    EXPECT_EQ(api_.readText(buffer, sizeof buffer, 0), 0);
    EXPECT_EQ(api_.fileDone(0), 0);
    EXPECT_EQ(api_.setDebugBuild(0), 0);
    EXPECT_EQ(api_.settings(1, 0, 0), 0);
    EXPECT_EQ(api_.ready(), 1);
}

TEST_F(ApiTest, ProcessesBlocksOfEachWidthAndEndsRecordings) {
    EXPECT_EQ(api_.init(2, 0, 0), 0);
    const double channels[] = {7.1e6, -7.1e6, 7.1005e6, 0.0};
    for (int64_t bits : {16, 24, 32}) {
        SCOPED_TRACE(bits);
        startRecording(channels);
        EXPECT_EQ(api_.ready(), 1);
        std::vector<uint8_t> block(static_cast<std::size_t>(48000 * 2 * bits / 8), 0);
        for (int second = 0; second < 2; ++second) {
            EXPECT_EQ(api_.addData(block.data(), bits, 48000), 0);
            // Each block is finished before the next is added and before the text is read, so the
            // silence check covers both seconds.
            ASSERT_TRUE(waitReady());
        }
        // Silence decodes to nothing.
        char buffer[49000];
        EXPECT_EQ(api_.readText(buffer, 49000, 0), 0);
        EXPECT_EQ(api_.fileDone(0), 0);
        EXPECT_EQ(api_.ready(), 1);
    }
}

TEST_F(ApiTest, BadArgumentsAreIgnoredAndLeaveItReady) {
    // Out-of-range thread settings are clamped.
    EXPECT_EQ(api_.init(0, -7, 0), 0);
    EXPECT_EQ(api_.init(1000, 7, 0), 0);
    EXPECT_EQ(api_.settings(1, 5, 99), 0);
    EXPECT_EQ(api_.fileInit(48000, 7100000, nullptr, 4096, 0, 40000.0, 1700000000.0), 0);
    EXPECT_EQ(api_.ready(), 1);
    const double channels[] = {7.1e6, 0.0};
    startRecording(channels);
    std::vector<uint8_t> block(48000 * 4, 0);
    // A refused block also returns 0, so the return value does not tell it from an accepted one.
    // What shows that none was taken up is that ready gives 1 straight afterwards, without a wait.
    EXPECT_EQ(api_.addData(nullptr, 16, 48000), 0);
    EXPECT_EQ(api_.addData(block.data(), 20, 48000), 0);
    EXPECT_EQ(api_.addData(block.data(), 16, 0), 0);
    EXPECT_EQ(api_.addData(block.data(), 16, -48000), 0);
    EXPECT_EQ(api_.addData(block.data(), 16, 24000), 0); // not the recording's rate
    EXPECT_EQ(api_.ready(), 1);
    char buffer[64];
    EXPECT_EQ(api_.readText(nullptr, 49000, 0), 0);
    EXPECT_EQ(api_.readText(buffer, 27, 0), 0);
    EXPECT_EQ(api_.readText(buffer, -1, 0), 0);
    EXPECT_EQ(api_.init(4, 0, 0), 0);
}

TEST_F(ApiTest, AcceptsTheLargestChannelList) {
    // 999,999 channels far outside the recorded band, then the 0.0 end.
    std::vector<double> channels(1000000, 0.0);
    // The magnitudes run from 20 MHz to about 120 MHz, so no entry is 0.0 and ends the list early.
    // The loop stops one short, which leaves the last element as the end.
    for (std::size_t i = 0; i + 1 < channels.size(); ++i)
        channels[i] = (i % 2 ? -1.0 : 1.0) * (20e6 + 100.0 * static_cast<double>(i));
    startRecording(channels.data());
    EXPECT_EQ(api_.ready(), 1);
    std::vector<uint8_t> block(48000 * 4, 0);
    EXPECT_EQ(api_.addData(block.data(), 16, 48000), 0);
    ASSERT_TRUE(waitReady());
    char buffer[49000];
    EXPECT_EQ(api_.readText(buffer, 49000, 0), 0);
}

TEST_F(ApiTest, RestartWhileBusyLeavesItReady) {
    const double channels[] = {7.1e6, 0.0};
    startRecording(channels);
    std::vector<uint8_t> block(48000 * 8, 0);
    EXPECT_EQ(api_.addData(block.data(), 32, 48000), 0);
    // Nothing waits for the block above, so it may still be in work when the new recording starts.
    // The start has to settle that itself, as ready must give 1 at once.
    startRecording(channels); // the watchdog's restart, with no file_done between
    EXPECT_EQ(api_.ready(), 1);
    EXPECT_EQ(api_.addData(block.data(), 32, 48000), 0);
    // Ending a recording right after a block must leave the decoder ready in the same way, with no
    // text remaining.
    EXPECT_EQ(api_.fileDone(0), 0);
    EXPECT_EQ(api_.ready(), 1);
    char buffer[49000];
    EXPECT_EQ(api_.readText(buffer, 49000, 0), 0);
}

} // namespace
