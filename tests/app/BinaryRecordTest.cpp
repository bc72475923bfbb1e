/*
 * Checks that the writer and the reader of binary records agree on one little-endian layout, in
 * which a string is a length byte followed by its bytes. The record holds no type marks, so values
 * must be read in the order they were written. A failed read is sticky: later reads fail too, even
 * when bytes remain.
 */
#include "app/BinaryRecord.h"

#include <gtest/gtest.h>

namespace ale {
namespace {

TEST(BinaryRecord, WritesLittleEndianAndReadsBack) {
    BinaryWriter out;
    out.low32(-5);
    out.u32(0x01020304u);
    out.f64(37.5);
    out.boolean(true);
    out.shortString("QTH");
    const QByteArray &bytes = out.bytes();
    ASSERT_EQ(bytes.size(), 4 + 4 + 8 + 1 + 4);
    EXPECT_EQ(bytes.mid(0, 4), QByteArray("\xFB\xFF\xFF\xFF", 4));
    EXPECT_EQ(bytes.mid(4, 4), QByteArray("\x04\x03\x02\x01", 4));
    EXPECT_EQ(bytes.mid(8, 8), QByteArray("\x00\x00\x00\x00\x00\xC0\x42\x40", 8));

    BinaryReader in(bytes);
    EXPECT_EQ(in.i32(), -5);
    EXPECT_EQ(in.u32(), 0x01020304u);
    EXPECT_EQ(in.f64(), 37.5);
    EXPECT_EQ(in.boolean(), true);
    EXPECT_EQ(in.shortString(), QByteArray("QTH"));
    EXPECT_FALSE(in.failed());
    // All 21 bytes are used up, so one more read must fail and set the flag.
    EXPECT_EQ(in.u8(), std::nullopt);
    EXPECT_TRUE(in.failed());
}

TEST(BinaryRecord, SignedAndUnsignedReadsOfTheSameBytes) {
    const QByteArray bytes("\xFB\xFF\xFF\xFF", 4);
    EXPECT_EQ(BinaryReader(bytes).i32(), -5);
    EXPECT_EQ(BinaryReader(bytes).u32(), 4294967291u);
}

TEST(BinaryRecord, AnyNonZeroByteIsTrue) {
    BinaryReader in(QByteArray("\x00\x01\x7F", 3));
    EXPECT_EQ(in.boolean(), false);
    EXPECT_EQ(in.boolean(), true);
    EXPECT_EQ(in.boolean(), true);
}

TEST(BinaryRecord, ShortReadFailsForGood) {
    // A string whose length byte promises more than is left.
    BinaryReader in(QByteArray("\x05"
                               "ab"
                               "\x01\x02\x03\x04",
                               7));
    // The length 5 takes the two letters and three of the bytes behind them. That leaves one of
    // seven bytes, too few for a 32-bit value.
    EXPECT_EQ(in.shortString(), QByteArray("ab\x01\x02\x03"));
    EXPECT_EQ(in.position(), 6);
    EXPECT_EQ(in.u32(), std::nullopt); // one byte left
    EXPECT_TRUE(in.failed());
    EXPECT_EQ(in.u8(), std::nullopt); // sticky even though a byte remains
    EXPECT_FALSE(in.skip(0));

    BinaryReader cut(QByteArray("\x09"
                                "abc",
                                4));
    EXPECT_EQ(cut.shortString(), std::nullopt);
    EXPECT_EQ(BinaryReader(QByteArray()).f64(), std::nullopt);
}

TEST(BinaryRecord, OverLongStringIsCutSoTheLengthByteMatches) {
    BinaryWriter out;
    out.shortString(QByteArray(300, 'a'));
    // One length byte plus 255 characters. Uncut, 300 would be stored as 44 and the reader would
    // lose its place.
    ASSERT_EQ(out.bytes().size(), 256);
    EXPECT_EQ(static_cast<uint8_t>(out.bytes().at(0)), 255);
}

} // namespace
} // namespace ale
