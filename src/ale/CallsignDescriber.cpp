#include "ale/CallsignDescriber.h"

#include "config/Settings.h"

namespace ale {
namespace {
CallsignDescriber *g_describer = nullptr;
} // namespace

CallsignDescriber *callsignDescriber() { return g_describer; }

void setCallsignDescriber(CallsignDescriber *describer) { g_describer = describer; }

QString describeWhenLookupIsOn(const QString &message, const Settings &settings) {
    CallsignDescriber *describer = callsignDescriber();
    if (describer && settings.prefsLookupCallsigns > 0)
        return describer->DescribeCallsigns(message);
    return message;
}

} // namespace ale
