// Headers and names of the recordings with vendor chunks.
#include "VendorChunkWriters.h"

#include <array>
#include <cmath>

namespace alerec {
namespace {

// Ties a layout to the two strings that depend on it: the name callers select it by, and the start
// of its recordings' file names.
struct LayoutInfo {
    VendorChunkLayout layout;
    const char *writerName;
    const char *filePrefix;
};

// Searched in order by both infoOf and vendorChunkLayoutNamed. The count has to match the rows: a
// larger one would leave rows with null names for the name lookup to compare. A new layout also
// needs a case in vendorChunkHeader.
constexpr std::array<LayoutInfo, 6> kLayouts = {{
    {VendorChunkLayout::RfSpace, "rfspace", "RFSpace"},
    {VendorChunkLayout::RfSpaceData, "rfspace-data", "RFSpaceData"},
    {VendorChunkLayout::Perseus, "perseus", "Perseus"},
    {VendorChunkLayout::Elad, "elad", "ELAD"},
    {VendorChunkLayout::Studio1, "studio1", "Studio1"},
    {VendorChunkLayout::Studio1Format2, "studio1-format2", "SDRuno"},
}};

// The reference points into the static table, so it stays valid after the call.
const LayoutInfo &infoOf(VendorChunkLayout layout) {
    for (const LayoutInfo &info : kLayouts)
        if (info.layout == layout)
            return info;
    throw WriteError("unknown vendor-chunk layout");
}

// The sizes of the ELAD chunks this writer uses.
constexpr uint32_t kEladAuxiBytes = 96;
constexpr uint32_t kEladChunkBytes = 32;
// An RF Space "data" chunk at 36 carries the values first; samples from 158.
constexpr uint32_t kRfSpaceDataLead = 158 - 44;

// Appends the 8-byte head at the current end of h, so h must already be padded to where the chunk
// begins. The id has to be four characters for the fixed offsets below to hold.
void putChunkHead(std::string &h, const char *id, uint64_t size) {
    h += id;
    putLittleEndian(h, clampTo32(size), 4);
}

// Fills h with zeros up to `size` bytes (h is never longer).
void padTo(std::string &h, size_t size) { h.resize(std::max(h.size(), size), '\0'); }

// Puts value little-endian at offset, growing h with zeros as needed.
void putAt(std::string &h, size_t offset, uint64_t value, int bytes) {
    // Growing first makes the replace cover existing bytes of equal number, so it overwrites in
    // place and nothing behind the field moves.
    padTo(h, offset + size_t(bytes));
    std::string v;
    putLittleEndian(v, value, bytes);
    h.replace(offset, v.size(), v);
}

// Like putAt, for a ready-made byte string. Its length comes from text.size(), so zero bytes
// inside a time record are copied too.
void putTextAt(std::string &h, size_t offset, const std::string &text) {
    padTo(h, offset + text.size());
    h.replace(offset, text.size(), text);
}

// The code is the rate's index in the list, so 500,000 gives 2. The comparison is exact: a rate of
// 500,000.5 is refused, not rounded.
uint32_t perseusRateCode(double sampleRate) {
    const double rates[] = {125000, 250000, 500000, 1000000, 2000000};
    for (uint32_t code = 0; code < std::size(rates); ++code)
        if (sampleRate == rates[code])
            return code;
    throw WriteError("Perseus recordings are made at 125, 250, 500, 1000 or 2000 kHz");
}

// Refuses combinations that the layout has no way to express, before anything is written.
void checkLayoutFormat(const RecordingSpec &setup, VendorChunkLayout layout,
                       const VendorChunkStamps &stamps) {
    if (isFloat(setup.format))
        throw WriteError("recordings with vendor chunks hold integer samples");
    const bool studio1 = layout == VendorChunkLayout::Studio1 || layout == VendorChunkLayout::Studio1Format2;
    if (studio1 && setup.format == SampleFormat::Int32)
        throw WriteError("Studio1 recordings hold 16- or 24-bit samples");
    // Called only for its exception; the code itself is worked out again when the header is built.
    if (layout == VendorChunkLayout::Perseus)
        perseusRateCode(setup.sampleRate);
    // These two layouts go through rcvrHeader, which stores a start time only, so a late stop
    // would be lost silently.
    const bool stopRecord = layout != VendorChunkLayout::Perseus && layout != VendorChunkLayout::Studio1;
    if (!stopRecord && stamps.stopLateSeconds != 0)
        throw WriteError("Perseus and Studio1 recordings have no stop record");
}

// Whole hertz, rounded to nearest. A negative centre becomes 0, since converting it to unsigned
// would turn it into a huge number.
uint32_t centreField(const RecordingSpec &setup) {
    return clampTo32(uint64_t(std::llround(std::max(0.0, setup.centreHz))));
}

// The stop time follows from the sample count, with part seconds dropped: at 48,000 samples per
// second, 96,000 samples end 2 s after the start and 95,999 only 1 s. stopLateSeconds is then
// added on top.
int64_t stopOf(const RecordingSpec &setup, uint64_t dataBytes, const VendorChunkStamps &stamps) {
    const double samples = double(dataBytes / uint64_t(bytesPerComplex(setup.format)));
    return setup.startUnix + int64_t(std::floor(samples / setup.sampleRate)) + stamps.stopLateSeconds;
}

// The size written into the "data" chunk head for `size` bytes.
uint64_t dataChunkSize(uint64_t size, const VendorChunkStamps &stamps) {
    // Only the "data" head gets the all-ones mark; finishRiff still receives the real byte count.
    return stamps.dataSizeUnknown ? 0xFFFFFFFFu : size;
}

// RIFF/WAVE with a format chunk of fmtBodyBytes; the RIFF size is filled in
// by finishRiff once the header is complete.
std::string riffStart(const RecordingSpec &setup, int fmtBodyBytes) {
    std::string h = "RIFF";
    putLittleEndian(h, 0, 4);
    h += "WAVE";
    h += fmtChunk(setup.format, setup.sampleRate, fmtBodyBytes);
    return h;
}

// The RIFF size leaves out its own 8-byte head: a 126-byte header before 1,000 data bytes gives
// 1,118. Call this last, as it measures the finished header.
std::string finishRiff(std::string h, uint64_t dataBytes) {
    putAt(h, 4, clampTo32(h.size() - 8 + dataBytes), 4);
    return h;
}

// Start and stop records at `at`, centre at at + 32, bandwidth at at + 44.
void putTimesCentreBandwidth(std::string &h, size_t at, const RecordingSpec &setup, uint64_t dataBytes,
                             const VendorChunkStamps &stamps) {
    putTextAt(h, at, systemTimeRecord(setup.startUnix));
    putTextAt(h, at + 16, systemTimeRecord(stopOf(setup, dataBytes, stamps)));
    putAt(h, at + 32, centreField(setup), 4);
    // 80% of the sample rate, fraction dropped: 38,400 for 48,000.
    putAt(h, at + 44, uint32_t(wholeSampleRate(setup.sampleRate) * 0.8), 4);
}

// The 18-byte format body puts the "auxi" head at 38 and its body at 46; 72 bytes later, at 118,
// comes the "data" head, so samples start at 126.
std::string rfSpaceHeader(const RecordingSpec &setup, uint64_t dataBytes, const VendorChunkStamps &stamps) {
    std::string h = riffStart(setup, 18);
    putChunkHead(h, "auxi", 72);
    putTimesCentreBandwidth(h, 46, setup, dataBytes, stamps);
    padTo(h, 118);
    putChunkHead(h, "data", dataChunkSize(dataBytes, stamps));
    return finishRiff(h, dataBytes);
}

std::string rfSpaceDataHeader(const RecordingSpec &setup, uint64_t dataBytes,
                              const VendorChunkStamps &stamps) {
    std::string h = riffStart(setup, 16);
    // The lead counts as part of the chunk, so its size is 114 bytes more than the samples take.
    putChunkHead(h, "data", dataChunkSize(kRfSpaceDataLead + dataBytes, stamps));
    putTimesCentreBandwidth(h, 46, setup, dataBytes, stamps);
    padTo(h, 44 + kRfSpaceDataLead);
    return finishRiff(h, dataBytes);
}

// A "rcvr" chunk of chunkBytes at 36 (centre at 44, word48 at 48, start in
// Unix seconds at 52), then the "data" chunk: Perseus and Studio1.
std::string rcvrHeader(const RecordingSpec &setup, uint64_t dataBytes, uint32_t chunkBytes, uint32_t word48,
                       const VendorChunkStamps &stamps) {
    // The body starts at 44, so the "data" head falls at 78 for a 34-byte chunk and at 82 for a
    // 38-byte one.
    std::string h = riffStart(setup, 16);
    putChunkHead(h, "rcvr", chunkBytes);
    putAt(h, 44, centreField(setup), 4);
    putAt(h, 48, word48, 4);
    putAt(h, 52, uint32_t(setup.startUnix), 4);
    padTo(h, 44 + chunkBytes);
    putChunkHead(h, "data", dataChunkSize(dataBytes, stamps));
    return finishRiff(h, dataBytes);
}

// "auxi" fills 44 to 140, the "elad" head and its 32 zero bytes reach 180, and samples start at
// 188.
std::string eladHeader(const RecordingSpec &setup, uint64_t dataBytes, const VendorChunkStamps &stamps) {
    std::string h = riffStart(setup, 16);
    putChunkHead(h, "auxi", kEladAuxiBytes);
    putTimesCentreBandwidth(h, 44, setup, dataBytes, stamps);
    padTo(h, 44 + kEladAuxiBytes);
    putChunkHead(h, "elad", kEladChunkBytes);
    padTo(h, h.size() + kEladChunkBytes);
    putChunkHead(h, "data", dataChunkSize(dataBytes, stamps));
    return finishRiff(h, dataBytes);
}

// Same time and centre offsets as the ELAD layout, but no bandwidth is stored. The 164-byte body
// ends at 208, where the "data" head goes.
std::string studio1Format2Header(const RecordingSpec &setup, uint64_t dataBytes,
                                 const VendorChunkStamps &stamps) {
    std::string h = riffStart(setup, 16);
    putChunkHead(h, "auxi", 164);
    putTextAt(h, 44, systemTimeRecord(setup.startUnix));
    putTextAt(h, 60, systemTimeRecord(stopOf(setup, dataBytes, stamps)));
    putAt(h, 76, centreField(setup), 4);
    padTo(h, 208);
    putChunkHead(h, "data", dataChunkSize(dataBytes, stamps));
    return finishRiff(h, dataBytes);
}

} // namespace

// Eight 16-bit values make 16 bytes, which is why the stop record is placed 16 after the start.
// The last value, milliseconds, is 0 because times here are whole seconds.
std::string systemTimeRecord(int64_t unixSeconds) {
    const UtcFields t = utcFields(unixSeconds);
    // Rounds down for times before 1970 as well, where plain division would round towards zero: -1
    // gives day -1, not 0.
    const int64_t days = (unixSeconds >= 0 ? unixSeconds : unixSeconds - 86399) / 86400;
    // Adding 7 keeps the remainder from going negative: day -1 gives (-1 + 7 + 4) % 7 = 3, a
    // Wednesday.
    const int dayOfWeek = int(((days % 7) + 7 + 4) % 7); // 1970-01-01 was a Thursday; Sunday is 0
    std::string r;
    for (const int part : {t.year, t.month, dayOfWeek, t.day, t.hour, t.minute, t.second, 0})
        putLittleEndian(r, uint16_t(part), 2);
    return r;
}

// The header's length depends on the layout alone, not on dataBytes or the stamps, so the first
// sample's position is fixed before the sample count is known.
std::string vendorChunkHeader(const RecordingSpec &setup, uint64_t dataBytes, VendorChunkLayout layout,
                              const VendorChunkStamps &stamps) {
    switch (layout) {
    case VendorChunkLayout::RfSpace: return rfSpaceHeader(setup, dataBytes, stamps);
    case VendorChunkLayout::RfSpaceData: return rfSpaceDataHeader(setup, dataBytes, stamps);
    case VendorChunkLayout::Perseus:
        return rcvrHeader(setup, dataBytes, 34, perseusRateCode(setup.sampleRate), stamps);
    case VendorChunkLayout::Elad: return eladHeader(setup, dataBytes, stamps);
    case VendorChunkLayout::Studio1: return rcvrHeader(setup, dataBytes, 38, 0, stamps);
    case VendorChunkLayout::Studio1Format2: return studio1Format2Header(setup, dataBytes, stamps);
    }
    // Reached only by a value outside the enumeration. With no default case, compilers can warn
    // when a new layout is left out of the switch.
    throw WriteError("unknown vendor-chunk layout");
}

std::string vendorChunkName(const RecordingSpec &setup, VendorChunkLayout layout) {
    const UtcFields t = utcFields(setup.startUnix);
    return std::string(infoOf(layout).filePrefix) + "_" + yyyymmdd(t) + "_" + hhmmss(t) + "Z_" +
           hzText(setup.centreHz) + "Hz_IQ.wav";
}

// The match is exact and case-sensitive; an unknown name gives an empty result instead of an
// exception, unlike infoOf.
std::optional<VendorChunkLayout> vendorChunkLayoutNamed(std::string_view writerName) {
    for (const LayoutInfo &info : kLayouts)
        if (writerName == info.writerName)
            return info.layout;
    return std::nullopt;
}

std::filesystem::path writeVendorChunkWav(const RecordingSpec &setup, const SampleSource &source,
                                          VendorChunkLayout layout, const VendorChunkStamps &stamps) {
    // Both checks come before writeNamedRecording, so a refused setup throws before the writing
    // starts.
    checkRecordingSpec(setup);
    checkLayoutFormat(setup, layout, stamps);
    return writeNamedRecording(setup, vendorChunkName(setup, layout), source,
                               [&](uint64_t n) { return vendorChunkHeader(setup, n, layout, stamps); });
}

} // namespace alerec
