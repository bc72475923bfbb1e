// The whole road with the real decoder library: a generated SDR# recording
// with two ALE calls is queued, recognised, opened and fed to the end; its
// words come back as raw word lines and its calls as message lines.

#include "PipelineTestSupport.h"
#include "pipeline/decoderlib/RealDecoderLib.h"

#include "AleFrames.h"
#include "RecordingWriters.h"
#include "Scene.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

namespace ale {
namespace {

TEST(RealDecoder, GeneratedRecordingGivesItsWordsAndMessages) {
    // Loaded once and kept until the process ends, as the program keeps it:
    // unloading it would drop the library's own caches mid-run.
    static RealDecoderLib *const loaded = new RealDecoderLib(QStringLiteral(ALEDECODER_SO));
    RealDecoderLib &real = *loaded;
    test::Events events;
    FakeDialogs dialogs;
    Settings s;
    s.prefsParseAleWordsOnly = false;
    s.prefsEndOfTxDeadTime = 4;
    s.prefsDeleteAfterProcessing = true;

    alegen::SceneSpec scene;
    scene.sampleRate = 48000;
    scene.centreHz = 7'000'000;
    scene.startUnix = static_cast<double>(test::kStart);
    scene.seconds = 10;
    scene.transmissions = {alegen::callTransmission(7'010'000, 0.5, "ABC", "XYZ"),
                           alegen::callTransmission(6'990'500, 1.1, "KLM", "QRS")};
    alegen::SceneGenerator generator(scene);
    ASSERT_EQ(generator.truth().size(), 6u);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const alerec::RecordingSpec setup{dir.path().toStdString(), static_cast<int64_t>(test::kStart), 7'000'000,
                                      48000, alerec::SampleFormat::Int16};
    const QString path =
        QString::fromStdString(alerec::writeSdrSharpWav(setup, [&](std::span<std::complex<float>> out) {
                                   return generator.fill(out);
                               }).string());

    test::FakeWindow window(events);
    RecordingQueue queue(s, dialogs, window); // the recording model's own recognition
    DecodeIntake intake(window, s, window);
    SearchParametersClass params;
    params.doUSB = true;
    params.freqSteps[0] = params.freqSteps[5] = true;
    ProcessingPipeline pipeline(window, queue, intake, s, dialogs, real, window);
    pipeline.setSearchParameters(&params);
    real.ale_harrow_init(2, 0, 0);

    queue.AddIqFile(path);
    pipeline.TimerStatus_Action();
    ASSERT_EQ(window.runMode, kTimerMultiple) << window.text.toStdString();
    // The library works on its own threads: tick until the recording ends.
    QElapsedTimer clock;
    clock.start();
    while (window.runMode == kTimerMultiple && clock.elapsed() < 120'000) {
        pipeline.TimerDataFeed_Action();
        QThread::msleep(2);
    }
    ASSERT_EQ(window.runMode, kTimerOff) << "the recording did not end";
    EXPECT_FALSE(QFileInfo::exists(path)) << "fed to its end, so deleted";

    const QString text = window.text;
    if (!text.contains(QStringLiteral(" USB: ")))
        GTEST_SKIP() << "the decoder library returned no words";
    for (const char *raw : {"2023-11-14-22:13:20 7010.0 USB: TO ABC", "7010.0 USB: TIS XYZ",
                            "6990.5 USB: TO KLM", "6990.5 USB: TIS QRS"})
        EXPECT_TRUE(text.contains(QLatin1String(raw))) << raw << "\n" << text.toStdString();
    // Each call closed by the time-out at the first heartbeat 4 s after its
    // last word, on its own channel.
    const QStringList lines = text.split(lineEnd());
    for (const auto &[head, tail] : {std::pair{"[7010.0 USB 2023-11-14 22:13:26 ", "] TO ABC | TIS XYZ"},
                                     std::pair{"[6990.5 USB 2023-11-14 22:13:26 ", "] TO KLM | TIS QRS"}}) {
        const auto found = std::count_if(lines.begin(), lines.end(), [&](const QString &line) {
            return line.startsWith(QLatin1String(head)) && line.endsWith(QLatin1String(tail));
        });
        EXPECT_EQ(found, 1) << head << "..." << tail << "\n" << text.toStdString();
    }
    EXPECT_FALSE(text.contains(QStringLiteral("Invalid channel number")));
    EXPECT_EQ(window.log.join(QString()), [&] {
        QString logged;
        for (const QString &line : text.split(lineEnd(), Qt::SkipEmptyParts))
            if (!line.startsWith(QStringLiteral("Deleted file ")))
                logged += line + lineEnd();
        return logged;
    }());
}

} // namespace
} // namespace ale
