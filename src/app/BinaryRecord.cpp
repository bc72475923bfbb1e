/*
 * Writes and reads binary records made of numbers, zero bytes and strings with a length byte in
 * front. The writer appends to one buffer. The reader moves a position through a view, and its
 * reads all pass through take, directly or by way of u8. The first read that does not fit marks
 * the reader as failed, and later reads then give nothing, so no field is taken from a wrong
 * position.
 */
#include "app/BinaryRecord.h"

#include <bit>

namespace ale {

void BinaryWriter::u8(uint8_t value) { bytes_.append(static_cast<char>(value)); }

void BinaryWriter::u32(uint32_t value) {
    // Lowest byte first, whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
        u8(static_cast<uint8_t>(value >> shift));
}

void BinaryWriter::f64(double value) {
    const auto bits = std::bit_cast<uint64_t>(value);
    for (int shift = 0; shift < 64; shift += 8)
        u8(static_cast<uint8_t>(bits >> shift));
}

void BinaryWriter::zeros(int count) { bytes_.append(count, '\0'); }

// One byte counts to 255 at most, so longer input is cut: 300 bytes become the length 255 and the
// first 255 bytes.
void BinaryWriter::shortString(const QByteArray &bytes) {
    // The length byte always equals the bytes that follow it.
    const QByteArray kept = bytes.left(255);
    u8(static_cast<uint8_t>(kept.size()));
    bytes_.append(kept);
}

bool BinaryReader::take(int64_t count, int64_t &at) {
    // Tested before anything moves: on failure the position and at keep their values.
    if (failed_ || count < 0 || !view_.contains(pos_, count)) {
        failed_ = true;
        return false;
    }
    at = pos_;
    pos_ += count;
    return true;
}

std::optional<uint8_t> BinaryReader::u8() {
    int64_t at = 0;
    if (!take(1, at))
        return std::nullopt;
    return view_.u8(at);
}

std::optional<uint32_t> BinaryReader::u32() {
    int64_t at = 0;
    if (!take(4, at))
        return std::nullopt;
    return view_.u32(at);
}

std::optional<int32_t> BinaryReader::i32() {
    int64_t at = 0;
    if (!take(4, at))
        return std::nullopt;
    return view_.i32(at);
}

std::optional<double> BinaryReader::f64() {
    int64_t at = 0;
    if (!take(8, at))
        return std::nullopt;
    return view_.f64(at);
}

std::optional<bool> BinaryReader::boolean() {
    const auto byte = u8();
    if (!byte)
        return std::nullopt;
    return *byte != 0;
}

std::optional<QByteArray> BinaryReader::shortString() {
    const auto length = u8();
    int64_t at = 0;
    // If fewer bytes remain than the length byte announces, the whole read fails; no shortened
    // string is returned.
    if (!length || !take(*length, at))
        return std::nullopt;
    // This constructor copies the bytes, so the result does not depend on the view's memory.
    return QByteArray(reinterpret_cast<const char *>(view_.data() + at), *length);
}

bool BinaryReader::skip(int64_t count) {
    int64_t at = 0;
    return take(count, at);
}

} // namespace ale
