#pragma once
// Word sequences of ALE transmissions as the standard sends them. Every word is
// a 24-bit ALE word (codec/AleWord.h); the words of one transmission are sent
// back to back, 392 ms apart.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace alegen {

// An address as words: padded at its end with "@" to whole words of three
// characters, the first word under firstPreamble, the following ones DATA,
// REP, DATA, … Characters are taken as 7-bit codes; an empty address gives "@@@".
std::vector<uint32_t> addressWords(int firstPreamble, std::string_view address);

// Message text (automatic message display) as words: a CMD word, then DATA,
// REP, … padded with blanks.
std::vector<uint32_t> messageWords(std::string_view text);

struct CallSpec {
    std::string to;               // called address
    std::string from;             // caller's address
    int scanWords = 0;            // TO words of the called address's first three characters
    std::vector<uint32_t> middle; // words between the leading call and the conclusion (CMD, messages)
    bool concludeWithTis = true;  // TIS (response wanted) or TWAS
};

// Scanning call: TO (first 3 chars) × scanWords, the full TO address twice,
// middle words, then TIS or TWAS with the caller's full address.
std::vector<uint32_t> callWords(const CallSpec &call);

// Sounding: the caller's full address under TWAS or TIS, repeated.
std::vector<uint32_t> soundingWords(std::string_view from, int repeats, bool withTis);

} // namespace alegen
