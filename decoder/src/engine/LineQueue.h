#pragma once
// The bounded queue of decode lines waiting to be pulled. When full, newer
// lines are refused (and counted) so the lines already waiting keep their
// order and memory stays bounded. Not thread-safe: the engine guards it.

#include "engine/LineFormat.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>

// Tells a fortified build (_FORTIFY_SOURCE=3) that the function writes at
// most argument `size` bytes to the buffer of argument `buffer`, so that the
// copies into it are checked against that size.
#if __has_cpp_attribute(gnu::access)
#define ALEDEC_WRITES_AT_MOST(buffer, size) [[gnu::access(write_only, buffer, size)]]
#else
#define ALEDEC_WRITES_AT_MOST(buffer, size)
#endif

namespace aledec {

class LineQueue {
public:
    explicit LineQueue(std::size_t capacityLines) : capacity_(capacityLines) {}

    // Appends lines in order until the queue is full; returns how many were taken.
    std::size_t push(std::span<const DecodeLine> lines);
    // Copies whole lines, oldest first, while they fit in capacity bytes;
    // returns the bytes written. The buffer is the caller's (argument 1 is
    // the object): a fortified build checks every copy into it.
    ALEDEC_WRITES_AT_MOST(2, 3) std::size_t pull(char *buffer, std::size_t capacity);
    void clear() { lines_.clear(); }

    std::size_t size() const { return lines_.size(); }
    uint64_t refused() const { return refused_; }

private:
    std::size_t capacity_;
    std::deque<DecodeLine> lines_;
    uint64_t refused_ = 0;
};

} // namespace aledec
