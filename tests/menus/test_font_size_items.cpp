// The font and size items that fill two Edit submenus at run time, and
// run-time items in general: shown in every window at once, acting by
// themselves.

#include "MenuTestSupport.h"

#include "config/Settings.h"
#include "menus/FontSizeItems.h"
#include "menus/MainMenuBar.h"

#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace ale {
namespace {

using test::TestWindow;

// Both windows are installed on one bar, so fontMenu and sizeMenu are the same objects whichever
// window shows them. Both submenus start empty, and each test fills the ones it needs.
class FontSizeItems : public ::testing::Test {
protected:
    void SetUp() override {
        bar.install(&one, &one);
        bar.install(&two, &two);
        fontMenu = bar.item(QStringLiteral("EditSetTextFont"));
        sizeMenu = bar.item(QStringLiteral("EditSetTextSize"));
        // A fatal failure in SetUp keeps the test body from running, so the tests use both
        // pointers without checking them again.
        ASSERT_TRUE(fontMenu && sizeMenu);
    }

    // What the main window's SetFontsAndStuff does to the check marks.
    ApplyTextAppearance apply() {
        // The lambda reads the settings when it runs, not when it is made. An item must therefore
        // store its new value before calling it, or the ticks would show the previous choice.
        return [this] {
            ++applied;
            checkMatchingChildren(*fontMenu, settings.prefsTextFont);
            checkMatchingChildren(*sizeMenu, decimalTextOfSize());
        };
    }
    // Size items are matched by caption, so the number 12 has to become the text "12" first.
    QString decimalTextOfSize() const { return QString::number(settings.prefsTextSize); }

    // Captions come back in menu order, so comparing with a one-entry list proves both that this
    // item is ticked and that no other is.
    static QStringList checkedTexts(const MenuItem &menu) {
        QStringList texts;
        for (int i = 0; i < menu.Count(); ++i)
            if (menu.Item(i)->hasCheckMark())
                texts.append(menu.Item(i)->text());
        return texts;
    }

    // Members are destroyed in reverse order: the windows go before the bar whose items they show,
    // and the settings go last.
    Settings settings;
    MenuHandlers appHandlers;
    MainMenuBar bar{appHandlers};
    TestWindow one;
    TestWindow two;
    MenuItem *fontMenu = nullptr;
    MenuItem *sizeMenu = nullptr;
    int applied = 0;
    test::UncaughtRecorder uncaught;
};

TEST_F(FontSizeItems, FontItemAppearsInBothWindowsAndItsActionRuns) {
    // The items are added after SetUp has installed both windows, so a window that merely copied
    // the menu at install time would show none of them.
    appendFontItems(*fontMenu, {QStringLiteral("Alpha Sans"), QStringLiteral("Beta Mono")}, settings,
                    apply());
    for (TestWindow *window : {&one, &two}) {
        MenuItem *shown = windowMenuItem(window, QStringLiteral("EditSetTextFont"));
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(shown->menu(), nullptr);
        ASSERT_EQ(shown->menu()->actions().size(), 2);
        EXPECT_EQ(shown->menu()->actions().at(1)->text(), QStringLiteral("Beta Mono"));
    }
    ASSERT_TRUE(test::activate(two));
    bar.updateEnabling(&two);
    // The submenu and its run-time child must both come out of the enabling pass enabled, although
    // appHandlers is left as constructed.
    EXPECT_TRUE(fontMenu->isEnabled());
    EXPECT_TRUE(fontMenu->Item(1)->isEnabled());

    fontMenu->Item(1)->trigger();
    EXPECT_EQ(settings.prefsTextFont, QStringLiteral("Beta Mono"));
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(checkedTexts(*fontMenu), QStringList{QStringLiteral("Beta Mono")});

    // Choosing the ticked item again applies the same setting; nothing moves.
    fontMenu->Item(1)->trigger();
    EXPECT_EQ(applied, 2);
    // Triggering a checkable action toggles it, so the callback has to set the tick afresh even
    // when the choice is unchanged.
    EXPECT_EQ(checkedTexts(*fontMenu), QStringList{QStringLiteral("Beta Mono")});
    EXPECT_TRUE(uncaught.reports.isEmpty());
}

TEST_F(FontSizeItems, SizeItemsRunFromSixToThirtyAndStoreTheNumber) {
    appendSizeItems(*sizeMenu, settings, apply());
    // Both ends count: 30 - 6 + 1 = 25 items, at indexes 0 to 24.
    ASSERT_EQ(sizeMenu->Count(), 25);
    EXPECT_EQ(sizeMenu->Item(0)->text(), QStringLiteral("6"));
    EXPECT_EQ(sizeMenu->Item(24)->text(), QStringLiteral("30"));

    ASSERT_TRUE(test::activate(one));
    // The index is the distance from the smallest size: 12 - 6 = 6.
    MenuItem *twelve = sizeMenu->Item(12 - kSmallestTextSize);
    twelve->trigger();
    EXPECT_EQ(settings.prefsTextSize, 12);
    EXPECT_EQ(checkedTexts(*sizeMenu), QStringList{QStringLiteral("12")});
}

// Only the ticked item shows a check box: neither the item ticked before
// nor any other does.
TEST_F(FontSizeItems, OnlyTheTickedItemShowsACheckBox) {
    appendSizeItems(*sizeMenu, settings, apply());
    ASSERT_TRUE(test::activate(one));
    // An item can be checkable yet unticked and would then show an empty box, so this is probed
    // separately from checkedTexts.
    auto checkable = [&] {
        QStringList texts;
        for (int i = 0; i < sizeMenu->Count(); ++i)
            if (sizeMenu->Item(i)->isCheckable())
                texts.append(sizeMenu->Item(i)->text());
        return texts;
    };
    EXPECT_TRUE(checkable().isEmpty());
    sizeMenu->Item(12 - kSmallestTextSize)->trigger();
    EXPECT_EQ(checkable(), QStringList{QStringLiteral("12")});
    sizeMenu->Item(14 - kSmallestTextSize)->trigger();
    EXPECT_EQ(checkable(), QStringList{QStringLiteral("14")});
    EXPECT_EQ(checkedTexts(*sizeMenu), QStringList{QStringLiteral("14")});
    // Choosing the ticked item again keeps its tick.
    sizeMenu->Item(14 - kSmallestTextSize)->trigger();
    EXPECT_EQ(checkedTexts(*sizeMenu), QStringList{QStringLiteral("14")});
}

TEST_F(FontSizeItems, SettingsMatchingNoItemLeaveEveryItemUnticked) {
    appendFontItems(*fontMenu, {QStringLiteral("Alpha Sans")}, settings, apply());
    appendSizeItems(*sizeMenu, settings, apply());
    settings.prefsTextFont = QStringLiteral("Not Installed");
    settings.prefsTextSize = 0;
    // The first brackets build the callback and the second run it, so the ticks are worked out
    // without any item being chosen. Size 0 becomes "0", which no caption matches.
    apply()();
    EXPECT_TRUE(checkedTexts(*fontMenu).isEmpty());
    EXPECT_TRUE(checkedTexts(*sizeMenu).isEmpty());
}

TEST_F(FontSizeItems, ItemsAnswerForTheActionEventOnly) {
    AddFontClass font(QStringLiteral("Alpha"), settings, apply());
    AddSizeClass size(QStringLiteral("9"), settings, apply());
    for (const MenuItem *item :
         {static_cast<const MenuItem *>(&font), static_cast<const MenuItem *>(&size)}) {
        EXPECT_TRUE(item->IsEventImplemented(QStringLiteral("Action")));
        EXPECT_FALSE(item->IsEventImplemented(QStringLiteral("EnableMenu")));
        EXPECT_TRUE(item->objectName().isEmpty());
    }
}

TEST_F(FontSizeItems, MissingMainWindowIsReportedAfterTheSettingIsStored) {
    // The null callback stands for the missing main window. The name must still be stored, because
    // the item writes the setting before it needs the callback.
    fontMenu->AddMenu(new AddFontClass(QStringLiteral("Gamma"), settings, nullptr));
    ASSERT_TRUE(test::activate(one));
    fontMenu->Item(0)->trigger();
    EXPECT_EQ(settings.prefsTextFont, QStringLiteral("Gamma"));
    // This has to be fatal, since front() on an empty list is undefined.
    ASSERT_EQ(uncaught.reports.size(), 1);
    EXPECT_TRUE(uncaught.reports.front().contains(QStringLiteral("main window")));
}

TEST_F(FontSizeItems, RunTimeItemsAreRemovedByPositionFromEveryWindow) {
    MenuItem *callsigns = bar.Child(QStringLiteral("CallsignsMenu"));
    ASSERT_NE(callsigns, nullptr);
    callsigns->AddMenu(new AddFontClass(QStringLiteral("first.txt"), settings, apply()));
    callsigns->AddMenu(new AddFontClass(QStringLiteral("second.txt"), settings, apply()));
    // The three built-in items hold positions 0 to 2, so the added ones land at 3 and 4.
    ASSERT_EQ(callsigns->Count(), 5);
    EXPECT_EQ(windowMenuItem(&two, QStringLiteral("CallsignsMenu"))->menu()->actions().size(), 5);
    // Removal runs from the end because later items move down. Counting up, removing 3 would shift
    // second.txt from 4 to 3, and the loop would end with it still there.
    for (int i = callsigns->Count() - 1; i >= 3; --i)
        callsigns->Remove(i);
    EXPECT_EQ(callsigns->Count(), 3);
    EXPECT_EQ(windowMenuItem(&one, QStringLiteral("CallsignsMenu"))->menu()->actions().size(), 3);
    EXPECT_EQ(callsigns->Item(2)->objectName(), QStringLiteral("CallsignsSelectAll"));
    callsigns->Remove(7); // out of range: nothing
    EXPECT_EQ(callsigns->Count(), 3);
}

} // namespace
} // namespace ale
