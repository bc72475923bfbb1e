#pragma once
// What the message paths need of the callsign store: annotating the station
// addresses of a finished message. The store registers itself here once it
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

// The process-wide callsign store, or null while there is none.
CallsignDescriber *callsignDescriber();
void setCallsignDescriber(CallsignDescriber *describer);

// The message annotated when a store exists and callsign lookup is on in the
// settings; otherwise unchanged.
QString describeWhenLookupIsOn(const QString &message, const Settings &settings);

} // namespace ale
