#pragma once
// The search-parameters editor's fixed layout: its content size and limits,
// its title and, in order of creation, its seventeen controls with names,
// kinds, places, the window edges they follow, tab indexes and texts, as
// rows of the shared control table. Pure data, so the layout is checked
// without a display.

#include "core/ControlTable.h"

#include <QSize>
#include <span>

namespace ale {

inline constexpr QSize kEditorContentSize{716, 410};
inline constexpr QSize kEditorMinimumSize{716, 380};
inline constexpr QSize kEditorMaximumSize{716, 32000};
inline constexpr const char *kEditorTitle = "Search Parameters";

// The controls in their order of creation.
std::span<const ControlSpec> searchParametersControls();

} // namespace ale
