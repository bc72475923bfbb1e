// The whole program ended by SIGTERM while its preferences cannot be
// written: the quit path runs, asks nobody anything and reports the failure
// on standard error and in the decode area.

#include "ProgramTestSupport.h"

#include "app/App.h"
#include "app/PrefsFile.h"
#include "app/QuitSignals.h"
#include "pipeline/decoderlib/RealDecoderLib.h"
#include "program/ProgramDriver.h"
#include "program/ProgramServices.h"
#include "tests/support/BlockedPrefsFolder.h"

#include <QApplication>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>

namespace ale {
namespace {

TEST(ProgramQuit, TerminationWithUnwritablePreferencesAsksNobody) {
    e2e::useBuiltDecoderLibrary();
    Settings settings = firstRunSettings(callsignFolderDefault());
    settings.noUpdateCheck = true;
    ProgramDriver program(settings);
    ASSERT_TRUE(program.waitOpened(60'000));
    routeQuitSignals(&program.program().application());

    const test::BlockedPrefsFolder blocked; // from now on nothing can be written there
    ASSERT_TRUE(blocked.blocked());

    QTimer::singleShot(0, qApp, [] { std::raise(SIGTERM); });
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    safety.start(20'000);
    testing::internal::CaptureStderr();
    const int status = QApplication::exec();
    const QString errorOutput = QString::fromLocal8Bit(testing::internal::GetCapturedStderr().c_str());
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(program.dialogs().calls.isEmpty())
        << program.dialogs().calls.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errorOutput.contains(prefsNotWrittenText(QString()))) << errorOutput.toStdString();
    EXPECT_TRUE(program.decodeText().contains(prefsNotWrittenText(QString())));
}

} // namespace
} // namespace ale
