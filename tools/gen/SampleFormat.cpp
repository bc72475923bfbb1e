// Encoding of full-scale complex floats into the recorders' sample formats.
#include "SampleFormat.h"

#include <cmath>
#include <cstring>

namespace alerec {
namespace {

// Rounds x × fullScale to the nearest integer, saturating (NaN gives 0).
int64_t toInteger(float x, double fullScale) {
    // The product is formed in double because a float has too few bits to hold a 32-bit full scale
    // exactly.
    const double v = std::nearbyint(double(x) * fullScale);
    if (!(v == v))
        return 0;
    if (v > fullScale)
        return int64_t(fullScale);
    // The range reaches one step further down than up, as in two's complement: for Int16, 1.5 is
    // held at 32767 and -1.5 at -32768, while -1.0 gives -32767.
    if (v < -fullScale - 1.0)
        return -int64_t(fullScale) - 1;
    return int64_t(v);
}

void putLittleEndian(std::vector<uint8_t> &out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

void encodeValue(float x, SampleFormat format, std::vector<uint8_t> &out) {
    switch (format) {
    // Converting a negative number to uint64_t keeps its two's complement low bytes: -1.0 gives
    // -32767, stored as 01 80.
    case SampleFormat::Int16: putLittleEndian(out, uint64_t(toInteger(x, 32767.0)), 2); break;
    case SampleFormat::Int24: putLittleEndian(out, uint64_t(toInteger(x, 8388607.0)), 3); break;
    case SampleFormat::Int32: putLittleEndian(out, uint64_t(toInteger(x, 2147483647.0)), 4); break;
    case SampleFormat::Float32: {
        uint32_t bits = 0;
        // The bit pattern is copied without scaling or saturation, so floats beyond ±1.0 and NaN
        // are stored unchanged.
        std::memcpy(&bits, &x, 4);
        putLittleEndian(out, bits, 4);
        break;
    }
    }
}

} // namespace

int bitsPerValue(SampleFormat format) {
    switch (format) {
    case SampleFormat::Int16: return 16;
    case SampleFormat::Int24: return 24;
    case SampleFormat::Float32:
    case SampleFormat::Int32: return 32;
    }
    return 0;
}

// Two values of bits / 8 bytes each make bits / 4: 4, 6 or 8 bytes for 16, 24 or 32 bits.
int bytesPerComplex(SampleFormat format) { return bitsPerValue(format) / 4; }

bool isFloat(SampleFormat format) { return format == SampleFormat::Float32; }

std::string_view formatName(SampleFormat format) {
    switch (format) {
    case SampleFormat::Int16: return "s16";
    case SampleFormat::Int24: return "s24";
    case SampleFormat::Float32: return "f32";
    case SampleFormat::Int32: return "s32";
    }
    return "";
}

std::optional<SampleFormat> parseFormatName(std::string_view name) {
    // The comparison is exact, including case. A new format must be added to this list too, or its
    // name will not be recognised.
    for (SampleFormat f :
         {SampleFormat::Int16, SampleFormat::Int24, SampleFormat::Float32, SampleFormat::Int32})
        if (formatName(f) == name)
            return f;
    return std::nullopt;
}

void encodeSamples(std::span<const std::complex<float>> samples, SampleFormat format,
                   std::vector<uint8_t> &out) {
    // Existing content of out is kept and counted in the reservation; writeRecordingFile therefore
    // clears its buffer before each block.
    out.reserve(out.size() + samples.size() * size_t(bytesPerComplex(format)));
    for (const std::complex<float> &s : samples) {
        encodeValue(s.real(), format, out);
        encodeValue(s.imag(), format, out);
    }
}

double decodeValue(const uint8_t *b, SampleFormat format) {
    switch (format) {
    // The step through int16_t restores the sign: bytes 01 80 give -32767 and so -1.0. The lowest
    // code, -32768, comes out slightly below -1.0.
    case SampleFormat::Int16: return double(int16_t(uint16_t(b[0] | (b[1] << 8)))) / 32767.0;
    case SampleFormat::Int24: {
        int32_t v = int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16));
        // Bit 23 is the sign of a 24-bit value and has to be extended by hand: 0x800001 is
        // 8388609, less 16777216 gives -8388607, which decodes to -1.0.
        if (v & 0x800000)
            v -= 0x1000000;
        return double(v) / 8388607.0;
    }
    case SampleFormat::Int32: {
        // Each byte is widened to uint32_t before shifting, since a top byte of 128 or more
        // shifted by 24 would run into the sign bit of an int.
        const uint32_t u =
            uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
        return double(int32_t(u)) / 2147483647.0;
    }
    case SampleFormat::Float32: {
        const uint32_t u =
            uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
        float f = 0;
        // The bits are copied back as they were stored, so a float survives encoding and decoding
        // without rounding.
        std::memcpy(&f, &u, 4);
        return double(f);
    }
    }
    return 0.0;
}

} // namespace alerec
