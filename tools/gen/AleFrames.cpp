// Word sequences of ALE calls, soundings and messages.
#include "AleFrames.h"

#include "codec/AleWord.h"

namespace alegen {

using namespace aledec::codec;

namespace {

// Cuts text into words of three characters padded with fill; the first word
// under firstPreamble, then DATA and REP alternating.
std::vector<uint32_t> wordsOf(int firstPreamble, std::string_view text, char fill) {
    std::string padded(text);
    // Even empty text yields one word, so the result is never empty; callWords relies on this when
    // it takes to.front().
    if (padded.empty())
        padded = std::string(3, fill);
    while (padded.size() % 3 != 0)
        padded += fill;
    std::vector<uint32_t> words;
    for (size_t i = 0; i < padded.size(); i += 3) {
        const size_t index = i / 3;
        // Parity of the index picks the preamble: "ABCDEFG" with fill '@' becomes ABC under
        // firstPreamble, DEF under DATA and G@@ under REP.
        const int preamble = index == 0 ? firstPreamble : (index % 2 == 1 ? DATA : REP);
        words.push_back(
            packWord(preamble, uint8_t(padded[i]), uint8_t(padded[i + 1]), uint8_t(padded[i + 2])));
    }
    return words;
}

void append(std::vector<uint32_t> &to, const std::vector<uint32_t> &words) {
    to.insert(to.end(), words.begin(), words.end());
}

} // namespace

std::vector<uint32_t> addressWords(int firstPreamble, std::string_view address) {
    return wordsOf(firstPreamble, address, '@');
}

std::vector<uint32_t> messageWords(std::string_view text) { return wordsOf(CMD, text, ' '); }

std::vector<uint32_t> callWords(const CallSpec &call) {
    std::vector<uint32_t> words;
    const std::vector<uint32_t> to = addressWords(TO, call.to);
    // Only the address's first word is repeated here, whatever the address length; a count of zero
    // or less adds nothing and the call starts with the full address.
    for (int i = 0; i < call.scanWords; ++i)
        words.push_back(to.front());
    append(words, to);
    append(words, to);
    // The middle words go in as they are, so the caller must already have packed them with their
    // preambles, for instance through messageWords.
    append(words, call.middle);
    append(words, addressWords(call.concludeWithTis ? TIS : TWAS, call.from));
    return words;
}

std::vector<uint32_t> soundingWords(std::string_view from, int repeats, bool withTis) {
    std::vector<uint32_t> words;
    // The address is built once and appended whole, so each repetition starts again with the TIS
    // or TWAS word, even where the previous one ended in DATA or REP.
    const std::vector<uint32_t> address = addressWords(withTis ? TIS : TWAS, from);
    for (int i = 0; i < repeats; ++i)
        append(words, address);
    return words;
}

} // namespace alegen
