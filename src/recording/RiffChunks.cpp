/*
 * Walks a WAV header's chunk list to locate the samples, and decides from the file's length
 * whether a declared size stands or the bytes actually present count instead.
 */
#include "recording/RiffChunks.h"

namespace ale {

bool isRiffWave(const ByteView &header) {
    if (!header.contains(0, 12))
        return false;
    const std::string container = header.fourCC(0);
    return (container == "RIFF" || container == "RF64") && header.fourCC(8) == "WAVE";
}

std::optional<RiffChunk> findRiffChunk(const ByteView &header, std::string_view id) {
    if (!isRiffWave(header))
        return std::nullopt;
    int64_t pos = 12;
    while (header.contains(pos, 8)) {
        const uint32_t size = header.u32(pos + 4);
        if (header.fourCC(pos) == id)
            return RiffChunk{pos, pos + 8, size};
        // An odd size is followed by a pad byte: from 12, size 17 leads to 12 + 8 + 17 + 1 = 38.
        // Each step is at least 8, so a size of 0 cannot stall the walk.
        pos += 8 + int64_t{size} + int64_t{size & 1u};
    }
    return std::nullopt;
}

int64_t riffDataStart(const ByteView &header, int64_t fixedPosition) {
    const std::optional<RiffChunk> data = findRiffChunk(header, "data");
    return data ? data->dataOffset : fixedPosition;
}

namespace {

// Compares first, because the unsigned difference would wrap to a huge count when from lies past
// the end.
uint64_t restFrom(uint64_t from, uint64_t fileLength) { return fileLength > from ? fileLength - from : 0; }

} // namespace

bool isPlaceholderSize(uint64_t declared, uint64_t from, uint64_t fileLength, SizeField field) {
    constexpr uint64_t kLargest32 = 0xFFFFFFFFu;
    const uint64_t allOnes = field == SizeField::Bits32 ? kLargest32 : ~uint64_t{0};
    const bool wrapped = field == SizeField::Bits32 && restFrom(from, fileLength) > kLargest32;
    return declared == 0 || declared == allOnes || wrapped;
}

uint64_t declaredSizeOrRest(uint64_t declared, uint64_t from, uint64_t fileLength, SizeField field) {
    return isPlaceholderSize(declared, from, fileLength, field) ? restFrom(from, fileLength) : declared;
}

} // namespace ale
