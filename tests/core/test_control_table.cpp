// The control-table builder: each kind's widget with its texts and rows,
// array members told apart by index, controls on tab pages placed in
// content-area coordinates, anchoring on resize, the minimum-height rule
// and tab order per page.

#include "core/ControlTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <array>

namespace ale::test {
namespace {

constexpr QSize kBuilt{300, 200};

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

class ControlTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        content.resize(kBuilt);
        for (const ControlSpec &row : kRows)
            ASSERT_NE(makeControl(row, pageOf(&content, row.page)), nullptr) << row.name;
        applyTabOrder(&content, kRows);
        content.show();
        placeControls(&content, kRows, kBuilt);
    }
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
    EXPECT_EQ(findControl(&content, "Field"), nullptr);
    EXPECT_EQ(first->parentWidget(), tabs->widget(0));
    EXPECT_EQ(second->parentWidget(), tabs->widget(1));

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

    content.resize(kBuilt + QSize(50, 30));
    placeControls(&content, kRows, kBuilt);
    EXPECT_EQ(findControl(&content, "Tabs")->geometry(), QRect(10, 10, 330, 180));
    EXPECT_EQ(findControl(&content, "Corner")->geometry(), QRect(300, 210, 40, 20));
    EXPECT_EQ(inContent("Caption"), QRect(20, 60, 100, 20));
}

TEST(ControlTable, AnchorsEachAxisAndNeverShrinksBelowZero) {
    const QRect rect(10, 20, 30, 40);
    const QSize built(100, 100);
    EXPECT_EQ(anchoredRect(rect, kLeftTop, built, {50, 50}), rect);
    EXPECT_EQ(anchoredRect(rect, kRight | kBottom, built, {150, 120}), QRect(60, 40, 30, 40));
    EXPECT_EQ(anchoredRect(rect, kLeft | kRight | kTop | kBottom, built, {150, 120}), QRect(10, 20, 80, 60));
    EXPECT_EQ(anchoredRect(rect, kLeft | kRight | kTop | kBottom, built, {10, 10}), QRect(10, 20, 0, 0));
}

TEST_F(ControlTableTest, ChainsFocusPerPageByTabIndex) {
    QWidget *field = findControl(&content, "Field", 0);
    EXPECT_EQ(field->nextInFocusChain(), findControl(&content, "Choice"));
    QWidget *box = findControl(&content, "Box");
    EXPECT_EQ(findControl(&content, "Field", 1)->nextInFocusChain(), box);
    EXPECT_EQ(box->nextInFocusChain(), findControl(&content, "Button"));
}

} // namespace
} // namespace ale::test
