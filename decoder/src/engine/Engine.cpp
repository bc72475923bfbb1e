/*
 * Calling threads validate, copy and queue; one coordinator thread takes the jobs from pending_ in
 * order, runs the demodulator and puts the formatted words into lines_. mutex_ guards the queue,
 * the current recording, the settings, the pool pointer and the lines, but is not held while a
 * block is copied or demodulated. A job keeps the generation_ it was queued under, and that number
 * is compared again before its lines are pushed or ready_ is raised, so work for a replaced
 * recording ends without effect. Replaced recordings and pools pass through retired_ to be
 * released by the coordinator.
 */
#include "engine/Engine.h"

#include "engine/LineFormat.h"
#include "engine/WorkerPool.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

namespace aledec {

// Shared by current_, the queued jobs and retired_, so it lives until the last job using it is
// gone. params and usable are filled in before the recording is published and not changed
// afterwards, so the coordinator reads them without the lock.
struct Engine::Recording {
    RecordingParams params;
    bool usable = false; // parameters the engine relies on are valid
    CancelToken cancel;
    // Coordinator thread only.
    bool started = false;
    // Stays null when making or starting it failed; processJob then drops the recording's blocks.
    std::unique_ptr<Demodulator> demodulator;
    // Settled by the first 32-bit block and kept, so later blocks are read the same way whatever
    // they hold.
    std::optional<SampleFormat> format32;
};

namespace {

std::string withNumber(std::string text, int64_t value) {
    // The longest int64_t takes 20 characters with its sign, so to_chars cannot run out of room
    // and its error code needs no test.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, result.ptr);
    return text;
}

// The channel list up to its first 0.0; empty when null, unterminated within
// kMaxChannelSlots, or holding a non-finite entry.
std::vector<double> copyChannelList(const double *channels, bool &bad) {
    bad = false;
    std::vector<double> list;
    if (!channels)
        return list;
    std::size_t count = 0;
    // The bound is tested before the element is read. NaN compares unequal to 0.0, so it enters
    // the loop and is caught there.
    while (count < Engine::kMaxChannelSlots && channels[count] != 0.0) {
        if (!std::isfinite(channels[count])) {
            bad = true;
            return list;
        }
        ++count;
    }
    // No 0.0 was met within the limit. An accepted list is therefore at most 999999 long, and its
    // indices fit the six channel columns of a line.
    if (count == Engine::kMaxChannelSlots) {
        bad = true;
        return list;
    }
    list.assign(channels, channels + count);
    return list;
}

// Decides between 16 and 24 bits only: for 32 bits processJob replaces the result, and addBlock
// has refused other widths.
SampleFormat formatFor(int64_t bitsPerSample) {
    return bitsPerSample == 16 ? SampleFormat::Int16 : SampleFormat::Int24;
}

} // namespace

Engine::Engine(EngineOptions options) : options_(std::move(options)), lines_(options_.lineCapacity) {
    pool_ = std::make_shared<WorkerPool>(WorkerPool::kDefaultThreads, 0);
    // Started last, because the loop uses the mutex, the queue and pool_ from its first pass.
    coordinator_ = std::thread([this] { coordinatorLoop(); });
}

Engine::~Engine() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the coordinator cannot miss it between testing its condition and
        // going to sleep. Cancelling lets a block in progress return early, which shortens the
        // join.
        stopping_ = true;
        if (current_)
            current_->cancel.cancel();
        for (auto &job : pending_)
            job.recording->cancel.cancel();
    }
    wake_.notify_all();
    coordinator_.join();
}

// Takes no lock, so it may be called with mutex_ held, as addBlock and processJob do.
void Engine::debug(std::string_view text) const {
    if (!debugOutput_.load(std::memory_order_relaxed))
        return;
    std::string line("aledecoder: ");
    line.append(text);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void Engine::setDebugOutput(bool on) { debugOutput_.store(on, std::memory_order_relaxed); }

void Engine::setSettings(bool debugDecodes, int64_t toneType) {
    std::lock_guard lock(mutex_);
    settings_.debugDecodes = debugDecodes;
    if (toneType >= 0 && toneType <= 5)
        settings_.toneType = toneType;
}

void Engine::configureThreads(int64_t threadCount, int64_t priority) {
    const int64_t count = std::clamp<int64_t>(threadCount, WorkerPool::kMinThreads, WorkerPool::kMaxThreads);
    const int64_t level = std::clamp<int64_t>(priority, -1, 1);
    {
        std::lock_guard lock(mutex_);
        if (pool_->threadCount() == count && pool_->priority() == level)
            return;
    }
    // Built without the lock, so neither the coordinator nor other callers wait for it. A block in
    // progress holds its own reference to the old pool.
    auto pool = std::make_shared<WorkerPool>(count, level);
    {
        std::lock_guard lock(mutex_);
        retired_.push_back(std::exchange(pool_, std::move(pool)));
    }
    wake_.notify_all();
}

void Engine::replaceRecording(std::shared_ptr<Recording> next) {
    {
        std::lock_guard lock(mutex_);
        if (current_) {
            current_->cancel.cancel();
            retired_.push_back(std::move(current_));
        }
        current_ = std::move(next);
        // From here on, jobs with the older number are stale, including one the coordinator is
        // working on.
        ++generation_;
        for (Job &job : pending_)
            retired_.push_back(std::move(job.recording));
        pending_.clear();
        lines_.clear();
        // Nothing of the new recording is unfinished yet, so its first block may come while a
        // cancelled one is still winding down.
        ready_.store(true, std::memory_order_release);
    }
    wake_.notify_all();
}

void Engine::startRecording(int64_t sampleRate, int64_t centreHz, const double *channels, int64_t fftLength,
                            int64_t windowType, double usableBandwidth, double startTime) {
    auto recording = std::make_shared<Recording>();
    bool badList = false;
    RecordingParams &p = recording->params;
    p.channels = copyChannelList(channels, badList);
    p.sampleRate = static_cast<double>(sampleRate);
    p.centreHz = static_cast<double>(centreHz);
    p.fftLength = fftLength;
    p.windowType = windowType;
    p.usableBandwidth = usableBandwidth;
    p.startTime = startTime;
    // A positive rate keeps sampleTime from dividing by zero, and the upper limit bounds the size
    // of a block: at 8 bytes per sample, 800 million bytes.
    recording->usable = sampleRate > 0 && sampleRate <= kMaxSampleRate && std::isfinite(startTime) &&
                        std::isfinite(usableBandwidth) && usableBandwidth >= 0;
    if (badList)
        debug("channel list without its 0.0 end or with a non-finite entry: no channels");
    if (!recording->usable)
        debug("recording parameters out of range: its blocks will be ignored");
    debug(withNumber("recording started, channels: ", static_cast<int64_t>(p.channels.size())));
    const bool usable = recording->usable;
    // An unusable recording also replaces the current one: the old lines are dropped and addBlock
    // refuses blocks until a valid start.
    replaceRecording(recording);
    if (usable)
        queueDemodulatorStart(std::move(recording));
}

// The demodulator is built on the coordinator as soon as the recording
// starts, so the first block does not wait for it (building it can take
// longer than the caller's feed period).
void Engine::queueDemodulatorStart(std::shared_ptr<Recording> recording) {
    {
        std::lock_guard lock(mutex_);
        // Another thread may have replaced the recording since; queueing it now would give an old
        // recording the new generation.
        if (current_ != recording)
            return;
        // A job without bytes only starts the demodulator. It leaves ready_ alone, so the caller
        // can hand over a block meanwhile, but it does count towards kMaxPendingBlocks while it
        // waits.
        Job start;
        start.recording = std::move(recording);
        start.generation = generation_;
        pending_.push_back(std::move(start));
    }
    wake_.notify_all();
}

void Engine::endRecording() {
    replaceRecording(nullptr);
    debug("recording ended");
}

void Engine::addBlock(const uint8_t *block, int64_t bitsPerSample, int64_t sampleRate) {
    const std::size_t sampleBytes = bytesPerComplexSample(bitsPerSample);
    if (!block || sampleBytes == 0 || sampleRate <= 0 || sampleRate > kMaxSampleRate) {
        debug("block ignored: no data, or bits or rate out of range");
        return;
    }
    Job job;
    job.bitsPerSample = bitsPerSample;
    {
        std::lock_guard lock(mutex_);
        if (!current_ || !current_->usable ||
            current_->params.sampleRate != static_cast<double>(sampleRate) ||
            pending_.size() >= kMaxPendingBlocks) {
            debug("block ignored: no usable recording, another rate, or too many blocks waiting");
            return;
        }
        job.recording = current_;
        job.generation = generation_;
        // Takes over the spare buffer's capacity, so blocks of a steady size need no new
        // allocation; the coordinator gives a used buffer back.
        job.bytes.swap(spareBlock_);
    }
    // The caller's buffer must hold sampleRate complex samples: 8000 at 16 bits means 8000 * 4 =
    // 32000 bytes are read.
    const std::size_t size = static_cast<std::size_t>(sampleRate) * sampleBytes;
    job.bytes.assign(block, block + size);
    {
        std::lock_guard lock(mutex_);
        // The recording may have changed during the unlocked copy; the block then belongs to none.
        if (job.generation != generation_)
            return;
        pending_.push_back(std::move(job));
        // Lowered under the same lock as the push. Done later, it could overwrite the true that
        // the coordinator sets after finishing the block, and ready() would stay false.
        ready_.store(false, std::memory_order_release);
    }
    wake_.notify_all();
}

int64_t Engine::readLines(char *buffer, int64_t capacity) {
    // Returning here also keeps a negative capacity from turning into a huge size_t.
    if (!buffer || capacity < static_cast<int64_t>(kLineBytes))
        return 0;
    std::lock_guard lock(mutex_);
    return static_cast<int64_t>(lines_.pull(buffer, static_cast<std::size_t>(capacity)));
}

uint64_t Engine::refusedLines() const {
    std::lock_guard lock(mutex_);
    return lines_.refused();
}

std::size_t Engine::queuedLines() const {
    std::lock_guard lock(mutex_);
    return lines_.size();
}

void Engine::coordinatorLoop() {
    for (;;) {
        Job job;
        Settings settings;
        std::shared_ptr<WorkerPool> pool;
        std::vector<std::shared_ptr<void>> retired; // released below, outside the lock
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !pending_.empty() || !retired_.empty(); });
            retired.swap(retired_);
            if (stopping_)
                return;
            // Woken for retired objects alone. Leaving the inner scope unlocks first, and only
            // then is retired destroyed.
            if (pending_.empty())
                continue;
            job = std::move(pending_.front());
            pending_.pop_front();
            // Copies taken with the job, so a change of settings or pool applies from the next
            // one.
            settings = settings_;
            pool = pool_;
        }
        retired.clear();
        try {
            processJob(job, settings, *pool);
        } catch (...) {
            // Out of memory or a demodulator fault: this block yields no lines.
            debug("block failed");
        }
        std::lock_guard lock(mutex_);
        // Reached after a failed block too, so a caller waiting for ready() is not left hanging.
        // Blocks still waiting, or a newer recording, keep the flag as it is.
        if (job.generation == generation_ && pending_.empty())
            ready_.store(true, std::memory_order_release);
        if (job.bytes.capacity() > spareBlock_.capacity())
            spareBlock_.swap(job.bytes);
    }
}

void Engine::startDemodulator(Recording &recording) {
    // Set before the attempt, so a failed start is not repeated with each block.
    recording.started = true;
    try {
        recording.demodulator =
            options_.demodulatorFactory ? options_.demodulatorFactory() : makeDemodulator();
        if (recording.demodulator)
            recording.demodulator->start(recording.params);
    } catch (...) {
        recording.demodulator.reset();
        debug("demodulator could not start: recording yields no lines");
    }
}

void Engine::processJob(Job &job, const Settings &settings, WorkerPool &pool) {
    Recording &recording = *job.recording;
    if (recording.cancel.cancelled())
        return;
    // Normally the start job has done this; a block that another thread queued ahead of that job
    // does it here instead.
    if (!recording.started)
        startDemodulator(recording);
    if (!recording.demodulator || job.bytes.empty())
        return;

    SampleFormat format = formatFor(job.bitsPerSample);
    if (job.bitsPerSample == 32) {
        if (!recording.format32) {
            recording.format32 = detect32BitFormat(job.bytes);
            debug(*recording.format32 == SampleFormat::Float32 ? "32-bit samples read as float"
                                                               : "32-bit samples read as int32");
        }
        format = *recording.format32;
    }
    const ParallelFor parallelFor = pool.asParallelFor();
    words_.clear();
    recording.demodulator->processRaw({job.bytes, format}, settings, parallelFor, recording.cancel, words_);
    if (recording.cancel.cancelled())
        return;
    std::vector<DecodeLine> lines = formatLines(recording, words_, settings.debugDecodes);

    // The recording can be replaced while the lines are formatted. The generation settles it,
    // because replaceRecording changes it and clears lines_ under this same lock.
    std::lock_guard lock(mutex_);
    if (job.generation != generation_)
        return;
    if (lines_.push(lines) < lines.size())
        debug(
            withNumber("decode lines refused so far (queue full): ", static_cast<int64_t>(lines_.refused())));
}

std::vector<DecodeLine> Engine::formatLines(const Recording &recording, std::vector<DecodedWord> &words,
                                            bool echo) const {
    // Words arrive in time order per channel only; this merges the channels, and words with equal
    // sampleIndex keep their order.
    std::stable_sort(words.begin(), words.end(), [](const DecodedWord &a, const DecodedWord &b) {
        return a.sampleIndex < b.sampleIndex;
    });
    std::vector<DecodeLine> lines;
    lines.reserve(words.size());
    const RecordingParams &p = recording.params;
    for (const DecodedWord &word : words) {
        const double time = sampleTime(p.startTime, word.sampleIndex, p.sampleRate);
        if (auto line = formatDecodeLine(word, time, p.channels.size())) {
            lines.push_back(*line);
            if (echo) {
                std::string text(line->data(), kLineChars);
                text.push_back('\n');
                std::fwrite(text.data(), 1, text.size(), stderr);
            }
        } else {
            debug(withNumber("word dropped, time, channel or preamble out of range; channel ", word.channel));
        }
    }
    return lines;
}

} // namespace aledec
