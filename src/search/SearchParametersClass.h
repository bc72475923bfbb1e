#pragma once
// The active search parameters: which sidebands, which 100 Hz sub-steps above
// every whole kHz, and which single kHz and kHz bands are included or
// excluded. A plain record; its fields are read and written directly.

#include <array>
#include <cstdint>
#include <vector>

namespace ale {

struct Settings;

struct SearchParametersClass {
    // Element k enables the channel k x 100 Hz above every whole kHz. Element
    // 10 exists but is never set or read.
    static constexpr int kStepCount = 11;
    static constexpr int kUsedSteps = 10;

    bool doLSB = false;
    bool doUSB = false;
    std::array<bool, kStepCount> freqSteps{};
    // All values in whole kHz. Each band pair (low, high) is kept parallel:
    // element i of both lists forms band i, both edges inclusive.
    std::vector<int64_t> includeFreq;
    std::vector<int64_t> excludeFreq;
    std::vector<int64_t> includesLowFreq;
    std::vector<int64_t> includesHighFreq;
    std::vector<int64_t> excludesLowFreq;
    std::vector<int64_t> excludesHighFreq;

    // Empties the six include and exclude lists together.
    void clearLists();
    bool anySideband() const { return doLSB || doUSB; }
    // True when at least one of the sub-steps 0 to 9 is enabled.
    bool anyStep() const;
};

// The main window's four search check boxes "LSB", "USB", "x.0 kHz" and
// "x.5 kHz", or the four settings that store them.
struct SearchSwitches {
    bool lsb = false;
    bool usb = false;
    bool step0 = false;
    bool step5 = false;

    bool operator==(const SearchSwitches &) const = default;
};

// The record as the four switches alone make it: the lists emptied, the
// sidebands and sub-steps 0 and 5 from the switches, sub-steps 1 to 4 and 6
// to 9 off; element 10 is left alone.
void applySearchSwitches(SearchParametersClass &record, const SearchSwitches &switches);

// The four settings prefsDoLsb, prefsDoUsb, prefsDo0kHz and prefsDo5kHz; the
// main window's opening sets its four boxes from them.
SearchSwitches searchSwitchesFromSettings(const Settings &settings);

// Window1.SetTheSearchParameters: stores the four boxes in the four settings,
// then copies the settings into the record (see applySearchSwitches). Writes
// no file, builds no list and leaves the search summary alone.
void SetTheSearchParameters(SearchParametersClass &record, const SearchSwitches &boxes, Settings &settings);

// Window1.SetDefaultSearchParameters: LSB off, USB on, sub-steps 0 and 5, no
// lists. Touches neither the settings nor the check boxes.
void SetDefaultSearchParameters(SearchParametersClass &record);

} // namespace ale
