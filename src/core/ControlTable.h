#pragma once
// Windows whose controls are described as data: one plain row per control
// (kind, name, place, the window edges it follows, tab order, page, first
// text, rows or column headings) and one builder that makes the Qt widget
// for a row. The rows are checked without a display; the builder and the
// placement serve every window built from a table.

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <span>
#include <vector>

class QObject;
class QTimer;
class QWidget;

namespace ale {

enum class ControlKind {
    Timer,
    Label,
    TextArea,
    CheckBox,
    TextField,
    PopupMenu,
    PushButton,
    TabPanel,
    ListBox
};

// The window edges a control keeps its distance to when the window is resized.
enum Edge : unsigned { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8 };
inline constexpr unsigned kLeftTop = kLeft | kTop;

// Popup rows, tab captions and list-box column headings in one text are
// separated by a carriage return.
inline constexpr char kRowSeparator = '\r';
// The index of a control that is not a member of a control array.
inline constexpr int kNoIndex = -1;
// The page number of a control placed on the content area itself.
inline constexpr int kOnContent = 0;

struct ControlSpec {
    const char *name;
    ControlKind kind;
    QRect rect;             // in the content area as built, also on a tab page; empty for timers
    unsigned follows;       // Edge flags
    int tabIndex;           // -1 for timers; orders the focusable controls of one page
    const char *text;       // first text or caption; popup rows, tab captions or list-box column
                            // headings, separated by kRowSeparator
    int periodMs = 0;       // timers only
    bool repeating = false; // timers only: running (repeating) when made, else off
    int page = kOnContent;  // 1, 2, ...: the page of the content area's tab panel
    int index = kNoIndex;   // member index of a control array sharing one name
};

// The rows or tab captions of a row's text; none for an empty text.
QStringList controlRows(const ControlSpec &row);

// Where a control built at `rect` in a content area of `builtSize` lies in a
// content area of `size`: an edge it follows keeps its distance to that
// window edge; following both of a pair it stretches. Sizes never go below 0.
QRect anchoredRect(const QRect &rect, unsigned follows, const QSize &builtSize, const QSize &size);

// Makes the timer of a Timer row, owned by `owner`: named, with its period,
// running when the row says repeating.
QTimer *makeTimer(const ControlSpec &row, QObject *owner);

// Makes the widget of any other row as a child of `parent` (the content area
// or the page the row names): named (an array member also carries its
// index), with its first text, rows, tabs or columns, its focus policy,
// shown. Placing it is placeControls' work.
//
// A list box is a QTableWidget with one column per heading of its text (an
// empty text is one column without a heading), a header row and a border,
// no rows, single-row selection, no sorting, no dragging, and its context
// menu left to its window (customContextMenuRequested). Its cells are not
// editable until the window sets edit triggers; an edited cell reports
// every change of its text while it is typed (itemChanged), not only at
// the end of the edit.
QWidget *makeControl(const ControlSpec &row, QWidget *parent);

// The widget a row's page lies on: the content area itself, or page n of the
// content area's tab panel. nullptr when there is no such page.
QWidget *pageOf(QWidget *content, int page);

// The built control of a name (and array index); nullptr when there is none.
QWidget *findControl(const QWidget *content, const char *name, int index = kNoIndex);

// Places every built control of `table` for the content area's present size:
// anchored to the edges its row follows, given at least the height its
// widget needs to show its text (the one place that rule is applied), and
// relative to the page that holds it.
void placeControls(QWidget *content, std::span<const ControlSpec> table, const QSize &builtSize);

// A table fitted to its controls' texts: each control at least the size it
// needs, the others moved right or down to make room. Controls that stand
// side by side on one page keep at least half the gap between them (a
// control grows into the other half first), controls that start
// at one column (or row) of the table still share it, and no column moves
// nearer to the one before it, so the arrangement stays as the table has it;
// a table whose controls all fit comes back unchanged. A tab panel grows by
// what its pages' controls grew, and so does the content area.
struct FittedTable {
    std::vector<ControlSpec> rows;
    QSize contentSize;
};
// `needed` holds one size per row of `table`; a length of 0 (or less than
// the row's) needs no more than the row gives. Pure, for any font.
FittedTable fitTable(std::span<const ControlSpec> table, std::span<const QSize> needed,
                     const QSize &builtSize);

// The size each built control of `table` needs to show its text whole (its
// widget's size hint); for a text field the height only, and nothing for a
// tab panel, a text area, a list box, a timer or a control not built.
std::vector<QSize> neededSizes(const QWidget *content, std::span<const ControlSpec> table);

// Chains keyboard focus through the focusable controls of each page in the
// order of their rows' tab indexes.
void applyTabOrder(const QWidget *content, std::span<const ControlSpec> table);

} // namespace ale
