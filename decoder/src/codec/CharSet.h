#pragma once
// ALE character sets: basic 38 (A-Z, 0-9, "@", "?": addresses) and expanded 64
// (0x20-0x5F: message display text). Characters are 7-bit codes.
//
// A CMD word's first character tells what it starts: one of the 64 starts
// message display text; a lower-case one (0x60-0x7E, outside the 64) a
// command whose data may be any 7-bit codes; a control code nothing.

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

constexpr bool leadsMessageText(uint8_t first) { return inExpanded64(first); }
constexpr bool leadsDataCommand(uint8_t first) { return first >= 0x60 && first <= 0x7E; }

// A CMD word's characters: message text all of the 64; a data command any
// after its first.
constexpr bool commandCharacters(const uint8_t (&chars)[3]) {
    return leadsDataCommand(chars[0]) || (leadsMessageText(chars[0]) && allInExpanded64(chars));
}

} // namespace aledec::codec
