// Stand-in until the wide-band demodulator lands: finds no words.
#include "engine/Demodulator.h"

namespace aledec {
namespace {
class StandInDemodulator final : public Demodulator {
public:
    void start(const RecordingParams &) override {}
    void process(std::span<const std::complex<float>>, const Settings &, const ParallelFor &,
                 const CancelToken &, std::vector<DecodedWord> &) override {}
};
} // namespace

std::unique_ptr<Demodulator> makeDemodulator() { return std::make_unique<StandInDemodulator>(); }

} // namespace aledec
