/*
 * Checks how four search switches, the two sidebands and the steps 0 and 5, pass between Settings
 * and a search record. SetTheSearchParameters stores the switches and rewrites the record from
 * them, SetDefaultSearchParameters rewrites a record without touching Settings, and
 * searchSwitchesFromSettings reads the stored values back. Both setters empty the frequency lists
 * and clear a step such as 3, but element 10 of freqSteps keeps its value.
 */
#include "search/SearchParametersClass.h"

#include "config/Settings.h"

#include <gtest/gtest.h>

namespace ale {
namespace {

// Each test stores the switches in settings of its own.
class SearchSwitchesTest : public ::testing::Test {
protected:
    // A record as an editor apply leaves it: lists, odd steps, both sidebands.
    static SearchParametersClass editedRecord() {
        SearchParametersClass p;
        p.doLSB = true;
        p.doUSB = true;
        p.freqSteps[3] = true;
        p.freqSteps[10] = true;
        p.includeFreq = {7100};
        p.excludeFreq = {7001};
        p.includesLowFreq = {6000};
        p.includesHighFreq = {7000};
        p.excludesLowFreq = {6500};
        p.excludesHighFreq = {6600};
        return p;
    }

    static void expectNoLists(const SearchParametersClass &p) {
        EXPECT_TRUE(p.includeFreq.empty());
        EXPECT_TRUE(p.excludeFreq.empty());
        EXPECT_TRUE(p.includesLowFreq.empty());
        EXPECT_TRUE(p.includesHighFreq.empty());
        EXPECT_TRUE(p.excludesLowFreq.empty());
        EXPECT_TRUE(p.excludesHighFreq.empty());
    }

    // Element 10 has its own argument because the setters leave it alone. It is written last, so a
    // 10 in the list has no effect.
    static std::array<bool, 11> steps(std::initializer_list<int> on, bool last = false) {
        std::array<bool, 11> result{};
        for (int s : on)
            result[static_cast<std::size_t>(s)] = true;
        result[10] = last;
        return result;
    }

    Settings settings;
};

TEST_F(SearchSwitchesTest, ANewRecordSearchesNothing) {
    const SearchParametersClass p;
    EXPECT_FALSE(p.doLSB);
    EXPECT_FALSE(p.doUSB);
    EXPECT_EQ(p.freqSteps, steps({}));
    EXPECT_FALSE(p.anySideband());
    EXPECT_FALSE(p.anyStep());
    expectNoLists(p);
}

TEST_F(SearchSwitchesTest, ABoxChangeStoresAllFourSettingsAndRewritesTheRecord) {
    SearchParametersClass p = editedRecord();
    SetTheSearchParameters(p, SearchSwitches{.lsb = false, .usb = true, .step0 = false, .step5 = true},
                           settings);

    const Settings &s = settings;
    EXPECT_FALSE(s.prefsDoLsb);
    EXPECT_TRUE(s.prefsDoUsb);
    EXPECT_FALSE(s.prefsDo0kHz);
    EXPECT_TRUE(s.prefsDo5kHz);
    EXPECT_FALSE(p.doLSB);
    EXPECT_TRUE(p.doUSB);
    // Step 3 from the editor goes; element 10 is never touched.
    EXPECT_EQ(p.freqSteps, steps({5}, true));
    expectNoLists(p);
    EXPECT_EQ(searchSwitchesFromSettings(settings),
              (SearchSwitches{.lsb = false, .usb = true, .step0 = false, .step5 = true}));
}

TEST_F(SearchSwitchesTest, AllBoxesOffLeaveNothingToSearch) {
    SearchParametersClass p;
    // Gives the record something to lose: the defaults turn on USB and steps 0 and 5.
    SetDefaultSearchParameters(p);
    SetTheSearchParameters(p, SearchSwitches{}, settings);
    EXPECT_FALSE(p.anySideband());
    EXPECT_FALSE(p.anyStep());
    EXPECT_EQ(searchSwitchesFromSettings(settings), SearchSwitches{});
}

TEST_F(SearchSwitchesTest, DefaultsLeaveSettingsAlone) {
    SearchParametersClass p = editedRecord();
    // Stores the reverse of the defaults, LSB on and the rest off, so a stray write by the
    // defaults call would show below.
    SetTheSearchParameters(p, SearchSwitches{.lsb = true, .usb = false, .step0 = false, .step5 = false},
                           settings);
    // The call above emptied the lists, so the record is refilled to show that the defaults clear
    // them too.
    p = editedRecord();
    SetDefaultSearchParameters(p);

    EXPECT_FALSE(p.doLSB);
    EXPECT_TRUE(p.doUSB);
    EXPECT_EQ(p.freqSteps, steps({0, 5}, true));
    expectNoLists(p);
    EXPECT_EQ(searchSwitchesFromSettings(settings),
              (SearchSwitches{.lsb = true, .usb = false, .step0 = false, .step5 = false}));
}

} // namespace
} // namespace ale
