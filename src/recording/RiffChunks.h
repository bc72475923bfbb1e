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

// The bytes of sample data the "data" chunk declares, for readers that would
// otherwise count the whole file: nothing when the walk finds no such chunk,
// when its size is 0 or 0xFFFFFFFF (what recorders leave there until they
// close the file), or when the file of fileLength bytes holds more sample
// data than a 32-bit size can count (the size has wrapped).
std::optional<uint64_t> declaredDataSize(const ByteView &header, uint64_t fileLength);

} // namespace ale
