#pragma once
// The library's engine behind the eight C entry points: settings, the worker
// pool, the recording in progress, a coordinator thread that turns handed-over
// blocks into decode lines, the ready flag and the queue of lines.
//
// All public calls return within milliseconds: a block is copied and queued
// for the coordinator; starting or ending a recording cancels the work in
// progress and drops its lines without waiting for it. Every line carries the
// generation of the recording it came from and is queued only while that
// recording is still the current one.

#include "engine/Demodulator.h"
#include "engine/LineQueue.h"
#include "engine/SampleUnpacker.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace aledec {

class WorkerPool;

using DemodulatorFactory = std::function<std::unique_ptr<Demodulator>()>;

struct EngineOptions {
    // Makes the demodulator of each recording; empty means makeDemodulator().
    DemodulatorFactory demodulatorFactory;
    // Decode lines kept until pulled; when full, newer lines are refused.
    std::size_t lineCapacity = 262144;
};

class Engine {
public:
    static constexpr std::size_t kMaxChannelSlots = 1000000;
    static constexpr int64_t kMaxSampleRate = 100000000;
    // Blocks waiting behind the one in progress (only a caller that does not
    // wait for ready gets here); further blocks are ignored.
    static constexpr std::size_t kMaxPendingBlocks = 4;

    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    void setDebugOutput(bool on);
    // Applies from the next block; a tone type outside 0..5 is ignored.
    void setSettings(bool debugDecodes, int64_t toneType);
    // Thread count clamped to 1..20, priority to -1..1; a different pair
    // replaces the worker pool (the old one finishes its current block).
    void configureThreads(int64_t threadCount, int64_t priority);
    // Starts a recording (ending any current one). channels: doubles up to the
    // first 0.0, at most kMaxChannelSlots read; null means an empty list; a
    // list without its 0.0 or with a non-finite entry is treated as empty.
    // The recording's demodulator is made and started on the coordinator
    // before its first block, so a large channel list never holds the caller.
    void startRecording(int64_t sampleRate, int64_t centreHz, const double *channels, int64_t fftLength,
                        int64_t windowType, double usableBandwidth, double startTime);
    // Copies one block of sampleRate complex samples and queues it.
    void addBlock(const uint8_t *block, int64_t bitsPerSample, int64_t sampleRate);
    // Lock-free: true when no handed-over block of the current recording is unfinished.
    bool ready() const noexcept { return ready_.load(std::memory_order_acquire); }
    // Copies whole lines, oldest first, up to capacity bytes; returns the bytes written.
    int64_t readLines(char *buffer, int64_t capacity);
    // Ends the recording: cancels its work and drops its lines.
    void endRecording();

    uint64_t refusedLines() const;
    std::size_t queuedLines() const;

private:
    struct Recording;
    struct Job {
        std::shared_ptr<Recording> recording;
        uint64_t generation = 0;
        int64_t bitsPerSample = 0;
        std::vector<uint8_t> bytes;
    };

    void replaceRecording(std::shared_ptr<Recording> next);
    void queueDemodulatorStart(std::shared_ptr<Recording> recording);
    void coordinatorLoop();
    void processJob(Job &job, const Settings &settings, WorkerPool &pool);
    void startDemodulator(Recording &recording);
    std::vector<DecodeLine> formatLines(const Recording &recording, std::vector<DecodedWord> &words,
                                        bool echo) const;
    void debug(std::string_view text) const;

    const EngineOptions options_;
    std::atomic<bool> debugOutput_{false};
    std::atomic<bool> ready_{true};

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    Settings settings_;
    std::shared_ptr<WorkerPool> pool_;
    std::shared_ptr<Recording> current_;
    uint64_t generation_ = 0;
    std::deque<Job> pending_;
    std::vector<uint8_t> spareBlock_;
    std::vector<std::shared_ptr<void>> retired_; // released on the coordinator thread
    LineQueue lines_;

    // Coordinator thread only.
    std::vector<DecodedWord> words_;

    std::thread coordinator_;
};

} // namespace aledec
