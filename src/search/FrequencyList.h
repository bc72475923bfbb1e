#pragma once
// The channel list of one recording: frequencies in Hz as doubles, negative
// for LSB and positive for USB, ended by 0.0, in a block of at most 1,000,000
// slots: the entries and the terminator, no more, so a short list costs
// little. The decoder library gets only the block's address and reads up to
// the terminator, its one mark of the end; the program's own readers compare
// with the count. A channel number is an index into the list.
//
// A block is never written after it is built and is shared: every holder of
// a FrequencyList keeps it alive, so a list handed to the decoder library
// stays valid until its last holder lets go of it.

#include "core/DecodeArea.h"
#include "search/SearchParametersClass.h"

#include <QString>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <vector>

namespace ale {

class FrequencyList {
public:
    using Block = std::vector<double>;
    static constexpr int64_t kSlots = 1'000'000;
    // The terminator must still fit in the last slot.
    static constexpr int64_t kMaxEntries = kSlots - 1;

    // No list yet (Nil): no block, no entries.
    FrequencyList() = default;

    // A list of the given entries in the given order, at most kMaxEntries of
    // them (any further entries are left out).
    static FrequencyList fromEntries(std::span<const double> entries);
    // A list of count entries (at most kMaxEntries): the given ones first,
    // then 0.0 for the rest. Those are not kept in the block: the block ends
    // at the first of them, as the decoder library reads it, and entry()
    // gives 0.0 for them, so a large count costs no more than the entries.
    static FrequencyList fromEntries(std::span<const double> entries, int64_t count);

    bool isNil() const { return !block_; }
    // Window1.numberOfFrequencyEntries.
    int64_t numberOfFrequencyEntries() const { return count_; }
    // The block's first slot, for the decoder library; null while Nil.
    const double *data() const { return block_ ? block_->data() : nullptr; }
    // The shared block itself, for holders that must keep it alive.
    std::shared_ptr<const Block> block() const { return block_; }

    bool isValidChannel(int64_t channel) const { return channel >= 0 && channel < count_; }
    // The signed frequency of a channel, or nothing for an invalid channel.
    std::optional<double> entry(int64_t channel) const;
    // The entries in the block, before the terminator: all of them, except
    // the 0.0 entries of a count beyond the given entries (fromEntries).
    std::span<const double> entries() const;

private:
    friend class FrequencyListWriter;
    FrequencyList(std::shared_ptr<const Block> block, int64_t stored, int64_t count)
        : block_(std::move(block)), stored_(stored), count_(count) {}

    std::shared_ptr<const Block> block_;
    int64_t stored_ = 0; // entries in the block
    int64_t count_ = 0;
};

// The decode-area line (without its line end) shown when a list is cut at
// kMaxEntries.
QString frequencyListCutLine();

// Window1.FreqInAllowedRange: whether the channel frequency f (Hz) may be
// examined under the include and exclude lists. Only the whole-kHz part of f,
// truncated toward zero, is compared: a single excluded kHz beats everything,
// a single included kHz beats every band, an excluded band beats an included
// band, and once an included band exists only kHz inside one pass.
bool FreqInAllowedRange(const SearchParametersClass &params, int64_t f);

// Window1.MakeFrequencyList: the list of the band low..high (Hz, both edges
// inclusive) under the search parameters. Whole kHz ascending from low, then
// sub-step ascending, LSB before USB. Sub-steps at or below 0 Hz are left
// out, so no entry is 0.0. A list that would exceed kMaxEntries is cut there,
// and one line saying so is appended to decodeArea. The cost grows with the
// number of channels and of include and exclude entries, not their product.
FrequencyList MakeFrequencyList(const SearchParametersClass &params, int64_t low, int64_t high,
                                DecodeArea &decodeArea);

// The number of entries MakeFrequencyList gives for the band, at most
// kMaxEntries, without building the list.
int64_t frequencyCount(const SearchParametersClass &params, int64_t low, int64_t high);

// The sidebands and steps part of the search summary, for example
// "LSB USB   x.0 kHz x.5 kHz", without blanks around it; nothing without
// search parameters.
std::optional<QString> searchSwitchesText(const SearchParametersClass *params);

// The search summary that Window1.SetSearchParamLabel shows, for example
// "LSB USB   x.0 kHz x.5 kHz   12 frequencies: 7000 to 7002 kHz". Nothing
// when there are no search parameters (the label then keeps its text).
std::optional<QString> searchSummaryText(const SearchParametersClass *params,
                                         int64_t numberOfFrequencyEntries, int64_t lowFreq, int64_t highFreq);

} // namespace ale
