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
            auto *self = const_cast<LiveEditDelegate *>(this);
            connect(line, &QLineEdit::textEdited, self, [self, line] { emit self->commitData(line); });
        }
        return editor;
    }
};

// One column per heading; an empty text is a single column without one.
QTableWidget *makeListBox(const QString &text, QWidget *parent) {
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

int indexOf(const QObject *object) {
    const QVariant value = object->property(kIndexProperty);
    return value.isValid() ? value.toInt() : kNoIndex;
}

} // namespace

QStringList controlRows(const ControlSpec &row) {
    const QString text = QString::fromUtf8(row.text);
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
    widget->setGeometry(row.rect);
    widget->setVisible(true);
    return widget;
}

QWidget *pageOf(QWidget *content, int page) {
    if (page == kOnContent)
        return content;
    auto *tabs = content->findChild<QTabWidget *>(QString(), Qt::FindDirectChildrenOnly);
    return tabs ? tabs->widget(page - 1) : nullptr;
}

QWidget *findControl(const QWidget *content, const char *name, int index) {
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
        if (keepsMinimumHeight(row.kind))
            rect.setHeight(std::max(rect.height(), widget->minimumSizeHint().height()));
        const QWidget *holder = widget->parentWidget();
        const QPoint origin = holder == content ? QPoint() : holder->mapTo(content, QPoint());
        widget->setGeometry(rect.translated(-origin));
    }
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
        std::stable_sort(order.begin(), order.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (std::size_t i = 1; i < order.size(); ++i)
            QWidget::setTabOrder(order[i - 1].second, order[i].second);
    }
}

} // namespace ale
