#pragma once
// Modal Qt dialogs run nested event loops in which timers keep firing. The
// program's timers must not run their work inside another handler or while a
// modal dialog is open: each holds a BusyScope while it works and returns at
// once when busy() is already raised.

namespace ale::reentrancy {

bool busy();

class BusyScope {
public:
    BusyScope();
    ~BusyScope();
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
};

} // namespace ale::reentrancy
