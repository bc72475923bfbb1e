#pragma once
// The main window's fixed layout: its content size and, in order of
// creation, the fourteen controls with their names, kinds, places, the
// window edges they keep their distance to, tab indexes and first texts.
// Pure data and geometry, so the layout is checked without a display.

#include <QRect>
#include <QSize>
#include <QString>
#include <span>

namespace ale {

enum class ControlKind { Timer, Label, TextArea, CheckBox };

// The window edges a control keeps its distance to when the window is resized.
enum Edge : unsigned { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8 };

struct ControlSpec {
    const char *name;
    ControlKind kind;
    QRect rect;       // in the content area as built; empty for timers
    unsigned follows; // Edge flags
    int tabIndex;     // -1 for timers
    const char *text; // first text or caption
    int periodMs;     // timers only
    bool repeating;   // timers only: running (repeating) when made, else off
};

inline constexpr QSize kContentSize{1000, 616};
inline constexpr QSize kMinimumSize{64, 64};
inline constexpr QSize kMaximumSize{32000, 32000};
inline constexpr const char *kFirstTitle = "Untitled";

// The controls in their order of creation.
std::span<const ControlSpec> mainWindowControls();

// Where a control built at `rect` in a content area of kContentSize lies in
// a content area of `size`: an edge it follows keeps its distance to that
// window edge; following both of a pair it stretches. Sizes never go below 0.
QRect anchoredRect(const QRect &rect, unsigned follows, const QSize &size);

} // namespace ale
