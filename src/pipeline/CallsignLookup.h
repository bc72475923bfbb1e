#pragma once
// Connects the callsign store to the message paths: the store, wrapped as
// the describer they ask, annotates finished messages while callsign lookup
// is on. The application installs one for its store for the whole run.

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

// Installs a describer of the store while it lives and restores the previous one.
class ScopedCallsignLookup {
public:
    explicit ScopedCallsignLookup(CallsignsClass &store);
    ~ScopedCallsignLookup();
    ScopedCallsignLookup(const ScopedCallsignLookup &) = delete;
    ScopedCallsignLookup &operator=(const ScopedCallsignLookup &) = delete;

private:
    CallsignStoreDescriber describer_;
    CallsignDescriber *previous_;
};

} // namespace ale
