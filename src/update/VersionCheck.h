#pragma once
// The version check: one HTTP request to the version server, in the
// background, and the new-version dialog when the server names a version.
// Start-up never waits for it: the request runs on Qt's network access, the
// reply is handled on the main thread when the event loop delivers it, and a
// server that does not answer is given up after a time-out.

#include "update/VersionRequest.h"

#include <QObject>
#include <QString>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace ale {

struct Settings;

// The version server's host (optionally "host:port") of this build; empty
// when the build has none, and then no request is ever made.
QString versionServerHost();
// Points the program at another version server (the whole-program tests use
// one on 127.0.0.1); a null text restores the build's.
void setVersionServerHost(const QString &host);

class VersionCheck : public QObject {
    Q_OBJECT
public:
    using OsVersionProvider = std::function<OsVersion()>;

    // host: the version server, "name" or "name:port"; settings: where the
    // skipped version is read and stored; dialogs: show the new-version
    // dialog; os: where the operating-system version comes from (the
    // kernel's unless replaced).
    VersionCheck(QString host, Settings &settings, Dialogs &dialogs, OsVersionProvider os = kernelVersion,
                 QObject *parent = nullptr);
    ~VersionCheck() override;

    // Builds the version request and sends it; returns at once. Does nothing
    // when there is no host.
    void CheckForLatestVersion(int64_t programNumber, const QString &downloadUrl);

    // Handles a complete reply: a good status whose first word is a version
    // newer than the running one and other than the skipped one shows the
    // new-version dialog; "LATEST", any other word or any other status shows
    // nothing. The dialog is answered later: the check is finished once it is.
    void Event_PageReceived(const QString &url, int64_t status, const QString &body);

    // Gives up a request that is not complete after this many milliseconds.
    void setTimeout(int milliseconds) { timeoutMs_ = milliseconds; }

    const QString &programNumber() const { return fields_.programNumber; }
    const QString &version() const { return fields_.version; }
    const QString &OS() const { return fields_.OS; }
    const QString &osVersion() const { return fields_.osVersion; }
    const QString &downloadUrl() const { return downloadUrl_; }

    // A reply larger than this is not a version answer and is dropped.
    static constexpr qint64 kMaxReplyBytes = 64 * 1024;

signals:
    // The check is over: its reply was handled, or the request failed, timed
    // out or was not made.
    void finished();

private:
    void replyFinished(QNetworkReply *reply);
    void handleWhenIdle(const QString &url, int64_t status, const QString &body);
    void offerAnswered(DialogChoice choice, const QString &reply);

    QString host_;
    Settings &settings_;
    Dialogs &dialogs_;
    OsVersionProvider os_;
    int timeoutMs_ = 20000;
    QNetworkAccessManager *network_ = nullptr;
    VersionRequestFields fields_;
    QString downloadUrl_;
    bool offerShown_ = false;
};

// App.CheckForTheLatestVersion: starts one check against the server with the
// product page as the download address and returns it; the check deletes
// itself once it has finished. Returns null, and sends nothing, when there
// is no server. settings and dialogs must outlive the check.
VersionCheck *startVersionCheck(const QString &host, const QString &productPage, Settings &settings,
                                Dialogs &dialogs);

} // namespace ale
