/*
 * Appends lines up to the capacity and hands them out from the front as packed records, keeping a
 * running count of those refused.
 */
#include "engine/LineQueue.h"

#include <algorithm>
#include <cstring>

namespace aledec {

std::size_t LineQueue::push(std::span<const DecodeLine> lines) {
    const std::size_t room = capacity_ > lines_.size() ? capacity_ - lines_.size() : 0;
    const std::size_t taken = std::min(room, lines.size());
    lines_.insert(lines_.end(), lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(taken));
    refused_ += lines.size() - taken;
    return taken;
}

std::size_t LineQueue::pull(char *buffer, std::size_t capacity) {
    // Division drops a partial line: with 60 bytes, two lines or 56 bytes are written.
    const std::size_t count = std::min(lines_.size(), capacity / kLineBytes);
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(buffer + i * kLineBytes, lines_[i].data(), kLineBytes);
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(count));
    return count * kLineBytes;
}

} // namespace aledec
