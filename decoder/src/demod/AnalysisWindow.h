#pragma once
// Window applied to each analysis frame of the shared spectrum. A frame is one
// symbol long (8 ms), so the rectangular window is the matched filter of an
// ALE tone and gives the best sensitivity in white noise; the tapered windows
// trade up to about 2 dB of sensitivity for lower leakage from strong signals
// on nearby frequencies and less smearing from multipath at the symbol edges.
//
// Window types (the app's "Smoothing 1" … "Smoothing 7"):
//   0 rectangular (default)   1 Tukey, 10 % tapered   2 Tukey, 25 % tapered
//   3 Tukey, 50 % tapered     4 Hamming               5 Hann
//   6 Blackman
// Any other value means rectangular.

#include <cstdint>
#include <vector>

namespace aledec::demod {

inline constexpr int64_t kWindowTypes = 7;

std::vector<float> analysisWindow(int64_t type, int length);

} // namespace aledec::demod
