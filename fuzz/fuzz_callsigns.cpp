// The callsign file reader and the annotation of messages with what it read.
#include "FuzzSupport.h"

#include "callsigns/CallsignsClass.h"
#include "config/Settings.h"

namespace {

const char *const kMessages[] = {"TO ABC | TIS XYZ", "TWAS K4Q", "TO ABC@@@ | TO DEF | TIS W1A@", "TIS",
                                 "TO  | TWAS ",      ""};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Input in(data, size);
    ale::Settings s;
    // The first six bytes are choices, two per pick and one each for the flag and the message, so
    // reordering these reads changes what existing inputs mean.
    s.prefsLookupCallsigns = in.pick(0, 3);
    s.prefsMsgDisplayFormat = in.pick(0, 5);
    s.prefsDisplayInfoInDecodeArea = in.byte() & 1;
    const QString message = QString::fromLatin1(in.oneOf(kMessages));
    ale::CallsignsClass store(s, fuzz::fakeDialogs(), fuzz::nullDecodeArea());
    store.ClearCallsigns();
    // rest() uses up the input, so the message is chosen before it: a byte read afterwards would
    // be 0 and give kMessages[0] every time.
    store.ReadFromFile(fuzz::writeFile(QStringLiteral("callsigns.txt"), in.rest()));
    store.DescribeCallsigns(message);
    fuzz::clearDialogs();
    return 0;
}
