#pragma once
// Restores the settings record when a test ends, whatever the test changed.

#include "config/Settings.h"

namespace ale::test {

class SettingsGuard {
public:
    SettingsGuard() : saved_(appSettings()) {}
    ~SettingsGuard() { appSettings() = saved_; }
    SettingsGuard(const SettingsGuard &) = delete;
    SettingsGuard &operator=(const SettingsGuard &) = delete;

private:
    Settings saved_;
};

} // namespace ale::test
