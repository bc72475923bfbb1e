#pragma once
// The main window's fixed layout: its content size and, in order of
// creation, the fourteen controls with their names, kinds, places, the
// window edges they keep their distance to, tab indexes and first texts.
// Pure data and geometry, so the layout is checked without a display.

#include "core/ControlTable.h"

#include <QSize>
#include <span>

namespace ale {

inline constexpr QSize kContentSize{1000, 616};
inline constexpr QSize kMinimumSize{64, 64};
inline constexpr QSize kMaximumSize{32000, 32000};
inline constexpr const char *kFirstTitle = "Untitled";

// The controls in their order of creation.
std::span<const ControlSpec> mainWindowControls();

} // namespace ale
