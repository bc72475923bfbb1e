#include "demod/WidebandDemodulator.h"

#include <algorithm>

namespace aledec::demod {

void WidebandDemodulator::start(const RecordingParams &params)
{
    geometry_ = makeGeometry(params.sampleRate, params.fftLength);
    plan_ = makeChannelPlan(params.channels, params.centreHz, geometry_);
    states_.assign(plan_.detectors.size(), DetectorState{});
    collisions_.reset();
    samples_.clear();
    samples_.shrink_to_fit();
    bufferStart_ = 0;
    nextTick_ = 0;
    if (plan_.detectors.empty()) {
        ring_.reset(1, 0, 0);
        return;
    }
    ring_.reset(kSearchDepthTicks + kChunkTicks + 2, plan_.firstBin, plan_.width);
    analyser_.configure(geometry_, params.windowType, plan_.firstBin, plan_.width);
    taskWords_.assign((plan_.detectors.size() + kDetectorsPerTask - 1) / kDetectorsPerTask, {});
}

std::size_t WidebandDemodulator::memoryBytes() const
{
    return size_t(ring_.rows()) * size_t(ring_.width()) * sizeof(uint16_t) +
           states_.size() * sizeof(DetectorState) + plan_.detectors.size() * sizeof(Detector) +
           samples_.capacity() * sizeof(std::complex<float>);
}

DecodedWord WidebandDemodulator::toDecodedWord(const WordCandidate &c) const
{
    DecodedWord w;
    w.channel = plan_.detectors[size_t(c.detector)].channel;
    w.sampleIndex = geometry_.frameStart(c.firstTick());
    w.preamble = c.decision.preamble;
    w.chars[0] = c.decision.chars[0];
    w.chars[1] = c.decision.chars[1];
    w.chars[2] = c.decision.chars[2];
    w.ber = c.decision.nonUnanimous;
    return w;
}

void WidebandDemodulator::process(std::span<const std::complex<float>> samples, const Settings &settings,
                                  const ParallelFor &parallelFor, const CancelToken &cancel,
                                  std::vector<DecodedWord> &out)
{
    if (plan_.detectors.empty() || samples.empty())
        return;
    samples_.insert(samples_.end(), samples.begin(), samples.end());
    const int64_t bufferEnd = bufferStart_ + int64_t(samples_.size());
    auto framesReady = [&] {
        int64_t n = 0;
        while (n < kChunkTicks &&
               geometry_.frameStart(nextTick_ + n) + geometry_.windowLength <= bufferEnd)
            ++n;
        return n;
    };
    for (int64_t frames = framesReady(); frames > 0; frames = framesReady()) {
        if (cancel.cancelled() || !runChunk(frames, settings, parallelFor, cancel, out))
            return;
    }
    // Keep the samples from the next frame's start on.
    const int64_t keepFrom = std::min(geometry_.frameStart(nextTick_), bufferEnd);
    samples_.erase(samples_.begin(), samples_.begin() + (keepFrom - bufferStart_));
    bufferStart_ = keepFrom;
}

bool WidebandDemodulator::runChunk(int64_t frames, const Settings &settings, const ParallelFor &parallelFor,
                                   const CancelToken &cancel, std::vector<DecodedWord> &out)
{
    const int64_t firstTick = nextTick_;
    parallelFor(size_t(frames), [&](size_t i) {
        if (cancel.cancelled())
            return;
        const int64_t tick = firstTick + int64_t(i);
        const int64_t offset = geometry_.frameStart(tick) - bufferStart_;
        analyser_.frame(samples_.data() + offset, ring_.row(tick));
    });
    if (cancel.cancelled())
        return false;

    const WordSearch search(ring_, settings.toneType);
    const size_t detectors = plan_.detectors.size();
    parallelFor(taskWords_.size(), [&](size_t task) {
        std::vector<WordCandidate> &words = taskWords_[task];
        words.clear();
        if (cancel.cancelled())
            return;
        const size_t begin = task * kDetectorsPerTask;
        const size_t end = std::min(detectors, begin + kDetectorsPerTask);
        for (size_t i = begin; i < end; ++i) {
            const Detector &d = plan_.detectors[i];
            DetectorState &s = states_[i];
            for (int64_t t = firstTick; t < firstTick + frames; ++t)
                search.step(int32_t(i), d, s, t, words);
        }
    });
    if (cancel.cancelled())
        return false;
    nextTick_ = firstTick + frames;

    std::vector<WordCandidate> words;
    for (const auto &w : taskWords_)
        words.insert(words.end(), w.begin(), w.end());
    if (words.empty())
        return true;
    collisions_.filter(words, plan_.detectors);
    for (const WordCandidate &c : words)
        out.push_back(toDecodedWord(c));
    return true;
}

} // namespace aledec::demod

namespace aledec {
std::unique_ptr<Demodulator> makeDemodulator() { return std::make_unique<demod::WidebandDemodulator>(); }
} // namespace aledec
