// Which control edits which setting and the conversions both ways, without
// a display: the nearest-row rule, integer and percentage texts with their
// ranges, and popups that show no row.

#include "settings/SettingsBinding.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace ale::test {
namespace {

// The 32-bit limits are widened to int64_t, the type of the expected values below, so a saturated
// result compares without a change of sign or width.
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Finds a table row by control name and index together, because the offset fields share one name,
// TextField1, and differ only by index; -1 matches a control that stands alone. The reference
// points into what settingBindings() returns, so that container must outlive the call.
const SettingBinding &binding(const char *control, int index = -1) {
    for (const SettingBinding &b : settingBindings()) {
        if (std::strcmp(b.control, control) == 0 && b.index == index)
            return b;
    }
    // A name or index with no row stops the test here, with the name as the message, rather than
    // testing some other binding.
    throw std::logic_error(control);
}

TEST(SettingsBinding, CoversThirteenOffsetsAndTwentyOneGeneralSettingsInStoreOrder) {
    const std::vector<SettingBinding> &all = settingBindings();
    // Fatal on a mismatch, because the fixed positions read below would run past a shorter table.
    // 34 is 13 offsets at rows 0 to 12 plus 21 settings at rows 13 to 33.
    ASSERT_EQ(all.size(), 34u);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(all[i].index, i);
    EXPECT_STREQ(all[13].control, "PopupMenuNumThreads");
    EXPECT_STREQ(all[32].control, "TextFieldUtcOffset");
    EXPECT_STREQ(all.back().control, "CheckBoxDisplayDecodingInfo");
}

TEST(SettingsBinding, NearestRowFollowsTheRuleAndItsTieBreaks) {
    struct Case {
        QStringList rows;
        int64_t value;
        int row;
    };
    // Rows count from zero, so 37 is found at row 36, and 250 lands on the last of 100 rows. In a
    // tie the first row wins: 2 is 1 away from both "1" and "3", giving row 0. An empty list also
    // gives 0, so the result alone does not prove that the row exists.
    const Case cases[] = {
        {numberRows(100), 0, 0},
        {numberRows(100), -5, 0},
        {numberRows(100), 37, 36},
        {numberRows(100), 250, 99},
        {numberRows(10), 10, 9},
        {numberRows(10), 11, 9},
        {numberRows(10), int64_t{1} << 61, 0}, // nothing nearer than 2^60
        {numberRows(10), std::numeric_limits<int64_t>::min(), 0},
        {{"1", "3"}, 2, 0},
        {{"5", "5"}, 5, 0},
        {{"2.5", "3"}, 3, 0}, // both distances truncate to 0
        {{}, 4, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nearestRow(c.rows, c.value), c.row) << c.rows.join(',').toStdString() << " / " << c.value;
}

TEST(SettingsBinding, StoresTypedNumbersTruncatedSaturatedAndWithinTheirRange) {
    struct Case {
        const char *control;
        int index;
        const char *text;
        int64_t stored;
    };
    // 400 digits exceed even the range of a double, so the limit must hold for numbers no built-in
    // type can represent. Both strings are named because the cases keep only their c_str()
    // pointers.
    const std::string nines(400, '9');
    const std::string negativeNines = "-" + nines;
    // The offsets and the UTC field take the whole 32-bit range, while the feed delay stops at 0
    // from below. 4294967295 would become -1 if simply cut to 32 bits; it must saturate instead.
    const Case cases[] = {
        {"TextFieldUtcOffset", -1, "5.9", 5},
        {"TextFieldUtcOffset", -1, "-2.7", -2},
        {"TextFieldUtcOffset", -1, "", 0},
        {"TextFieldUtcOffset", -1, "99999999999999999999999", kInt32Max},
        {"TextFieldUtcOffset", -1, "-3000000000", kInt32Min},
        {"TextFieldDataFeedDelay", -1, "-5", 0},
        {"TextFieldDataFeedDelay", -1, "4294967295", kInt32Max},
        {"TextFieldDataFeedDelay", -1, " 12 ticks", 12},
        {"TextField1", 0, "-2147483648", kInt32Min},
        {"TextField1", 12, "1e3", 1}, // no exponent form: the leading number
        {"TextField1", 7, "1,5", 1},  // the point is the only separator
        {"TextField1", 3, nines.c_str(), kInt32Max},
        {"TextField1", 4, negativeNines.c_str(), kInt32Min},
    };
    for (const Case &c : cases) {
        Settings s;
        ControlState state;
        state.text = QString::fromLatin1(c.text);
        storeState(binding(c.control, c.index), state, s);
        // Picks the field to read back: an index means an offset, and any name other than
        // TextFieldUtcOffset is read as the feed delay. A case for another control needs its own
        // branch here.
        const int64_t stored =
            c.index >= 0 ? s.prefsDataOffsets[c.index]
                         : (std::strcmp(c.control, "TextFieldUtcOffset") == 0 ? s.prefsUtcOffset
                                                                              : s.prefsDataFeedDelay);
        EXPECT_EQ(stored, c.stored) << c.control << " '" << c.text << "'";
    }
}

TEST(SettingsBinding, PercentIsShownAndReadBackTheSameInEveryLocaleAndKeptWithin0To100) {
    const SettingBinding &percent = binding("TextFieldBandwidthPercent");
    struct Case {
        const char *text;
        double stored;
    };
    // Unlike the integer fields, this one accepts an exponent, so "1e1" is 10, and also a trailing
    // percent sign. Empty text stores 0 and does not count as refused.
    const Case cases[] = {{"-5", 0}, {"150", 100}, {"100", 100}, {"0", 0},   {"37.5", 37.5},
                          {"", 0},   {" 12 ", 12}, {"40 %", 40}, {"1e1", 10}};
    for (const Case &c : cases) {
        Settings s;
        // Starts at 55, which no case expects, so a store that did nothing cannot pass.
        s.prefsBandwidthPercent = 55;
        storeState(percent, {false, -1, {}, QString::fromLatin1(c.text)}, s);
        EXPECT_EQ(s.prefsBandwidthPercent, c.stored) << c.text;
    }
    // A text that is not wholly a number keeps the setting it had: its leading
    // number alone would narrow the band without a word.
    for (const char *refused : {"nan", "inf", "-inf", "1e400", "12abc", "%", "3 7"}) {
        Settings s;
        s.prefsBandwidthPercent = 55;
        storeState(percent, {false, -1, {}, QString::fromLatin1(refused)}, s);
        EXPECT_EQ(s.prefsBandwidthPercent, 55) << refused;
    }

    // A decimal comma reads only where it is the user's own decimal separator.
    Settings comma;
    comma.prefsBandwidthPercent = 55;
    storeState(percent, {false, -1, {}, QStringLiteral("37,5")}, comma);
    // The expected value depends on the machine running the test: 37.5 under a comma locale,
    // otherwise the untouched 55.
    EXPECT_EQ(comma.prefsBandwidthPercent,
              QLocale::system().decimalPoint() == QStringLiteral(",") ? 37.5 : 55);

    // Copies the default locale before it is replaced, as the change is process-wide and would
    // reach later tests. The loop uses EXPECT only; a failing ASSERT would return before the
    // restore.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Values that need many digits, or a tiny exponent, to survive the trip through text; a
    // rounded display would change the setting on storing.
    for (const double value : {33.333333333333336, 1e-300, 0.1, 99.99999999999999}) {
        Settings s;
        s.prefsBandwidthPercent = value;
        const ControlState shown = loadedState(percent, s);
        // Overwritten so that the comparison can only succeed if storing wrote the value back.
        s.prefsBandwidthPercent = -1;
        storeState(percent, shown, s);
        EXPECT_EQ(s.prefsBandwidthPercent, value) << shown.text.toStdString();
    }
    QLocale::setDefault(previous);
    Settings none;
    // A negative percentage is shown as empty text, which would be stored as 0 if written back.
    none.prefsBandwidthPercent = -3;
    EXPECT_TRUE(loadedState(percent, none).text.isEmpty());
}

TEST(SettingsBinding, PopupsLoadTheirRowAndAPopupWithoutSelectionLeavesTheSettingUnchanged) {
    const QStringList resolution{"Extremely Low", "Very Low", "Low", "Medium", "High", "Very High"};
    Settings s;
    // Resolution runs from -3 to 2 over six rows, so the row is the setting plus 3: -3 gives row 0
    // and 2 gives row 5.
    s.prefsFreqResolution = -3;
    EXPECT_EQ(loadedState(binding("PopupMenuFreqResolution"), s, resolution).selectedRow, 0);
    s.prefsFreqResolution = 2;
    EXPECT_EQ(loadedState(binding("PopupMenuFreqResolution"), s, resolution).selectedRow, 5);
    s.prefsFreqResolution = 3; // no such row
    EXPECT_EQ(loadedState(binding("PopupMenuFreqResolution"), s, resolution).selectedRow, -1);
    // Here the row is the number less one: 4 threads is row 3, and 21 falls outside the 20 rows,
    // so nothing is selected.
    s.prefsNumThreads = 4;
    EXPECT_EQ(loadedState(binding("PopupMenuNumThreads"), s, numberRows(20)).selectedRow, 3);
    s.prefsNumThreads = 21;
    EXPECT_EQ(loadedState(binding("PopupMenuNumThreads"), s, numberRows(20)).selectedRow, -1);

    // The second member is the selected row. Row 3 goes back through the same shift, 3 - 3, and
    // stores 0.
    ControlState chosen{false, 3, resolution, {}};
    storeState(binding("PopupMenuFreqResolution"), chosen, s);
    EXPECT_EQ(s.prefsFreqResolution, 0);
    chosen = {false, 6, numberRows(100), {}};
    storeState(binding("PopupMenuMinRxWords"), chosen, s);
    EXPECT_EQ(s.prefsReqMinNumberOfWords, 7);

    Settings before;
    before.prefsFreqResolution = 1;
    // 42 and 250 are kept even though 250 has no row among the 100 offered. Comparing whole
    // Settings also shows that no other field was touched.
    before.prefsFileType = 42;
    before.prefsReqMinNumberOfWords = 250;
    Settings after = before;
    for (const char *popup : {"PopupMenuFreqResolution", "PopupMenuFileType", "PopupMenuMinRxWords"})
        storeState(binding(popup), ControlState{false, -1, numberRows(100), {}}, after);
    EXPECT_EQ(after, before);
}

} // namespace
} // namespace ale::test
