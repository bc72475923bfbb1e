#pragma once
// Which settings-window control edits which setting, and how a setting
// becomes what a control shows and back. Pure logic on the settings record
// and a plain picture of a control's state, so loading and storing are
// tested without a display.

#include "config/Settings.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace ale {

// What one control shows.
struct ControlState {
    bool checked = false;
    int selectedRow = -1; // -1: no row selected
    QStringList rows;     // a popup's rows
    QString text;         // a field's or label's text
};

enum class Conversion {
    Checked,     // check box: ticked exactly when the setting is on
    RowIndex,    // popup of named choices: the selected row index plus rowOffset
    RowByText,   // popup of numbers, loaded by the row with the value's decimal text
    NearestRow,  // popup of numbers, loaded by the row nearest the value
    IntegerText, // text field: decimal text, stored within [low, high]
    Text,        // text field: the text unchanged
    PercentText, // text field: a percentage, empty for 0 or less
};

struct SettingBinding {
    using Setting =
        std::variant<bool Settings::*, int64_t Settings::*, QString Settings::*, double Settings::*>;

    const char *control;
    int index; // member of the data-offset array (its element of prefsDataOffsets), else -1
    Conversion conversion;
    Setting setting; // unused for a data-offset member
    int64_t rowOffset = 0;
    int64_t low = INT64_MIN;
    int64_t high = INT64_MAX;
};

// The settings the window edits, in the order they are stored: the 13
// data-offset fields, then the General page's controls.
const std::vector<SettingBinding> &settingBindings();

// What the binding's control shows for the settings; `rows` are the popup's rows.
ControlState loadedState(const SettingBinding &binding, const Settings &settings,
                         const QStringList &rows = {});

// Stores what the control shows into the settings. A popup with no row
// selected and a percentage that cannot be read whole leave the setting
// unchanged; numbers are kept within the binding's range.
void storeState(const SettingBinding &binding, const ControlState &state, Settings &settings);

// The rows "1" to "last".
QStringList numberRows(int last);

// The row whose number lies nearest to value; of equally near rows the first,
// distances below 1 counting as 0; row 0 when no row is nearer than 2^60.
int nearestRow(const QStringList &rows, int64_t value);

// A percentage as text and back, the same in every locale: the shortest text
// that reads back as the same number. Reading gives 0 for a blank text and
// nothing for a text that is not wholly one finite number, with a point or
// the user's own decimal separator, and perhaps a "%" after it.
QString percentText(double value);
std::optional<double> readPercent(const QString &text);

} // namespace ale
