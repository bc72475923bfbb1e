// Names and headers of the SDR# baseband recorder, SDR++, SDRconnect and
// WinRadio recordings.
#include "NamedRecordingWriters.h"

#include <chrono>
#include <cmath>
#include <system_error>

namespace alerec {
namespace {

// Each field keeps its last two digits only, because twoDigits drops the hundreds; a four-digit
// year cannot go through here, which is why sdrppName adds it separately.
std::string dashed(int a, int b, int c) { return twoDigits(a) + "-" + twoDigits(b) + "-" + twoDigits(c); }

} // namespace

std::string wavHeader44(SampleFormat format, double sampleRate, uint64_t dataBytes) {
    return wavHeader(format, sampleRate, dataBytes, 16);
}

std::string sdrConnectHeader(SampleFormat format, double sampleRate, uint64_t dataBytes,
                             SdrConnectLayout layout) {
    std::string h;
    if (layout == SdrConnectLayout::Riff) {
        h = "RIFF";
        // The RIFF size leaves out the file's first 8 bytes, so an 80-byte header counts as 72
        // plus the data.
        putLittleEndian(h, clampTo32(dataBytes + 72), 4);
        h += "WAVEJUNK";
        putLittleEndian(h, 28, 4);
        // The JUNK chunk takes 8 + 28 = 36 bytes, exactly as much as the ds64 chunk below. With 12
        // bytes before it, 24 of fmt and 8 of data header, both layouts come to 80 bytes.
        h.append(28, '\0');
    } else {
        h = "RF64";
        putLittleEndian(h, 0xFFFFFFFFu, 4); // the real sizes are in ds64
        h += "WAVEds64";
        putLittleEndian(h, 28, 4);
        putLittleEndian(h, dataBytes + 72, 8); // RIFF size
        putLittleEndian(h, dataBytes, 8);      // data size
        // The third ds64 value counts I/Q pairs, not single values: 4000 data bytes of Int16 at 4
        // bytes per pair give 1000.
        putLittleEndian(h, dataBytes / uint64_t(bytesPerComplex(format)), 8);
        putLittleEndian(h, 0, 4); // no table entries
    }
    h += fmtChunk(format, sampleRate, 16);
    h += "data";
    // In RF64 the 32-bit size is always the marker 0xFFFFFFFF, even for small data, and the reader
    // takes the size from ds64.
    putLittleEndian(h, layout == SdrConnectLayout::Riff ? clampTo32(dataBytes) : 0xFFFFFFFFu, 4);
    return h;
}

std::string sdrSharpBasebandName(const RecordingSpec &setup) {
    const UtcFields t = utcFields(setup.startUnix);
    return dashed(t.hour, t.minute, t.second) + "_" + hzText(setup.centreHz) + "Hz.wav";
}

std::string sdrppName(const RecordingSpec &setup) {
    const UtcFields t = utcFields(setup.startUnix);
    std::string year = std::to_string(t.year);
    while (year.size() < 4)
        year.insert(year.begin(), '0');
    // The date runs day, month, year here, unlike the yyyymmdd order of the SDRconnect and
    // WinRadio names.
    return "baseband_" + hzText(setup.centreHz) + "Hz_" + dashed(t.hour, t.minute, t.second) + "_" +
           twoDigits(t.day) + "-" + twoDigits(t.month) + "-" + year + ".wav";
}

std::string sdrConnectName(const RecordingSpec &setup) {
    const UtcFields t = utcFields(setup.startUnix);
    return "SDRconnect_IQ_" + yyyymmdd(t) + "_" + hhmmss(t) + "_" + hzText(setup.centreHz) + "Hz.wav";
}

std::filesystem::path writeSdrSharpBasebandWav(const RecordingSpec &setup, const SampleSource &source) {
    // The time is set only after this call has returned, when the file is closed and renamed;
    // later writes to it would replace the time again.
    const std::filesystem::path path =
        writeNamedRecording(setup, sdrSharpBasebandName(setup), source,
                            [&](uint64_t n) { return wavHeader44(setup.format, setup.sampleRate, n); });
    using namespace std::chrono;
    std::error_code ec; // a file system that refuses the time keeps the moment of writing
    std::filesystem::last_write_time(path, file_clock::from_sys(sys_seconds{seconds{setup.startUnix}}), ec);
    return path;
}

std::filesystem::path writeSdrppWav(const RecordingSpec &setup, const SampleSource &source) {
    return writeNamedRecording(setup, sdrppName(setup), source,
                               [&](uint64_t n) { return wavHeader44(setup.format, setup.sampleRate, n); });
}

std::filesystem::path writeSdrConnectWav(const RecordingSpec &setup, const SampleSource &source,
                                         SdrConnectLayout layout) {
    // This function runs twice, first with 0 bytes and then with the final count, so its length
    // must not depend on n.
    return writeNamedRecording(setup, sdrConnectName(setup), source, [&](uint64_t n) {
        return sdrConnectHeader(setup.format, setup.sampleRate, n, layout);
    });
}

std::filesystem::path writeWinRadioDdc(const RecordingSpec &setup, const SampleSource &source) {
    const UtcFields t = utcFields(setup.startUnix);
    // The empty function means that no header is written at the start and nothing is rewritten at
    // the end.
    return writeNamedRecording(setup, yyyymmdd(t) + "_" + hhmmss(t) + "_" + hzText(setup.centreHz) + "Hz.ddc",
                               source, {});
}

} // namespace alerec
