#pragma once
// Keeps the computer from sleeping while the program runs: an idle and sleep
// inhibitor of the login manager, held until it is destroyed. Where there is
// no system bus or no login manager it silently does nothing.

#include <QString>
#include <memory>

namespace ale {

class KeepAwake {
public:
    explicit KeepAwake(const QString &reason);
    ~KeepAwake();
    KeepAwake(const KeepAwake &) = delete;
    KeepAwake &operator=(const KeepAwake &) = delete;
    bool active() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Shows a file selected in the desktop's file manager; falls back to opening
// its folder.
void revealInFileManager(const QString &path);

} // namespace ale
