#pragma once
// Writers of the WAV recordings whose metadata sit at fixed places in binary
// vendor chunks: RF Space (an "auxi" chunk at 38, or the values inside a
// "data" chunk at 36), Perseus ("rcvr" chunk with a rate code), ELAD ("auxi"
// and "elad" chunks), Studio1 ("rcvr" chunk) and Studio1 Format 2 (SDRuno,
// a 164-byte "auxi" chunk). Start and stop are SYSTEMTIME records (RF Space,
// ELAD, Studio1 Format 2) or Unix seconds (Perseus, Studio1); the stop is the
// start plus the whole seconds of samples written, unless stamped later.

#include "RecordingWriters.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace alerec {

enum class VendorChunkLayout { RfSpace, RfSpaceData, Perseus, Elad, Studio1, Studio1Format2 };

// What a recorder that never fills in its sizes, or stamps its stop when it
// closes the file, leaves in the header.
struct VendorChunkStamps {
    bool dataSizeUnknown = false; // the "data" chunk size left at 0xFFFFFFFF
    int64_t stopLateSeconds = 0;  // added to the stop; only where there is a stop record
};

// Writes the recording; throws WriteError for a sample format or rate the
// recorder does not write: Perseus takes only 125, 250, 500, 1000 and 2000
// kHz, the Studio1 formats only 16- and 24-bit integers (their readers take
// 32 bits as 16), and no layout takes float samples.
// A late stop in a layout without a stop record (Perseus, Studio1) is a
// WriteError too.
std::filesystem::path writeVendorChunkWav(const RecordingSpec &setup, const SampleSource &source,
                                          VendorChunkLayout layout, const VendorChunkStamps &stamps = {});

// The header that precedes the samples, for dataBytes of samples (a late
// stop left out where the layout has no stop record).
std::string vendorChunkHeader(const RecordingSpec &setup, uint64_t dataBytes, VendorChunkLayout layout,
                              const VendorChunkStamps &stamps = {});

// "<recorder>_YYYYMMDD_HHMMSSZ_<centre>Hz_IQ.wav"; no name test of the reader
// takes it, so the header decides.
std::string vendorChunkName(const RecordingSpec &setup, VendorChunkLayout layout);

// The alegen writer names: "rfspace", "rfspace-data", "perseus", "elad",
// "studio1" and "studio1-format2".
std::optional<VendorChunkLayout> vendorChunkLayoutNamed(std::string_view writerName);

// A SYSTEMTIME record (year, month, day of week, day, hour, minute, second,
// milliseconds; 16-bit little-endian each) of Unix seconds, UTC.
std::string systemTimeRecord(int64_t unixSeconds);

} // namespace alerec
