/*
 * Tabulates how unevenly a tone's energy splits between the two neighbouring bins at offsets
 * across one bin, then inverts that table by search and interpolation; until configure has run
 * with a valid geometry the table is empty and lookups give 0.
 */
#include "demod/ToneOffset.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "demod/AnalysisWindow.h"

namespace aledec::demod {
namespace {

constexpr int kSteps = 128;
constexpr int kMaxWindowPoints = 2048; // the window is smooth: this many points describe it near the bins

} // namespace

void ToneOffset::configure(const BandGeometry &geometry, int64_t windowType) {
    binHz_ = geometry.binHz;
    ratio_.clear();
    if (!geometry.valid())
        return;
    const int length = geometry.windowLength;
    // Rounded down, so up to 4095 points still give stride 1.
    const int stride = std::max(1, length / kMaxWindowPoints);
    const std::vector<float> window = analysisWindow(windowType, length);
    // Energy response of the window at f Hz from a tone.
    auto response = [&](double f) {
        std::complex<double> sum = 0;
        const double w = 2.0 * std::numbers::pi * f / geometry.sampleRate;
        for (int i = 0; i < length; i += stride)
            sum += double(window[size_t(i)]) * std::polar(1.0, -w * i);
        return std::norm(sum);
    };
    for (int k = 0; k <= kSteps; ++k) {
        const double delta = binHz_ * (double(k) / kSteps - 0.5);
        // The division cancels the window's gain and the number of points summed.
        ratio_.push_back((response(binHz_ - delta) - response(binHz_ + delta)) / response(delta));
    }
}

double ToneOffset::offsetHz(double below, double centre, double above) const {
    // Negated so that a NaN centre gives 0 too.
    if (ratio_.empty() || !(centre > 0.0))
        return 0.0;
    const double r = (above - below) / centre;
    const auto it = std::lower_bound(ratio_.begin(), ratio_.end(), r);
    // Ratios beyond the table clamp to half a bin; past this test k is at least 1.
    if (it == ratio_.begin())
        return -0.5 * binHz_;
    if (it == ratio_.end())
        return 0.5 * binHz_;
    const auto k = it - ratio_.begin();
    const double r0 = ratio_[size_t(k - 1)];
    const double r1 = ratio_[size_t(k)];
    // A ratio halfway between entries 64 and 65 gives position 64.5, about 0.0039 of a bin
    // upwards.
    const double position = double(k - 1) + (r1 > r0 ? (r - r0) / (r1 - r0) : 0.0);
    return binHz_ * (position / kSteps - 0.5);
}

} // namespace aledec::demod
