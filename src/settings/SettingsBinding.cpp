/*
 * Moves values between the settings record and a plain description of what a control shows. One
 * table, built on first use, ties control names to Settings members and a conversion; loadedState
 * and storeState switch on that conversion and do opposite work. A state with no row selected
 * leaves its setting untouched when stored, so an index or number that matches no row survives
 * opening and closing the window.
 */
#include "settings/SettingsBinding.h"

#include "core/NumberText.h"
#include "settings/PreferencesLayout.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

namespace ale {
namespace {

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
// No row farther away than this is chosen by the nearest-row rule.
constexpr int64_t kFarthestDistance = int64_t{1} << 60;

SettingBinding flag(const char *control, bool Settings::*setting) {
    return {control, -1, Conversion::Checked, setting};
}

// rowOffset is the stored value of row 0. With -3, rows 0 to 5 of the frequency resolution popup
// stand for -3 to 2.
SettingBinding number(const char *control, Conversion conversion, int64_t Settings::*setting,
                      int64_t rowOffset = 0) {
    return {control, -1, conversion, setting, rowOffset};
}

// The preferences file holds these as 32-bit entries; a value beyond them
// would come back changed after a restart.
SettingBinding int32Text(const char *control, int64_t Settings::*setting, int64_t low = kInt32Min) {
    return {control, -1, Conversion::IntegerText, setting, 0, low, kInt32Max};
}

std::vector<SettingBinding> makeBindings() {
    std::vector<SettingBinding> bindings;
    // The empty {} leaves the variant holding a null bool member pointer. It is not dereferenced,
    // because integerOf tests the index first and goes to prefsDataOffsets.
    for (int index = 0; index < kDataOffsetFieldCount; ++index)
        bindings.push_back(
            {kDataOffsetFieldName, index, Conversion::IntegerText, {}, 0, kInt32Min, kInt32Max});
    const std::vector<SettingBinding> general{
        number("PopupMenuNumThreads", Conversion::RowByText, &Settings::prefsNumThreads),
        number("PopupMenuFreqResolution", Conversion::RowIndex, &Settings::prefsFreqResolution, -3),
        // Written as an unsigned entry: a negative delay would read back as
        // four billion ticks.
        int32Text("TextFieldDataFeedDelay", &Settings::prefsDataFeedDelay, 0),
        flag("CheckBoxAutoLog", &Settings::prefsAutoLog),
        number("PopupMenuFileType", Conversion::RowIndex, &Settings::prefsFileType),
        flag("CheckBoxParseAleWordsOnly", &Settings::prefsParseAleWordsOnly),
        flag("CheckBoxPrintDupes", &Settings::prefsPrintDupes),
        number("PopupMenuMsgFormat", Conversion::RowIndex, &Settings::prefsMsgDisplayFormat),
        flag("CheckBoxNeatFormatting", &Settings::prefsNeatFormatting),
        {"TextFieldQTH", -1, Conversion::Text, &Settings::prefsLoggingQTH},
        number("PopupMenuEndOfTxDeadTime", Conversion::NearestRow, &Settings::prefsEndOfTxDeadTime),
        number("PopupMenuMinRxWords", Conversion::NearestRow, &Settings::prefsReqMinNumberOfWords),
        number("PopupMenuLookupCallsigns", Conversion::RowIndex, &Settings::prefsLookupCallsigns),
        number("PopupMenuFftToneType", Conversion::RowIndex, &Settings::prefsFftToneType),
        number("PopupMenuFileWaitTime", Conversion::NearestRow, &Settings::prefsFileWaitTime),
        flag("CheckBoxDeleteAfterProcessing", &Settings::prefsDeleteAfterProcessing),
        number("PopupMenuFftWindowType", Conversion::RowIndex, &Settings::prefsFftWindowType),
        {"TextFieldBandwidthPercent", -1, Conversion::PercentText, &Settings::prefsBandwidthPercent},
        flag("CheckBoxRejectIncompleteMessages", &Settings::prefsRejectIncompleteMessages),
        int32Text("TextFieldUtcOffset", &Settings::prefsUtcOffset),
        flag("CheckBoxDisplayDecodingInfo", &Settings::prefsDisplayInfoInDecodeArea),
    };
    bindings.insert(bindings.end(), general.begin(), general.end());
    return bindings;
}

// The binding's setting in a settings record, const or not.
template <typename T, typename S>
auto &settingOf(const SettingBinding &binding, S &settings) {
    // std::get throws std::bad_variant_access when the binding holds a pointer to another type, so
    // a Checked binding must carry a bool member, Text a QString and PercentText a double.
    return settings.*std::get<T Settings::*>(binding.setting);
}

template <typename S>
auto &integerOf(const SettingBinding &binding, S &settings) {
    if (binding.index >= 0)
        return settings.prefsDataOffsets.at(static_cast<std::size_t>(binding.index));
    return settingOf<int64_t>(binding, settings);
}

// The row index `row` when the popup has it, else no row.
int existingRow(int64_t row, const QStringList &rows) {
    // The range is tested on 64 bits before narrowing; a stored 4294967296 cut down to int first
    // could turn into row 0.
    return row >= 0 && row < rows.size() ? int(row) : -1;
}

// A typed whole number, truncated toward zero and saturating at the 64-bit
// limits, also for a run of digits longer than a double holds (which reads
// as 0 as a number).
int64_t integerFromText(const QString &text) {
    const double value = readNumber(text);
    if (value != 0)
        return toInt64(value);
    // The text read as 0: a true zero, no number, or too many digits. The first nonzero digit
    // after the sign decides. "000" gives 0, while a minus sign and 400 nines give the lowest
    // 64-bit value, which storeState then clamps to the binding's low.
    const QString number = text.trimmed();
    const bool negative = number.startsWith(QLatin1Char('-'));
    const qsizetype first = negative || number.startsWith(QLatin1Char('+')) ? 1 : 0;
    for (qsizetype i = first;
         i < number.size() && number[i] >= QLatin1Char('0') && number[i] <= QLatin1Char('9'); ++i) {
        if (number[i] != QLatin1Char('0'))
            return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    }
    return 0;
}

} // namespace

const std::vector<SettingBinding> &settingBindings() {
    static const std::vector<SettingBinding> bindings = makeBindings();
    return bindings;
}

ControlState loadedState(const SettingBinding &binding, const Settings &settings, const QStringList &rows) {
    const Settings &source = settings;
    ControlState state;
    state.rows = rows;
    switch (binding.conversion) {
    case Conversion::Checked: state.checked = settingOf<bool>(binding, source); break;
    case Conversion::RowIndex:
        // The offset is taken off here and added back in storeState: a frequency resolution of 0
        // gives 0 - (-3) = row 3.
        state.selectedRow = existingRow(settingOf<int64_t>(binding, source) - binding.rowOffset, rows);
        break;
    case Conversion::RowByText:
        // indexOf gives -1 when no row has exactly this text. With rows "1" to "20", a stored 24
        // selects nothing and so is kept on closing.
        state.selectedRow = int(rows.indexOf(decimalText(settingOf<int64_t>(binding, source))));
        break;
    case Conversion::NearestRow:
        // Unlike the exact match above, this settles on a row: a stored 30 with rows "1" to "10"
        // shows "10", and closing then stores 10.
        state.selectedRow = nearestRow(rows, settingOf<int64_t>(binding, source));
        break;
    case Conversion::IntegerText: state.text = decimalText(integerOf(binding, source)); break;
    case Conversion::Text: state.text = settingOf<QString>(binding, source); break;
    case Conversion::PercentText: {
        const double percent = settingOf<double>(binding, source);
        // A percentage of 0 shows as a blank field, and readPercent turns a blank back into 0, so
        // the two directions agree.
        state.text = percent > 0 ? percentText(percent) : QString();
        break;
    }
    }
    return state;
}

void storeState(const SettingBinding &binding, const ControlState &state, Settings &settings) {
    switch (binding.conversion) {
    case Conversion::Checked: settingOf<bool>(binding, settings) = state.checked; break;
    case Conversion::RowIndex:
        if (state.selectedRow >= 0)
            settingOf<int64_t>(binding, settings) = state.selectedRow + binding.rowOffset;
        break;
    case Conversion::RowByText:
    case Conversion::NearestRow:
        // The value is the row's text, not its position, so the index must also lie inside rows
        // before at() reads it.
        if (state.selectedRow >= 0 && state.selectedRow < state.rows.size())
            settingOf<int64_t>(binding, settings) = integerFromText(state.rows.at(state.selectedRow));
        break;
    case Conversion::IntegerText:
        // A typed 5000000000 is stored as 2147483647, and -5 in the data feed delay as 0, its
        // lower limit.
        integerOf(binding, settings) = std::clamp(integerFromText(state.text), binding.low, binding.high);
        break;
    case Conversion::Text: settingOf<QString>(binding, settings) = state.text; break;
    case Conversion::PercentText:
        // "150" is stored as 100, and "-5" as 0, which the field shows as blank the next time.
        if (const std::optional<double> percent = readPercent(state.text))
            settingOf<double>(binding, settings) = std::clamp(*percent, 0.0, 100.0);
        break;
    }
}

QStringList numberRows(int last) {
    QStringList rows;
    for (int n = 1; n <= last; ++n)
        rows.append(QString::number(n));
    return rows;
}

int nearestRow(const QStringList &rows, int64_t value) {
    // For rows "1" to "10" and the value 30, the distances fall from 29 to 20, so each row
    // replaces the one before and row 9 wins. An empty list also returns 0, although it has no
    // such row.
    int64_t best = kFarthestDistance;
    int bestRow = 0;
    const double target = static_cast<double>(value);
    for (int row = 0; row < rows.size(); ++row) {
        const int64_t distance = toInt64(std::fabs(readNumber(rows.at(row)) - target));
        if (distance < best) {
            best = distance;
            bestRow = row;
        }
    }
    return bestRow;
}

QString percentText(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); }

std::optional<double> readPercent(const QString &text) {
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0.0;
    // The field's label says "%": a typed sign is no part of the number.
    if (trimmed.endsWith(QLatin1Char('%')))
        trimmed = trimmed.chopped(1).trimmed();
    // The form the field shows first, then the user's own decimal separator;
    // each must read the whole text. A leading number alone ("37,5" read as
    // 37) would narrow the band without a word.
    for (QLocale locale : {QLocale::c(), QLocale::system()}) {
        // Without this option the C locale would take the comma of "2,125" for a thousands
        // separator and read 2125. Rejected there, the text gets its second chance in the system
        // locale, where a decimal comma yields 2.125.
        locale.setNumberOptions(QLocale::RejectGroupSeparator);
        bool ok = false;
        const double value = locale.toDouble(trimmed, &ok);
        // A word such as "inf" can parse successfully, so being finite is checked separately. The
        // first locale that reads the text settles the result.
        if (ok)
            return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace ale
