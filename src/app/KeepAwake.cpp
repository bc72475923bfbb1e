/*
 * Both jobs go over D-Bus, with method calls that wait two seconds at most. The sleep lock is a
 * file descriptor: logind keeps the inhibitor while a copy stays open, so the constructor stores
 * one and the destructor closes it. Showing a file goes through the session bus.
 */
#include "app/KeepAwake.h"
#include "config/Version.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <unistd.h>

namespace ale {

KeepAwake::KeepAwake(const QString &reason) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    QDBusInterface login(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                         QStringLiteral("org.freedesktop.login1.Manager"), bus);
    if (!login.isValid())
        return;
    login.setTimeout(2000);
    const QDBusReply<QDBusUnixFileDescriptor> reply =
        login.call(QStringLiteral("Inhibit"), QStringLiteral("sleep:idle"), QStringLiteral(ALE_PRODUCT_TITLE),
                   reason, QStringLiteral("block"));
    // The reply closes its own descriptor when it goes out of scope, so a duplicate is kept. A
    // failed dup gives -1, which active() reports as not held.
    if (reply.isValid() && reply.value().isValid())
        fd_ = ::dup(reply.value().fileDescriptor());
}

KeepAwake::~KeepAwake() {
    if (fd_ >= 0)
        ::close(fd_);
}

void revealInFileManager(const QString &path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusInterface manager(QStringLiteral("org.freedesktop.FileManager1"),
                               QStringLiteral("/org/freedesktop/FileManager1"),
                               QStringLiteral("org.freedesktop.FileManager1"), bus);
        if (manager.isValid()) {
            manager.setTimeout(2000);
            const QDBusMessage reply =
                manager.call(QStringLiteral("ShowItems"),
                             QStringList{QUrl::fromLocalFile(absolute).toString()}, QString());
            // An error or a timeout is not a ReplyMessage, so it falls through to opening the
            // folder.
            if (reply.type() == QDBusMessage::ReplyMessage)
                return;
        }
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(absolute).absolutePath()));
}

} // namespace ale
