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

// The smallest kHz above khz at which khzAllowed may answer differently:
// between two such points the answer stays the same.
std::optional<int64_t> nextBreakpoint(const SearchParametersClass &p, int64_t khz) {
    std::optional<int64_t> best;
    auto consider = [&](int64_t v) {
        if (v > khz && (!best || v < *best))
            best = v;
    };
    auto considerAfter = [&](int64_t v) {
        if (v < kMaxInt64)
            consider(v + 1);
    };
    for (const auto *singles : {&p.includeFreq, &p.excludeFreq}) {
        for (int64_t v : *singles) {
            consider(v);
            considerAfter(v);
        }
    }
    for (const auto *lows : {&p.includesLowFreq, &p.excludesLowFreq})
        for (int64_t v : *lows)
            consider(v);
    for (const auto *highs : {&p.includesHighFreq, &p.excludesHighFreq})
        for (int64_t v : *highs)
            considerAfter(v);
    return best;
}

// The smallest kHz at or above khz that the include and exclude lists admit.
std::optional<int64_t> nextAllowedKhz(const SearchParametersClass &p, int64_t khz) {
    while (!khzAllowed(p, khz)) {
        const auto next = nextBreakpoint(p, khz);
        if (!next)
            return std::nullopt;
        khz = *next;
    }
    return khz;
}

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
Wide nextGridPoint(const SearchParametersClass &p, Wide low, Wide a) {
    constexpr Wide kBeyond = Wide(kMaxInt64) + 1;
    Wide next = a + kHz;
    if (next + kLastSubStepHz <= 0)
        next = gridCeil(low, next, 1 - kLastSubStepHz);
    if (next <= 0)
        return next;
    if (next > kMaxInt64)
        return kBeyond;
    // The sub-steps of next lie in the kHz next / 1000 to (next + 900) / 1000.
    const auto khz = nextAllowedKhz(p, static_cast<int64_t>(next / kHz));
    if (!khz)
        return kBeyond;
    return gridCeil(low, next, Wide(*khz) * kHz - kLastSubStepHz);
}

} // namespace

// Fills a new block slot by slot; the block is never written once finished.
class FrequencyListWriter {
public:
    FrequencyListWriter() : block_(std::make_shared<std::vector<double>>(FrequencyList::kSlots, 0.0)) {}

    // False, adding nothing, when the list is full.
    bool add(double value) {
        if (count_ >= FrequencyList::kMaxEntries)
            return false;
        (*block_)[static_cast<std::size_t>(count_++)] = value;
        return true;
    }

    FrequencyList finish() {
        (*block_)[static_cast<std::size_t>(count_)] = 0.0;
        return FrequencyList(std::move(block_), count_);
    }

private:
    std::shared_ptr<std::vector<double>> block_;
    int64_t count_ = 0;
};

FrequencyList FrequencyList::fromEntries(std::span<const double> entries) {
    FrequencyListWriter out;
    for (double value : entries) {
        if (!out.add(value))
            break;
    }
    return out.finish();
}

std::optional<double> FrequencyList::entry(int64_t channel) const {
    if (!isValidChannel(channel))
        return std::nullopt;
    return (*block_)[static_cast<std::size_t>(channel)];
}

std::span<const double> FrequencyList::entries() const {
    if (!block_)
        return {};
    return std::span<const double>(block_->data(), static_cast<std::size_t>(count_));
}

QString frequencyListCutLine() {
    return QStringLiteral("Frequency list cut at ") + decimalText(FrequencyList::kMaxEntries) +
           QStringLiteral(" channels");
}

bool FreqInAllowedRange(const SearchParametersClass &params, int64_t f) {
    return khzAllowed(params, f / kHz);
}

FrequencyList MakeFrequencyList(const SearchParametersClass &params, int64_t low, int64_t high,
                                DecodeArea &decodeArea) {
    FrequencyListWriter out;
    if (low > high || !params.anySideband() || !params.anyStep())
        return out.finish();

    bool cut = false;
    for (Wide a = low; a <= high && !cut; a = nextGridPoint(params, low, a)) {
        for (int s = 0; s < kSubSteps && !cut; ++s) {
            const Wide wideF = a + Wide(kSubStepHz) * s;
            // A channel at or below 0 Hz would put an early 0.0 (the end mark
            // for the decoder library) or a mirrored channel into the list.
            if (wideF <= 0 || wideF > kMaxInt64)
                continue;
            const auto f = static_cast<int64_t>(wideF);
            if (!params.freqSteps[static_cast<std::size_t>(s)] || !FreqInAllowedRange(params, f))
                continue;
            if (params.doLSB && !out.add(static_cast<double>(-f)))
                cut = true;
            if (!cut && params.doUSB && !out.add(static_cast<double>(f)))
                cut = true;
        }
    }
    if (cut)
        decodeArea.appendText(frequencyListCutLine() + lineEnd());
    return out.finish();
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
