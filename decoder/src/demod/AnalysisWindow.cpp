/*
 * Computes the weights BandAnalyser multiplies into each frame before its transform; the type
 * picks the formula, and a weight depends only on index and length.
 */
#include "demod/AnalysisWindow.h"

#include <cmath>
#include <numbers>

namespace aledec::demod {
namespace {

// Tukey window: flat middle, cosine tapers over `fraction` of the length in total.
float tukey(int i, int length, double fraction) {
    // Length of each taper: 64 samples at 0.25 give 8, so samples 0 to 7 and 56 to 63 are tapered.
    const double taper = fraction * 0.5 * length;
    const double x = i + 0.5;
    const double edge = std::min(x, length - x);
    if (edge >= taper)
        return 1.0f;
    return float(0.5 - 0.5 * std::cos(std::numbers::pi * edge / taper));
}

float cosineSum(int i, int length, double a0, double a1, double a2) {
    // The half-sample offset makes i and length - 1 - i weigh the same.
    const double phase = 2.0 * std::numbers::pi * (i + 0.5) / length;
    return float(a0 - a1 * std::cos(phase) + a2 * std::cos(2.0 * phase));
}

} // namespace

std::vector<float> analysisWindow(int64_t type, int length) {
    // Unlisted types keep this exact 1.0f, which BandAnalyser::configure tests for to skip the
    // multiplication; a negative length gives an empty window.
    std::vector<float> w(size_t(std::max(length, 0)), 1.0f);
    for (int i = 0; i < length; ++i) {
        switch (type) {
        case 1: w[size_t(i)] = tukey(i, length, 0.10); break;
        case 2: w[size_t(i)] = tukey(i, length, 0.25); break;
        case 3: w[size_t(i)] = tukey(i, length, 0.50); break;
        case 4: w[size_t(i)] = cosineSum(i, length, 0.54, 0.46, 0.0); break;
        case 5: w[size_t(i)] = cosineSum(i, length, 0.5, 0.5, 0.0); break;
        case 6: w[size_t(i)] = cosineSum(i, length, 0.42, 0.5, 0.08); break;
        default: break;
        }
    }
    return w;
}

} // namespace aledec::demod
