#pragma once
// A bounds-checked little-endian view over a block of bytes, used for every
// header read. A read outside the block throws ByteRangeError.

#include "core/Errors.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <string>

namespace ale {

class ByteView {
public:
    ByteView() = default;
    ByteView(const uint8_t *data, std::size_t size) : data_(data), size_(size) {}
    explicit ByteView(const QByteArray &bytes)
        : data_(reinterpret_cast<const uint8_t *>(bytes.constData())),
          size_(static_cast<std::size_t>(bytes.size())) {}

    std::size_t size() const { return size_; }
    const uint8_t *data() const { return data_; }
    // True when [offset, offset + length) lies inside the block.
    bool contains(int64_t offset, int64_t length) const;

    uint8_t u8(int64_t offset) const;
    uint16_t u16(int64_t offset) const;
    uint32_t u32(int64_t offset) const;
    uint64_t u64(int64_t offset) const;
    int8_t i8(int64_t offset) const { return static_cast<int8_t>(u8(offset)); }
    int16_t i16(int64_t offset) const { return static_cast<int16_t>(u16(offset)); }
    int32_t i24(int64_t offset) const;
    int32_t i32(int64_t offset) const { return static_cast<int32_t>(u32(offset)); }
    int64_t i64(int64_t offset) const { return static_cast<int64_t>(u64(offset)); }
    float f32(int64_t offset) const;
    double f64(int64_t offset) const;
    // Four bytes as a chunk id, e.g. "RIFF".
    std::string fourCC(int64_t offset) const;
    // length bytes as a Latin-1 string.
    std::string text(int64_t offset, int64_t length) const;
    // A sub-view; throws when it does not fit.
    ByteView sub(int64_t offset, int64_t length) const;

private:
    uint64_t readLE(int64_t offset, int bytes) const;

    const uint8_t *data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace ale
