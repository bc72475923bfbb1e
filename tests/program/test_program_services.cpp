// The program's process-wide instances: what is installed is what the relays
// reach at the moment of each call, and a scoped install gives the previous
// instance back.
#include "program/ProgramServices.h"

#include "core/UnattendedDialogs.h"
#include "pipeline/decoderlib/FakeDecoderLib.h"
#include "pipeline/decoderlib/RealDecoderLib.h"

#include <gtest/gtest.h>

namespace ale {
namespace {

// The relay reference is taken once, while the attended fake is installed, and used again after
// each change. The test therefore fails if the relay binds to an instance when it is obtained
// instead of looking it up on each call.
TEST(ProgramServices, DialogsRelayFollowsEachInstallAndTheScopeRestoresThePrevious) {
    ScopedFakeDialogs attended;
    Dialogs &relay = programDialogs();
    RecordingDecodeArea area;
    testing::internal::CaptureStderr();
    {
        // Lives only in this inner block: its destructor puts the attended fake back, which the
        // checks after the block rely on.
        const ScopedDialogs<UnattendedDialogs> unattended(area);
        EXPECT_EQ(installedDialogs(), &unattended);
        relay.messageBox(QStringLiteral("while quitting"));
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "while quitting\n");
    // One message reaches two places with different endings: a plain newline on standard error,
    // lineEnd() in the decode area.
    EXPECT_EQ(area.text, QStringLiteral("while quitting") + lineEnd());
    EXPECT_TRUE(attended.calls.isEmpty());
    EXPECT_EQ(&dialogs(), &attended);
    relay.messageBox(QStringLiteral("attended again"));
    EXPECT_EQ(attended.messages, QStringList{QStringLiteral("attended again")});
}

TEST(ProgramServices, DecodeAreaRelayAppendsToTheInstalledAreaOrDropsTheText) {
    DecodeArea &relay = programDecodeArea();
    setDecodeArea(nullptr);
    relay.appendText(QStringLiteral("nobody"));
    RecordingDecodeArea area;
    setDecodeArea(&area);
    relay.appendText(QStringLiteral("window"));
    // Uninstalled before the local area is destroyed, so that no dangling pointer stays installed.
    setDecodeArea(nullptr);
    EXPECT_EQ(area.text, QStringLiteral("window"));
}

TEST(ProgramServices, DecoderLibraryIsTheSetInstanceElseTheRealLibrary) {
    FakeDecoderLib fake;
    setDecoderLib(&fake);
    EXPECT_EQ(&decoderLib(), &fake);
    programDecoderLib().ale_hrw_file_done(0);
    EXPECT_EQ(fake.count("ale_hrw_file_done"), 1);
    setDecoderLib(nullptr);
    // The pointer form of dynamic_cast gives null for another type.
    EXPECT_NE(dynamic_cast<RealDecoderLib *>(&decoderLib()), nullptr);
}

} // namespace
} // namespace ale
