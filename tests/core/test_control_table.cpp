// The control-table builder: each kind's widget with its texts and rows,
// array members told apart by index, controls on tab pages placed in
// content-area coordinates, anchoring on resize, the minimum-height rule
// and tab order per page; list boxes with their columns and cells that
// report every change while typed.

#include "core/ControlTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

namespace ale::test {
namespace {

// The content size the rows' rectangles were laid out for. placeControls measures growth against
// it, so at exactly this size every anchor leaves its rectangle alone.
constexpr QSize kBuilt{300, 200};

// Rectangles are in content coordinates even for rows on a tab page, and a carriage return
// separates tab titles and popup items. Page 1 is the panel's first tab, widget(0). The panel
// comes first because buildTable looks up each row's page as it goes, so the pages must already
// exist. The two "Field" rows differ in their last value, the index. "Choice" is only 4 high on
// purpose, to exercise the minimum-height rule.
constexpr std::array kRows{
    ControlSpec{"Tabs", ControlKind::TabPanel, QRect(10, 10, 280, 180), kLeftTop | kRight, 0, "One\rTwo"},
    ControlSpec{"Caption", ControlKind::Label, QRect(20, 60, 100, 20), kLeftTop, 0, "Caption:", 0, false, 1},
    ControlSpec{"Choice", ControlKind::PopupMenu, QRect(130, 60, 90, 4), kLeftTop, 2, "a\rb\rc", 0, false, 1},
    ControlSpec{"Field", ControlKind::TextField, QRect(20, 90, 80, 22), kLeftTop, 1, "", 0, false, 1, 0},
    ControlSpec{"Field", ControlKind::TextField, QRect(20, 120, 80, 22), kLeftTop, 3, "", 0, false, 2, 1},
    ControlSpec{"Box", ControlKind::CheckBox, QRect(20, 150, 100, 20), kLeftTop, 4, "Tick", 0, false, 2},
    ControlSpec{"Button", ControlKind::PushButton, QRect(130, 150, 80, 20), kLeftTop, 5, "Press", 0, false,
                2},
    ControlSpec{"Corner", ControlKind::Label, QRect(250, 180, 40, 20), kRight | kBottom, 9, "x"},
};

// Builds a table's controls in a content area of kBuilt, as a window does.
void buildTable(QWidget &content, std::span<const ControlSpec> rows) {
    content.resize(kBuilt);
    // A fatal assertion leaves only this function, which must return void for it. Since the
    // fixtures call it from SetUp, the failure still keeps the test body from running.
    for (const ControlSpec &row : rows)
        ASSERT_NE(makeControl(row, pageOf(&content, row.page)), nullptr) << row.name;
    applyTabOrder(&content, rows);
    // Shown before placing: a hidden QTabWidget puts off laying out its pages, and a page
    // control's position depends on where its page sits inside the content.
    content.show();
    placeControls(&content, rows, kBuilt);
}

class ControlTableTest : public ::testing::Test {
protected:
    void SetUp() override { buildTable(content, kRows); }
    // Maps the widget's corner up through its parents, so a control on a tab page can be compared
    // directly with the rectangle in its row. The control must exist, and one that shares its name
    // needs its index.
    QRect inContent(const char *name, int index = kNoIndex) {
        QWidget *widget = findControl(&content, name, index);
        return QRect(widget->mapTo(&content, QPoint()), widget->size());
    }
    QWidget content;
};

TEST_F(ControlTableTest, MakesEachKindWithItsTextsRowsAndIndex) {
    auto *tabs = qobject_cast<QTabWidget *>(findControl(&content, "Tabs"));
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Two"));
    EXPECT_EQ(tabs->currentIndex(), 0);
    auto *popup = qobject_cast<QComboBox *>(findControl(&content, "Choice"));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->count(), 3);
    EXPECT_EQ(popup->currentIndex(), 0);
    EXPECT_EQ(popup->itemText(2), QStringLiteral("c"));
    EXPECT_EQ(qobject_cast<QLabel *>(findControl(&content, "Caption"))->text(), QStringLiteral("Caption:"));
    EXPECT_EQ(qobject_cast<QCheckBox *>(findControl(&content, "Box"))->text(), QStringLiteral("Tick"));
    EXPECT_FALSE(qobject_cast<QPushButton *>(findControl(&content, "Button"))->autoDefault());
    QWidget *first = findControl(&content, "Field", 0);
    QWidget *second = findControl(&content, "Field", 1);
    ASSERT_TRUE(qobject_cast<QLineEdit *>(first) && qobject_cast<QLineEdit *>(second));
    EXPECT_NE(first, second);
    // Without an index a name that belongs to an array finds nothing, rather than the first
    // member.
    EXPECT_EQ(findControl(&content, "Field"), nullptr);
    EXPECT_EQ(first->parentWidget(), tabs->widget(0));
    EXPECT_EQ(second->parentWidget(), tabs->widget(1));

    // A timer is no widget, so it has its own maker; its rectangle is left empty. 250 is the
    // interval in milliseconds and the final true starts it at once.
    QTimer *timer = makeTimer({"Tick", ControlKind::Timer, QRect(), 0, -1, "", 250, true}, &content);
    EXPECT_EQ(timer->objectName(), QStringLiteral("Tick"));
    EXPECT_EQ(timer->interval(), 250);
    EXPECT_TRUE(timer->isActive());
}

TEST_F(ControlTableTest, PlacesPageControlsInContentCoordinatesAndFollowsEdges) {
    EXPECT_EQ(inContent("Caption"), QRect(20, 60, 100, 20));
    EXPECT_EQ(inContent("Field", 0), QRect(20, 90, 80, 22));
    // A popup lower than its widget needs keeps its top and grows downward.
    const QRect popup = inContent("Choice");
    EXPECT_EQ(popup.topLeft(), QPoint(130, 60));
    EXPECT_EQ(popup.height(), findControl(&content, "Choice")->minimumSizeHint().height());

    // Growing by 50 by 30 shows three anchorings. The panel holds left, top and right, so its
    // width goes from 280 to 330 and its height stays. "Corner" holds only right and bottom, so it
    // moves from (250, 180) to (300, 210) at the same size. "Caption" holds left and top and stays
    // put.
    content.resize(kBuilt + QSize(50, 30));
    placeControls(&content, kRows, kBuilt);
    EXPECT_EQ(findControl(&content, "Tabs")->geometry(), QRect(10, 10, 330, 180));
    EXPECT_EQ(findControl(&content, "Corner")->geometry(), QRect(300, 210, 40, 20));
    EXPECT_EQ(inContent("Caption"), QRect(20, 60, 100, 20));
}

// An axis held at its far edge only moves, one held at both edges stretches, and one held at its
// near edge ignores the new size. From 100 by 100 to 150 by 120 the change is 50 and 20, so the
// rectangle either moves to (60, 40) or stretches to 80 by 60. Shrinking to 10 by 10 would give 30
// - 90 = -60 for the width, which is held at 0 while the corner stays.
TEST(ControlTable, AnchorsEachAxisAndNeverShrinksBelowZero) {
    const QRect rect(10, 20, 30, 40);
    const QSize built(100, 100);
    EXPECT_EQ(anchoredRect(rect, kLeftTop, built, {50, 50}), rect);
    EXPECT_EQ(anchoredRect(rect, kRight | kBottom, built, {150, 120}), QRect(60, 40, 30, 40));
    EXPECT_EQ(anchoredRect(rect, kLeft | kRight | kTop | kBottom, built, {150, 120}), QRect(10, 20, 80, 60));
    EXPECT_EQ(anchoredRect(rect, kLeft | kRight | kTop | kBottom, built, {10, 10}), QRect(10, 20, 0, 0));
}

// Fitting a table to its texts: two captions over two fields sharing a
// column on page 1, a note beside the lower field, a caption on page 2 and
// a tab panel holding both pages.
constexpr std::array kFitRows{
    ControlSpec{"Tabs", ControlKind::TabPanel, QRect(0, 0, 200, 100), kLeftTop | kRight, 0, "One\rTwo"},
    ControlSpec{"Top", ControlKind::Label, QRect(10, 10, 50, 20), kLeftTop, 0, "", 0, false, 1},
    ControlSpec{"TopField", ControlKind::TextField, QRect(70, 10, 30, 20), kLeftTop, 1, "", 0, false, 1},
    ControlSpec{"Low", ControlKind::Label, QRect(10, 40, 50, 20), kLeftTop, 2, "", 0, false, 1},
    ControlSpec{"LowField", ControlKind::TextField, QRect(70, 41, 30, 20), kLeftTop, 3, "", 0, false, 1},
    ControlSpec{"Note", ControlKind::Label, QRect(110, 41, 40, 20), kLeftTop, 4, "", 0, false, 1},
    ControlSpec{"Other", ControlKind::Label, QRect(10, 10, 50, 20), kLeftTop, 0, "", 0, false, 2},
};

// Each case names only the rows whose texts need a certain size and the rows expected to change;
// the others must keep their rectangles. The panel and the content are checked separately, because
// they grow by as much as the controls push outward.
TEST(ControlTable, FitsATableToItsTextsKeepingItsArrangement) {
    const QSize built(220, 120);
    struct Case {
        const char *what;
        std::map<std::string, QSize> needs;
        std::map<std::string, QRect> expected; // every other row as built
        QSize tabs;
        QSize content;
    };
    // "Top" ends at 60 and its field starts at 70, a gap of 10. At width 55 it ends at 65 and half
    // the gap is left, so nothing moves. At width 80 it ends at 90, the field goes to 95, and that
    // shift of 25 is shared by the lower field, the note, the panel and the content. Downward it
    // is the same: height 30 ends at 40, so the next row moves from 40 to 45. On page 2, "Other"
    // widens by 70 and the panel by 70 too, while page 1 keeps its places.
    const std::vector<Case> cases{
        {"every text fits: nothing moves", {{"Top", {50, 20}}, {"Note", {12, 8}}}, {}, {200, 100}, built},
        {"a caption grows into half the gap beside it: nothing else moves",
         {{"Top", {55, 0}}},
         {{"Top", {10, 10, 55, 20}}},
         {200, 100},
         built},
        {"a wider caption moves the column beside it, in both rows, and what follows",
         {{"Top", {80, 0}}},
         {{"Top", {10, 10, 80, 20}},
          {"TopField", {95, 10, 30, 20}},
          {"LowField", {95, 41, 30, 20}},
          {"Note", {135, 41, 40, 20}}},
         {225, 100},
         {245, 120}},
        {"a taller caption moves the row below it down",
         {{"Top", {0, 30}}},
         {{"Top", {10, 10, 50, 30}},
          {"Low", {10, 45, 50, 20}},
          {"LowField", {70, 46, 30, 20}},
          {"Note", {110, 46, 40, 20}}},
         {200, 105},
         {220, 125}},
        {"a page's controls move nothing on another page",
         {{"Other", {120, 25}}},
         {{"Other", {10, 10, 120, 25}}},
         {270, 105},
         {290, 125}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<QSize> needed;
        // The needed sizes are matched to the rows by position, so each row gets an entry. A row
        // without a need gets an invalid QSize and is expected to keep its built size; a need of 0
        // on one axis likewise leaves that axis alone.
        for (const ControlSpec &row : kFitRows)
            needed.push_back(c.needs.contains(row.name) ? c.needs.at(row.name) : QSize());
        const FittedTable fitted = fitTable(kFitRows, needed, built);
        ASSERT_EQ(fitted.rows.size(), kFitRows.size());
        // Starts at 1 because row 0 is the panel, whose expected size comes from the case's tabs
        // member instead.
        for (std::size_t i = 1; i < kFitRows.size(); ++i) {
            const ControlSpec &row = kFitRows[i];
            SCOPED_TRACE(row.name);
            EXPECT_EQ(fitted.rows[i].rect,
                      c.expected.contains(row.name) ? c.expected.at(row.name) : row.rect);
            EXPECT_EQ(fitted.rows[i].page, row.page);
        }
        EXPECT_EQ(fitted.rows[0].rect, QRect(QPoint(0, 0), c.tabs));
        EXPECT_EQ(fitted.contentSize, c.content);
    }
}

// On page 1 "Choice" is created before "Field" but has the higher tab index, 2 against 1, so a
// chain in creation order would fail here. On page 2 the order is 3, 4, 5.
TEST_F(ControlTableTest, ChainsFocusPerPageByTabIndex) {
    QWidget *field = findControl(&content, "Field", 0);
    EXPECT_EQ(field->nextInFocusChain(), findControl(&content, "Choice"));
    QWidget *box = findControl(&content, "Box");
    EXPECT_EQ(findControl(&content, "Field", 1)->nextInFocusChain(), box);
    EXPECT_EQ(box->nextInFocusChain(), findControl(&content, "Button"));
}

// List boxes: two headed columns following the bottom edge, an empty text
// giving one column without a heading, and one headed column; tab order
// differs from the order of creation.
constexpr std::array kLists{
    ControlSpec{"Bands", ControlKind::ListBox, QRect(10, 10, 120, 100), kLeftTop | kBottom, 1, "Low\rHigh"},
    ControlSpec{"Notes", ControlKind::ListBox, QRect(140, 10, 100, 100), kLeftTop | kRight, 0, ""},
    ControlSpec{"Codes", ControlKind::ListBox, QRect(250, 10, 40, 100), kTop | kRight, 2, "Code"},
};

class ListBoxTest : public ::testing::Test {
protected:
    void SetUp() override { buildTable(content, kLists); }
    QTableWidget *list(const char *name) { return qobject_cast<QTableWidget *>(findControl(&content, name)); }
    QWidget content;
};

// The "Notes" case matters most: an empty text still makes a column with a header item, only with
// nothing written in it. The header's visibility can be checked because buildTable has shown the
// content.
TEST_F(ListBoxTest, MakesOneColumnPerHeadingAndNoRows) {
    struct Case {
        const char *name;
        QStringList headings;
    };
    const Case cases[] = {{"Bands", {QStringLiteral("Low"), QStringLiteral("High")}},
                          {"Notes", {QString()}},
                          {"Codes", {QStringLiteral("Code")}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTableWidget *table = list(c.name);
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->columnCount(), c.headings.size());
        for (int column = 0; column < c.headings.size(); ++column) {
            ASSERT_NE(table->horizontalHeaderItem(column), nullptr);
            EXPECT_EQ(table->horizontalHeaderItem(column)->text(), c.headings[column]);
        }
        EXPECT_EQ(table->rowCount(), 0);
        EXPECT_TRUE(table->horizontalHeader()->isVisible());
        EXPECT_FALSE(table->verticalHeader()->isVisible());
        EXPECT_EQ(table->selectionMode(), QAbstractItemView::SingleSelection);
        EXPECT_EQ(table->dragDropMode(), QAbstractItemView::NoDragDrop);
        EXPECT_FALSE(table->isSortingEnabled());
        // Cells start out closed to editing; a list that wants it has to set its own triggers, as
        // the editing test below does.
        EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_EQ(table->contextMenuPolicy(), Qt::CustomContextMenu);
    }
}

TEST_F(ListBoxTest, FollowsItsEdgesAndTakesFocusByTabIndex) {
    EXPECT_EQ(list("Bands")->geometry(), QRect(10, 10, 120, 100));
    // Growing by 20 by 30 stretches "Bands" to a height of 130 and "Notes" to a width of 120, and
    // moves "Codes" from 250 to 270.
    content.resize(kBuilt + QSize(20, 30));
    placeControls(&content, kLists, kBuilt);
    EXPECT_EQ(list("Bands")->geometry(), QRect(10, 10, 120, 130));
    EXPECT_EQ(list("Notes")->geometry(), QRect(140, 10, 120, 100));
    EXPECT_EQ(list("Codes")->geometry(), QRect(270, 10, 40, 100));
    // The lists' own parts (viewport, headers, scroll bars) take no focus.
    const auto nextFocusable = [](QWidget *widget) {
        // The walk ends because the focus chain is a ring that includes the lists, and these
        // accept focus.
        QWidget *next = widget->nextInFocusChain();
        while (next->focusPolicy() == Qt::NoFocus)
            next = next->nextInFocusChain();
        return next;
    };
    EXPECT_EQ(nextFocusable(list("Notes")), list("Bands"));
    EXPECT_EQ(nextFocusable(list("Bands")), list("Codes"));
}

TEST_F(ListBoxTest, AnEditedCellReportsEveryKeyTyped) {
    QTableWidget *table = list("Bands");
    table->insertRow(0);
    // The table takes ownership of the item. It is set before the signal is connected, so the
    // setup cannot add an entry to the list of seen texts.
    table->setItem(0, 1, new QTableWidgetItem(QString()));
    table->setEditTriggers(QAbstractItemView::EditKeyPressed);
    QStringList seen;
    QObject::connect(table, &QTableWidget::itemChanged,
                     [&](QTableWidgetItem *item) { seen << item->text(); });
    table->setCurrentCell(0, 1);
    table->editItem(table->item(0, 1));
    auto *editor = qobject_cast<QLineEdit *>(table->indexWidget(table->model()->index(0, 1)));
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("7100"));
    // The editor is still open at this point. By default a table writes the text back when editing
    // ends, so four entries mean that each key was committed as it was typed.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("7"), QStringLiteral("71"), QStringLiteral("710"),
                                 QStringLiteral("7100")}));
}

} // namespace
} // namespace ale::test
