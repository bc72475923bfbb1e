// Finished messages annotated from the callsign store while lookup is on.

#include "PipelineTestSupport.h"
#include "callsigns/CallsignsClass.h"
#include "pipeline/CallsignLookup.h"

#include <gtest/gtest.h>

namespace ale {
namespace {

TEST(CallsignLookup, AttachedStoreAnnotatesMessagesWhileLookupIsOn) {
    Settings s;
    // Seconds of silence that end a transmission; the groups of words below lie 100 s apart, well
    // beyond it.
    s.prefsEndOfTxDeadTime = 4;
    FakeDialogs dialogs;
    test::Events events;
    test::FakeWindow window(events);
    DecodeIntake intake(window, s, window);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("calls.txt"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("CALLSIGN_FILE\tsample\nABC\tHarbour Control\tChannel 16\n");
    out.close();
    CallsignsClass store(s, dialogs, window);
    // Leaves the file's single entry as the store's whole content.
    store.ClearCallsigns();
    store.ReadFromFile(file);

    const std::vector<double> list{7'100'000.0};
    // A message is returned once something closes it, so ABC is sent first and XYZ a second later
    // pushes it out. XYZ stays open until the next group begins, where that result is dropped.
    // chopped(1) removes the line's end character.
    auto message = [&](double t) {
        intake.ParseDecode(QString::fromStdString(test::decodeLine(t, 0, 2, "ABC")).chopped(1), list);
        return intake.ParseDecode(QString::fromStdString(test::decodeLine(t + 1, 0, 2, "XYZ")).chopped(1),
                                  list);
    };
    CallsignStoreDescriber describer(store);
    intake.parserDictionary().attachCallsignDescriber(&describer);
    // The store is attached but the setting is 0, so attaching alone must not annotate.
    s.prefsLookupCallsigns = 0;
    EXPECT_TRUE(message(test::kStart).endsWith("] TO ABC" + lineEnd()));
    // The setting takes effect on the next message without attaching again.
    s.prefsLookupCallsigns = 2;
    EXPECT_TRUE(message(test::kStart + 100).endsWith("] TO ABC { Harbour Control Channel 16 } " + lineEnd()));
    // Detached: no store, no annotation, though lookup stays on.
    intake.parserDictionary().attachCallsignDescriber(nullptr);
    EXPECT_TRUE(message(test::kStart + 200).endsWith("] TO ABC" + lineEnd()));
}

} // namespace
} // namespace ale
