#include "pipeline/CallsignLookup.h"

#include "callsigns/CallsignsClass.h"

namespace ale {

QString CallsignStoreDescriber::DescribeCallsigns(const QString &message) {
    return store_.DescribeCallsigns(message);
}

ScopedCallsignLookup::ScopedCallsignLookup(CallsignsClass &store)
    : describer_(store), previous_(callsignDescriber()) {
    setCallsignDescriber(&describer_);
}

ScopedCallsignLookup::~ScopedCallsignLookup() { setCallsignDescriber(previous_); }

} // namespace ale
