/*
 * Reads fixed-size values and text out of a block of memory that the view points to but does not
 * own. The reads, text copies and sub-views all test their range with contains before touching a
 * byte, and throw ByteRangeError when it fails. The integer and floating-point readers share
 * readLE, which assembles the value byte by byte, so neither alignment nor the machine's own byte
 * order matters.
 */
#include "core/ByteView.h"

#include <cstring>

namespace ale {

bool ByteView::contains(int64_t offset, int64_t length) const {
    if (offset < 0 || length < 0)
        return false;
    // Both values are non-negative here, so their unsigned sum cannot wrap; a signed sum could
    // overflow.
    const uint64_t end = static_cast<uint64_t>(offset) + static_cast<uint64_t>(length);
    return end >= static_cast<uint64_t>(offset) && end <= size_;
}

uint64_t ByteView::readLE(int64_t offset, int bytes) const {
    if (!contains(offset, bytes))
        throw ByteRangeError("read of " + std::to_string(bytes) + " bytes at " + std::to_string(offset) +
                             " outside a block of " + std::to_string(size_));
    uint64_t value = 0;
    // Starts at the highest address, the most significant byte: bytes 34 12 give 0x12, then
    // 0x1234.
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | data_[offset + i];
    return value;
}

uint8_t ByteView::u8(int64_t offset) const { return static_cast<uint8_t>(readLE(offset, 1)); }
uint16_t ByteView::u16(int64_t offset) const { return static_cast<uint16_t>(readLE(offset, 2)); }
uint32_t ByteView::u32(int64_t offset) const { return static_cast<uint32_t>(readLE(offset, 4)); }
uint64_t ByteView::u64(int64_t offset) const { return readLE(offset, 8); }

int32_t ByteView::i24(int64_t offset) const {
    const uint32_t v = static_cast<uint32_t>(readLE(offset, 3));
    // Moves bit 23 into the sign bit, then shifts back with sign extension: FF FF FF becomes
    // 0xFFFFFF00 and then -1.
    return static_cast<int32_t>(v << 8) >> 8;
}

float ByteView::f32(int64_t offset) const {
    const uint32_t bits = u32(offset);
    float value;
    // Copies the bit pattern unchanged; a cast would convert the number instead.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double ByteView::f64(int64_t offset) const {
    const uint64_t bits = u64(offset);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string ByteView::fourCC(int64_t offset) const { return text(offset, 4); }

std::string ByteView::text(int64_t offset, int64_t length) const {
    if (!contains(offset, length))
        throw ByteRangeError("text of " + std::to_string(length) + " bytes at " + std::to_string(offset) +
                             " outside a block of " + std::to_string(size_));
    return std::string(reinterpret_cast<const char *>(data_ + offset), static_cast<std::size_t>(length));
}

ByteView ByteView::sub(int64_t offset, int64_t length) const {
    if (!contains(offset, length))
        throw ByteRangeError("sub-block outside the block");
    // Shares the same memory, so the sub-view is valid only as long as the original bytes are.
    return ByteView(data_ + offset, static_cast<std::size_t>(length));
}

} // namespace ale
