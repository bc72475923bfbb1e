// Names and headers of the SDR# baseband recorder, SDR++, SDRconnect and
// WinRadio recordings.
#include "NamedRecordingWriters.h"

#include <chrono>
#include <cmath>
#include <system_error>

namespace alerec {
namespace {

void putLe(std::string &s, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s += char(uint8_t(v >> (8 * i)));
}

uint32_t clamp32(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(v); }

uint32_t wholeRate(double rate)
{
    if (!(rate > 0))
        return 0;
    return rate >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(std::llround(rate));
}

std::string twoDigits(int v) { return std::string(1, char('0' + (v / 10) % 10)) + char('0' + v % 10); }

std::string dashed(int a, int b, int c) { return twoDigits(a) + "-" + twoDigits(b) + "-" + twoDigits(c); }

// A "fmt " chunk with a 16-byte body: 24 bytes.
std::string fmtChunk16(SampleFormat format, double sampleRate)
{
    const uint32_t rate = wholeRate(sampleRate);
    const uint32_t blockAlign = uint32_t(bytesPerComplex(format));
    std::string h = "fmt ";
    putLe(h, 16, 4);
    putLe(h, isFloat(format) ? 3 : 1, 2); // IEEE float or PCM
    putLe(h, 2, 2);                       // I and Q
    putLe(h, rate, 4);
    putLe(h, clamp32(uint64_t(rate) * blockAlign), 4);
    putLe(h, blockAlign, 2);
    putLe(h, uint64_t(bitsPerValue(format)), 2);
    return h;
}

void checkSpec(const RecordingSpec &spec)
{
    if (!(spec.sampleRate > 0) || !std::isfinite(spec.sampleRate) || !std::isfinite(spec.centreHz))
        throw WriteError("recording needs a positive sample rate and a finite centre frequency");
}

std::filesystem::path writeNamed(const RecordingSpec &spec, const std::string &name, const SampleSource &source,
                                 const std::function<std::string(uint64_t)> &makeHeader)
{
    checkSpec(spec);
    const std::filesystem::path path = spec.folder / name;
    writeRecordingFile(path, spec.format, source, makeHeader);
    return path;
}

} // namespace

std::string wavHeader44(SampleFormat format, double sampleRate, uint64_t dataBytes)
{
    std::string h = "RIFF";
    putLe(h, clamp32(dataBytes + 36), 4);
    h += "WAVE";
    h += fmtChunk16(format, sampleRate);
    h += "data";
    putLe(h, clamp32(dataBytes), 4);
    return h;
}

std::string sdrConnectHeader(SampleFormat format, double sampleRate, uint64_t dataBytes, SdrConnectLayout layout)
{
    std::string h;
    if (layout == SdrConnectLayout::Riff) {
        h = "RIFF";
        putLe(h, clamp32(dataBytes + 72), 4);
        h += "WAVEJUNK";
        putLe(h, 28, 4);
        h.append(28, '\0');
    } else {
        h = "RF64";
        putLe(h, 0xFFFFFFFFu, 4); // the real sizes are in ds64
        h += "WAVEds64";
        putLe(h, 28, 4);
        putLe(h, dataBytes + 72, 8); // RIFF size
        putLe(h, dataBytes, 8);      // data size
        putLe(h, dataBytes / uint64_t(bytesPerComplex(format)), 8);
        putLe(h, 0, 4); // no table entries
    }
    h += fmtChunk16(format, sampleRate);
    h += "data";
    putLe(h, layout == SdrConnectLayout::Riff ? clamp32(dataBytes) : 0xFFFFFFFFu, 4);
    return h;
}

std::string sdrSharpBasebandName(const RecordingSpec &spec)
{
    const UtcFields t = utcFields(spec.startUnix);
    return dashed(t.hour, t.minute, t.second) + "_" + hzText(spec.centreHz) + "Hz.wav";
}

std::string sdrppName(const RecordingSpec &spec)
{
    const UtcFields t = utcFields(spec.startUnix);
    std::string year = std::to_string(t.year);
    while (year.size() < 4)
        year.insert(year.begin(), '0');
    return "baseband_" + hzText(spec.centreHz) + "Hz_" + dashed(t.hour, t.minute, t.second) + "_" +
           twoDigits(t.day) + "-" + twoDigits(t.month) + "-" + year + ".wav";
}

std::string sdrConnectName(const RecordingSpec &spec)
{
    const UtcFields t = utcFields(spec.startUnix);
    return "SDRconnect_IQ_" + yyyymmdd(t) + "_" + hhmmss(t) + "_" + hzText(spec.centreHz) + "Hz.wav";
}

std::filesystem::path writeSdrSharpBasebandWav(const RecordingSpec &spec, const SampleSource &source)
{
    const std::filesystem::path path = writeNamed(spec, sdrSharpBasebandName(spec), source, [&](uint64_t n) {
        return wavHeader44(spec.format, spec.sampleRate, n);
    });
    using namespace std::chrono;
    std::error_code ec; // a file system that refuses the time keeps the moment of writing
    std::filesystem::last_write_time(path, file_clock::from_sys(sys_seconds{seconds{spec.startUnix}}), ec);
    return path;
}

std::filesystem::path writeSdrppWav(const RecordingSpec &spec, const SampleSource &source)
{
    return writeNamed(spec, sdrppName(spec), source,
                      [&](uint64_t n) { return wavHeader44(spec.format, spec.sampleRate, n); });
}

std::filesystem::path writeSdrConnectWav(const RecordingSpec &spec, const SampleSource &source,
                                         SdrConnectLayout layout)
{
    return writeNamed(spec, sdrConnectName(spec), source, [&](uint64_t n) {
        return sdrConnectHeader(spec.format, spec.sampleRate, n, layout);
    });
}

std::filesystem::path writeWinRadioDdc(const RecordingSpec &spec, const SampleSource &source)
{
    const UtcFields t = utcFields(spec.startUnix);
    return writeNamed(spec, yyyymmdd(t) + "_" + hhmmss(t) + "_" + hzText(spec.centreHz) + "Hz.ddc", source, {});
}

} // namespace alerec
