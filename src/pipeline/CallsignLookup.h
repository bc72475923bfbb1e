#pragma once
// Connects the callsign store to the message paths: the store, wrapped as
// the describer they are handed, annotates finished messages while callsign
// lookup is on. The program attaches one for its store for the whole run.

#include "ale/CallsignDescriber.h"

namespace ale {

class CallsignsClass;

class CallsignStoreDescriber final : public CallsignDescriber {
public:
    explicit CallsignStoreDescriber(CallsignsClass &store) : store_(store) {}
    QString DescribeCallsigns(const QString &message) override;

private:
    CallsignsClass &store_;
};

} // namespace ale
