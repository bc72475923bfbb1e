/*
 * Holds the two caption tables and works out where a recording's samples begin. Captions are found
 * by row number, so their order must follow the enums in the header; a row inserted in the middle
 * would shift the meaning of stored settings.
 */
#include "recording/RecorderTypes.h"

#include "config/Settings.h"

namespace ale {

const QStringList &recorderTypeCaptions() {
    static const QStringList captions = {
        QStringLiteral("Auto"),        QStringLiteral("Gqrx"),
        QStringLiteral("Perseus"),     QStringLiteral("RF Space"),
        QStringLiteral("SDR Console"), QStringLiteral("SDR Console RF64"),
        QStringLiteral("SDR#"),        QStringLiteral("SDR# Baseband Recorder"),
        QStringLiteral("Studio1"),     QStringLiteral("Studio1 Format 2"),
        QStringLiteral("WinRadio"),    QStringLiteral("Elad"),
    };
    return captions;
}

const QStringList &dataOffsetCaptions() {
    // Row 9, for example, belongs to kOffsetStudio1Format2. The error text for a bad offset also
    // takes its recorder name from here, without the colon.
    static const QStringList captions = {
        QStringLiteral("Elad:"),
        QStringLiteral("KiwiSDR File Browser:"),
        QStringLiteral("KiwiSDR KiwiRecorder:"),
        QStringLiteral("Perseus:"),
        QStringLiteral("RFSpace:"),
        QStringLiteral("SDR Radio:"),
        QStringLiteral("SDR#"),
        QStringLiteral("SDR# Baseband Recorder:"),
        QStringLiteral("Studio1:"),
        QStringLiteral("SDRuno (Studio1 Type 2):"),
        QStringLiteral("Linrad:"),
        QStringLiteral("SDR++:"),
        QStringLiteral("SDR Connect:"),
    };
    return captions;
}

int64_t dataOffset(const Settings &settings, int index) {
    const auto &offsets = settings.prefsDataOffsets;
    if (index < 0 || static_cast<std::size_t>(index) >= offsets.size())
        return 0;
    return offsets[static_cast<std::size_t>(index)];
}

std::optional<int64_t> firstSamplePosition(int64_t base, int64_t offset) {
    int64_t sum = 0;
    // Plain signed addition would be undefined on overflow. Base 44 with offset 100 gives 144;
    // with the largest 64-bit offset it gives nothing.
    if (__builtin_add_overflow(base, offset, &sum))
        return std::nullopt;
    return sum;
}

} // namespace ale
