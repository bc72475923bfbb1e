// Word sequences of generated ALE transmissions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AleFrames.h"
#include "codec/AleWord.h"

using namespace alegen;
using namespace aledec::codec;

namespace {

// "TO ABC" style text of each word.
std::vector<std::string> describe(const std::vector<uint32_t> &words) {
    std::vector<std::string> out;
    // Shows the three characters raw, so padding and control characters appear in the expected
    // texts as they were packed.
    for (uint32_t w : words) {
        const WordFields f = unpackWord(w);
        out.push_back(std::string(preambleName(f.preamble)) + " " + char(f.chars[0]) + char(f.chars[1]) +
                      char(f.chars[2]));
    }
    return out;
}

using Texts = std::vector<std::string>;

} // namespace

TEST(GenFrames, AddressesArePaddedAndExtended) {
    EXPECT_EQ(describe(addressWords(TO, "ABC")), (Texts{"TO ABC"}));
    EXPECT_EQ(describe(addressWords(TO, "AB")), (Texts{"TO AB@"}));
    // Eight characters are cut into ABC, DEF and GH, and the last is filled with @. After the
    // first word the preambles alternate between DATA and REP.
    EXPECT_EQ(describe(addressWords(TIS, "ABCDEFGH")), (Texts{"TIS ABC", "DATA DEF", "REP GH@"}));
    EXPECT_EQ(describe(addressWords(TWAS, "ABCDEFG")), (Texts{"TWAS ABC", "DATA DEF", "REP G@@"}));
    EXPECT_EQ(describe(addressWords(TO, "123456789012345")),
              (Texts{"TO 123", "DATA 456", "REP 789", "DATA 012", "REP 345"}));
    // An empty address still yields one word, made of padding alone.
    EXPECT_EQ(describe(addressWords(TO, "")), (Texts{"TO @@@"}));
}

TEST(GenFrames, CallsAndSoundings) {
    CallSpec call;
    call.to = "ABCDE";
    call.from = "XYZ";
    call.scanWords = 3;
    call.middle = {lqaWord(0, 3, 20, 5)};
    const auto words = callWords(call);
    // Three scan words carry only the first three characters, then the whole address (TO ABC, DATA
    // DE@) is sent twice, which is why four TO ABC stand in a row. The link-quality values 0, 3,
    // 20 and 5 pack as bits 0 011 10100 00101, cut into sevens: 0x1D and 0x05.
    const Texts expected{"TO ABC", "TO ABC",   "TO ABC",        "TO ABC", "DATA DE@",
                         "TO ABC", "DATA DE@", "CMD a\x1D\x05", "TIS XYZ"};
    EXPECT_EQ(describe(words), expected);

    call.concludeWithTis = false;
    call.middle.clear();
    call.scanWords = 0;
    // Without scan words the sequence starts at the doubled address, and the closing word becomes
    // TWAS.
    EXPECT_EQ(describe(callWords(call)), (Texts{"TO ABC", "DATA DE@", "TO ABC", "DATA DE@", "TWAS XYZ"}));

    EXPECT_EQ(describe(soundingWords("KL1", 2, false)), (Texts{"TWAS KL1", "TWAS KL1"}));
    EXPECT_EQ(describe(soundingWords("KL12", 1, true)), (Texts{"TIS KL1", "DATA 2@@"}));
    // Message text is padded with a space where addresses take @.
    EXPECT_EQ(describe(messageWords("HELLO")), (Texts{"CMD HEL", "DATA LO "}));
}
