/*
 * Reads numbers and text out of fixed byte arrays through ByteView. One test checks values and
 * byte order, the other that a read reaching past either end throws ByteRangeError.
 */
#include "core/ByteView.h"

#include <cstring>
#include <gtest/gtest.h>
#include <limits>

using namespace ale;

TEST(ByteView, ReadsLittleEndianValues) {
    const uint8_t bytes[] = {0x52, 0x49, 0x46, 0x46, 0x01, 0x02, 0x03, 0x04,
                             0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0x3F};
    const ByteView v(bytes, sizeof bytes);
    EXPECT_EQ(v.fourCC(0), "RIFF");
    EXPECT_EQ(v.u8(4), 0x01);
    EXPECT_EQ(v.u16(4), 0x0201);
    EXPECT_EQ(v.u32(4), 0x04030201u);
    EXPECT_EQ(v.u64(0), 0x0403020146464952ull);
    EXPECT_EQ(v.i16(8), -1);
    // Three bytes are sign-extended: FF FF FF gives -1, while FF FF 7F from offset 9 has its top
    // bit clear and stays positive.
    EXPECT_EQ(v.i24(8), -1);
    EXPECT_EQ(v.i24(9), 0x7FFFFF);
    EXPECT_EQ(v.i32(8), 0x7FFFFFFF);
    EXPECT_FLOAT_EQ(v.f32(12), 1.0f);
    double d = -2.5;
    uint8_t raw[8];
    std::memcpy(raw, &d, 8);
    EXPECT_DOUBLE_EQ(ByteView(raw, 8).f64(0), -2.5);
    EXPECT_EQ(ByteView(QByteArray("abcdef")).sub(2, 3).text(0, 3), "cde");
}

TEST(ByteView, RefusesEveryReadOutside) {
    const uint8_t bytes[8] = {};
    const ByteView v(bytes, sizeof bytes);
    const int64_t big = std::numeric_limits<int64_t>::max();
    EXPECT_NO_THROW(v.u64(0));
    EXPECT_NO_THROW(v.u32(4));
    EXPECT_THROW(v.u32(5), ByteRangeError);
    EXPECT_THROW(v.u64(1), ByteRangeError);
    EXPECT_THROW(v.u8(8), ByteRangeError);
    EXPECT_THROW(v.u8(-1), ByteRangeError);
    // An end worked out as offset plus size would overflow here, even for big - 1 plus 2, so the
    // bounds check has to hold without that sum.
    EXPECT_THROW(v.u16(big), ByteRangeError);
    EXPECT_THROW(v.u16(big - 1), ByteRangeError);
    EXPECT_THROW(v.text(2, -1), ByteRangeError);
    EXPECT_THROW(v.text(0, 9), ByteRangeError);
    EXPECT_THROW(v.sub(4, big), ByteRangeError);
    EXPECT_THROW(ByteView().u8(0), ByteRangeError);
    EXPECT_FALSE(v.contains(big, big));
}
