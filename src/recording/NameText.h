#pragma once
// Reading values out of recording file names: characters at 1-based
// positions (cut at the end of the text, empty past it or for a count below
// 1) and their numeric value (the number the text begins with, 0 when none).

#include <QStringView>
#include <cstdint>

namespace ale {

QStringView charsAt(QStringView text, int64_t start, int64_t count);

// The numeric value of the characters at start..start+count-1.
double numberAt(QStringView text, int64_t start, int64_t count);

// The same, truncated toward zero (saturating) to an integer: a date part.
int64_t wholeNumberAt(QStringView text, int64_t start, int64_t count);

} // namespace ale
