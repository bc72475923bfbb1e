#pragma once
// The decode line: one decoded ALE word as 27 ASCII characters and a CR, in
// fixed columns, formatted without the process locale.
//   1-12  word time, Unix seconds with one decimal, right-aligned
//  13-18  channel index, right-aligned
//  19     preamble digit 0..7
//  20-25  the three characters, two upper-case hex digits each
//  26-27  bit-error figure, right-aligned
// A word whose time, channel or preamble cannot be written in its columns is
// dropped (a wrong time or channel would be worse than a missing word); a
// bit-error figure outside 0..48 is clamped to that range.

#include "engine/Demodulator.h"

#include <array>
#include <cstddef>
#include <optional>

namespace aledec {

constexpr std::size_t kLineChars = 27;
constexpr std::size_t kLineBytes = kLineChars + 1; // with the CR
using DecodeLine = std::array<char, kLineBytes>;

// The time of a sample: startTime + sampleIndex / sampleRate.
double sampleTime(double startTime, int64_t sampleIndex, double sampleRate);

// The line for word at the given time, or nothing when the word cannot be
// written (time or channel outside its columns, channel not below
// channelCount, preamble outside 0..7).
std::optional<DecodeLine> formatDecodeLine(const DecodedWord &word, double time, std::size_t channelCount);

} // namespace aledec
