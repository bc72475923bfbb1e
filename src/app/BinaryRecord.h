#pragma once
// Little-endian binary records: a writer that appends typed values to a byte
// buffer, and a reader that takes them back in the same order. The reader is
// sticky: once a value does not fit in the bytes that are left, it and every
// later read report failure and leave their targets untouched, so a short or
// damaged record never yields invented values.

#include "core/ByteView.h"

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <utility>

namespace ale {

class BinaryWriter {
public:
    void u8(uint8_t value);
    void u32(uint32_t value);
    // The low 32 bits of value, two's complement.
    void low32(int64_t value) { u32(static_cast<uint32_t>(static_cast<uint64_t>(value))); }
    void f64(double value);
    void boolean(bool value) { u8(value ? 1 : 0); }
    void zeros(int count);
    // One length byte, then the bytes; more than 255 bytes are cut to 255.
    void shortString(const QByteArray &bytes);

    const QByteArray &bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

class BinaryReader {
public:
    // Keeps its own (shared) copy of the bytes, so any buffer may be passed.
    explicit BinaryReader(QByteArray bytes) : bytes_(std::move(bytes)), view_(bytes_) {}

    // Each returns nothing once the record has run out.
    std::optional<uint8_t> u8();
    std::optional<uint32_t> u32();
    std::optional<int32_t> i32();
    std::optional<double> f64();
    std::optional<bool> boolean(); // any byte other than 0 is true
    std::optional<QByteArray> shortString();
    bool skip(int64_t count);

    bool failed() const { return failed_; }
    int64_t position() const { return pos_; }

private:
    // True (and advances) when count bytes are left; otherwise fails for good.
    bool take(int64_t count, int64_t &at);

    QByteArray bytes_;
    ByteView view_;
    int64_t pos_ = 0;
    bool failed_ = false;
};

} // namespace ale
