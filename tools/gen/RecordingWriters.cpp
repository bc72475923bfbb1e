// File names, headers and streaming for the recording writers.
#include "RecordingWriters.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <vector>

namespace alerec {
namespace {

// Both numbers go through hzText, so a fractional rate or centre puts a decimal point into the
// name.
std::string gqrxName(const RecordingSpec &setup, const char *extension) {
    const UtcFields t = utcFields(setup.startUnix);
    return "gqrx_" + yyyymmdd(t) + "_" + hhmmss(t) + "_" + hzText(setup.centreHz) + "_" +
           hzText(setup.sampleRate) + "_fc" + extension;
}

} // namespace

UtcFields utcFields(int64_t unixSeconds) {
    using namespace std::chrono;
    const sys_seconds tp{seconds{unixSeconds}};
    // Rounding down rather than towards zero keeps times before 1970 right: -1 falls on 1969-12-31
    // and leaves 23:59:59 as the time of day.
    const sys_days day = floor<days>(tp);
    const year_month_day ymd{day};
    const hh_mm_ss<seconds> hms{tp - day};
    UtcFields f;
    f.year = int(ymd.year());
    f.month = int(unsigned(ymd.month()));
    f.day = int(unsigned(ymd.day()));
    f.hour = int(hms.hours().count());
    f.minute = int(hms.minutes().count());
    f.second = int(hms.seconds().count());
    return f;
}

std::string yyyymmdd(const UtcFields &t) {
    std::string y = std::to_string(t.year);
    while (y.size() < 4)
        y.insert(y.begin(), '0');
    return y + twoDigits(t.month) + twoDigits(t.day);
}

std::string hhmmss(const UtcFields &t) {
    return twoDigits(t.hour) + twoDigits(t.minute) + twoDigits(t.second);
}

// Taking the tens modulo 10 keeps the result at two characters for larger values as well: 123
// gives "23".
std::string twoDigits(int v) { return std::string(1, char('0' + (v / 10) % 10)) + char('0' + v % 10); }

// Bytes above the requested count are dropped silently, so sizes that may be too large go through
// clampTo32 first. The value 0x1234 in 2 bytes is stored as 34 12.
void putLittleEndian(std::string &s, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        s += char(uint8_t(value >> (8 * i)));
}

uint32_t clampTo32(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(v); }

uint32_t wholeSampleRate(double rate) {
    // Written as a negated comparison so that NaN also ends here, as it compares false with
    // everything.
    if (!(rate > 0))
        return 0;
    // The upper bound is tested before rounding, because converting a larger double to uint32_t
    // would not give a usable value.
    return rate >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(std::llround(rate));
}

void checkRecordingSpec(const RecordingSpec &setup) {
    if (!(setup.sampleRate > 0) || !std::isfinite(setup.sampleRate) || !std::isfinite(setup.centreHz))
        throw WriteError("recording needs a positive sample rate and a finite centre frequency");
}

std::string hzText(double hz) {
    char buf[64];
    const double rounded = std::round(hz);
    std::to_chars_result r;
    // A value less than half a thousandth from a whole number would show only zeros in three
    // decimals, so it is printed as an integer: 7100000.0004 gives "7100000", while 7100000.25
    // first becomes "7100000.250".
    if (std::fabs(hz - rounded) < 5e-4)
        r = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, 0);
    else
        r = std::to_chars(buf, buf + sizeof buf, hz, std::chars_format::fixed, 3);
    // The conversion fails when the digits do not fit the buffer, as for 1e100; the text is then
    // "0".
    if (r.ec != std::errc())
        return "0";
    std::string s(buf, r.ptr);
    if (s.find('.') != std::string::npos) {
        // Zeros are stripped only if there is a decimal point, otherwise 7100000 would shrink to
        // 71. The point itself stops the loop before it reaches the integer digits.
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    return s;
}

std::string fmtChunk(SampleFormat format, double sampleRate, int bodyBytes) {
    const uint32_t rate = wholeSampleRate(sampleRate);
    const uint32_t blockAlign = uint32_t(bytesPerComplex(format));
    std::string h = "fmt ";
    // Any length other than 18 is written as 16, but wavHeader adds the length it was given to the
    // RIFF size, so the two agree only for 16 and 18.
    putLittleEndian(h, bodyBytes == 18 ? 18 : 16, 4);
    putLittleEndian(h, isFloat(format) ? 3 : 1, 2); // format tag: IEEE float or PCM
    putLittleEndian(h, 2, 2);                       // channels: I and Q
    putLittleEndian(h, rate, 4);
    // Bytes per second are multiplied in 64 bits and then clamped, since a high rate times the
    // pair size can exceed 32 bits. At 48000 samples of 4 bytes the field holds 192000.
    putLittleEndian(h, clampTo32(uint64_t(rate) * blockAlign), 4);
    putLittleEndian(h, blockAlign, 2);
    putLittleEndian(h, uint64_t(bitsPerValue(format)), 2);
    if (bodyBytes == 18)
        putLittleEndian(h, 0, 2); // no extension bytes
    return h;
}

std::string wavHeader(SampleFormat format, double sampleRate, uint64_t dataBytes, int fmtBodyBytes) {
    std::string h = "RIFF";
    // Everything after the first 8 bytes counts: 4 for WAVE, 8 for the fmt header, its body, 8 for
    // the data header and the data. An 18-byte body with 1000 data bytes gives 1038 in a file of
    // 1046.
    putLittleEndian(h, clampTo32(dataBytes + 20 + uint64_t(fmtBodyBytes)), 4);
    h += "WAVE";
    h += fmtChunk(format, sampleRate, fmtBodyBytes);
    h += "data";
    putLittleEndian(h, clampTo32(dataBytes), 4);
    return h;
}

std::string wavHeader46(SampleFormat format, double sampleRate, uint64_t dataBytes) {
    return wavHeader(format, sampleRate, dataBytes, 18);
}

void writeRecordingFile(const std::filesystem::path &path, SampleFormat format, const SampleSource &source,
                        const std::function<std::string(uint64_t dataBytes)> &makeHeader) {
    // The temporary file lies beside the target, so the rename stays within one folder, and the
    // target path is untouched until all samples are written.
    std::filesystem::path temp = path;
    temp += ".part";
    {
        // The surrounding block closes the stream before the rename, which Windows can refuse
        // while the file is open.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            throw WriteError("cannot create " + temp.string());
        // This header reserves the space at the front. The final one must have the same length: a
        // longer one would overwrite the first samples.
        const std::string provisional = makeHeader ? makeHeader(0) : std::string();
        out.write(provisional.data(), std::streamsize(provisional.size()));
        std::vector<std::complex<float>> block(1 << 18);
        std::vector<uint8_t> bytes;
        uint64_t dataBytes = 0;
        for (;;) {
            // The count is limited to the block size, so a source that reports too many samples
            // cannot lead the encoder past the buffer.
            const size_t n = std::min(source(block), block.size());
            bytes.clear();
            encodeSamples(std::span(block.data(), n), format, bytes);
            out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
            dataBytes += bytes.size();
            // The test comes after the write, so a short last block is still stored. A recording
            // that exactly fills its blocks needs one more call, which returns 0.
            if (n < block.size())
                break;
        }
        if (makeHeader) {
            const std::string header = makeHeader(dataBytes);
            out.seekp(0);
            out.write(header.data(), std::streamsize(header.size()));
        }
        // Flushing brings out errors of buffered writes before the check. Stream errors persist,
        // so this one test covers the earlier writes and the seek too.
        out.flush();
        if (!out)
            throw WriteError("cannot write " + temp.string());
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec)
        throw WriteError("cannot rename " + temp.string() + ": " + ec.message());
}

std::filesystem::path writeNamedRecording(const RecordingSpec &setup, const std::string &name,
                                          const SampleSource &source,
                                          const std::function<std::string(uint64_t dataBytes)> &makeHeader) {
    // The check comes before any file is opened, so a rejected setup leaves nothing on disk. The
    // folder must already exist, since opening the file does not create it.
    checkRecordingSpec(setup);
    const std::filesystem::path path = setup.folder / name;
    writeRecordingFile(path, setup.format, source, makeHeader);
    return path;
}

std::filesystem::path writeSdrSharpWav(const RecordingSpec &setup, const SampleSource &source) {
    const UtcFields t = utcFields(setup.startUnix);
    const std::string name =
        "SDRSharp_" + yyyymmdd(t) + "_" + hhmmss(t) + "Z_" + hzText(setup.centreHz) + "Hz_IQ.wav";
    return writeNamedRecording(setup, name, source,
                               [&](uint64_t n) { return wavHeader46(setup.format, setup.sampleRate, n); });
}

std::filesystem::path writeGqrxRaw(const RecordingSpec &setup, const SampleSource &source) {
    // Without a header nothing in the file tells the sample format, so any other format is refused
    // before a file is created.
    if (setup.format != SampleFormat::Float32)
        throw WriteError("Gqrx raw recordings are 32-bit float");
    return writeNamedRecording(setup, gqrxName(setup, ".raw"), source, {});
}

std::filesystem::path writeGqrxWav(const RecordingSpec &setup, const SampleSource &source) {
    return writeNamedRecording(setup, gqrxName(setup, ".wav"), source,
                               [&](uint64_t n) { return wavHeader46(setup.format, setup.sampleRate, n); });
}

} // namespace alerec
