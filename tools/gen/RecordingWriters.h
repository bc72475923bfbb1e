#pragma once
// Writers of I/Q recordings as receiver programs name and lay them out, for
// tests and benchmarks. Each format is one function taking the folder, the
// start time, the centre frequency, the sample rate, the sample format and a
// sample source, and returning the path of the file it wrote. New formats are
// added as further functions built from the helpers below.

#include <complex>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>

#include "SampleFormat.h"

namespace alerec {

// Fills out with the next samples (full-scale units) and returns how many it
// wrote; fewer than out.size() (0 included) ends the recording.
using SampleSource = std::function<size_t(std::span<std::complex<float>> out)>;

struct RecordingSpec {
    std::filesystem::path folder;
    int64_t startUnix = 0; // UTC seconds of the first sample
    double centreHz = 0;
    double sampleRate = 0; // complex samples per second
    SampleFormat format = SampleFormat::Int16;
};

struct WriteError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// SDR#: "SDRSharp_YYYYMMDD_HHMMSSZ_<centre>Hz_IQ.wav", RIFF/WAVE with an 18-byte
// format chunk body, first sample at byte 46. Integer formats are PCM (tag 1),
// float32 is IEEE float (tag 3).
std::filesystem::path writeSdrSharpWav(const RecordingSpec &setup, const SampleSource &source);

// Gqrx: "gqrx_YYYYMMDD_HHMMSS_<centre>_<rate>_fc.raw", headerless float32 I/Q,
// first sample at byte 0. The format of setup must be Float32.
std::filesystem::path writeGqrxRaw(const RecordingSpec &setup, const SampleSource &source);

// Gqrx-named WAV: "gqrx_YYYYMMDD_HHMMSS_<centre>_<rate>_fc.wav", the same RIFF
// layout as SDR# (first sample at byte 46), any format.
std::filesystem::path writeGqrxWav(const RecordingSpec &setup, const SampleSource &source);

// ---- helpers for writers ----

struct UtcFields {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
UtcFields utcFields(int64_t unixSeconds);
std::string yyyymmdd(const UtcFields &t);
std::string hhmmss(const UtcFields &t);
std::string twoDigits(int v); // 0..99 as two digits

// A frequency or rate in Hz as plain decimal text: no exponent, no locale,
// integer digits only when whole, otherwise up to 3 decimals.
std::string hzText(double hz);

// Appends the low `bytes` bytes of value, little-endian.
void putLittleEndian(std::string &s, uint64_t value, int bytes);
// A size for a 32-bit header field: above its range it is stored as 0xFFFFFFFF.
uint32_t clampTo32(uint64_t v);
// The sample rate as a header's whole number of samples per second (0 when not positive).
uint32_t wholeSampleRate(double rate);

// A "fmt " chunk for I/Q (two channels) with a 16- or 18-byte body (the 18-byte
// one ends with an empty extension size); PCM for integers, IEEE float for float32.
std::string fmtChunk(SampleFormat format, double sampleRate, int bodyBytes);

// The 46-byte RIFF/WAVE header (18-byte format body, data chunk id at 38).
// RIFF/WAVE header with a fmt chunk body of fmtBodyBytes (16 or 18) and the data chunk id.
std::string wavHeader(SampleFormat format, double sampleRate, uint64_t dataBytes, int fmtBodyBytes);
std::string wavHeader46(SampleFormat format, double sampleRate, uint64_t dataBytes);

// Throws WriteError unless the rate is positive and the centre finite.
void checkRecordingSpec(const RecordingSpec &setup);

// Checks setup and writes folder/name (writeRecordingFile); returns the path.
std::filesystem::path writeNamedRecording(const RecordingSpec &setup, const std::string &name,
                                          const SampleSource &source,
                                          const std::function<std::string(uint64_t dataBytes)> &makeHeader);

// Writes header (may be empty) and then every sample of source to path; the
// header is written again at the end by makeHeader(dataBytes) when given.
// The file is written under a temporary name and renamed when complete.
void writeRecordingFile(const std::filesystem::path &path, SampleFormat format, const SampleSource &source,
                        const std::function<std::string(uint64_t dataBytes)> &makeHeader);

} // namespace alerec
