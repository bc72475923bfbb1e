#include "search/FrequencyList.h"

#include "core/DecodeArea.h"
#include "core/NumberText.h"

#include <algorithm>
#include <limits>

namespace ale {
namespace {

// Wide enough for every sum of two 64-bit values and a kHz count times 1000.
using Wide = __int128;
constexpr int64_t kMaxInt64 = std::numeric_limits<int64_t>::max();
constexpr int kSubSteps = SearchParametersClass::kUsedSteps;
constexpr int64_t kHz = 1000;
constexpr int64_t kSubStepHz = 100;
// The highest sub-step lies this far above its whole kHz.
constexpr int64_t kLastSubStepHz = kSubStepHz * (kSubSteps - 1);

bool listed(const std::vector<int64_t> &values, int64_t khz) {
    return std::find(values.begin(), values.end(), khz) != values.end();
}

// Both edges inclusive; a band whose lower edge is above its upper edge holds
// nothing. Pairs are read only as far as both lists reach.
bool inAnyBand(const std::vector<int64_t> &lows, const std::vector<int64_t> &highs, int64_t khz) {
    const std::size_t bands = std::min(lows.size(), highs.size());
    for (std::size_t k = 0; k < bands; ++k) {
        if (lows[k] <= khz && khz <= highs[k])
            return true;
    }
    return false;
}

// The allowed-range rule scanning the lists, as asked once.
bool khzAllowed(const SearchParametersClass &p, int64_t khz) {
    if (listed(p.excludeFreq, khz))
        return false;
    if (listed(p.includeFreq, khz))
        return true;
    if (inAnyBand(p.excludesLowFreq, p.excludesHighFreq, khz))
        return false;
    if (p.includesLowFreq.empty())
        return true;
    return inAnyBand(p.includesLowFreq, p.includesHighFreq, khz);
}

std::vector<int64_t> sortedUnique(std::vector<int64_t> values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

bool contains(const std::vector<int64_t> &sorted, int64_t khz) {
    return std::binary_search(sorted.begin(), sorted.end(), khz);
}

// A set of kHz bands merged into disjoint ones, sorted, for lookups by
// binary search.
class MergedBands {
public:
    MergedBands(const std::vector<int64_t> &lows, const std::vector<int64_t> &highs) {
        std::vector<std::pair<int64_t, int64_t>> bands;
        const std::size_t count = std::min(lows.size(), highs.size());
        for (std::size_t k = 0; k < count; ++k) {
            if (lows[k] <= highs[k])
                bands.emplace_back(lows[k], highs[k]);
        }
        std::sort(bands.begin(), bands.end());
        for (const auto &band : bands) {
            if (!bands_.empty() && band.first <= bands_.back().second)
                bands_.back().second = std::max(bands_.back().second, band.second);
            else
                bands_.push_back(band);
        }
    }

    bool contains(int64_t khz) const {
        // The first band whose lower edge is above khz; the one before it may hold khz.
        auto after = std::upper_bound(bands_.begin(), bands_.end(), khz,
                                      [](int64_t value, const auto &band) { return value < band.first; });
        return after != bands_.begin() && khz <= std::prev(after)->second;
    }

private:
    std::vector<std::pair<int64_t, int64_t>> bands_;
};

// The include and exclude lists prepared once for the many questions of one
// list build: each question costs a binary search instead of a scan of
// every list, so the build grows with the number of entries and channels,
// not with their product. Answers exactly as khzAllowed.
class AllowedKhz {
public:
    explicit AllowedKhz(const SearchParametersClass &p)
        : excluded_(sortedUnique(p.excludeFreq)), included_(sortedUnique(p.includeFreq)),
          excludedBands_(p.excludesLowFreq, p.excludesHighFreq),
          includedBands_(p.includesLowFreq, p.includesHighFreq), confined_(!p.includesLowFreq.empty()),
          breakpoints_(breakpointsOf(p)) {}

    bool allowed(int64_t khz) const {
        if (contains(excluded_, khz))
            return false;
        if (contains(included_, khz))
            return true;
        if (excludedBands_.contains(khz))
            return false;
        return !confined_ || includedBands_.contains(khz);
    }

    // The smallest kHz at or above khz that the lists admit.
    std::optional<int64_t> nextAllowed(int64_t khz) const {
        // Between two breakpoints the answer stays the same.
        auto next = std::upper_bound(breakpoints_.begin(), breakpoints_.end(), khz);
        while (!allowed(khz)) {
            if (next == breakpoints_.end())
                return std::nullopt;
            khz = *next++;
        }
        return khz;
    }

private:
    // Every kHz at which the answer may differ from the kHz below it.
    static std::vector<int64_t> breakpointsOf(const SearchParametersClass &p) {
        std::vector<int64_t> points;
        auto addAfter = [&](int64_t v) {
            if (v < kMaxInt64)
                points.push_back(v + 1);
        };
        for (const auto *singles : {&p.includeFreq, &p.excludeFreq}) {
            for (int64_t v : *singles) {
                points.push_back(v);
                addAfter(v);
            }
        }
        for (const auto *lows : {&p.includesLowFreq, &p.excludesLowFreq})
            points.insert(points.end(), lows->begin(), lows->end());
        for (const auto *highs : {&p.includesHighFreq, &p.excludesHighFreq})
            for (int64_t v : *highs)
                addAfter(v);
        return sortedUnique(std::move(points));
    }

    std::vector<int64_t> excluded_;
    std::vector<int64_t> included_;
    MergedBands excludedBands_;
    MergedBands includedBands_;
    bool confined_; // an included band exists: only kHz inside one pass
    std::vector<int64_t> breakpoints_;
};

// The first point of the grid low, low + 1000, ... that is at or above
// target, and not below from (itself a grid point).
Wide gridCeil(Wide low, Wide from, Wide target) {
    if (target <= from)
        return from;
    return low + (target - low + kHz - 1) / kHz * kHz;
}

// The next whole kHz of the band to consider after a. Grid points whose every
// sub-step lies at or below 0 Hz, or in kHz the lists hold out, are passed
// over; the list comes out exactly as if each had been examined. Returns a
// value above every int64 when nothing further can be admitted.
Wide nextGridPoint(const AllowedKhz &allowed, Wide low, Wide a) {
    constexpr Wide kBeyond = Wide(kMaxInt64) + 1;
    Wide next = a + kHz;
    if (next + kLastSubStepHz <= 0)
        next = gridCeil(low, next, 1 - kLastSubStepHz);
    if (next <= 0)
        return next;
    if (next > kMaxInt64)
        return kBeyond;
    // The sub-steps of next lie in the kHz next / 1000 to (next + 900) / 1000.
    const auto khz = allowed.nextAllowed(static_cast<int64_t>(next / kHz));
    if (!khz)
        return kBeyond;
    return gridCeil(low, next, Wide(*khz) * kHz - kLastSubStepHz);
}

} // namespace

// Fills a new block slot by slot; the block is never written once finished.
class FrequencyListWriter {
public:
    FrequencyListWriter() : block_(std::make_shared<FrequencyList::Block>()) {}

    // False, adding nothing, when the list is full.
    bool add(double value) {
        if (static_cast<int64_t>(block_->size()) >= FrequencyList::kMaxEntries)
            return false;
        block_->push_back(value);
        return true;
    }

    // announced: the entries the list holds, 0.0 beyond those added.
    FrequencyList finish(int64_t announced = 0) {
        const auto stored = static_cast<int64_t>(block_->size());
        block_->push_back(0.0);
        const int64_t count = std::max(stored, std::min(announced, FrequencyList::kMaxEntries));
        return FrequencyList(std::move(block_), stored, count);
    }

private:
    std::shared_ptr<FrequencyList::Block> block_;
};

FrequencyList FrequencyList::fromEntries(std::span<const double> entries) {
    return fromEntries(entries, static_cast<int64_t>(entries.size()));
}

FrequencyList FrequencyList::fromEntries(std::span<const double> entries, int64_t count) {
    FrequencyListWriter out;
    const auto given =
        static_cast<std::size_t>(std::clamp<int64_t>(count, 0, static_cast<int64_t>(entries.size())));
    for (double value : entries.first(given)) {
        if (!out.add(value))
            break;
    }
    return out.finish(count);
}

std::optional<double> FrequencyList::entry(int64_t channel) const {
    if (!isValidChannel(channel))
        return std::nullopt;
    return channel < stored_ ? (*block_)[static_cast<std::size_t>(channel)] : 0.0;
}

std::span<const double> FrequencyList::entries() const {
    if (!block_)
        return {};
    return std::span<const double>(block_->data(), static_cast<std::size_t>(stored_));
}

QString frequencyListCutLine() {
    return QStringLiteral("Frequency list cut at ") + decimalText(FrequencyList::kMaxEntries) +
           QStringLiteral(" channels");
}

bool FreqInAllowedRange(const SearchParametersClass &params, int64_t f) {
    return khzAllowed(params, f / kHz);
}

namespace {

// Hands visit the entries of the list of the band low..high in their order
// (see MakeFrequencyList) until it answers false. True when every entry was
// handed over.
template <typename Visit>
bool forEachEntry(const SearchParametersClass &params, int64_t low, int64_t high, Visit &&visit) {
    if (low > high || !params.anySideband() || !params.anyStep())
        return true;
    const AllowedKhz allowed(params);
    for (Wide a = low; a <= high; a = nextGridPoint(allowed, low, a)) {
        for (int s = 0; s < kSubSteps; ++s) {
            const Wide wideF = a + Wide(kSubStepHz) * s;
            // A channel at or below 0 Hz would put an early 0.0 (the end mark
            // for the decoder library) or a mirrored channel into the list.
            if (wideF <= 0 || wideF > kMaxInt64)
                continue;
            const auto f = static_cast<int64_t>(wideF);
            if (!params.freqSteps[static_cast<std::size_t>(s)] || !allowed.allowed(f / kHz))
                continue;
            if (params.doLSB && !visit(static_cast<double>(-f)))
                return false;
            if (params.doUSB && !visit(static_cast<double>(f)))
                return false;
        }
    }
    return true;
}

} // namespace

FrequencyList MakeFrequencyList(const SearchParametersClass &params, int64_t low, int64_t high,
                                DecodeArea &decodeArea) {
    FrequencyListWriter out;
    if (!forEachEntry(params, low, high, [&](double value) { return out.add(value); }))
        decodeArea.appendText(frequencyListCutLine() + lineEnd());
    return out.finish();
}

int64_t frequencyCount(const SearchParametersClass &params, int64_t low, int64_t high) {
    int64_t count = 0;
    forEachEntry(params, low, high, [&](double) { return ++count < FrequencyList::kMaxEntries; });
    return count;
}

namespace {

// "LSB USB   x.0 kHz x.5 kHz   ": the sidebands and the steps, each part
// followed by its separating blanks.
QString switchesPart(const SearchParametersClass &params) {
    QString text;
    if (params.doLSB)
        text += QStringLiteral("LSB ");
    if (params.doUSB)
        text += QStringLiteral("USB ");
    text += QStringLiteral("  ");
    for (int s = 0; s < kSubSteps; ++s) {
        if (params.freqSteps[static_cast<std::size_t>(s)])
            text += QStringLiteral("x.") + decimalText(s) + QStringLiteral(" kHz ");
    }
    text += QStringLiteral("  ");
    return text;
}

} // namespace

std::optional<QString> searchSwitchesText(const SearchParametersClass *params) {
    if (!params)
        return std::nullopt;
    return switchesPart(*params).trimmed();
}

std::optional<QString> searchSummaryText(const SearchParametersClass *params,
                                         int64_t numberOfFrequencyEntries, int64_t lowFreq,
                                         int64_t highFreq) {
    if (!params)
        return std::nullopt;
    QString text = switchesPart(*params);
    text += decimalText(numberOfFrequencyEntries);
    text += QStringLiteral(" frequencies: ");
    text += formatNumber(static_cast<double>(lowFreq) * 0.001, "#####");
    text += QStringLiteral(" to ");
    text += formatNumber(static_cast<double>(highFreq) * 0.001, "#####");
    text += QStringLiteral(" kHz");
    return text;
}

} // namespace ale
