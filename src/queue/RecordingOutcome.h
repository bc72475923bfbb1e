#pragma once
// How the processing pipeline ended with a recording it was handed.

#include <QString>

namespace ale {

enum class RecordingOutcome {
    Done,         // fed to its end (and deleted when that is asked for)
    Skipped,      // not processed: no longer there, or not an acceptable recording
    Aborted,      // stopped or taken out of the queue by "Abort Processing"
    KeptCutShort, // fed, but it held less than its header promised: kept
    KeptGrew,     // fed, but it grew while it was processed: kept
    KeptForLog    // fed, but kept because the decode log could not be written
};

// Why a kept recording was kept; empty for the other outcomes.
QString keptReason(RecordingOutcome outcome);

} // namespace ale
