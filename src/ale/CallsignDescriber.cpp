/*
 * Guards the annotation step: a null describer or a lookup setting of zero or below returns the
 * message untouched.
 */
#include "ale/CallsignDescriber.h"

#include "config/Settings.h"

namespace ale {

QString describeWhenLookupIsOn(const QString &message, CallsignDescriber *describer,
                               const Settings &settings) {
    if (describer && settings.prefsLookupCallsigns > 0)
        return describer->DescribeCallsigns(message);
    return message;
}

} // namespace ale
