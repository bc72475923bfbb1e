#pragma once
// Writers of SDR Console recordings. Both kinds keep the recording's
// metadata as name="value" entries in UTF-16 text in the header, ended by a
// zero unit; the first sample stands a fixed distance after that unit.
//
// Wav: RIFF/WAVE, an 18-byte "fmt " body, the text in an "auxi" chunk at 38
// (at least 1,414 bytes, so it is recognised by that chunk), then the
// "data" chunk, whose samples begin 78 bytes after the zero unit.
// Rf64: RF64/WAVE with a ds64 chunk holding the 64-bit sizes, a 16-byte
// "fmt " body, the text in an "auxi" chunk at 72, and the samples at byte
// 3,000, 34 bytes after the zero unit.

#include "RecordingWriters.h"

#include <filesystem>
#include <string>

namespace alerec {

enum class SdrConsoleLayout { Wav, Rf64 };

// "SDRConsole_YYYYMMDD_HHMMSS_<centre>.wav", "..._RF64.wav" for Rf64.
std::filesystem::path writeSdrConsoleWav(const RecordingSpec &setup, const SampleSource &source,
                                         SdrConsoleLayout layout);

// ---- headers and names, for writers and tests ----

// The entries: RadioCenterFreq, SampleRate, BitsPerSample, BytesPerSecond
// and UTCSeconds, with a few others around them, as ASCII.
std::string sdrConsoleEntries(const RecordingSpec &setup);

// The whole header up to the first sample, for dataBytes of samples.
std::string sdrConsoleHeader(const RecordingSpec &setup, uint64_t dataBytes, SdrConsoleLayout layout);

std::string sdrConsoleName(const RecordingSpec &setup, SdrConsoleLayout layout);

} // namespace alerec
