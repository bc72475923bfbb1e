// Walking the chunks of a RIFF/WAVE header block.
#include "recording/RiffChunks.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace ale {
namespace {

// Small RIFF blocks are built in memory and searched for a chunk id, and the offsets found are
// compared with sums worked out by hand. The size field and the bytes really placed are kept
// apart, so a chunk can promise more than the block holds. A second table then checks how a
// declared size is weighed against the length of the file, which is the step that gives meaning to
// the raw size the search returns.
struct Chunk {
    std::string id;
    uint32_t size;    // size field written
    int bytesWritten; // data bytes actually placed (pad byte added after an odd count)
};

// Writes the low byte first whatever the byte order of the host: 26 becomes 1A 00 00 00.
QByteArray le32(uint32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

QByteArray riff(const std::string &container, const std::vector<Chunk> &chunks) {
    // The container size is left at 0, so the search has to be bounded by the block and not by
    // this field.
    QByteArray out = QByteArray::fromStdString(container) + le32(0) + "WAVE";
    for (const Chunk &c : chunks) {
        out += QByteArray::fromStdString(c.id) + le32(c.size) + QByteArray(c.bytesWritten, 'x');
        // The pad byte follows the bytes placed, not the size field. A "JUNK" chunk of 3 bytes
        // takes 8 + 3 + 1 = 12 in all.
        if (c.bytesWritten % 2)
            out += '\0';
    }
    return out;
}

struct Case {
    const char *what;
    QByteArray header;
    const char *id;
    // Counted from the start of the block to the chunk's first data byte; empty where the search
    // must find nothing.
    std::optional<int64_t> dataOffset;
};

TEST(RiffChunks, FindsChunksInsideTheBlockOnly) {
    // The sums add the 12-byte RIFF head, each earlier chunk with its 8-byte head and padding, and
    // the head of the chunk sought: 12 + 24 + 8 = 44. With a size of 0xFFFFFFFF, 32-bit arithmetic
    // would wrap and land back inside the block, so that row needs wider sums. The literals with
    // zero bytes are given an explicit length of 20, as they would otherwise end at the first
    // zero.
    const Case cases[] = {
        {"data after fmt", riff("RIFF", {{"fmt ", 16, 16}, {"data", 100, 0}}), "data", 12 + 24 + 8},
        {"data after a LIST chunk", riff("RIFF", {{"fmt ", 16, 16}, {"LIST", 26, 26}, {"data", 8, 0}}),
         "data", 12 + 24 + 34 + 8},
        {"odd chunk padded", riff("RIFF", {{"fmt ", 18, 18}, {"JUNK", 3, 3}, {"data", 0, 0}}), "data",
         12 + 26 + 12 + 8},
        {"RF64 container", riff("RF64", {{"ds64", 28, 28}, {"fmt ", 16, 16}, {"data", 0xFFFFFFFF, 0}}),
         "data", 12 + 36 + 24 + 8},
        {"first of two", riff("RIFF", {{"data", 2, 2}, {"data", 2, 2}}), "data", 20},
        {"missing", riff("RIFF", {{"fmt ", 16, 16}}), "data", std::nullopt},
        {"ids compared exactly", riff("RIFF", {{"DATA", 2, 2}}), "data", std::nullopt},
        {"size runs past the block", riff("RIFF", {{"fmt ", 4000, 16}, {"data", 0, 0}}), "data",
         std::nullopt},
        {"largest size field", riff("RIFF", {{"JUNK", 0xFFFFFFFF, 4}, {"data", 0, 0}}), "data", std::nullopt},
        {"chunk header cut by the block end", riff("RIFF", {{"fmt ", 16, 16}}) + "dat", "data", std::nullopt},
        {"not WAVE", QByteArray("RIFF\0\0\0\0AVI data\0\0\0\0", 20), "data", std::nullopt},
        {"not RIFF", QByteArray("RIFX\0\0\0\0WAVEdata\0\0\0\0", 20), "data", std::nullopt},
        {"shorter than a RIFF header", QByteArray("RIFF"), "data", std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<RiffChunk> found = findRiffChunk(ByteView(c.header), c.id);
        // An ASSERT, because the offsets below can be compared only when both sides hold a value.
        ASSERT_EQ(found.has_value(), c.dataOffset.has_value()) << c.what;
        if (found) {
            EXPECT_EQ(found->dataOffset, *c.dataOffset) << c.what;
            EXPECT_EQ(found->headerOffset, *c.dataOffset - 8) << c.what;
        }
    }
}

TEST(RiffChunks, ReportsTheSizeFieldAsWritten) {
    // In RF64 a 32-bit size of all ones means that the real size stands in "ds64". The search
    // hands the value on unchanged and leaves that reading to its caller.
    const QByteArray header = riff("RF64", {{"ds64", 28, 28}, {"data", 0xFFFFFFFF, 0}});
    const std::optional<RiffChunk> data = findRiffChunk(ByteView(header), "data");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->size, 0xFFFFFFFFu);
}

// A size field stands unless it cannot describe a finished file: the two
// placeholders recorders leave until they close the file, and a 32-bit size
// of a file holding more than 32 bits can count.
TEST(RiffChunks, DeclaredSizeStandsUnlessAFinishedFileCannotHaveIt) {
    // Held in 64 bits so that kLargest32 + 1 in the rows is 4,294,967,296 and does not wrap to 0.
    constexpr uint64_t kLargest32 = 0xFFFFFFFFu;
    const struct {
        const char *what;
        uint64_t declared;
        uint64_t fileLength; // the size counts from byte 44
        // The width decides whether a long file casts doubt on the size. With more than 32 bits'
        // worth of data, 320,000 is replaced under Bits32 but stands under Bits64.
        SizeField field;
        // Where the size is replaced, this is the file length less 44, held at 0: a 20-byte file
        // gives 0, not a wrapped -24.
        uint64_t size;
    } cases[] = {
        {"whole file", 320000, 44 + 320000, SizeField::Bits32, 320000},
        {"file cut short", 320000, 44 + 1000, SizeField::Bits32, 320000},
        {"file longer than the size", 320000, 44 + 400000, SizeField::Bits32, 320000},
        {"not written yet", 0, 44 + 320000, SizeField::Bits32, 320000},
        {"unknown size", kLargest32, 44 + 320000, SizeField::Bits32, 320000},
        {"placeholder, nothing behind the header", 0, 44, SizeField::Bits32, 0},
        {"placeholder, file ends inside the header", kLargest32, 20, SizeField::Bits32, 0},
        {"32 bits exactly filled", 320000, 44 + kLargest32, SizeField::Bits32, 320000},
        {"size wrapped past 32 bits", 320000, 44 + kLargest32 + 1, SizeField::Bits32, kLargest32 + 1},
        {"64-bit size", kLargest32 + 5, 44 + 100, SizeField::Bits64, kLargest32 + 5},
        {"64-bit size not written yet", 0, 44 + 100, SizeField::Bits64, 100},
        {"64-bit size unknown", ~uint64_t{0}, 44 + 100, SizeField::Bits64, 100},
        {"64-bit size of a file past 4 GiB", 320000, 44 + kLargest32 + 1, SizeField::Bits64, 320000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(declaredSizeOrRest(c.declared, 44, c.fileLength, c.field), c.size) << c.what;
}

} // namespace
} // namespace ale
