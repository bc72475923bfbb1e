#include "mainwindow/MainWindowLayout.h"

#include <algorithm>
#include <array>

namespace ale {
namespace {

constexpr unsigned kLT = kLeft | kTop;

constexpr ControlSpec timer(const char *name, int periodMs, bool repeating) {
    return {name, ControlKind::Timer, QRect(), 0, -1, "", periodMs, repeating};
}

constexpr ControlSpec control(const char *name, ControlKind kind, int left, int top, int width, int height,
                              unsigned follows, int tabIndex, const char *text) {
    return {name, kind, QRect(left, top, width, height), follows, tabIndex, text, 0, false};
}

constexpr std::array kControls{
    timer("TimerDataFeed", 50, false),
    timer("TimerStatus", 500, true),
    control("SearchParamLabel", ControlKind::Label, 20, 40, 710, 20, kLT, 2, "-"),
    control("TextAreaDecode", ControlKind::TextArea, 20, 72, 960, 492, kLeft | kTop | kRight | kBottom, 3,
            ""),
    timer("TimerUpdateDecoder", 1000, true),
    control("LabelFeedStatus", ControlKind::Label, 880, 8, 100, 20, kLT, 4, "-"),
    control("Label1", ControlKind::Label, 900, 596, 100, 20, kRight | kBottom, 5, "0"),
    control("CheckingForNewFilesLabel", ControlKind::Label, 20, 576, 860, 20, kLeft | kBottom, 6, "-"),
    timer("CheckForNewFIleTimer", 1000, true),
    control("CheckBoxLSB", ControlKind::CheckBox, 20, 8, 100, 20, kLT, 7, "LSB"),
    control("CheckBoxUSB", ControlKind::CheckBox, 132, 8, 100, 20, kLT, 8, "USB"),
    control("CheckBox0kHz", ControlKind::CheckBox, 244, 8, 100, 20, kLT, 9, "x.0 kHz"),
    control("CheckBox5kHz", ControlKind::CheckBox, 356, 8, 100, 20, kLT, 10, "x.5 kHz"),
    control("LabelDebugInfo", ControlKind::Label, 830, 40, 160, 20, kLT, 11, "Untitled"),
};

// One axis: start and length at build time, the content length then and now.
struct Span {
    int start;
    int length;
};

Span anchorAxis(int start, int length, bool nearEdge, bool farEdge, int builtTotal, int total) {
    const int growth = total - builtTotal;
    if (nearEdge && farEdge)
        return {start, std::max(0, length + growth)};
    if (farEdge)
        return {start + growth, length};
    return {start, length};
}

} // namespace

std::span<const ControlSpec> mainWindowControls() { return kControls; }

QRect anchoredRect(const QRect &rect, unsigned follows, const QSize &size) {
    const Span x = anchorAxis(rect.x(), rect.width(), follows & kLeft, follows & kRight, kContentSize.width(),
                              size.width());
    const Span y = anchorAxis(rect.y(), rect.height(), follows & kTop, follows & kBottom,
                              kContentSize.height(), size.height());
    return QRect(x.start, y.start, x.length, y.length);
}

} // namespace ale
