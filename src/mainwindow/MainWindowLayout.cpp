/*
 * Holds the table from which the main window makes its timers and widgets, in table order, with
 * geometry for a content area of 1000 x 616.
 */
#include "mainwindow/MainWindowLayout.h"

#include <array>

namespace ale {
namespace {

// A timer has no place in the window: its rectangle is empty, it follows no edge and its tab index
// is -1.
constexpr ControlSpec timer(const char *name, int periodMs, bool repeating) {
    return {name, ControlKind::Timer, QRect(), 0, -1, "", periodMs, repeating};
}

constexpr ControlSpec control(const char *name, ControlKind kind, int left, int top, int width, int height,
                              unsigned follows, int tabIndex, const char *text) {
    return {name, kind, QRect(left, top, width, height), follows, tabIndex, text};
}

// The names are the keys by which the window finds its controls and binds their actions, so a
// renamed entry must be renamed there too. The decode area keeps 20 pixels on the right (1000 - 20
// - 960) and 52 below (616 - 72 - 492).
constexpr std::array kControls{
    timer("TimerDataFeed", 50, false),
    timer("TimerStatus", 500, true),
    control("SearchParamLabel", ControlKind::Label, 20, 40, 710, 20, kLeftTop, 2, "-"),
    control("TextAreaDecode", ControlKind::TextArea, 20, 72, 960, 492, kLeft | kTop | kRight | kBottom, 3,
            ""),
    timer("TimerUpdateDecoder", 1000, true),
    control("LabelFeedStatus", ControlKind::Label, 880, 8, 100, 20, kLeftTop, 4, "-"),
    control("Label1", ControlKind::Label, 900, 596, 100, 20, kRight | kBottom, 5, "0"),
    control("CheckingForNewFilesLabel", ControlKind::Label, 20, 576, 860, 20, kLeft | kBottom, 6, "-"),
    timer("CheckForNewFIleTimer", 1000, true),
    control("CheckBoxLSB", ControlKind::CheckBox, 20, 8, 100, 20, kLeftTop, 7, "LSB"),
    control("CheckBoxUSB", ControlKind::CheckBox, 132, 8, 100, 20, kLeftTop, 8, "USB"),
    control("CheckBox0kHz", ControlKind::CheckBox, 244, 8, 100, 20, kLeftTop, 9, "x.0 kHz"),
    control("CheckBox5kHz", ControlKind::CheckBox, 356, 8, 100, 20, kLeftTop, 10, "x.5 kHz"),
    control("LabelDebugInfo", ControlKind::Label, 830, 40, 160, 20, kLeftTop, 11, "Untitled"),
};

} // namespace

std::span<const ControlSpec> mainWindowControls() { return kControls; }

} // namespace ale
