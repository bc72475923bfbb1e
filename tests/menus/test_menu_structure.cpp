// The menu bar as built: menus, items, captions, shortcuts, classes, and the
// same items shown in every window.

#include "MenuTestSupport.h"
#include "config/Version.h"

#include "core/Errors.h"
#include "menus/MainMenuBar.h"
#include "menus/MenuTables.h"

#include <QLineEdit>
#include <QMenuBar>
#include <QSet>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace ale {
namespace {

enum class Kind { Plain, Separator, Quit, About };

struct ExpectedItem {
    // Rows of one menu must stay together, because the position count restarts whenever this name
    // changes.
    const char *menu;
    const char *name;
    // Compared with the caption as stored, so the mnemonic mark "&" is part of it.
    const char *text;
    const char *keys; // Qt portable text; empty for none
    Kind kind;
};

// Every item of the three menus, in menu order. Separators show no text.
const ExpectedItem kExpected[] = {
    {"FileMenu", "FileOpenIQFiles", "Open I/Q Files...", "Ctrl+O", Kind::Plain},
    {"FileMenu", "FileShowIQFilesAwaitingProcessing", "Show I/Q Files Awaiting Processing", "", Kind::Plain},
    {"FileMenu", "FileFeedDecodes", "Feed Decodes...", "", Kind::Plain},
    {"FileMenu", "FileSetDirectoryToMonitorForNewIQFiles", "Set Directory To Monitor For New I/Q Files...",
     "", Kind::Plain},
    {"FileMenu", "FileMonitorIQFileDirectory", "Monitor I/Q File Directory", "", Kind::Plain},
    {"FileMenu", "FileAbortProcessing", "Abort Processing", "Ctrl+.", Kind::Plain},
    {"FileMenu", "UntitledSeparator0", "", "", Kind::Separator},
    {"FileMenu", "FileClose", "Close", "Ctrl+W", Kind::Plain},
    {"FileMenu", "UntitledSeparator1", "", "", Kind::Separator},
    {"FileMenu", "FileSave", "Save", "Ctrl+S", Kind::Plain},
    {"FileMenu", "FileSaveAs", "Save As...", "", Kind::Plain},
    {"FileMenu", "UntitledSeparator2", "", "", Kind::Separator},
    {"FileMenu", "FileStartLogging", "Start Logging...", "", Kind::Plain},
    {"FileMenu", "FileStopLogging", "Stop Logging", "", Kind::Plain},
    {"FileMenu", "UntitledSeparator3", "", "", Kind::Separator},
    {"FileMenu", "FileQuit", "&Quit", "Ctrl+Q", Kind::Quit},
    {"EditMenu", "EditSettings", "Settings...", "", Kind::Plain},
    {"EditMenu", "EditUndo", "&Undo", "Ctrl+Z", Kind::Plain},
    {"EditMenu", "EditSeparator1", "", "", Kind::Separator},
    {"EditMenu", "EditCut", "Cu&t", "Ctrl+X", Kind::Plain},
    {"EditMenu", "EditCopy", "&Copy", "Ctrl+C", Kind::Plain},
    {"EditMenu", "EditPaste", "&Paste", "Ctrl+V", Kind::Plain},
    {"EditMenu", "EditClear", "&Delete", "", Kind::Plain},
    {"EditMenu", "EditClearDecodes", "Clear Decodes", "Ctrl+L", Kind::Plain},
    {"EditMenu", "EditClearParsers", "Clear Parsers", "", Kind::Plain},
    {"EditMenu", "EditSeparator2", "", "", Kind::Separator},
    {"EditMenu", "EditSelectAll", "Select &All", "Ctrl+A", Kind::Plain},
    {"EditMenu", "EditSetTextFont", "Set Text Font", "", Kind::Plain},
    {"EditMenu", "EditSetTextSize", "Set Text Size", "", Kind::Plain},
    {"EditMenu", "EditSetTextColor", "Set Text Color...", "", Kind::Plain},
    {"EditMenu", "EditSetTextBackgroundColor", "Set Text Background Color...", "", Kind::Plain},
    {"EditMenu", "EditAutoScrollMessagesWindows", "Auto Scroll Messages", "", Kind::Plain},
    {"EditMenu", "EditEditAboutTessalyALEHW", "About " ALE_PRODUCT_TITLE, "", Kind::About},
    {"CallsignsMenu", "CallsignsSetCallsignsDirectory", "Set Callsigns Directory...", "", Kind::Plain},
    {"CallsignsMenu", "CallsignsRescanFiles", "Rescan Files", "", Kind::Plain},
    {"CallsignsMenu", "CallsignsSelectAll", "Load All", "", Kind::Plain},
};

// The separator test comes first because it is a property of the item, while the next two go by
// class. Whatever matches none of them counts as Plain, so an item of some further class would
// pass as Plain too.
Kind kindOf(const MenuItem &item) {
    if (item.isSeparator())
        return Kind::Separator;
    if (qobject_cast<const QuitMenuItem *>(&item))
        return Kind::Quit;
    if (qobject_cast<const AppleMenuItem *>(&item))
        return Kind::About;
    return Kind::Plain;
}

// The handlers are declared before the bar because the bar is built from them. No window is
// installed here; tests that need one make their own.
class MenuStructure : public ::testing::Test {
protected:
    MenuHandlers handlers;
    MainMenuBar bar{handlers};
};

// Each opens from the keyboard (Alt and its underlined letter), no two by the same letter.
TEST_F(MenuStructure, TopLevelMenusAreFileEditCallsignsInOrder) {
    // Fatal, because the loop below indexes the list up to 2.
    ASSERT_EQ(bar.menus().size(), 3u);
    const char *names[] = {"FileMenu", "EditMenu", "CallsignsMenu"};
    const char *texts[] = {"&File", "&Edit", "&Callsigns"};
    QSet<QChar> mnemonics;
    for (int i = 0; i < 3; ++i) {
        const MenuItem *menu = bar.menus()[i];
        EXPECT_EQ(menu->objectName(), QLatin1String(names[i]));
        EXPECT_EQ(menu->text(), QLatin1String(texts[i]));
        EXPECT_TRUE(menu->shortcut().isEmpty());
        EXPECT_TRUE(menu->isVisible());
        // The same pointer is expected, so the ordered list and the lookup by name must lead to
        // one object.
        EXPECT_EQ(bar.Child(QLatin1String(names[i])), menu);
        const qsizetype mark = menu->text().indexOf(QLatin1Char('&'));
        // Without this stop a missing mark would give -1, and at(mark + 1) would quietly take the
        // first letter as the mnemonic.
        ASSERT_GE(mark, 0) << names[i] << " has no keyboard mnemonic";
        mnemonics.insert(menu->text().at(mark + 1).toLower());
    }
    // The set drops repeats, so three entries mean three different letters: f, e and c.
    EXPECT_EQ(mnemonics.size(), 3);
}

TEST_F(MenuStructure, EveryItemHasItsNameCaptionShortcutAndClassInOrder) {
    int position = 0;
    QString currentMenu;
    int total = 0;
    for (const ExpectedItem &expected : kExpected) {
        const QString menuName = QLatin1String(expected.menu);
        // A new menu name restarts the count. After the 16 File rows, EditSettings is looked up at
        // position 0 of the Edit menu, not at 16.
        if (menuName != currentMenu) {
            currentMenu = menuName;
            position = 0;
        }
        // Adds the item's name to any failure in this pass, since all rows share the same checks.
        SCOPED_TRACE(expected.name);
        MenuItem *menu = bar.Child(menuName);
        ASSERT_NE(menu, nullptr);
        MenuItem *item = menu->Item(position);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->objectName(), QLatin1String(expected.name));
        EXPECT_EQ(item->text(), QString::fromUtf8(expected.text));
        // Portable text has the same form on every platform and in every language, so it can be
        // compared with the table's fixed strings.
        EXPECT_EQ(item->shortcut().toString(QKeySequence::PortableText), QLatin1String(expected.keys));
        EXPECT_EQ(kindOf(*item), expected.kind);
        EXPECT_TRUE(item->AutoEnabled());
        EXPECT_TRUE(item->isVisible());
        EXPECT_FALSE(item->hasCheckMark());
        // Lookup by name across the whole bar must find the very object that stands at this
        // position.
        EXPECT_EQ(bar.item(QLatin1String(expected.name)), item);
        ++position;
        ++total;
    }
    // The loop visits only positions the table lists, so an extra item at the end of a menu would
    // go unnoticed without these counts: 16 + 17 + 3 = 36.
    EXPECT_EQ(bar.Child(QStringLiteral("FileMenu"))->Count(), 16);
    EXPECT_EQ(bar.Child(QStringLiteral("EditMenu"))->Count(), 17);
    EXPECT_EQ(bar.Child(QStringLiteral("CallsignsMenu"))->Count(), 3);
    EXPECT_EQ(total, 36);
}

TEST_F(MenuStructure, NamesAreUniqueAndUncarriedHandlerNamesHaveNoItem) {
    QSet<QString> names;
    for (MenuItem *menu : bar.menus()) {
        names.insert(menu->objectName());
        for (int i = 0; i < menu->Count(); ++i)
            names.insert(menu->Item(i)->objectName());
    }
    // Repeated names would collapse in the set, so 39 entries prove that the menus, items and
    // separators all differ. A shared name would make lookup by name ambiguous.
    EXPECT_EQ(names.size(), 3 + 36);
    for (const char *name :
         {"FileNewSearchParametersWindow", "FileOpenSearchParametersWindow", "FileSetAsDefaultParameters"})
        EXPECT_EQ(bar.item(QLatin1String(name)), nullptr) << name;
}

TEST_F(MenuStructure, FontAndSizeItemsStartWithoutChildren) {
    for (const char *name : {"EditSetTextFont", "EditSetTextSize"}) {
        MenuItem *item = bar.item(QLatin1String(name));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Count(), 0);
        // A childless item has no submenu at all, not an empty one, so code that reads menu() must
        // check for null until the first child is added.
        EXPECT_EQ(item->menu(), nullptr);
    }
}

// "Cmd" in the text becomes Qt::CTRL, so "Cmd+." is the sequence the table above lists as
// "Ctrl+.". Empty text gives an empty sequence, as for items without a shortcut.
TEST(MenuShortcuts, CommandKeyIsControl) {
    const struct {
        const char *text;
        QKeySequence expected;
    } cases[] = {
        {"Cmd+O", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"Cmd+.", QKeySequence(Qt::CTRL | Qt::Key_Period)},
        {"Cmd+Q", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"", QKeySequence()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(keySequenceFor(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(SharedMenuBar, EveryCallReturnsTheOneBar) {
    MainMenuBar &first = MainMenuBar::instance();
    MainMenuBar &second = MainMenuBar::instance();
    // Addresses are compared, because two separate bars with equal contents would pass a
    // comparison of names.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first.Child(QStringLiteral("FileMenu"))->Count(), 16);
}

TEST_F(MenuStructure, TwoWindowsShowTheSameItems) {
    test::TestWindow one;
    test::TestWindow two;
    QMenuBar *barOne = bar.install(&one, &one);
    QMenuBar *barTwo = bar.install(&two, &two);
    ASSERT_NE(barOne, barTwo);
    ASSERT_EQ(barOne->actions().size(), 3);
    // Each window has its own menu bar widget, but the lists hold pointers, so equality means the
    // very same items in the same order. A change to one item therefore shows in both windows.
    EXPECT_EQ(barOne->actions(), barTwo->actions());
    for (const ExpectedItem &expected : kExpected) {
        const QString name = QLatin1String(expected.name);
        EXPECT_EQ(windowMenuItem(&one, name), bar.item(name)) << expected.name;
        EXPECT_EQ(windowMenuItem(&two, name), bar.item(name)) << expected.name;
    }
    // Installing again keeps one bar with three menus.
    EXPECT_EQ(bar.install(&one, &one), barOne);
    // Adding the menus a second time would make this 6.
    EXPECT_EQ(barOne->actions().size(), 3);
}

TEST_F(MenuStructure, PlainWidgetGetsABarInItsLayout) {
    QWidget window;
    // A plain widget has no menu bar of its own as QMainWindow does, so the layout must exist
    // before install, which puts the bar in the layout's menu bar place.
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLineEdit);
    // The second argument may be null; the items are still found by name.
    QMenuBar *menuBar = bar.install(&window, nullptr);
    ASSERT_NE(menuBar, nullptr);
    EXPECT_EQ(layout->menuBar(), menuBar);
    EXPECT_EQ(windowMenuItem(&window, QStringLiteral("EditSettings")),
              bar.item(QStringLiteral("EditSettings")));
}

TEST_F(MenuStructure, WindowWithoutBarRaisesNilObject) {
    // This window never goes through install, so the lookup has no bar to search.
    QMainWindow window;
    EXPECT_THROW(windowMenuItem(&window, QStringLiteral("FileSave")), NilObject);
    // A null window raises the same exception as one without a bar, so callers can handle both in
    // one place.
    EXPECT_THROW(windowMenuItem(nullptr, QStringLiteral("FileSave")), NilObject);
}

} // namespace
} // namespace ale
