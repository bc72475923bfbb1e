// The processing pipeline's opening of a recording: recognition, the reader,
// the acceptance test with its reasons, the sample format check, the channel
// list, the first blocks fed to a stand-in decoder library and the end of
// the data with the cut-short rule. The input is read as fuzz_recording reads
// it (see RecordingInput.h), behind one byte of its own: how often the
// library answers busy before it is ready; then the name, the settings and
// the file.
#include "FuzzSupport.h"
#include "RecordingInput.h"

#include "ale/DecodeIntake.h"
#include "pipeline/HeadlessHost.h"
#include "pipeline/ProcessingPipeline.h"
#include "pipeline/decoderlib/FakeDecoderLib.h"
#include "queue/RecordingQueue.h"
#include "search/SearchParametersClass.h"

namespace {

// More feed ticks than any input's blocks need: each ready tick takes one block.
constexpr int kMaxTicks = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t busy = in.byte() % 4;
    fuzz::RecordingInput input = fuzz::recordingInput(in);
    const QString path = fuzz::writeFile(input.name, input.file);

    ale::HeadlessHost window;
    ale::FakeDecoderLib library;
    for (uint8_t i = 0; i < busy; ++i)
        library.readyAnswers.push_back(0);
    ale::RecordingQueue queue([](const QString &) { return uint64_t{0}; });
    ale::DecodeIntake intake(window, input.settings, fuzz::nullDecodeArea());
    ale::SearchParametersClass params;
    params.doUSB = true;
    params.freqSteps[0] = true;
    ale::ProcessingPipeline pipeline(window, queue, intake, input.settings, fuzz::fakeDialogs(), library,
                                     fuzz::nullDecodeArea());
    pipeline.setSearchParameters(&params);
    pipeline.setUnattendedTest([busy](const QString &) { return busy % 2 == 1; });
    if (pipeline.OpenFile(path)) {
        for (int tick = 0; tick < kMaxTicks && window.feedTimerRunMode() != ale::kTimerOff; ++tick)
            pipeline.TimerDataFeed_Action();
        if (window.feedTimerRunMode() != ale::kTimerOff)
            pipeline._FileAbortProcessing_Action();
    }
    fuzz::clearDialogs();
    return 0;
}
