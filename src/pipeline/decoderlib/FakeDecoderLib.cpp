/*
 * Plays the decoder library without decoding anything. Each entry point first goes through
 * record(), which logs the call or throws when the library is set to be missing, and then answers
 * from the scripted queues or with 0. Tests fill the queues beforehand and read the log afterwards
 * through callNames, count and last.
 */
#include "pipeline/decoderlib/FakeDecoderLib.h"

#include "core/Errors.h"

#include <algorithm>
#include <cstring>

namespace ale {
namespace {

// Bounds the scan for the 0.0 that ends a channel list.
constexpr std::size_t kMaxChannelSlots = 1000000;
constexpr std::size_t kBlockHeadBytes = 16;

} // namespace

FakeDecoderLib::Call &FakeDecoderLib::record(const char *name, std::vector<int64_t> ints,
                                             std::vector<double> reals, const void *pointer) {
    // Throws before logging, so a call to a missing library leaves no entry in calls.
    if (missing)
        throw FunctionNotFound(QString::fromLatin1(name));
    calls.push_back({name, std::move(ints), std::move(reals), pointer, {}, {}});
    // The reference holds only until the next call is recorded, since the vector may then move its
    // elements.
    return calls.back();
}

std::vector<std::string> FakeDecoderLib::callNames() const {
    std::vector<std::string> names;
    names.reserve(calls.size());
    for (const Call &call : calls)
        names.push_back(call.name);
    return names;
}

int FakeDecoderLib::count(std::string_view name) const {
    return static_cast<int>(
        std::count_if(calls.begin(), calls.end(), [&](const Call &c) { return c.name == name; }));
}

const FakeDecoderLib::Call *FakeDecoderLib::last(std::string_view name) const {
    // Searches from the back to find the latest match. The pointer returned goes stale once
    // another call is recorded.
    const auto it = std::find_if(calls.rbegin(), calls.rend(), [&](const Call &c) { return c.name == name; });
    return it == calls.rend() ? nullptr : &*it;
}

int64_t FakeDecoderLib::set_debug_build(int64_t on) {
    record("set_debug_build", {on});
    return 0;
}

int64_t FakeDecoderLib::ale_harrow_settings(int64_t one, int64_t debugDecodes, int64_t toneType) {
    record("ale_harrow_settings", {one, debugDecodes, toneType});
    return 0;
}

int64_t FakeDecoderLib::ale_harrow_init(int64_t threads, int64_t priority, int64_t reserved) {
    record("ale_harrow_init", {threads, priority, reserved});
    return 0;
}

int64_t FakeDecoderLib::my_fft_process_iq_file_init(int64_t sampleRate, int64_t centreHz,
                                                    const double *channels, int64_t fftLength,
                                                    int64_t windowType, double usableBandwidth,
                                                    double startTime) {
    Call &call = record("my_fft_process_iq_file_init", {sampleRate, centreHz, fftLength, windowType},
                        {usableBandwidth, startTime}, channels);
    // The channels are copied, so a test can still check them after the caller's array is gone.
    // The closing 0.0 is not stored, and a null list leaves the copy empty.
    for (std::size_t i = 0; channels && i < kMaxChannelSlots && channels[i] != 0.0; ++i)
        call.channels.push_back(channels[i]);
    return 0;
}

int64_t FakeDecoderLib::add_data_for_fft_harrow(const uint8_t *block, int64_t bitsPerSample,
                                                int64_t sampleRate) {
    Call &call = record("add_data_for_fft_harrow", {bitsPerSample, sampleRate}, {}, block);
    // The block comes without a length, so its size is worked out from the arguments, and only
    // when they make sense; otherwise the head stays empty.
    const bool sane =
        block && sampleRate > 0 && (bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32);
    if (sane) {
        const auto size = static_cast<uint64_t>(sampleRate) * 2 * static_cast<uint64_t>(bitsPerSample) / 8;
        call.blockHead.assign(block, block + std::min<uint64_t>(size, kBlockHeadBytes));
    }
    return 0;
}

int64_t FakeDecoderLib::IsReadDataThreadFinished() {
    record("IsReadDataThreadFinished", {});
    if (readyAnswers.empty())
        return readyDefault;
    const int64_t answer = readyAnswers.front();
    readyAnswers.pop_front();
    return answer;
}

int64_t FakeDecoderLib::ReadAcarsDecodeText(char *buffer, int64_t capacity, int64_t reserved) {
    record("ReadAcarsDecodeText", {capacity, reserved}, {}, buffer);
    if (!buffer || capacity <= 0 || decodeTexts.empty())
        return 0;
    std::string &text = decodeTexts.front();
    // A text of 60000 bytes read with a capacity of 49000 comes out as 49000 bytes, then 11000. No
    // terminating zero is written, so the returned count alone tells the length.
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<uint64_t>(capacity));
    std::memcpy(buffer, text.data(), n);
    text.erase(0, n);
    // A text scripted as empty gives one answer of 0 and is dropped here, which lets a test place
    // a pull without text between two others.
    if (text.empty())
        decodeTexts.pop_front();
    return static_cast<int64_t>(n);
}

int64_t FakeDecoderLib::ale_hrw_file_done(int64_t reserved) {
    record("ale_hrw_file_done", {reserved});
    return 0;
}

} // namespace ale
