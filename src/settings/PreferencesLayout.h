#pragma once
// The settings window's fixed layout: its content size, title and, in order
// of creation, its 67 controls in three construction batches: the tab panel
// with the pages "General" and "Data Offsets", the data-offset fields (one
// control array) with their captions, and every control of the General page.
// Pure data, so the layout is checked without a display.

#include "core/ControlTable.h"

#include <QSize>
#include <span>

namespace ale {

inline constexpr QSize kPreferencesContentSize{668, 504};
inline constexpr QSize kPreferencesMinimumSize{64, 64};
inline constexpr QSize kPreferencesMaximumSize{32000, 32000};
inline constexpr const char *kPreferencesTitle = "Settings";

// The pages of the tab panel, counted from 1.
inline constexpr int kGeneralPage = 1;
inline constexpr int kDataOffsetsPage = 2;

// The name shared by the 13 data-offset fields, told apart by index 0 to 12.
inline constexpr const char *kDataOffsetFieldName = "TextField1";
inline constexpr int kDataOffsetFieldCount = 13;

inline constexpr int kPreferencesBatchCount = 3;

// Every control, in order of creation.
std::span<const ControlSpec> preferencesControls();
// The controls of construction batch 0, 1 or 2.
std::span<const ControlSpec> preferencesBatch(int batch);

} // namespace ale
