#pragma once
// Sample sources for the recording writers of tools/gen, and the path
// conversions the reader tests need.

#include "RecordingWriters.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace ale::test {

// count complex samples of silence, then the end of the recording.
inline alerec::SampleSource silence(uint64_t count) {
    auto left = std::make_shared<uint64_t>(count);
    return [left](std::span<std::complex<float>> out) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(*left, out.size()));
        std::fill_n(out.begin(), n, std::complex<float>());
        *left -= n;
        return n;
    };
}

inline std::filesystem::path fsPath(const QString &path) { return std::filesystem::path(path.toStdString()); }
inline QString qPath(const std::filesystem::path &path) { return QString::fromStdString(path.string()); }

} // namespace ale::test
