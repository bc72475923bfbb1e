#include "RecordingInput.h"

#include "recording/RecordingFileClass.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace fuzz {
namespace {

// Names that lead to each reader, and names that almost do.
const char *const kNames[] = {
    "SDRconnect_IQ_20231114_221320_7100000Hz.wav",
    "SDRconnect_IQ_x.wav",
    "baseband_7100000Hz_13-45-12_25-12-2021.wav",
    "baseband_99999999999999999999_99-99-99_99-99-99999.wav",
    "gqrx_20231114_221320_7100000_96000_fc.raw",
    "gqrx_19000101_000000_1_-0.1_fc.raw",
    "SDRSharp_20231114_221320Z_7100000Hz_IQ.wav",
    "SDRSharp_.wav",
    "14-05-09_7100000Hz.wav",
    "capture.ddc",
    "recording.wav",
    "x",
    "gqrx_20231114_221320_7100000_4000_fc.raw",
};

// Choice values up to this one take a name from the table; above it the
// name is made from the input.
constexpr uint8_t kLastTableChoice = 239;

const int64_t kOffsets[] = {
    0, 1, -1, -80, 7, 1 << 20, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};

// A name from the input: printable, no folder separator, and never "." or
// "..", which name folders.
QString nameFrom(Input &in) {
    QString name;
    const int length = int(in.pick(1, 60));
    for (int i = 0; i < length; ++i) {
        const char c = char(in.byte());
        name += (c >= 0x20 && c < 0x7F && c != '/') ? QChar(c) : QChar(u'_');
    }
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        name += QChar(u'_');
    return name;
}

} // namespace

RecordingInput recordingInput(Input &in) {
    RecordingInput out;
    const uint8_t nameChoice = in.byte();
    out.name = nameChoice <= kLastTableChoice ? QString::fromLatin1(kNames[nameChoice % std::size(kNames)])
                                              : nameFrom(in);
    ale::Settings &s = out.settings;
    s.prefsFileType = in.pick(-1, 12);
    s.prefsUtcOffset = in.byte() < 200 ? in.pick(-24, 24) : in.oneOf(kOffsets);
    const int64_t offset = in.oneOf(kOffsets);
    std::fill(s.prefsDataOffsets.begin(), s.prefsDataOffsets.end(), offset);
    s.prefsBandwidthPercent = double(in.pick(-1, 101));
    out.file = in.rest();
    return out;
}

QByteArray recordingChoices(const QString &name, int64_t utcOffset, uint8_t offsetChoice) {
    const auto *found = std::find_if(std::begin(kNames), std::end(kNames),
                                     [&](const char *entry) { return name == QLatin1String(entry); });
    if (found == std::end(kNames))
        std::abort(); // a seed must use one of the target's names
    const char index = char(found - std::begin(kNames));
    return QByteArray(1, index) + encodePick(0, -1) + char(0) + encodePick(utcOffset, -24) +
           char(offsetChoice % std::size(kOffsets)) + encodePick(0, -1);
}

int64_t openAndRead(ale::RecordingFileClass &recording, const QString &path) {
    recording.OpenFile(path);
    int64_t read = 0;
    if (recording.isAcceptable() && recording.ReadStream && recording.ReadStream->isOpen()) {
        const int64_t block = std::clamp<int64_t>(int64_t(recording.avg_bytes_per_sec), 1, 1 << 16);
        for (int i = 0; i < 4 && !recording.AtEndofFile(); ++i)
            if (const std::optional<QByteArray> got = recording.ReadBytes(block))
                read += got->size();
    }
    return read;
}

} // namespace fuzz
