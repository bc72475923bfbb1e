// Reading an opened recording block by block, and closing it.
#include "RecordingTestSupport.h"
#include "core/Errors.h"
#include "recording/RecordingFileClass.h"

#include <gtest/gtest.h>
#include <memory>

namespace ale {
namespace {

// A file of 2.5 one-second blocks of 1,000 bytes after a 3,000-byte header,
// its stream standing at the first sample.
class ByteAccessTest : public ::testing::Test {
protected:
    static constexpr int kHeader = 3000;
    static constexpr int kSecond = 1000;

    void SetUp() override {
        QByteArray bytes(kHeader + 2500, '\0');
        // The pattern repeats after 251 bytes, which does not divide the block length, so
        // neighbouring blocks differ: byte 3000 holds 239 and byte 4000 holds 235. A read from the
        // wrong block therefore shows.
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i % 251);
        contents = bytes;
        rec.ReadStream = std::make_shared<QFile>(folder.write(QStringLiteral("rec.bin"), bytes));
        ASSERT_TRUE(rec.ReadStream->open(QIODevice::ReadOnly));
        ASSERT_TRUE(rec.ReadStream->seek(kHeader));
    }

    test::TempFolder folder;
    QByteArray contents;
    test::RecordingSetup setup;
    // Members are initialised in declaration order, so this must stay below the setup it is made
    // from.
    RecordingFileClass rec = setup.recording();
};

TEST_F(ByteAccessTest, FullFullShortThenEmptyBlocks) {
    std::vector<QByteArray> blocks;
    for (int i = 0; i < 5; ++i) {
        const std::optional<QByteArray> block = rec.ReadBytes(kSecond);
        // The end of the file is an empty block, not a missing value: the 2,500 bytes come as
        // 1,000, 1,000, 500, 0 and 0.
        ASSERT_TRUE(block.has_value());
        blocks.push_back(*block);
    }
    EXPECT_EQ(blocks[0], contents.mid(kHeader, kSecond));
    EXPECT_EQ(blocks[1], contents.mid(kHeader + kSecond, kSecond));
    EXPECT_EQ(blocks[2], contents.mid(kHeader + 2 * kSecond, 500));
    EXPECT_TRUE(blocks[3].isEmpty());
    EXPECT_TRUE(blocks[4].isEmpty());
    EXPECT_EQ(rec.mb, blocks[4]);
    EXPECT_TRUE(rec.AtEndofFile());
}

TEST_F(ByteAccessTest, EachReadMakesANewBlockKeptInMb) {
    const QByteArray first = *rec.ReadBytes(kSecond);
    const QByteArray second = *rec.ReadBytes(kSecond);
    EXPECT_EQ(rec.mb, second);
    EXPECT_EQ(first, contents.mid(kHeader, kSecond)); // the caller's block keeps its contents
    EXPECT_TRUE(rec.ReadBytes(0)->isEmpty());
    // A read of zero bytes still replaces mb, with an empty block.
    EXPECT_TRUE(rec.mb->isEmpty());
    EXPECT_TRUE(rec.ReadBytes(-5)->isEmpty());
}

TEST_F(ByteAccessTest, ReadAtPositionThenReadOn) {
    // The position counts from the start of the file, not from the first sample, and the stream
    // stays behind the bytes read, so the next read starts at 110.
    EXPECT_EQ(rec.ReadBytesAtPosition(10, 100), contents.mid(100, 10));
    EXPECT_EQ(*rec.ReadBytes(5), contents.mid(110, 5));
    EXPECT_EQ(rec.mb, contents.mid(110, 5));
    EXPECT_THROW(rec.ReadBytesAtPosition(10, -1), IoError);
}

TEST_F(ByteAccessTest, ReturnBytesAdvancesWithoutTouchingMb) {
    rec.ReadBytes(1);
    const QByteArray bytes = rec.ReturnBytes(4);
    EXPECT_EQ(bytes, contents.mid(kHeader + 1, 4));
    EXPECT_EQ(rec.mb, contents.mid(kHeader, 1));
    EXPECT_EQ(rec.ReadStream->pos(), kHeader + 5);
    // The count is limited to what is left: the file has 5,500 bytes and the stream stands at
    // 3,005, which leaves 2,495.
    EXPECT_EQ(rec.ReturnBytes(UINT64_MAX).size(), 2495);
}

TEST_F(ByteAccessTest, CloseTwiceKeepsTheClosedStream) {
    rec.CloseFile();
    rec.CloseFile();
    ASSERT_NE(rec.ReadStream, nullptr);
    EXPECT_FALSE(rec.ReadStream->isOpen());
    // A closed stream gives IoError, whereas a recording that never had a stream gives NilObject.
    EXPECT_THROW(rec.ReadBytes(10), IoError);
}

TEST(ByteAccess, WithoutAStreamOnlyCloseSucceeds) {
    test::RecordingSetup setup;
    RecordingFileClass rec = setup.recording();
    rec.CloseFile();
    EXPECT_THROW(rec.ReadBytes(1), NilObject);
    EXPECT_THROW(rec.ReadBytesAtPosition(1, 0), NilObject);
    EXPECT_THROW(rec.AtEndofFile(), NilObject);
    EXPECT_THROW(rec.ReturnBytes(1), NilObject);
}

} // namespace
} // namespace ale
