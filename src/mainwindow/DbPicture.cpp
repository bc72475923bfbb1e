/*
 * Paints signal levels into a grey picture, one row per call, and separately maps single values to
 * a colour scale. ProcessDbArray has makePicture create the picture when there is none, then fills
 * the row at dbArrayRow from the samples in dBArrayMB and advances that counter.
 */
#include "mainwindow/DbPicture.h"

#include "core/NumberText.h"

#include <algorithm>
#include <cmath>

namespace ale {
namespace {

int channel(double value) { return static_cast<int>(std::clamp<int64_t>(toInt64(value), 0, 255)); }

bool makePicture(DbArrayState &state, int64_t seconds) {
    const int64_t width = state.dBArrayWidth;
    const int64_t height = seconds > INT64_MAX - 2 ? INT64_MAX : seconds + 2;
    // Dividing the limit, rather than multiplying the sizes, keeps this test from overflowing. A
    // height capped at INT64_MAX makes the quotient 0, so it is refused.
    if (width <= 0 || height <= 0 || width > DbArrayState::kMaxPictureBytes / 3 / height)
        return false;
    DbPicture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(static_cast<std::size_t>(width * height * 3), 0);
    state.dBArrayPicture = std::move(picture);
    return true;
}

} // namespace

int greyLevel(int16_t tenthsOfDb) {
    // -110 dB gives 0 and -40 dB gives 256, clamped to 255; -750 is -75 dB and gives 35 / 70 * 256
    // = 128.
    const double level = (static_cast<double>(tenthsOfDb) / 10.0 + 110.0) / 70.0 * 256.0;
    return channel(std::clamp(level, 0.0, 255.0));
}

void ProcessDbArray(DbArrayState &state, int64_t seconds) {
    if (!state.dBArrayPicture && !makePicture(state, seconds)) {
        // The row counts calls, painted or not.
        state.dbArrayRow += 1;
        return;
    }
    DbPicture &picture = *state.dBArrayPicture;
    const int64_t row = state.dbArrayRow;
    if (row >= 0 && row < picture.height) {
        const int64_t valuesInBuffer = state.dBArrayMB.size() / 2;
        // The width may have changed since the picture was made, and the buffer may be short;
        // pixels beyond count keep their contents.
        const int64_t count = std::min({state.dBArrayWidth, picture.width, valuesInBuffer});
        const auto *bytes = reinterpret_cast<const uint8_t *>(state.dBArrayMB.constData());
        uint8_t *out = picture.pixels.data() + row * picture.width * 3;
        for (int64_t i = 0; i < count; ++i) {
            // Samples are low byte first: 0x12, 0xFD is 0xFD12, or -750.
            const auto v = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
            const auto grey = static_cast<uint8_t>(greyLevel(v));
            out[3 * i] = grey;
            out[3 * i + 1] = grey;
            out[3 * i + 2] = grey;
        }
    }
    state.dbArrayRow += 1;
}

QColor ValueToColor(double value) {
    // n counts quarters, so the bound 172 is the value 43, where blue reaches 255 and green
    // starts. A value of 100 gives n = 400: full green, blue about 151.
    const int64_t n = toInt64(value * 4.0);
    const double v = static_cast<double>(n) / 4.0;
    double r = 0, g = 0, b = 0;
    if (n < 172) {
        b = 255.0 * v / 43.0;
    } else if (n < 348) {
        g = 255.0 * (v - 43.0) / 43.0;
        b = 255;
    } else if (n < 480) {
        g = 255;
        b = 255.0 - 255.0 * (v - 87.0) / 32.0;
    } else if (n < 616) {
        r = 255.0 * (v - 120.0) / 33.0;
        g = 255;
    } else if (n < 868) {
        r = 255;
        g = 255.0 - 255.0 * (v - 154.0) / 62.0;
    } else {
        r = 255;
        b = 128.0 * (v - 217.0) / 38.0;
    }
    return QColor(channel(r), channel(g), channel(b));
}

} // namespace ale
