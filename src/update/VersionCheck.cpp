#include "update/VersionCheck.h"

#include "config/Settings.h"
#include "config/Version.h"
#include "core/Dialogs.h"
#include "core/Guarded.h"
#include "core/Reentrancy.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace ale {
namespace {

// How often a reply that arrived inside another handler or a modal dialog
// is tried again.
constexpr int kIdleRetryMs = 250;

bool isGoodStatus(int64_t status) { return status >= 200 && status < 300; }

QUrl requestUrl(const QString &host, const VersionRequestFields &fields) {
    return QUrl(QStringLiteral("http://") + host + versionRequestPathAndQuery(fields), QUrl::StrictMode);
}

} // namespace

namespace {
QString g_hostOverride; // main thread only
} // namespace

QString versionServerHost() {
    return g_hostOverride.isNull() ? QStringLiteral(ALE_VERSION_HOST) : g_hostOverride;
}

void setVersionServerHost(const QString &host) { g_hostOverride = host; }

VersionCheck::VersionCheck(QString host, Settings &settings, Dialogs &dialogs, OsVersionProvider os,
                           QObject *parent)
    : QObject(parent), host_(std::move(host)), settings_(settings), dialogs_(dialogs), os_(std::move(os)) {}

VersionCheck::~VersionCheck() = default;

void VersionCheck::CheckForLatestVersion(int64_t programNumber, const QString &downloadUrl) {
    downloadUrl_ = downloadUrl;
    fields_ = buildVersionRequest(programNumber,
                                  versionDigits(ALE_VERSION_MAJOR, ALE_VERSION_MINOR, ALE_VERSION_PATCH),
                                  settings_.lastUpdateCheckVersion, os_ ? os_() : OsVersion{});
    const QUrl url = requestUrl(host_, fields_);
    if (host_.isEmpty() || !url.isValid() || url.host().isEmpty()) {
        emit finished();
        return;
    }

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    QNetworkReply *reply = network_->get(request);
    // One deadline for the whole request, however slowly the server sends.
    QTimer::singleShot(timeoutMs_, reply, [reply] { reply->abort(); });
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > kMaxReplyBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { guarded([&] { replyFinished(reply); }); });
}

void VersionCheck::replyFinished(QNetworkReply *reply) {
    reply->deleteLater();
    // A failed, refused or timed-out request, an HTTP error status and an
    // oversized reply show nothing and change nothing.
    const QByteArray body = reply->read(kMaxReplyBytes + 1);
    if (reply->error() != QNetworkReply::NoError || body.size() > kMaxReplyBytes) {
        emit finished();
        return;
    }
    const int64_t status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    handleWhenIdle(reply->url().toString(), status, QString::fromUtf8(body));
}

void VersionCheck::handleWhenIdle(const QString &url, int64_t status, const QString &body) {
    // A reply delivered inside another handler or under a modal dialog waits
    // until that is over, so the dialog never stacks on another.
    if (reentrancy::busy()) {
        QTimer::singleShot(kIdleRetryMs, this, [this, url, status, body] {
            guarded([&] { handleWhenIdle(url, status, body); });
        });
        return;
    }
    guarded([&] { Event_PageReceived(url, status, body); });
    if (!offerShown_)
        emit finished();
}

void VersionCheck::Event_PageReceived(const QString &, int64_t status, const QString &body) {
    if (!isGoodStatus(status))
        return;
    const QString reply = versionReply(body);
    const SkippedVersion skipped{settings_.lastUpdateCheckVersion, settings_.lastUpdateCheckVersionText};
    if (!offersVersion(reply, skipped, QStringLiteral(ALE_VERSION_TEXT)))
        return;
    // The offer waits for its answer without holding up processing or
    // watching: the program's timers run on while it is open.
    offerShown_ = true;
    dialogs_.modalDialogWithoutWaiting(newVersionDialog(reply), this, [this, reply](DialogChoice choice) {
        guarded([&] { offerAnswered(choice, reply); });
        emit finished();
    });
}

void VersionCheck::offerAnswered(DialogChoice choice, const QString &reply) {
    switch (choice) {
    case DialogChoice::Action:
        if (!downloadUrl_.isEmpty())
            dialogs_.openUrl(downloadUrl_);
        break;
    case DialogChoice::Alternate:
        settings_.lastUpdateCheckVersion = skipNumber(reply);
        settings_.lastUpdateCheckVersionText = reply;
        break;
    case DialogChoice::Cancel: break;
    }
}

VersionCheck *startVersionCheck(const QString &host, const QString &productPage, Settings &settings,
                                Dialogs &dialogs) {
    if (host.isEmpty())
        return nullptr;
    auto *check = new VersionCheck(host, settings, dialogs, kernelVersion, QCoreApplication::instance());
    QObject::connect(check, &VersionCheck::finished, check, &QObject::deleteLater);
    check->CheckForLatestVersion(kProgramNumber, productPage);
    return check;
}

} // namespace ale
