/*
 * Passes each message on to the wrapped store and returns its answer.
 */
#include "pipeline/CallsignLookup.h"

#include "callsigns/CallsignsClass.h"

namespace ale {

QString CallsignStoreDescriber::DescribeCallsigns(const QString &message) {
    return store_.DescribeCallsigns(message);
}

} // namespace ale
