// The decoder library's C entry points: arbitrary settings, rates, bit
// widths, channel lists and sample blocks, as a caller that keeps the
// interface's rules would give them (the list ends with 0.0, every block
// holds one second of samples). Blocks are kept small: low rates only.
#include "aledecoder.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace {

class Input {
public:
    Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    int64_t pick(int64_t low, int64_t high) {
        const uint64_t value = (uint64_t(byte()) << 8) | byte();
        return low + int64_t(value % uint64_t(high - low + 1));
    }
    double real() {
        double v = 0;
        uint8_t bytes[sizeof v];
        for (uint8_t &b : bytes)
            b = byte();
        std::memcpy(&v, bytes, sizeof v);
        return v;
    }
    // Any 64-bit integer, from the next eight bytes.
    int64_t integer() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | byte();
        return int64_t(v);
    }
    const uint8_t *rest(size_t &count) {
        count = size_ - pos_;
        const uint8_t *p = data_ + pos_;
        pos_ = size_;
        return p;
    }

private:
    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

const double kOddValues[] = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             1e300,
                             std::numeric_limits<double>::denorm_min()};

// A channel frequency: near the centre mostly, sometimes any double.
double channel(Input &in, double centre) {
    const uint8_t kind = in.byte();
    if (kind < 200)
        return (kind & 1 ? -1.0 : 1.0) * (centre + double(in.pick(-30'000, 30'000)));
    if (kind < 230)
        return kOddValues[kind % std::size(kOddValues)];
    return in.real();
}

void waitReady() {
    for (int i = 0; i < 20'000 && IsReadDataThreadFinished() != 1; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    setenv("ALEDECODER_FFTW_WISDOM", "", 1);
    ale_harrow_init(2, 0, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Input in(data, size);
    ale_harrow_settings(in.pick(0, 2), in.byte() & 1, in.pick(-2, 7));

    const int64_t rate = in.pick(0, 48'000);
    const int64_t initRate = in.byte() < 240 ? rate : in.integer();
    const int64_t centre = in.pick(0, 30'000) * 1000;
    std::vector<double> channels;
    for (int64_t n = in.pick(0, 64); n > 0; --n)
        channels.push_back(channel(in, double(centre)));
    channels.push_back(0.0);
    my_fft_process_iq_file_init(initRate, centre, channels.data(), in.pick(-1, 1 << 15), in.pick(-1, 7),
                                in.byte() < 240 ? double(rate) * 0.8 : in.real(), in.real());

    const int64_t bitsChoices[] = {16, 24, 32, 8, 0, -16, 64};
    const int64_t bits = bitsChoices[in.byte() % std::size(bitsChoices)];
    const int64_t blocks = in.pick(0, 3);
    size_t count = 0;
    const uint8_t *samples = in.rest(count);
    // One second of samples, the input repeated to fill it.
    const size_t blockBytes = bits > 0 && bits <= 32 ? size_t(rate) * 2 * size_t(bits / 8) : 0;
    std::vector<uint8_t> block(blockBytes);
    for (size_t i = 0; i < block.size() && count > 0; ++i)
        block[i] = samples[i % count];
    std::vector<char> text(4096);
    for (int64_t b = 0; b < blocks; ++b) {
        waitReady();
        add_data_for_fft_harrow(block.data(), bits, rate);
        waitReady();
        while (ReadAcarsDecodeText(text.data(), int64_t(text.size()), 0) > 0) {
        }
    }
    ale_hrw_file_done(0);
    return 0;
}
