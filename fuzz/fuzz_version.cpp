// The version server's reply as the version check reads it: any status and
// body, the skipped version the settings hold, and the user's answer to the
// offer. Properties: a version is offered only when it is newer than the
// running one, and a skip stores a number the preferences file keeps.
#include "FuzzSupport.h"

#include "config/Settings.h"
#include "config/Version.h"
#include "core/FakeDialogs.h"
#include "update/VersionCheck.h"

#include <cstdlib>
#include <limits>

namespace {

const int64_t kStatuses[] = {200, 204, 299, 301, 404, 500, 0, -1};
const ale::DialogChoice kAnswers[] = {ale::DialogChoice::Action, ale::DialogChoice::Alternate,
                                      ale::DialogChoice::Cancel};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Input in(data, size);
    ale::Settings settings;
    settings.lastUpdateCheckVersion = in.pick(-1, 65534);
    const int64_t status = in.oneOf(kStatuses);
    ale::FakeDialogs dialogs;
    dialogs.choices.push_back(in.oneOf(kAnswers));
    const QString body = QString::fromUtf8(in.rest().left(ale::VersionCheck::kMaxReplyBytes));

    ale::VersionCheck check(QString(), settings, dialogs, [] { return ale::OsVersion{6, 1}; });
    check.Event_PageReceived(QStringLiteral("http://127.0.0.1/version/versionb.html"), status, body);

    const QString reply = ale::versionReply(body);
    const bool offered = !dialogs.dialogSpecs.isEmpty();
    if (offered && !ale::isNewerVersion(reply, QStringLiteral(ALE_VERSION_TEXT)))
        std::abort(); // the running version, or an older one, was offered
    if (ale::isNewerVersion(reply, reply))
        std::abort(); // a version newer than itself
    const int64_t skipped = settings.lastUpdateCheckVersion;
    if (skipped < std::numeric_limits<int32_t>::min() || skipped > std::numeric_limits<int32_t>::max())
        std::abort(); // the preferences file would give back another number
    ale::isLatestReply(reply);
    ale::isVersionText(reply);
    return 0;
}
