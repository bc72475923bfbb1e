// Names and headers of SDR Console WAV and RF64 recordings.
#include "SdrConsoleWriters.h"

#include <algorithm>

namespace alerec {
namespace {

// The WAV "auxi" chunk body starts at 46; its text must reach byte 1,390 so
// the chunk is at least 1,414 bytes, and end before byte 2,922 so the "data"
// chunk header lies in the first 3,000 bytes.
constexpr size_t kHeaderBlock = 3000;
constexpr size_t kWavTextStart = 46;
constexpr size_t kWavMinimumTextChars = 672;
constexpr size_t kWavSamplesAfterZero = 78;
// The RF64 text starts at 80 and its zero unit stands at 2,966, 34 bytes
// before the first sample at 3,000.
constexpr size_t kRf64TextStart = 80;
constexpr size_t kRf64ZeroUnit = 2966;
constexpr size_t kRf64FirstSample = 3000;

std::string entry(const char *name, const std::string &value) {
    return std::string(name) + "=\"" + value + "\" ";
}

// The text as 16-bit little-endian units, padded with blanks to chars
// characters, then the zero unit that ends it.
std::string utf16Text(std::string text, size_t chars) {
    if (text.size() > chars)
        throw WriteError("SDR Console header text too long");
    text.append(chars - text.size(), ' ');
    std::string units;
    for (const char c : text)
        putLittleEndian(units, uint8_t(c), 2);
    putLittleEndian(units, 0, 2);
    return units;
}

std::string wavHeader(const RecordingSpec &setup, uint64_t dataBytes) {
    const std::string entries = sdrConsoleEntries(setup);
    std::string text = utf16Text(entries, std::max(entries.size(), kWavMinimumTextChars));
    const size_t zeroUnit = kWavTextStart + text.size() - 2;
    // The chunk body runs on to where the "data" chunk header ends 78 bytes after the zero unit.
    text.append(zeroUnit + kWavSamplesAfterZero - 8 - kWavTextStart - text.size(), '\0');

    std::string h = "RIFF";
    const uint64_t headerBytes = kWavTextStart + text.size() + 8;
    putLittleEndian(h, clampTo32(headerBytes - 8 + dataBytes), 4);
    h += "WAVE";
    h += fmtChunk(setup.format, setup.sampleRate, 18);
    h += "auxi";
    putLittleEndian(h, text.size(), 4);
    h += text;
    h += "data";
    putLittleEndian(h, clampTo32(dataBytes), 4);
    if (h.size() > kHeaderBlock)
        throw WriteError("SDR Console header beyond its first 3,000 bytes");
    return h;
}

std::string rf64Header(const RecordingSpec &setup, uint64_t dataBytes) {
    std::string h = "RF64";
    putLittleEndian(h, 0xFFFFFFFFu, 4); // the real sizes are in ds64
    h += "WAVEds64";
    putLittleEndian(h, 28, 4);
    putLittleEndian(h, kRf64FirstSample - 8 + dataBytes, 8); // RIFF size
    putLittleEndian(h, dataBytes, 8);
    putLittleEndian(h, dataBytes / uint64_t(bytesPerComplex(setup.format)), 8);
    putLittleEndian(h, 0, 4); // no table entries
    h += fmtChunk(setup.format, setup.sampleRate, 16);
    std::string text = utf16Text(sdrConsoleEntries(setup), (kRf64ZeroUnit - kRf64TextStart) / 2);
    text.append(kRf64FirstSample - 8 - kRf64TextStart - text.size(), '\0');
    h += "auxi";
    putLittleEndian(h, text.size(), 4);
    h += text;
    h += "data";
    putLittleEndian(h, 0xFFFFFFFFu, 4);
    return h;
}

} // namespace

std::string sdrConsoleEntries(const RecordingSpec &setup) {
    const int bits = bitsPerValue(setup.format);
    const uint64_t bytesPerSecond =
        uint64_t(wholeSampleRate(setup.sampleRate)) * uint64_t(bytesPerComplex(setup.format));
    return "<SDR-XML-Root><Definition SoftwareName=\"alegen\" " +
           entry("RadioCenterFreq", hzText(setup.centreHz)) + entry("SampleRate", hzText(setup.sampleRate)) +
           entry("BitsPerSample", std::to_string(bits)) +
           entry("BytesPerSecond", std::to_string(bytesPerSecond)) +
           entry("FormatTag", isFloat(setup.format) ? "3" : "1") +
           entry("UTCSeconds", std::to_string(setup.startUnix)) + "/></SDR-XML-Root>";
}

std::string sdrConsoleHeader(const RecordingSpec &setup, uint64_t dataBytes, SdrConsoleLayout layout) {
    return layout == SdrConsoleLayout::Wav ? wavHeader(setup, dataBytes) : rf64Header(setup, dataBytes);
}

std::string sdrConsoleName(const RecordingSpec &setup, SdrConsoleLayout layout) {
    const UtcFields t = utcFields(setup.startUnix);
    return "SDRConsole_" + yyyymmdd(t) + "_" + hhmmss(t) + "_" + hzText(setup.centreHz) +
           (layout == SdrConsoleLayout::Rf64 ? "_RF64" : "") + ".wav";
}

std::filesystem::path writeSdrConsoleWav(const RecordingSpec &setup, const SampleSource &source,
                                         SdrConsoleLayout layout) {
    return writeNamedRecording(setup, sdrConsoleName(setup, layout), source,
                               [&](uint64_t n) { return sdrConsoleHeader(setup, n, layout); });
}

} // namespace alerec
