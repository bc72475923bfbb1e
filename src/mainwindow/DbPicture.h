// The main window's spectrogram picture and colour ramp. Nothing in the
// program calls either: they are kept as the window's routines, with every
// read and write checked against its buffer.
#pragma once

#include <QByteArray>
#include <QColor>
#include <cstdint>
#include <optional>
#include <vector>

namespace ale {

// A picture of 3 bytes per pixel (grey levels in all three), row by row.
struct DbPicture {
    int64_t width = 0;
    int64_t height = 0;
    std::vector<uint8_t> pixels; // width x height x 3 bytes
};

// Window1.dBArrayMB, dBArrayWidth, dBArrayPicture and dbArrayRow.
struct DbArrayState {
    static constexpr qsizetype kBufferBytes = 2'000'000;
    // The largest picture made, in bytes; a larger one is not made.
    static constexpr int64_t kMaxPictureBytes = 256LL * 1024 * 1024;

    QByteArray dBArrayMB;     // one row of signed 16-bit little-endian values, tenths of a dB
    int64_t dBArrayWidth = 0; // pixels per row
    std::optional<DbPicture> dBArrayPicture;
    int64_t dbArrayRow = 0; // the next row to write
};

// Window1.ProcessDbArray: turns the row of dB values into grey pixels of
// row dbArrayRow of the picture (made first, seconds + 2 rows high, when
// there is none), then moves to the next row. Values beyond the buffer and
// rows outside the picture are neither read nor written.
void ProcessDbArray(DbArrayState &state, int64_t seconds);

// The grey level of one value in tenths of a dB: -110 dB is 0, the scale
// spans 70 dB with the factor 256, limited to 0..255.
int greyLevel(int16_t tenthsOfDb);

// Window1.ValueToColor: black, blue, cyan, green, yellow, red as the value
// rises through 0, 43, 87, 120, 154 and 217, in quarter steps; channels
// that overshoot the ramp are limited to 0..255.
QColor ValueToColor(double value);

} // namespace ale
