#include "search/editor/SearchParametersLayout.h"

#include "core/ControlTable.h"

#include <algorithm>
#include <array>

namespace ale {
namespace {

constexpr unsigned kLT = kEditorLeft | kEditorTop;
constexpr unsigned kLTB = kEditorLeft | kEditorTop | kEditorBottom;

constexpr EditorControlSpec list(const char *name, int left, int tabIndex) {
    return {name, EditorControlKind::ListBox, QRect(left, 20, 250, 370), kLTB, tabIndex, ""};
}

constexpr EditorControlSpec label(const char *name, int left, int width, int tabIndex, const char *text) {
    return {name, EditorControlKind::Label, QRect(left, 0, width, 20), kLT, tabIndex, text};
}

// The check boxes stand in one column, one row every 32 pixels from top 20.
constexpr EditorControlSpec box(const char *name, int row, int tabIndex, const char *text) {
    return {name, EditorControlKind::CheckBox, QRect(11, 20 + 32 * row, 100, 20), kLT, tabIndex, text};
}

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

std::span<const EditorControlSpec> searchParametersControls() { return kControls; }

QRect editorAnchoredRect(const QRect &rect, unsigned follows, const QSize &size) {
    return anchoredRect(rect, follows, kEditorContentSize, size);
}

} // namespace ale
