/*
 * Holds the editor's controls as one constant table, which the window reads to create, place and
 * tab through them. The names are also the keys by which the window finds its widgets again, so a
 * renamed row needs the same change there.
 */
#include "search/editor/SearchParametersLayout.h"

#include <array>

namespace ale {
namespace {

// The lists have one column; its heading is set when the list opens.
constexpr ControlSpec list(const char *name, int left, int tabIndex) {
    return {name, ControlKind::ListBox, QRect(left, 20, 250, 370), kLeftTop | kBottom, tabIndex, ""};
}

constexpr ControlSpec label(const char *name, int left, int width, int tabIndex, const char *text) {
    return {name, ControlKind::Label, QRect(left, 0, width, 20), kLeftTop, tabIndex, text};
}

// The check boxes stand in one column, one row every 32 pixels from top 20.
constexpr ControlSpec box(const char *name, int row, int tabIndex, const char *text) {
    // Row 3, "x.1 kHz", gets top 20 + 32 * 3 = 116.
    return {name, ControlKind::CheckBox, QRect(11, 20 + 32 * row, 100, 20), kLeftTop, tabIndex, text};
}

// Creation order is not tab order: CheckBoxStep0 is the last row here but has tab index 6, just
// before CheckBoxStep1 with 7.
constexpr std::array kControls{
    list("ListboxInclude", 166, 16),
    list("ListboxExclude", 446, 17),
    label("Label1", 186, 219, 2, "Include these bands / frequencies"),
    label("Label2", 466, 219, 3, "Exclude these bands / frequencies"),
    box("CheckBoxLSB", 0, 4, "LSB"),
    label("Label3", 11, 143, 5, "Modes / Freq Steps"),
    box("CheckBoxUSB", 1, 5, "USB"),
    box("CheckBoxStep1", 3, 7, "x.1 kHz"),
    box("CheckBoxStep2", 4, 8, "x.2 kHz"),
    box("CheckBoxStep3", 5, 9, "x.3 kHz"),
    box("CheckBoxStep4", 6, 10, "x.4 kHz"),
    box("CheckBoxStep5", 7, 11, "x.5 kHz"),
    box("CheckBoxStep6", 8, 12, "x.6 kHz"),
    box("CheckBoxStep7", 9, 13, "x.7 kHz"),
    box("CheckBoxStep8", 10, 14, "x.8 kHz"),
    box("CheckBoxStep9", 11, 15, "x.9 kHz"),
    box("CheckBoxStep0", 2, 6, "x.0 kHz"),
};

} // namespace

std::span<const ControlSpec> searchParametersControls() { return kControls; }

} // namespace ale
