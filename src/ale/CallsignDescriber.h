#pragma once
// What the message paths need of the callsign store: annotating the station
// addresses of a finished message. The paths are handed one once the store
// exists; until then (and in tests without one) no message is annotated.

#include <QString>

namespace ale {

struct Settings;

class CallsignDescriber {
public:
    virtual ~CallsignDescriber() = default;
    // The message with its known TO, TIS and TWAS addresses annotated; the
    // empty text for the empty text.
    virtual QString DescribeCallsigns(const QString &message) = 0;
};

// The message annotated by `describer` when there is one and callsign lookup
// is on in the settings; otherwise unchanged.
QString describeWhenLookupIsOn(const QString &message, CallsignDescriber *describer,
                               const Settings &settings);

} // namespace ale
