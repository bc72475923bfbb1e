/*
 * Cuts text by 1-based position and reads numbers from the cut.
 */
#include "recording/NameText.h"

#include "core/NumberText.h"

#include <algorithm>

namespace ale {

QStringView charsAt(QStringView text, int64_t start, int64_t count) {
    const int64_t size = text.size();
    if (count < 1 || start < 1 || start > size)
        return {};
    const int64_t first = start - 1;
    // Comparing with size - first avoids the sum start + count, which could overflow. Size 10,
    // start 8, count 5 gives 3 characters.
    return text.mid(first, std::min(count, size - first));
}

double numberAt(QStringView text, int64_t start, int64_t count) {
    return readNumber(charsAt(text, start, count));
}

int64_t wholeNumberAt(QStringView text, int64_t start, int64_t count) {
    return toInt64(numberAt(text, start, count));
}

} // namespace ale
