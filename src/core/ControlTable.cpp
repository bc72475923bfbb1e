/*
 * Builds Qt widgets from ControlSpec rows, measures them, and computes and applies their geometry.
 * makeControl tags each widget with its row's name and array index, and the later steps find it
 * again by these, so controls must be built before they are measured, placed or chained for focus.
 * neededSizes yields the sizes that fitTable takes; fitTable works on plain numbers and returns a
 * new table, touching no widget. placeControls then applies a table for the content area's present
 * size, and the builtSize it gets must belong to that same table, which for a fitted one is its
 * contentSize.
 */
#include "core/ControlTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <map>

namespace ale {
namespace {

// The dynamic property that tells the members of a control array apart.
constexpr const char *kIndexProperty = "controlIndex";

// One axis: start and length at build time.
struct Span {
    int start;
    int length;
};

// With a built total of 100 and a present total of 150, a control at 10 with length 80 becomes
// 10/130 when it follows both edges, 60/80 when it follows only the far one, and stays 10/80
// otherwise. Following neither edge therefore acts like following the near one. The clamp matters
// when the window shrinks by more than the control's length.
Span anchorAxis(int start, int length, bool nearEdge, bool farEdge, int builtTotal, int total) {
    const int growth = total - builtTotal;
    if (nearEdge && farEdge)
        return {start, std::max(0, length + growth)};
    if (farEdge)
        return {start + growth, length};
    return {start, length};
}

QLabel *makeLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    // Also keeps labels out of the chain built by applyTabOrder, which skips widgets without a
    // focus policy.
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

QTextEdit *makeTextArea(QWidget *parent) {
    auto *area = new QTextEdit(parent);
    area->setReadOnly(true);
    area->setUndoRedoEnabled(false); // appended text must not pile up an undo history
    area->setTabChangesFocus(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->setLineWrapMode(QTextEdit::WidgetWidth);
    area->setFocusPolicy(Qt::StrongFocus);
    // The colours are set explicitly, so the area stays black on white under a dark system theme
    // too.
    QPalette palette = area->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    area->setPalette(palette);
    return area;
}

QCheckBox *makeCheckBox(const QString &caption, QWidget *parent) {
    auto *box = new QCheckBox(caption, parent);
    box->setChecked(false);
    box->setFocusPolicy(Qt::StrongFocus);
    return box;
}

QComboBox *makePopupMenu(const QStringList &rows, QWidget *parent) {
    auto *popup = new QComboBox(parent);
    popup->setEditable(false);
    popup->addItems(rows);
    // Without rows there is nothing to select, and -1 is Qt's index for that.
    popup->setCurrentIndex(rows.isEmpty() ? -1 : 0);
    popup->setFocusPolicy(Qt::StrongFocus);
    return popup;
}

QLineEdit *makeTextField(const QString &text, QWidget *parent) {
    auto *field = new QLineEdit(text, parent);
    field->setFocusPolicy(Qt::StrongFocus);
    return field;
}

QPushButton *makePushButton(const QString &caption, QWidget *parent) {
    auto *button = new QPushButton(caption, parent);
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter would then
    // press one of them.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

QTabWidget *makeTabPanel(const ControlSpec &row, QWidget *parent) {
    auto *tabs = new QTabWidget(parent);
    int page = 1;
    for (const QString &caption : controlRows(row)) {
        auto *holder = new QWidget();
        // Pages are named and numbered from 1, as in ControlSpec::page; a panel called Tabs gets
        // TabsPage1, TabsPage2 and so on.
        holder->setObjectName(QLatin1String(row.name) + QStringLiteral("Page") + QString::number(page++));
        tabs->addTab(holder, caption);
    }
    tabs->setCurrentIndex(0);
    tabs->setFocusPolicy(Qt::StrongFocus);
    return tabs;
}

// Commits a cell's text at every change while it is typed, so each change
// reaches the list's itemChanged, not only the end of the edit.
class LiveEditDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            // createEditor is const, but emitting commitData needs a non-const delegate.
            auto *self = const_cast<LiveEditDelegate *>(this);
            // textEdited fires for typing and not for setText, so filling the editor from the
            // model does not trigger a commit.
            connect(line, &QLineEdit::textEdited, self, [self, line] { emit self->commitData(line); });
        }
        return editor;
    }
};

// One column per heading; an empty text is a single column without one.
QTableWidget *makeListBox(const QString &text, QWidget *parent) {
    // Splitting an empty text yields one empty string, hence the single column; controlRows would
    // return no entry at all.
    const QStringList headings = text.split(QLatin1Char(kRowSeparator));
    auto *list = new QTableWidget(0, static_cast<int>(headings.size()), parent);
    list->setFrameShape(QFrame::StyledPanel);
    QHeaderView *header = list->horizontalHeader();
    header->setVisible(true);
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    list->verticalHeader()->setVisible(false);
    for (int column = 0; column < headings.size(); ++column)
        list->setHorizontalHeaderItem(column, new QTableWidgetItem(headings[column]));
    list->setSortingEnabled(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setDragEnabled(false);
    list->setDragDropMode(QAbstractItemView::NoDragDrop);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setShowGrid(false);
    list->setWordWrap(false);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // setItemDelegate does not take ownership, so the list is made the delegate's parent to have
    // it deleted along with the list.
    list->setItemDelegate(new LiveEditDelegate(list));
    list->setFocusPolicy(Qt::StrongFocus);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    return list;
}

QWidget *makeWidget(const ControlSpec &row, QWidget *parent) {
    const QString text = QString::fromUtf8(row.text);
    switch (row.kind) {
    case ControlKind::Label: return makeLabel(text, parent);
    case ControlKind::TextArea: return makeTextArea(parent);
    case ControlKind::CheckBox: return makeCheckBox(text, parent);
    case ControlKind::TextField: return makeTextField(text, parent);
    case ControlKind::PopupMenu: return makePopupMenu(controlRows(row), parent);
    case ControlKind::PushButton: return makePushButton(text, parent);
    case ControlKind::TabPanel: return makeTabPanel(row, parent);
    case ControlKind::ListBox: return makeListBox(text, parent);
    // A timer is not a widget: makeTimer handles these rows, and makeControl passes the nullptr on
    // to its caller.
    case ControlKind::Timer: break;
    }
    return nullptr;
}

// Single-line controls whose Qt widget clips its text below the height it
// asks for; a row lower than that is given the widget's minimum height.
bool keepsMinimumHeight(ControlKind kind) {
    return kind == ControlKind::TextField || kind == ControlKind::PopupMenu ||
           kind == ControlKind::PushButton;
}

// One control along one axis for fitting: where it starts, its length, the
// length it needs, the span it covers on the other axis and the page it is on.
struct AxisItem {
    int start;
    int length;
    // May be smaller than length, and is -1 for a row without a given size; the larger of the two
    // is what counts.
    int need;
    int crossStart;
    int crossEnd;
    int page;
};

// New starts along one axis (see fitTable). Each distinct start of a page is
// one column; a column lies at least as far after the one before it as it
// did, and at least as far after each control that precedes it on the same
// line as it did and as the control's grown length and half their gap take.
std::vector<int> fitAxis(const std::vector<AxisItem> &items) {
    std::map<int, std::map<int, int>> columns; // page -> start -> new start
    for (const AxisItem &item : items)
        columns[item.page].emplace(item.start, item.start);
    // The map yields starts in ascending order, so the new start of every column further left (or
    // up) is final by the time it is read below.
    for (auto &[page, starts] : columns) {
        int previousStart = 0;
        int previousNew = 0;
        bool first = true;
        for (auto &[start, placed] : starts) {
            // Carries a shift onward: if the column at 10 moved to 15, the one at 30 goes to at
            // least 35. Since placed begins as the built start, a column never moves back.
            if (!first)
                placed = std::max(placed, previousNew + (start - previousStart));
            for (const AxisItem &before : items) {
                // Only controls of the same page that start earlier can push this column, and one
                // that covers nothing on the other axis blocks nobody.
                if (before.page != page || before.start >= start || before.crossStart >= before.crossEnd)
                    continue;
                bool sameLine = false;
                // One overlapping control is enough to move the whole column, which is how
                // controls sharing a start stay aligned.
                for (const AxisItem &after : items) {
                    sameLine = sameLine ||
                               (after.page == page && after.start == start &&
                                after.crossStart < before.crossEnd && before.crossStart < after.crossEnd);
                }
                // Half the built gap, rounded up: a gap of 5 gives 3. Controls that touch or
                // overlap as built give 0.
                const int halfGap = (std::max(0, start - (before.start + before.length)) + 1) / 2;
                // Example: a control at 10 with length 50 needs 70, and the next starts at 70. The
                // gap is 10 and its half 5, so the next one goes to 10 + max(60, 75) = 85, leaving
                // 5 free. With a need of 55 or less the built distance of 60 wins and nothing
                // moves.
                if (sameLine)
                    placed = std::max(placed, starts.at(before.start) +
                                                  std::max(start - before.start, before.need + halfGap));
            }
            previousStart = start;
            previousNew = placed;
            first = false;
        }
    }
    std::vector<int> placed;
    placed.reserve(items.size());
    for (const AxisItem &item : items)
        placed.push_back(columns.at(item.page).at(item.start));
    return placed;
}

// A tab panel encloses the controls of its pages, so fitTable sizes it afterwards from their
// growth instead of treating it as a neighbour.
bool fitsAsBuilt(ControlKind kind) { return kind == ControlKind::Timer || kind == ControlKind::TabPanel; }

int indexOf(const QObject *object) {
    const QVariant value = object->property(kIndexProperty);
    // makeControl sets the property for array members only, so a widget without it matches a
    // lookup with the default index.
    return value.isValid() ? value.toInt() : kNoIndex;
}

} // namespace

QStringList controlRows(const ControlSpec &row) {
    const QString text = QString::fromUtf8(row.text);
    // split would return one empty string here, which would become a blank popup row or an
    // untitled tab.
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char(kRowSeparator));
}

QRect anchoredRect(const QRect &rect, unsigned follows, const QSize &builtSize, const QSize &size) {
    const Span x = anchorAxis(rect.x(), rect.width(), follows & kLeft, follows & kRight, builtSize.width(),
                              size.width());
    const Span y = anchorAxis(rect.y(), rect.height(), follows & kTop, follows & kBottom, builtSize.height(),
                              size.height());
    return QRect(x.start, y.start, x.length, y.length);
}

QTimer *makeTimer(const ControlSpec &row, QObject *owner) {
    auto *timer = new QTimer(owner);
    timer->setObjectName(QLatin1String(row.name));
    timer->setSingleShot(false);
    // Set for a timer left off as well, so a later start() without an argument uses this period.
    timer->setInterval(row.periodMs);
    if (row.repeating)
        timer->start();
    return timer;
}

QWidget *makeControl(const ControlSpec &row, QWidget *parent) {
    QWidget *widget = makeWidget(row, parent);
    if (!widget)
        return nullptr;
    widget->setObjectName(QLatin1String(row.name));
    if (row.index != kNoIndex)
        widget->setProperty(kIndexProperty, row.index);
    // Provisional: the rect is in content-area coordinates even when the parent is a tab page;
    // placeControls converts it.
    widget->setGeometry(row.rect);
    // A child added to a parent already on screen stays hidden until it is shown itself.
    widget->setVisible(true);
    return widget;
}

QWidget *pageOf(QWidget *content, int page) {
    if (page == kOnContent)
        return content;
    // Looks at direct children only, so the tab panel must already have been built on the content
    // area itself. Page 1 is tab index 0, and widget() returns nullptr for an index out of range.
    auto *tabs = content->findChild<QTabWidget *>(QString(), Qt::FindDirectChildrenOnly);
    return tabs ? tabs->widget(page - 1) : nullptr;
}

QWidget *findControl(const QWidget *content, const char *name, int index) {
    // The search goes through all descendants, so controls on tab pages are found from the content
    // area too. Members of a control array share one name, and the index picks between them.
    for (QWidget *widget : content->findChildren<QWidget *>(QLatin1String(name))) {
        if (indexOf(widget) == index)
            return widget;
    }
    return nullptr;
}

void placeControls(QWidget *content, std::span<const ControlSpec> table, const QSize &builtSize) {
    const QSize size = content->size();
    for (const ControlSpec &row : table) {
        if (row.kind == ControlKind::Timer)
            continue;
        QWidget *widget = findControl(content, row.name, row.index);
        if (!widget)
            continue;
        QRect rect = anchoredRect(row.rect, row.follows, builtSize, size);
        // Applied after anchoring, so a control squeezed by a small window also keeps this height;
        // the extra extends downwards from its top.
        if (keepsMinimumHeight(row.kind))
            rect.setHeight(std::max(rect.height(), widget->minimumSizeHint().height()));
        const QWidget *holder = widget->parentWidget();
        // Rects are relative to the content area, but setGeometry expects the parent's
        // coordinates: with a page at (12, 40), a control at (20, 60) goes to (8, 20). mapTo uses
        // the page's position at this moment, so a panel listed ahead of its pages' controls is
        // already placed when they are.
        const QPoint origin = holder == content ? QPoint() : holder->mapTo(content, QPoint());
        widget->setGeometry(rect.translated(-origin));
    }
}

FittedTable fitTable(std::span<const ControlSpec> table, std::span<const QSize> needed,
                     const QSize &builtSize) {
    FittedTable fitted{std::vector<ControlSpec>(table.begin(), table.end()), builtSize};
    std::vector<std::size_t> fitting; // the rows fitted, all but tab panels and timers
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (!fitsAsBuilt(table[i].kind))
            fitting.push_back(i);
    }
    // needed may be shorter than the table; a missing entry gives an invalid QSize of -1 by -1,
    // which loses every max below and leaves the row's size alone.
    const auto need = [&](std::size_t i) { return i < needed.size() ? needed[i] : QSize(); };
    std::vector<AxisItem> across;
    for (std::size_t i : fitting) {
        const QRect &rect = table[i].rect;
        across.push_back(
            {rect.x(), rect.width(), need(i).width(), rect.y(), rect.y() + rect.height(), table[i].page});
    }
    // Columns are settled first, judging which controls share a line by their built heights. The
    // vertical pass needs these results.
    const std::vector<int> lefts = fitAxis(across);
    std::vector<AxisItem> down;
    for (std::size_t k = 0; k < fitting.size(); ++k) {
        const QRect &rect = table[fitting[k]].rect;
        // Uses the new left edges and grown widths, so a control that has widened over another
        // one's column now pushes it down where it did not before.
        down.push_back({rect.y(), rect.height(), need(fitting[k]).height(), lefts[k],
                        lefts[k] + std::max(rect.width(), across[k].need), table[fitting[k]].page});
    }
    const std::vector<int> tops = fitAxis(down);

    // How far the right and bottom edges of each page's controls moved out.
    std::map<int, QSize> growth;
    std::map<int, QPoint> builtExtent;
    std::map<int, QPoint> fittedExtent;
    for (std::size_t k = 0; k < fitting.size(); ++k) {
        ControlSpec &row = fitted.rows[fitting[k]];
        const QRect built = row.rect;
        row.rect = QRect(lefts[k], tops[k], std::max(built.width(), across[k].need),
                         std::max(built.height(), down[k].need));
        // right() and bottom() lie one pixel inside the rect's true edge, but only differences
        // between the two extents are used, so that cancels out.
        QPoint &was = builtExtent[row.page];
        was = QPoint(std::max(was.x(), built.right()), std::max(was.y(), built.bottom()));
        QPoint &is = fittedExtent[row.page];
        is = QPoint(std::max(is.x(), row.rect.right()), std::max(is.y(), row.rect.bottom()));
    }
    QSize content(0, 0);
    for (const auto &[page, is] : fittedExtent) {
        // Both maps were filled in the same loop, so every fitted page also has a built extent. A
        // right edge going from 199 to 229 counts as a growth of 30.
        const QPoint grown = is - builtExtent[page];
        growth[page] = QSize(std::max(0, grown.x()), std::max(0, grown.y()));
        content = content.expandedTo(growth[page]);
    }
    for (ControlSpec &row : fitted.rows) {
        if (row.kind == ControlKind::TabPanel) {
            // The pages share one area, so the largest growth in each direction counts and not the
            // sum: pages growing by 30 x 0 and 10 x 12 enlarge the panel by 30 x 12. Its position
            // stays as built.
            QSize pages(0, 0);
            for (const auto &[page, grown] : growth) {
                if (page != kOnContent)
                    pages = pages.expandedTo(grown);
            }
            row.rect.setSize(row.rect.size() + pages);
        }
    }
    // Here too the largest growth is taken, this time over the pages and the controls on the
    // content area itself.
    fitted.contentSize = builtSize + content;
    return fitted;
}

std::vector<QSize> neededSizes(const QWidget *content, std::span<const ControlSpec> table) {
    std::vector<QSize> sizes;
    sizes.reserve(table.size());
    for (const ControlSpec &row : table) {
        const QWidget *widget =
            row.kind == ControlKind::Timer ? nullptr : findControl(content, row.name, row.index);
        QSize size;
        // A control that was not found is treated like a timer and reaches the default branch,
        // leaving its size invalid.
        switch (widget ? row.kind : ControlKind::Timer) {
        case ControlKind::Label:
        case ControlKind::CheckBox:
        case ControlKind::PopupMenu:
        case ControlKind::PushButton: size = widget->sizeHint(); break;
        // The width hint of a line edit does not depend on its text, so only the height is asked
        // for.
        case ControlKind::TextField: size = QSize(0, widget->sizeHint().height()); break;
        default: break;
        }
        // Added for every row, found or not, because fitTable matches sizes to rows by position.
        sizes.push_back(size);
    }
    return sizes;
}

void applyTabOrder(const QWidget *content, std::span<const ControlSpec> table) {
    std::map<int, std::vector<std::pair<int, QWidget *>>> pages;
    for (const ControlSpec &row : table) {
        if (row.kind == ControlKind::Timer)
            continue;
        QWidget *widget = findControl(content, row.name, row.index);
        if (widget && widget->focusPolicy() != Qt::NoFocus)
            pages[row.page].emplace_back(row.tabIndex, widget);
    }
    for (auto &[page, order] : pages) {
        // The stable sort keeps table order among rows with equal tab indexes.
        std::stable_sort(order.begin(), order.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        // Links neighbours from first to last: tab indexes 3, 1, 2 give the links 1 to 2 and 2 to
        // 3. Each page is chained separately, and a page with a single control needs no link.
        for (std::size_t i = 1; i < order.size(); ++i)
            QWidget::setTabOrder(order[i - 1].second, order[i].second);
    }
}

} // namespace ale
