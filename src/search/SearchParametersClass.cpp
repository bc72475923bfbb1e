/*
 * Fills the search record from four on/off switches. Both setters end in applySearchSwitches,
 * which resets the lists and sub-steps 0 to 9 before setting anything, so no earlier search leaks
 * into the new one. The user's choice passes through the settings on its way; the default choice
 * bypasses them.
 */
#include "search/SearchParametersClass.h"

#include "config/Settings.h"

#include <algorithm>

namespace ale {

void SearchParametersClass::clearLists() {
    excludeFreq.clear();
    excludesHighFreq.clear();
    excludesLowFreq.clear();
    includeFreq.clear();
    includesHighFreq.clear();
    includesLowFreq.clear();
}

bool SearchParametersClass::anyStep() const {
    return std::any_of(freqSteps.begin(), freqSteps.begin() + kUsedSteps, [](bool on) { return on; });
}

void applySearchSwitches(SearchParametersClass &record, const SearchSwitches &switches) {
    record.clearLists();
    record.doLSB = switches.lsb;
    record.doUSB = switches.usb;
    // Sub-steps such as 3, left on by a loaded file, must go off; this runs before the two
    // assignments below, which it would otherwise undo.
    for (int s = 0; s < SearchParametersClass::kUsedSteps; ++s)
        record.freqSteps[s] = false;
    record.freqSteps[0] = switches.step0;
    record.freqSteps[5] = switches.step5;
}

SearchSwitches searchSwitchesFromSettings(const Settings &settings) {
    return SearchSwitches{.lsb = settings.prefsDoLsb,
                          .usb = settings.prefsDoUsb,
                          .step0 = settings.prefsDo0kHz,
                          .step5 = settings.prefsDo5kHz};
}

void SetTheSearchParameters(SearchParametersClass &record, const SearchSwitches &boxes, Settings &settings) {
    settings.prefsDo0kHz = boxes.step0;
    settings.prefsDo5kHz = boxes.step5;
    settings.prefsDoLsb = boxes.lsb;
    settings.prefsDoUsb = boxes.usb;
    // Reads back what was just stored, so the record and settings agree.
    applySearchSwitches(record, searchSwitchesFromSettings(settings));
}

void SetDefaultSearchParameters(SearchParametersClass &record) {
    applySearchSwitches(record, SearchSwitches{.lsb = false, .usb = true, .step0 = true, .step5 = true});
}

} // namespace ale
