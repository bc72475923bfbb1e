// The version check against a real HTTP server on 127.0.0.1.
#include "update/VersionCheck.h"

#include "config/Settings.h"
#include "config/Version.h"
#include "core/FakeDialogs.h"
#include "core/Reentrancy.h"
#include "tests/support/LocalHttpServer.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

using namespace ale;
using ale::test::httpResponse;
using ale::test::LocalHttpServer;

namespace {

// Runs the version check against a local HTTP server and compares the request sent, the dialog
// shown, the page opened and the skip number stored. The fixture owns the settings, the fake
// dialogs and the server; a test sets the server's response and the dialog's answer first, then
// starts a check and spins an event loop until it reports finished. Later tests cover the overall
// deadline, a server that is gone, a check that deletes itself, a reply that arrives while another
// dialog is open, and an offer answered after the call that showed it has returned.
const QString kPage = QStringLiteral("http://example.invalid/download");
constexpr int64_t kEarlierSkip = 900; // larger than the program's version digits
const QByteArray kRequestLine = "GET /version/versionb.html?p=1540900L0601 HTTP/1.1";

class VersionCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // server.
        ASSERT_TRUE(server.listen());
        settings.lastUpdateCheckVersion = kEarlierSkip;
    }

    // The fixed system version keeps the request line the same on every machine. The 10 second
    // timeout lies below the 20 second guard in run(), so the check's own deadline comes first.
    std::unique_ptr<VersionCheck> makeCheck(const QString &host) {
        auto check = std::make_unique<VersionCheck>(host, settings, dialogs, [] { return OsVersion{6, 1}; });
        check->setTimeout(10000);
        return check;
    }

    // Starts the check and runs the event loop until it is over.
    bool run(VersionCheck &check) {
        bool finished = false;
        QEventLoop loop;
        // Connected before the check starts, so an early finish is not missed. The loop as context
        // object ends the connection when run() returns, because the lambda refers to its local
        // variables.
        QObject::connect(&check, &VersionCheck::finished, &loop, [&] {
            finished = true;
            loop.quit();
        });
        QTimer::singleShot(20000, &loop, &QEventLoop::quit); // only against a hang
        check.CheckForLatestVersion(kProgramNumber, kPage);
        // quit() has no effect on a loop that is not running yet, so entering the loop after an
        // early finish would wait for the guard timer.
        if (!finished)
            loop.exec();
        return finished;
    }

    Settings settings;
    FakeDialogs dialogs;
    LocalHttpServer server;
};

struct ReplyCase {
    const char *name;
    std::optional<QByteArray> response; // none: the server never answers
    // The answer the fake gives if a dialog appears. Where none is expected, Action would open the
    // page and Alternate would store a skip, so a wrong offer also shows up in the last two
    // fields.
    DialogChoice choice;
    const char *shownVersion; // null: no dialog
    bool pageOpened;
    int64_t storedSkip;
};

} // namespace

TEST_F(VersionCheckTest, AnswersTheServersReplyOnlyWhenItNamesAVersion) {
    // It starts with a version that would be offered, so only its size can be the reason for
    // showing nothing.
    const QByteArray oversized = "1.4.0 " + QByteArray(2 * VersionCheck::kMaxReplyBytes, 'x');
    // Several rejected replies carry 1.3.0, which is offered with status 200, so the status alone
    // decides there. 9.0.0 is turned down because the stored number 900 is read as that version,
    // and 1.1.10 is offered because its parts are compared as numbers.
    const ReplyCase cases[] = {
        {"latest", httpResponse(200, "LATEST"), DialogChoice::Action, nullptr, false, kEarlierSkip},
        {"latest, more text", httpResponse(200, "LATEST build 7"), DialogChoice::Action, nullptr, false,
         kEarlierSkip},
        {"latest, line end", httpResponse(200, "LATEST\r\n"), DialogChoice::Action, nullptr, false,
         kEarlierSkip},
        {"newer, skipped", httpResponse(200, "1.2.0\n"), DialogChoice::Alternate, "1.2.0", false, 120},
        {"newer, download", httpResponse(200, "1.3.0 notes"), DialogChoice::Action, "1.3.0", true,
         kEarlierSkip},
        {"newer, not now", httpResponse(200, "1.3.0"), DialogChoice::Cancel, "1.3.0", false, kEarlierSkip},
        {"captive portal", httpResponse(200, "<!DOCTYPE html>\n<html>Sign in</html>"),
         DialogChoice::Alternate, nullptr, false, kEarlierSkip},
        {"garbage", httpResponse(200, "\x01\x02zz"), DialogChoice::Alternate, nullptr, false, kEarlierSkip},
        {"lower-case latest", httpResponse(200, "latest"), DialogChoice::Alternate, nullptr, false,
         kEarlierSkip},
        {"skipped before", httpResponse(200, "9.0.0"), DialogChoice::Alternate, nullptr, false, kEarlierSkip},
        {"the running version", httpResponse(200, ALE_VERSION_TEXT), DialogChoice::Alternate, nullptr, false,
         kEarlierSkip},
        {"an older version", httpResponse(200, "1.0.9"), DialogChoice::Alternate, nullptr, false,
         kEarlierSkip},
        {"the running version, more numbers", httpResponse(200, ALE_VERSION_TEXT ".0"),
         DialogChoice::Alternate, nullptr, false, kEarlierSkip},
        {"newer, numbers beyond nine", httpResponse(200, "1.1.10"), DialogChoice::Cancel, "1.1.10", false,
         kEarlierSkip},
        {"not found", httpResponse(404, "1.3.0"), DialogChoice::Alternate, nullptr, false, kEarlierSkip},
        {"server error", httpResponse(500, "oops"), DialogChoice::Alternate, nullptr, false, kEarlierSkip},
        {"redirect", httpResponse(302, "1.3.0", "Location: http://127.0.0.1:1/elsewhere\r\n"),
         DialogChoice::Alternate, nullptr, false, kEarlierSkip},
        {"empty body", httpResponse(200, ""), DialogChoice::Alternate, nullptr, false, kEarlierSkip},
        {"oversized", httpResponse(200, oversized), DialogChoice::Alternate, nullptr, false, kEarlierSkip},
        {"no answer", std::nullopt, DialogChoice::Alternate, nullptr, false, kEarlierSkip},
    };
    for (const ReplyCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the number is reset. The text "1.2.0" stored by the skipped case stays behind, but
        // its digits are 120 and not 900, so it is ignored and the number alone counts.
        settings.lastUpdateCheckVersion = kEarlierSkip;
        dialogs.dialogSpecs.clear();
        dialogs.openedUrls.clear();
        dialogs.choices = {c.choice};
        server.requestLines.clear();
        server.response = c.response;

        auto check = makeCheck(server.host());
        if (!c.response)
            check->setTimeout(300); // gives up the silent server soon
        ASSERT_TRUE(run(*check));
        // Exactly one request is expected in every case, so a failed check is not tried again.
        EXPECT_EQ(server.requestLines, QList<QByteArray>{kRequestLine});
        if (c.shownVersion) {
            // Fatal on purpose, because the next check reads the first entry.
            ASSERT_EQ(dialogs.dialogSpecs.size(), 1);
            EXPECT_EQ(dialogs.dialogSpecs[0].message,
                      newVersionDialog(QString::fromLatin1(c.shownVersion)).message);
        } else {
            EXPECT_TRUE(dialogs.dialogSpecs.isEmpty());
        }
        EXPECT_EQ(dialogs.openedUrls, c.pageOpened ? QStringList{kPage} : QStringList{});
        EXPECT_EQ(settings.lastUpdateCheckVersion, c.storedSkip);
    }
}

// A server that keeps sending a byte of its body now and then (never idle
// for as long as the deadline) is given up at the overall deadline, before
// its reply is complete.
TEST_F(VersionCheckTest, ASlowServerIsGivenUpAtTheDeadline) {
    // The body begins with a version that would be offered if the part received so far were used.
    const QByteArray body = "1.2.0\n" + QByteArray(100, 'x');
    server.response = httpResponse(200, body);
    // Total size minus body size is the header's length; only the body bytes trickle.
    server.wholeBytes = server.response->size() - body.size(); // the header arrives at once
    server.tricklePeriodMs = 50;                               // the whole body would take five seconds
    dialogs.choices = {DialogChoice::Alternate};
    auto check = makeCheck(server.host());
    // At one byte every 50 ms about ten of the 106 body bytes arrive in this time. That can
    // include the whole first line, and still nothing may be offered.
    check->setTimeout(500);
    ASSERT_TRUE(run(*check));
    // Stopping short of the full response shows that the deadline ended the check and not the end
    // of the reply.
    EXPECT_LT(server.bytesSent, server.response->size());
    EXPECT_GT(server.bytesSent, 0);
    EXPECT_TRUE(dialogs.dialogSpecs.isEmpty());
    EXPECT_EQ(settings.lastUpdateCheckVersion, kEarlierSkip);
}

TEST_F(VersionCheckTest, AnUnreachableServerOrNoServerShowsNothing) {
    dialogs.choices = {DialogChoice::Alternate};
    // Taken while the server still listens, so the address names a port that refuses connections
    // once the server is closed.
    const QString closedHost = server.host();
    server.close();
    auto refused = makeCheck(closedHost);
    ASSERT_TRUE(run(*refused));

    // Without a host the check still reports finished, and it keeps its version digits and page
    // address for the checks below.
    auto none = makeCheck(QString());
    ASSERT_TRUE(run(*none));
    EXPECT_EQ(none->version(), QStringLiteral("900"));
    EXPECT_EQ(none->downloadUrl(), kPage);

    EXPECT_TRUE(dialogs.dialogSpecs.isEmpty());
    EXPECT_EQ(settings.lastUpdateCheckVersion, kEarlierSkip);
}

TEST_F(VersionCheckTest, AStartedCheckRunsOnByItselfAndGoesWhenDone) {
    // With no host there is nothing to start, so the caller gets a null pointer.
    EXPECT_EQ(startVersionCheck(QString(), kPage, settings, dialogs), nullptr);

    server.response = httpResponse(200, "1.2.0");
    dialogs.choices = {DialogChoice::Action};
    // The started check deletes itself. QPointer turns null when that happens, where a plain
    // pointer would dangle.
    QPointer<VersionCheck> check = startVersionCheck(server.host(), kPage, settings, dialogs);
    ASSERT_FALSE(check.isNull());
    QEventLoop loop;
    // Waits for destroyed and not for finished, since the object's removal is what this test is
    // about.
    QObject::connect(check, &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit); // only against a hang
    loop.exec();
    EXPECT_TRUE(check.isNull());
    // No system version is passed in here, so only the number of requests is compared and not
    // their text.
    EXPECT_EQ(server.requestLines.size(), 1);
    EXPECT_EQ(dialogs.openedUrls, QStringList{kPage});
}

TEST_F(VersionCheckTest, AReplyDuringAnotherDialogWaitsUntilItCloses) {
    server.response = httpResponse(200, "1.2.0");
    dialogs.choices = {DialogChoice::Alternate};
    auto check = makeCheck(server.host());
    bool finished = false;
    QObject::connect(check.get(), &VersionCheck::finished, [&] { finished = true; });
    {
        // Stands for another open dialog until the end of this block.
        reentrancy::BusyScope otherDialog;
        check->CheckForLatestVersion(kProgramNumber, kPage);
        // The reply is a child of the check and exists as soon as the call above returns, so its
        // finished signal can be watched directly.
        auto *reply = check->findChild<QNetworkReply *>();
        ASSERT_NE(reply, nullptr);
        QEventLoop loop;
        // The queued connection lets the check's own directly connected handlers run before the
        // loop quits. The checks below therefore see what it did with the reply, not the state
        // before it.
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit); // only against a hang
        loop.exec();
        EXPECT_FALSE(finished);
        EXPECT_TRUE(dialogs.dialogSpecs.isEmpty());
    }
    QEventLoop loop;
    QObject::connect(check.get(), &VersionCheck::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    // The check may already have finished before this loop was connected; the flag prevents
    // waiting for a signal that has passed.
    if (!finished)
        loop.exec();
    EXPECT_TRUE(finished);
    EXPECT_EQ(dialogs.dialogSpecs.size(), 1);
    EXPECT_EQ(settings.lastUpdateCheckVersion, 120);
}

namespace {

// Keeps the new-version offer open until the test answers it.
class HeldOfferDialogs : public FakeDialogs {
public:
    // Empty until an offer is made, so it also tells the test that the dialog was requested.
    std::function<void(DialogChoice)> answer;

    // Records the offer and returns at once without an answer. The callback is kept beyond this
    // call, so the check it belongs to must still exist when the test invokes it.
    void modalDialogWithoutWaiting(const DialogSpec &dialog, QObject *,
                                   std::function<void(DialogChoice)> answered) override {
        dialogSpecs.append(dialog);
        answer = std::move(answered);
    }
};

} // namespace

// The offer is shown without waiting for it: the check is finished, and the
// skip stored, only once it is answered.
TEST_F(VersionCheckTest, TheOfferIsAnsweredLater) {
    // Declared before the check, so it is destroyed after it.
    HeldOfferDialogs held;
    server.response = httpResponse(200, "1.2.0");
    VersionCheck check(server.host(), settings, held, [] { return OsVersion{6, 1}; });
    bool finished = false;
    QObject::connect(&check, &VersionCheck::finished, [&] { finished = true; });
    check.CheckForLatestVersion(kProgramNumber, kPage);
    QEventLoop loop;
    // The fake sends no signal when an offer arrives, and finished comes only after the answer, so
    // the test looks for the callback every 5 ms.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (held.answer)
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit); // only against a hang
    loop.exec();
    // Fatal, because calling an empty std::function below would throw.
    ASSERT_TRUE(held.answer);
    EXPECT_FALSE(finished);
    EXPECT_EQ(settings.lastUpdateCheckVersion, kEarlierSkip);

    // The callback does the remaining work before it returns: the skip is stored and finished is
    // emitted without another turn of the event loop.
    held.answer(DialogChoice::Alternate);
    EXPECT_TRUE(finished);
    EXPECT_EQ(settings.lastUpdateCheckVersion, 120);
}

// Skipping keeps the version's text beside its number, so the next start
// still offers a later version whose digits are the same.
TEST_F(VersionCheckTest, ASkippedVersionLeavesLaterOnesOfTheSameDigitsOffered) {
    // Each case first skips 1.2.0 and then receives this reply. 1.2 is the same version, as a
    // missing number counts as 0; 12.0 and 1.20 share the digits 120 but are newer.
    const struct {
        const char *reply;
        bool offered;
    } cases[] = {{"1.2.0", false}, {"1.2", false}, {"12.0", true}, {"1.20", true}, {"1.3.0", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply);
        // 0 means nothing is skipped. Without clearing both the number and the text, the skip from
        // the previous case would suppress the first offer.
        settings.lastUpdateCheckVersion = 0;
        settings.lastUpdateCheckVersionText.clear();
        server.response = httpResponse(200, "1.2.0");
        dialogs.dialogSpecs.clear();
        dialogs.choices = {DialogChoice::Alternate};
        // The temporary check lives until the end of the full expression, so it outlasts run().
        ASSERT_TRUE(run(*makeCheck(server.host())));
        EXPECT_EQ(settings.lastUpdateCheckVersion, 120);
        EXPECT_EQ(settings.lastUpdateCheckVersionText, QStringLiteral("1.2.0"));

        server.response = httpResponse(200, c.reply);
        dialogs.dialogSpecs.clear();
        // Cancel leaves the stored skip alone, so it must still be 120 at the end, whether or not
        // the reply was offered.
        dialogs.choices = {DialogChoice::Cancel};
        ASSERT_TRUE(run(*makeCheck(server.host())));
        EXPECT_EQ(dialogs.dialogSpecs.size(), c.offered ? 1 : 0);
        EXPECT_EQ(settings.lastUpdateCheckVersion, 120);
    }
}
