#include "demod/WidebandDemodulator.h"

#include <algorithm>
#include <iterator>

#include "engine/SampleUnpacker.h"

namespace aledec::demod {

void WidebandDemodulator::start(const RecordingParams &params) {
    geometry_ = makeGeometry(params.sampleRate, params.fftLength);
    plan_ = makeChannelPlan(params.channels, params.centreHz, geometry_);
    collisions_.reset(geometry_);
    tail_.clear();
    tail_.shrink_to_fit();
    bufferStart_ = 0;
    nextTick_ = 0;
    scanTick_ = 0;
    settling_ = {};
    rails_.reset();
    if (plan_.detectors.empty()) {
        ring_.reset(1, 1, 0, 0);
        bank_.reset({});
        tribits_.reset({}, 0);
        floor_.reset(0);
        floorTasks_ = 0;
        taskWords_.clear();
        return;
    }
    // Two chunks in flight: the one being scanned and the one being transformed.
    ring_.reset(kSearchDepthTicks + 2 * kChunkTicks + 2, 2 * kChunkTicks, plan_.firstBin, plan_.width,
                plan_.detectors.size());
    analyser_.configure(geometry_, params.windowType, plan_.firstBin, plan_.width);
    toneOffset_.configure(geometry_, params.windowType);
    bank_.reset(plan_.detectors);
    tribits_.reset(plan_.detectors, plan_.firstBin);
    floor_.reset(plan_.width);
    floorTasks_ = size_t((plan_.width + kFloorBinsPerTask - 1) / kFloorBinsPerTask);
    taskWords_.assign((plan_.detectors.size() + kDetectorsPerTask - 1) / kDetectorsPerTask, {});
}

std::size_t WidebandDemodulator::memoryBytes() const {
    return ring_.bytes() + bank_.bytes() + tribits_.bytes() + floor_.bytes() +
           plan_.detectors.size() * sizeof(Detector) + tail_.capacity() * sizeof(std::complex<float>) +
           railLooks_.capacity() * sizeof(ConverterRails::Look);
}

DecodedWord WidebandDemodulator::toDecodedWord(const WordCandidate &c) const {
    const Detector &d = plan_.detectors[size_t(c.detector)];
    DecodedWord w;
    w.channel = plan_.channelNear(d.direction, d.baseBin * geometry_.binHz + c.toneOffsetHz, d.channel);
    w.sampleIndex = geometry_.frameStart(c.firstTick());
    w.preamble = c.decision.preamble;
    w.chars[0] = c.decision.chars[0];
    w.chars[1] = c.decision.chars[1];
    w.chars[2] = c.decision.chars[2];
    w.ber = c.decision.nonUnanimous;
    w.fit.contrast = c.contrast;
    w.fit.spreadContrast = c.spreadContrast;
    w.fit.agreement = c.agreement;
    for (int h = 0; h < 2; ++h) {
        w.fit.corrections[h] = c.decision.corrections[h];
        w.fit.discrepancy[h] = c.decision.discrepancy[h];
        w.fit.margin[h] = c.decision.margin[h];
    }
    w.fit.role = c.role;
    w.fit.typicalFit = c.atFullScale ? c.typicalFit : 0.0f;
    return w;
}

void WidebandDemodulator::BlockSamples::read(size_t first, size_t count, std::complex<float> *out) const {
    if (floats)
        std::copy(floats + first, floats + first + count, out);
    else
        unpackSamples(raw.bytes.data() + first * bytesPerComplexSample(raw.format), count, raw.format, out);
}

void WidebandDemodulator::process(std::span<const std::complex<float>> samples, const Settings &settings,
                                  const ParallelFor &parallelFor, const CancelToken &cancel,
                                  std::vector<DecodedWord> &out) {
    run(BlockSamples{samples.data(), {}, samples.size()}, settings, parallelFor, cancel, out);
}

void WidebandDemodulator::processRaw(const RawSamples &block, const Settings &settings,
                                     const ParallelFor &parallelFor, const CancelToken &cancel,
                                     std::vector<DecodedWord> &out) {
    // Whole samples only, like unpackSamples.
    run(BlockSamples{nullptr, block, block.bytes.size() / bytesPerComplexSample(block.format)}, settings,
        parallelFor, cancel, out);
}

void WidebandDemodulator::run(const BlockSamples &block, const Settings &settings,
                              const ParallelFor &parallelFor, const CancelToken &cancel,
                              std::vector<DecodedWord> &out) {
    if (plan_.detectors.empty() || block.size == 0)
        return;
    block_ = block;
    const int64_t blockStart = bufferStart_ + int64_t(tail_.size());
    const int64_t end = blockStart + int64_t(block.size);
    auto framesReady = [&] {
        int64_t n = 0;
        while (n < kChunkTicks && geometry_.frameStart(nextTick_ + n) + geometry_.windowLength <= end)
            ++n;
        return n;
    };
    for (int64_t frames = framesReady(); frames > 0 || scanTick_ < nextTick_; frames = framesReady()) {
        if (cancel.cancelled() || !runStep(frames, settings, parallelFor, cancel, out)) {
            settleNow(parallelFor, out);
            block_ = {};
            return;
        }
    }
    settleNow(parallelFor, out);
    // Keep the samples from the next frame's start on.
    const int64_t keepFrom = std::min(geometry_.frameStart(nextTick_), end);
    std::vector<std::complex<float>> kept(size_t(end - keepFrom));
    const int64_t fromTail = std::clamp<int64_t>(blockStart - keepFrom, 0, end - keepFrom);
    if (fromTail > 0)
        std::copy_n(tail_.begin() + std::ptrdiff_t(keepFrom - bufferStart_), fromTail, kept.begin());
    block_.read(size_t(keepFrom + fromTail - blockStart), kept.size() - size_t(fromTail),
                kept.data() + fromTail);
    tail_ = std::move(kept);
    bufferStart_ = keepFrom;
    block_ = {};
}

void WidebandDemodulator::readSamples(int64_t first, int64_t count, std::complex<float> *out) const {
    const int64_t blockStart = bufferStart_ + int64_t(tail_.size());
    const int64_t fromTail = std::clamp<int64_t>(blockStart - first, 0, count);
    if (fromTail > 0)
        std::copy_n(tail_.begin() + std::ptrdiff_t(first - bufferStart_), fromTail, out);
    block_.read(size_t(first + fromTail - blockStart), size_t(count - fromTail), out + fromTail);
}

// Frame `tick`. Its newest samples' look at the converter's rails goes to
// `look`; its hard decisions by bin stay with the thread (they are read right
// away), the detectors' go to the ring.
void WidebandDemodulator::transformFrame(int64_t tick, ConverterRails::Look &look) {
    thread_local std::vector<uint8_t> hard;
    hard.resize(size_t(plan_.width));
    const int64_t start = geometry_.frameStart(tick);
    const size_t length = size_t(geometry_.windowLength);
    const size_t newest = std::min(length, size_t(std::ceil(geometry_.hop)));
    const bool steady = analyser_.frame(
        [&](std::complex<float> *in) {
            readSamples(start, int64_t(length), in);
            ConverterRails::look(look, newest, [&](size_t k, std::complex<float> *pair) {
                std::copy_n(in + (length - newest + k), 2, pair);
            });
            ConverterRails::prejudge(look, rails_.extremes());
        },
        ring_.row(tick), hard.data(), floor_.scale(), floor_.leaky(), tieSeedOf(tick));
    ring_.setSteady(tick, steady);
    tribits_.pick(hard.data(), ring_.tribits(tick));
}

// One parallel section: transforms frames [nextTick_, nextTick_ + transformFrames)
// and advances every detector through the frames transformed by the step
// before, [scanTick_, nextTick_), from which the bins' floors are updated too. The detector groups come first
// in the index order: they are the longer tasks, and the shorter transforms then even out the threads' loads.
bool WidebandDemodulator::runStep(int64_t transformFrames, const Settings &settings,
                                  const ParallelFor &parallelFor, const CancelToken &cancel,
                                  std::vector<DecodedWord> &out) {
    const int64_t transformFirst = nextTick_;
    const int64_t scanFirst = scanTick_;
    const int64_t scanFrames = nextTick_ - scanTick_;
    const size_t transforms = size_t(transformFrames);
    const size_t scans = scanFrames > 0 ? taskWords_.size() : 0;
    const size_t floors = floorTasks_;
    const WordSearch search(ring_, settings.toneType, toneOffset_);
    railLooks_.resize(transforms);
    // The words of the step before go through the collision filter first, on
    // one of the threads: the longest task.
    const size_t settles = settling_.due ? 1 : 0;
    parallelFor(settles + scans + floors + transforms, [&](size_t task) {
        if (task < settles) {
            settle({});
            return;
        }
        const size_t i = task - settles;
        if (i < scans) {
            scanTask(search, i, scanFirst, cancel.cancelled() ? 0 : scanFrames);
        } else if (cancel.cancelled()) {
            return;
        } else if (i < scans + floors) {
            const size_t begin = (i - scans) * size_t(kFloorBinsPerTask);
            const size_t end = std::min(size_t(plan_.width), begin + size_t(kFloorBinsPerTask));
            floor_.update(ring_, scanFirst, scanFrames, begin, end);
            // One task updates every bin: it marks the leaky bins for the
            // next step too, while the others run.
            if (floors == 1)
                floor_.markLeakyBins();
        } else {
            const size_t k = i - scans - floors;
            transformFrame(transformFirst + int64_t(k), railLooks_[k]);
        }
    });
    emitSettled(out);
    if (cancel.cancelled())
        return false;
    floor_.advance(parallelFor);
    // Frame after frame: each frame's look at the rails extends what the ones
    // before it saw (each was judged in parallel against what the frames
    // before the step saw). These frames are scanned in the next step.
    for (size_t k = 0; k < transforms; ++k)
        ring_.setAtRails(transformFirst + int64_t(k), rails_.heldAfter(railLooks_[k]));
    nextTick_ = transformFirst + transformFrames;
    if (scans > 0) {
        scanTick_ = scanFirst + scanFrames;
        gatherWords();
    }
    return true;
}

// Detector group `task` through frames [firstTick, firstTick + frames); its
// words go to taskWords_[task].
void WidebandDemodulator::scanTask(const WordSearch &search, size_t task, int64_t firstTick, int64_t frames) {
    std::vector<WordCandidate> &words = taskWords_[task];
    words.clear();
    const size_t begin = task * kDetectorsPerTask;
    const size_t end = std::min(plan_.detectors.size(), begin + kDetectorsPerTask);
    search.advance(plan_.detectors, bank_, begin, end, firstTick, frames, words);
}

// The median of the base levels of the detector's tone bins; 1 while not known.
float WidebandDemodulator::noiseLevelAt(const Detector &d) const {
    float levels[kTones];
    for (int n = 0; n < kTones; ++n)
        levels[n] = floor_.baseLevel(size_t(d.bin(n) - plan_.firstBin));
    std::sort(std::begin(levels), std::end(levels));
    const float median = 0.5f * (levels[kTones / 2 - 1] + levels[kTones / 2]);
    return median > 0.0f ? median : 1.0f;
}

// The words of the groups' last scan, in group order, with the noise level
// at each (the base levels change in the next parallel section), for the
// collision filter.
void WidebandDemodulator::gatherWords() {
    settling_.words.clear();
    for (const auto &w : taskWords_)
        settling_.words.insert(settling_.words.end(), w.begin(), w.end());
    for (WordCandidate &c : settling_.words)
        c.noiseLevel = noiseLevelAt(plan_.detectors[size_t(c.detector)]);
    const int64_t samplesEnd = bufferStart_ + int64_t(tail_.size()) + int64_t(block_.size);
    settling_.tick = scanTick_ - 1;
    settling_.blockEnd = geometry_.frameStart(scanTick_) + geometry_.windowLength > samplesEnd;
    settling_.due = true;
}

// The gathered words through the collision filter; the settled ones wait
// for emitSettled.
void WidebandDemodulator::settle(const ParallelFor &parallelFor) {
    if (!settling_.due)
        return;
    collisions_.add(std::move(settling_.words), settling_.tick, settling_.blockEnd, plan_.detectors,
                    settling_.settled, parallelFor);
    settling_.words.clear();
    settling_.due = false;
}

void WidebandDemodulator::emitSettled(std::vector<DecodedWord> &out) {
    for (const WordCandidate &c : settling_.settled)
        out.push_back(toDecodedWord(c));
    settling_.settled.clear();
}

// At the block's end: the last step's words settle before the block's words
// are handed over.
void WidebandDemodulator::settleNow(const ParallelFor &parallelFor, std::vector<DecodedWord> &out) {
    settle(parallelFor);
    emitSettled(out);
}

} // namespace aledec::demod

namespace aledec {
std::unique_ptr<Demodulator> makeDemodulator() { return std::make_unique<demod::WidebandDemodulator>(); }
} // namespace aledec
