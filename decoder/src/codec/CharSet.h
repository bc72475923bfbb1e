#pragma once
// ALE character sets: basic 38 (A-Z, 0-9, "@", "?": addresses) and expanded 64
// (0x20-0x5F: message display text). Characters are 7-bit codes.

#include <cstdint>

namespace aledec::codec {

constexpr bool inBasic38(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '@' || c == '?';
}
constexpr bool inExpanded64(uint8_t c) { return c >= 0x20 && c <= 0x5F; }

constexpr bool allInBasic38(const uint8_t (&chars)[3]) {
    return inBasic38(chars[0]) && inBasic38(chars[1]) && inBasic38(chars[2]);
}
constexpr bool allInExpanded64(const uint8_t (&chars)[3]) {
    return inExpanded64(chars[0]) && inExpanded64(chars[1]) && inExpanded64(chars[2]);
}

} // namespace aledec::codec
