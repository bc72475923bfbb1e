#include "ale/CallsignDescriber.h"

#include "config/Settings.h"

namespace ale {
namespace {
CallsignDescriber *g_describer = nullptr;
} // namespace

CallsignDescriber *callsignDescriber() { return g_describer; }

void setCallsignDescriber(CallsignDescriber *describer) { g_describer = describer; }

QString describeWhenLookupIsOn(const QString &message) {
    CallsignDescriber *describer = callsignDescriber();
    if (describer && appSettings().prefsLookupCallsigns > 0)
        return describer->DescribeCallsigns(message);
    return message;
}

} // namespace ale
