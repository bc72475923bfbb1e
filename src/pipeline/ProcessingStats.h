#pragma once
// ProcessingStats: the start and end of processing the current recording
// (the clock, seconds since 1904-01-01), its file and its length in whole
// seconds. One record serves the whole run; every start overwrites the start
// fields, every finish the end.

#include <QString>
#include <cstdint>
#include <optional>

namespace ale {

struct ProcessingStats {
    double startingTimestamp = 0;
    double endingTimestamp = 0;
    std::optional<QString> file;
    int64_t seconds = 0;
};

} // namespace ale
