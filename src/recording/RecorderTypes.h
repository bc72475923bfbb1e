#pragma once
// The two per-recorder tables of the settings record: the forced recorder
// type (prefsFileType, the row of the "I/Q File Format:" popup) and the
// per-recorder data offsets (prefsDataOffsets, the "Data Offsets" tab). The
// two are numbered independently: ELAD is type 11 but offset 0, both SDR
// Console types use offset 5, SDR++ and SDRconnect have offsets but no type.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace ale {

struct Settings;

// Values of prefsFileType. 0 lets recognition decide; every other value
// forces one reader. A value outside 0..11 forces nothing.
enum RecorderType : int64_t {
    kRecorderAuto = 0,
    kRecorderGqrx = 1,
    kRecorderPerseus = 2,
    kRecorderRfSpace = 3,
    kRecorderSdrConsole = 4,
    kRecorderSdrConsoleRf64 = 5,
    kRecorderSdrSharp = 6,
    kRecorderSdrSharpBaseband = 7,
    kRecorderStudio1 = 8,
    kRecorderStudio1Format2 = 9,
    kRecorderWinRadio = 10,
    kRecorderElad = 11,
};

// The popup rows, in value order: "Auto", "Gqrx", ..., "Elad".
const QStringList &recorderTypeCaptions();

// Indexes of prefsDataOffsets. Only 0, 5, 9, 11 and 12 are read by a reader;
// the other rows with a caption are stored and shown but change nothing.
enum DataOffsetIndex : int {
    kOffsetElad = 0,
    kOffsetKiwiSdrFileBrowser = 1,
    kOffsetKiwiSdrRecorder = 2,
    kOffsetPerseus = 3,
    kOffsetRfSpace = 4,
    kOffsetSdrRadio = 5,
    kOffsetSdrSharp = 6,
    kOffsetSdrSharpBaseband = 7,
    kOffsetStudio1 = 8,
    kOffsetStudio1Format2 = 9,
    kOffsetLinrad = 10,
    kOffsetSdrpp = 11,
    kOffsetSdrConnect = 12,
};

// Number of rows on the "Data Offsets" tab (indexes 0 to 12).
inline constexpr int kDataOffsetRows = 13;

// The captions beside the 13 data-offset fields, in index order.
const QStringList &dataOffsetCaptions();

// settings.prefsDataOffsets[index]; an index outside the array reads as 0.
int64_t dataOffset(const Settings &settings, int index);

// base + offset, or nothing when the sum leaves the 64-bit range.
std::optional<int64_t> firstSamplePosition(int64_t base, int64_t offset);

} // namespace ale
