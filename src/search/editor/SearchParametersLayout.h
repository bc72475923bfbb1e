#pragma once
// The search-parameters editor's fixed layout: its content size and limits,
// its title and, in order of creation, its seventeen controls with names,
// kinds, places, the window edges they follow, tab indexes and texts. Pure
// data, so the layout is checked without a display.

#include <QRect>
#include <QSize>
#include <span>

namespace ale {

enum class EditorControlKind { ListBox, Label, CheckBox };

// The window edges a control keeps its distance to when the window is resized.
enum EditorEdge : unsigned { kEditorLeft = 1, kEditorTop = 2, kEditorRight = 4, kEditorBottom = 8 };

struct EditorControlSpec {
    const char *name;
    EditorControlKind kind;
    QRect rect;       // in the content area as built
    unsigned follows; // EditorEdge flags
    int tabIndex;
    const char *text; // caption; empty for the lists
};

inline constexpr QSize kEditorContentSize{716, 410};
inline constexpr QSize kEditorMinimumSize{716, 380};
inline constexpr QSize kEditorMaximumSize{716, 32000};
inline constexpr const char *kEditorTitle = "Search Parameters";

// The controls in their order of creation.
std::span<const EditorControlSpec> searchParametersControls();

// Where a control built at rect in a content area of kEditorContentSize lies
// in a content area of size: an edge it follows keeps its distance to that
// window edge; following both of a pair it stretches. Sizes never go below 0.
QRect editorAnchoredRect(const QRect &rect, unsigned follows, const QSize &size);

} // namespace ale
