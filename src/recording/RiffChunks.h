#pragma once
// Finding chunks in the header block of a RIFF/WAVE or RF64/WAVE file.
// Chunks follow each other from byte 12: a four-character id, a 32-bit
// little-endian size, the data, and a pad byte after an odd size. The walk
// never reads outside the block it is given.

#include "core/ByteView.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace ale {

struct RiffChunk {
    int64_t headerOffset = 0; // position of the chunk id
    int64_t dataOffset = 0;   // position of the chunk's first data byte
    uint32_t size = 0;        // the size field as written
};

// True when the block starts with "RIFF" or "RF64" and has "WAVE" at byte 8.
bool isRiffWave(const ByteView &header);

// The first chunk with this id whose id and size lie inside the block; its
// data may run past the block (a "data" chunk always does). Nothing when the
// file is not RIFF/WAVE or the walk leaves the block first.
std::optional<RiffChunk> findRiffChunk(const ByteView &header, std::string_view id);

// Where the samples begin: the data of the "data" chunk when the walk finds
// it in the block, else fixedPosition (a header that is no RIFF/WAVE file,
// or whose chunks run past the block).
int64_t riffDataStart(const ByteView &header, int64_t fixedPosition);

// How wide a header's size field is: a RIFF or "data" chunk size, or a
// 64-bit size of an RF64 "ds64" chunk.
enum class SizeField { Bits32, Bits64 };

// Whether a size field of a header, counting the bytes of a file of
// fileLength bytes from byte `from` on, cannot describe a finished
// recording: it holds 0 or all ones (what recorders leave there until they
// close the file, and what a recorder that crashed leaves for good), or the
// file holds more from `from` on than a 32-bit field can count (the size has
// wrapped past 4 GiB).
bool isPlaceholderSize(uint64_t declared, uint64_t from, uint64_t fileLength,
                       SizeField field = SizeField::Bits32);

// The bytes a file of fileLength bytes holds from byte `from` on, as a size
// field of its header declares them: the declared size, except where the
// field is a placeholder (isPlaceholderSize): then the bytes the file really
// holds from `from` on (0 when it ends before). A declared size above what
// the file holds stands, so a recording cut short is seen as such.
uint64_t declaredSizeOrRest(uint64_t declared, uint64_t from, uint64_t fileLength,
                            SizeField field = SizeField::Bits32);

} // namespace ale
