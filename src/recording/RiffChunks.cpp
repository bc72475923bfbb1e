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
        pos += 8 + int64_t{size} + int64_t{size & 1u};
    }
    return std::nullopt;
}

int64_t riffDataStart(const ByteView &header, int64_t fixedPosition) {
    const std::optional<RiffChunk> data = findRiffChunk(header, "data");
    return data ? data->dataOffset : fixedPosition;
}

std::optional<uint64_t> declaredDataSize(const ByteView &header, uint64_t fileLength) {
    constexpr uint64_t kLargest32 = 0xFFFFFFFFu;
    const std::optional<RiffChunk> data = findRiffChunk(header, "data");
    if (!data || data->size == 0 || data->size == kLargest32)
        return std::nullopt;
    const auto dataStart = static_cast<uint64_t>(data->dataOffset);
    if (fileLength > dataStart && fileLength - dataStart > kLargest32)
        return std::nullopt;
    return data->size;
}

} // namespace ale
