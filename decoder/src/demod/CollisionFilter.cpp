#include "demod/CollisionFilter.h"

#include <algorithm>

namespace aledec::demod {
namespace {

constexpr int64_t kSameTimeTicks = 3;
constexpr float kClearlyWorse = 0.85f;
constexpr int64_t kMemoryTicks = 3 * kWordTicks;

} // namespace

CollisionFilter::Kept CollisionFilter::describe(const WordCandidate &c, const Detector &d)
{
    return Kept{c.firstTick(), d.lowBin(), d.highBin(), d.direction, c.decision.word, c.decision.nonUnanimous,
                c.score};
}

bool CollisionFilter::loses(const Kept &c, const Kept &h)
{
    const int64_t dt = c.firstTick - h.firstTick;
    if (dt > kSameTimeTicks || dt < -kSameTimeTicks)
        return false;
    if (c.highBin < h.lowBin || h.highBin < c.lowBin)
        return false;
    if (c.word == h.word)
        return true;
    if (c.score < kClearlyWorse * h.score)
        return true;
    const bool sameBins = c.lowBin == h.lowBin && c.highBin == h.highBin;
    return sameBins && c.direction != h.direction && c.splitVotes >= h.splitVotes;
}

void CollisionFilter::filter(std::vector<WordCandidate> &words, const std::vector<Detector> &detectors)
{
    std::sort(words.begin(), words.end(), [](const WordCandidate &a, const WordCandidate &b) {
        if (a.score != b.score)
            return a.score > b.score;
        return a.detector < b.detector;
    });
    std::vector<WordCandidate> survivors;
    survivors.reserve(words.size());
    int64_t newest = 0;
    for (const Kept &h : kept_)
        newest = std::max(newest, h.firstTick);
    for (const WordCandidate &c : words) {
        const Kept k = describe(c, detectors[size_t(c.detector)]);
        const bool beaten =
            std::any_of(kept_.begin(), kept_.end(), [&](const Kept &h) { return loses(k, h); });
        if (beaten)
            continue;
        kept_.push_back(k);
        newest = std::max(newest, k.firstTick);
        survivors.push_back(c);
    }
    std::erase_if(kept_, [&](const Kept &h) { return h.firstTick < newest - kMemoryTicks; });
    std::sort(survivors.begin(), survivors.end(), [](const WordCandidate &a, const WordCandidate &b) {
        if (a.endTick != b.endTick)
            return a.endTick < b.endTick;
        return a.detector < b.detector;
    });
    words = std::move(survivors);
}

} // namespace aledec::demod
