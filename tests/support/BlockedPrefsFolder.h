#pragma once
// Takes the place of the preferences folder with a plain file for the
// lifetime of a test scope, so that nothing can be written there, whoever
// runs the test (root included).

#include "app/PrefsFile.h"

#include <QDir>
#include <QFile>

namespace ale::test {

class BlockedPrefsFolder {
public:
    BlockedPrefsFolder() : file_(prefsFolderPath()) {
        QDir(file_.fileName()).removeRecursively();
        blocked_ = file_.open(QIODevice::WriteOnly);
        file_.close();
    }
    ~BlockedPrefsFolder() { file_.remove(); }
    BlockedPrefsFolder(const BlockedPrefsFolder &) = delete;
    BlockedPrefsFolder &operator=(const BlockedPrefsFolder &) = delete;

    bool blocked() const { return blocked_; }

private:
    QFile file_;
    bool blocked_ = false;
};

} // namespace ale::test
