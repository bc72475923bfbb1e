// Command dispatch, enabling, shortcuts, check marks and the application
// object's handler binding, driven through the real menus offscreen.

#include "MenuTestSupport.h"

#include "core/Errors.h"
#include "menus/ApplicationMenuHandlers.h"
#include "menus/MainMenuBar.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>
#include <stdexcept>

namespace ale {
namespace {

using test::TestWindow;

// Fixture with one menu bar installed on two windows, so a test picks the target either by
// activating a window or by passing it to updateEnabling. Commands are tried on that window's
// handlers first and then on appHandlers, and exceptions that reach the barrier end up in
// uncaught.
class MenuDispatch : public ::testing::Test {
protected:
    void SetUp() override {
        // Each window is passed twice because a TestWindow is both the QMainWindow and the
        // MenuHandlerHost.
        bar.install(&front, &front);
        bar.install(&back, &back);
    }

    // Looks an item up by name and throws for an unknown one, so a misspelt name fails the test
    // with that name instead of dereferencing null.
    MenuItem &item(const char *name) {
        MenuItem *found = bar.item(QLatin1String(name));
        if (!found)
            throw std::logic_error(name);
        return *found;
    }

    // Registers a handler that counts its calls and gives the answer.
    static MenuHandler counting(int &calls, bool answer) {
        // The counter is captured by reference while the handler stays registered in a fixture
        // member, so no command may run once the test body's counters are gone.
        return [&calls, answer] {
            ++calls;
            return answer;
        };
    }

    // Declared before bar, which is constructed from it; members are destroyed in reverse order,
    // so the bar goes first.
    MenuHandlers appHandlers;
    MainMenuBar bar{appHandlers};
    TestWindow front;
    TestWindow back;
    // Declared last, so it is destroyed first and puts the previous uncaught handler back before
    // the windows and the bar go.
    test::UncaughtRecorder uncaught;
};

TEST_F(MenuDispatch, FrontWindowHandlerRunsBeforeApplicationHandler) {
    // One counter per registration place, so the checks show which handler ran and not just that
    // one did.
    int frontCalls = 0, backCalls = 0, appCalls = 0;
    front.AddMenuHandler(QStringLiteral("FileOpenIQFiles"), counting(frontCalls, true));
    back.AddMenuHandler(QStringLiteral("FileOpenIQFiles"), counting(backCalls, true));
    appHandlers.AddMenuHandler(QStringLiteral("FileOpenIQFiles"), counting(appCalls, true));
    ASSERT_TRUE(test::activate(front));

    // The front window's handler answers true, which ends the command: the application's handler
    // for the same name stays at 0.
    item("FileOpenIQFiles").trigger();
    EXPECT_EQ(frontCalls, 1);
    EXPECT_EQ(backCalls, 0);
    EXPECT_EQ(appCalls, 0);

    // Activation alone redirects the same item: the back counter goes to 1 while the front counter
    // stays at 1.
    ASSERT_TRUE(test::activate(back));
    item("FileOpenIQFiles").trigger();
    EXPECT_EQ(frontCalls, 1);
    EXPECT_EQ(backCalls, 1);
    EXPECT_EQ(appCalls, 0);
}

TEST_F(MenuDispatch, FalseAnswerOrNoWindowHandlerReachesApplication) {
    int frontCalls = 0, appCalls = 0;
    // Answering false means "not handled", so this handler runs and the command still goes on to
    // the application's handler.
    front.AddMenuHandler(QStringLiteral("EditSettings"), counting(frontCalls, false));
    appHandlers.AddMenuHandler(QStringLiteral("EditSettings"), counting(appCalls, true));
    ASSERT_TRUE(test::activate(front));
    item("EditSettings").trigger();
    EXPECT_EQ(frontCalls, 1);
    EXPECT_EQ(appCalls, 1);

    ASSERT_TRUE(test::activate(back)); // registers nothing
    // With no handler on the active window the application is asked directly: its count goes from
    // 1 to 2 and the front count stays at 1.
    item("EditSettings").trigger();
    EXPECT_EQ(frontCalls, 1);
    EXPECT_EQ(appCalls, 2);
    // Passing a command on is a normal path and must not leave a report at the barrier.
    EXPECT_TRUE(uncaught.reports.isEmpty());
}

TEST_F(MenuDispatch, ExceptionReachesBarrierAndEndsTheCommand) {
    int appCalls = 0;
    front.AddMenuHandler(QStringLiteral("EditClearDecodes"),
                         []() -> bool { throw IoError(-39, QStringLiteral("end of file")); });
    // Would be reached if a throwing window handler were treated like one that answers false; its
    // count must stay at 0.
    appHandlers.AddMenuHandler(QStringLiteral("EditClearDecodes"), counting(appCalls, true));
    ASSERT_TRUE(test::activate(front));
    item("EditClearDecodes").trigger();
    ASSERT_EQ(uncaught.reports.size(), 1);
    EXPECT_TRUE(uncaught.reports.front().contains(QStringLiteral("Error: -39 end of file")));
    EXPECT_EQ(appCalls, 0);
}

TEST_F(MenuDispatch, AutomaticEnablingFollowsTheFrontWindowsHandlers) {
    int calls = 0;
    // The handlers here are only registered, not run: being registered is what enables an item.
    front.AddMenuHandler(QStringLiteral("FileSave"), counting(calls, true));
    appHandlers.AddMenuHandler(QStringLiteral("EditSettings"), counting(calls, true));

    // The window is passed in, so this test needs no activation.
    bar.updateEnabling(&front);
    EXPECT_TRUE(item("FileSave").isEnabled());
    EXPECT_TRUE(item("EditSettings").isEnabled());
    // Enabled although this test registers no handler for it.
    EXPECT_TRUE(item("FileQuit").isEnabled());
    EXPECT_FALSE(item("FileSaveAs").isEnabled());      // nobody takes it
    EXPECT_FALSE(item("EditSetTextFont").isEnabled()); // no items yet

    // FileSave was registered by the front window only and goes off, while EditSettings stays on
    // because its handler belongs to the application.
    bar.updateEnabling(&back);
    EXPECT_FALSE(item("FileSave").isEnabled());
    EXPECT_TRUE(item("EditSettings").isEnabled());
}

TEST_F(MenuDispatch, EnablingEventRunsAfterAutomaticEnablingAndIsRecomputedBeforeShowing) {
    int calls = 0;
    bool logOpen = false;
    front.AddMenuHandler(QStringLiteral("FileStartLogging"), counting(calls, true));
    front.AddMenuHandler(QStringLiteral("FileStopLogging"), counting(calls, true));
    // Both items have handlers, so automatic enabling alone would turn both on. One of them being
    // off shows that this event ran afterwards and had the last word.
    front.onEnable = [&] {
        windowMenuItem(&front, QStringLiteral("FileStartLogging"))->setEnabled(!logOpen);
        windowMenuItem(&front, QStringLiteral("FileStopLogging"))->setEnabled(logOpen);
    };
    ASSERT_TRUE(test::activate(front));
    // Activation may recompute more than once, so the count is kept as a baseline and later checks
    // compare against it.
    const int enablesAfterActivation = front.enableCount;
    EXPECT_GE(enablesAfterActivation, 1); // activation recomputes
    EXPECT_TRUE(item("FileStartLogging").isEnabled());
    EXPECT_FALSE(item("FileStopLogging").isEnabled());

    logOpen = true;
    // Sends the signal that Qt emits before a menu opens, without opening a popup. logOpen was
    // changed silently, so only a recomputation here, exactly one, can swap the two items.
    emit bar.Child(QStringLiteral("FileMenu"))->menu()->aboutToShow();
    EXPECT_EQ(front.enableCount, enablesAfterActivation + 1);
    EXPECT_FALSE(item("FileStartLogging").isEnabled());
    EXPECT_TRUE(item("FileStopLogging").isEnabled());
}

TEST_F(MenuDispatch, FailingEnablingEventIsReportedOnceUntilItRunsThrough) {
    bool libraryMissing = true;
    front.onEnable = [&] {
        if (libraryMissing)
            throw FunctionNotFound(QStringLiteral("IsReadDataThreadFinished"));
    };
    // Each report's message box, once closed, activates the window again.
    for (int activation = 0; activation < 3; ++activation)
        bar.updateEnabling(&front);
    ASSERT_EQ(uncaught.reports.size(), 1);
    EXPECT_TRUE(uncaught.reports.front().contains(QStringLiteral("IsReadDataThreadFinished")));

    // One run without an exception re-arms the reporting, so the next failure is reported again
    // and the total becomes 2.
    libraryMissing = false;
    bar.updateEnabling(&front);
    libraryMissing = true;
    bar.updateEnabling(&front);
    EXPECT_EQ(uncaught.reports.size(), 2);
}

TEST_F(MenuDispatch, ShortcutFollowsEnablingRecomputedAtThePress) {
    int calls = 0;
    bool ready = false;
    front.AddMenuHandler(QStringLiteral("FileOpenIQFiles"), counting(calls, true));
    // Enabling depends on a flag the menu bar cannot watch, so the item's state is out of date
    // until the next recomputation.
    front.onEnable = [&] { windowMenuItem(&front, QStringLiteral("FileOpenIQFiles"))->setEnabled(ready); };
    ASSERT_TRUE(test::activate(front));

    QTest::keyClick(&front, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(calls, 0); // disabled: nothing

    ready = true; // the item still shows the old, disabled state
    // Pins the stale state first: a press that trusted it would do nothing, so a count of 1 proves
    // the recomputation came before the decision.
    ASSERT_FALSE(item("FileOpenIQFiles").isEnabled());
    QTest::keyClick(&front, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(calls, 1);

    ready = false; // the item still shows the old, enabled state
    // The opposite case: trusting the stale enabled state would run the command and raise the
    // count to 2.
    ASSERT_TRUE(item("FileOpenIQFiles").isEnabled());
    QTest::keyClick(&front, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(calls, 1);
}

namespace {
// Kept at namespace scope because a Qt message handler is a plain function pointer and cannot
// capture a local list.
QStringList g_warnings;
void recordWarning(QtMsgType, const QMessageLogContext &, const QString &text) { g_warnings << text; }
} // namespace

// A menu opened and closed with Escape leaves the menu bar with the focus;
// the keys still run their commands, each from its one binding.
TEST_F(MenuDispatch, ShortcutsActAfterAMenuWasClosedWithEscape) {
    int opens = 0, clears = 0;
    front.AddMenuHandler(QStringLiteral("FileOpenIQFiles"), counting(opens, true));
    front.AddMenuHandler(QStringLiteral("EditClearDecodes"), counting(clears, true));
    ASSERT_TRUE(test::activate(front));
    QMenuBar *menuBar = front.menuBar();
    // Alt+F opens the File menu through its mnemonic.
    QTest::keyClick(&front, Qt::Key_F, Qt::AltModifier);
    QWidget *popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    QTest::keyClick(popup, Qt::Key_Escape);
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    // The situation under test: the keys below go to the menu bar, not to the window.
    ASSERT_EQ(QApplication::focusWidget(), menuBar);

    g_warnings.clear();
    // Installed only around the key presses and restored before the checks, so other messages are
    // not swallowed. Qt warns about an ambiguous shortcut instead of running it, so a key bound
    // twice would show up here and in the counts.
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    QTest::keyClick(menuBar, Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(menuBar, Qt::Key_L, Qt::ControlModifier);
    QTest::keyClick(menuBar, Qt::Key_O, Qt::ControlModifier);
    qInstallMessageHandler(previous);
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(clears, 1);
    EXPECT_TRUE(g_warnings.filter(QStringLiteral("Ambiguous")).isEmpty())
        << g_warnings.join('\n').toStdString();
}

TEST_F(MenuDispatch, ShortcutWithoutAnyHandlerDoesNothing) {
    int calls = 0;
    // Only the back window takes the command. Pressing the key in front must not reach it, though
    // both windows share the bar.
    back.AddMenuHandler(QStringLiteral("FileClose"), counting(calls, true));
    ASSERT_TRUE(test::activate(front));
    QTest::keyClick(&front, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(item("FileClose").isEnabled());
    ASSERT_TRUE(test::activate(back));
    QTest::keyClick(&back, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(calls, 1);
}

TEST_F(MenuDispatch, CheckMarkChangesOncePerCommand) {
    int calls = 0;
    // The way the auto-scroll command keeps its mark: invert it by name.
    appHandlers.AddMenuHandler(QStringLiteral("EditAutoScrollMessagesWindows"), [&] {
        ++calls;
        MenuItem *mark = windowMenuItem(&front, QStringLiteral("EditAutoScrollMessagesWindows"));
        // The handler is the only one to change the mark. If triggering flipped it as well, the
        // two inversions would cancel out and the mark would never appear to move.
        mark->setCheckMark(!mark->hasCheckMark());
        return true;
    });
    ASSERT_TRUE(test::activate(front));
    MenuItem &autoScroll = item("EditAutoScrollMessagesWindows");
    autoScroll.trigger();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(autoScroll.hasCheckMark());
    autoScroll.trigger();
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(autoScroll.hasCheckMark());
    autoScroll.trigger();
    EXPECT_TRUE(autoScroll.hasCheckMark());
}

TEST_F(MenuDispatch, ItemWithoutHandlerKeepsItsCheckMark) {
    MenuItem &monitor = item("FileMonitorIQFileDirectory");
    // Set beforehand, so a trigger that toggled the mark by itself would clear it.
    monitor.setCheckMark(true);
    ASSERT_TRUE(test::activate(front));
    monitor.trigger();
    EXPECT_TRUE(monitor.hasCheckMark());
}

TEST_F(MenuDispatch, StandardEditingActsOnTheFocusedTextField) {
    auto *field = new QLineEdit(QStringLiteral("hello"));
    // The window takes ownership of the field.
    front.setCentralWidget(field);
    ASSERT_TRUE(test::activate(front));
    // Focus is set after activation, since QApplication::focusWidget() reports a field only in the
    // active window. The selection is then dropped so that EditClear starts out disabled.
    field->setFocus();
    field->deselect();
    ASSERT_EQ(QApplication::focusWidget(), field);

    bar.updateEnabling(&front);
    EXPECT_TRUE(item("EditSelectAll").isEnabled());
    EXPECT_FALSE(item("EditClear").isEnabled()); // nothing selected
    item("EditSelectAll").trigger();
    EXPECT_EQ(field->selectedText(), QStringLiteral("hello"));

    // Selecting text changes what is possible but not the item's stored state, so enabling is
    // computed again before EditClear is checked and triggered.
    bar.updateEnabling(&front);
    ASSERT_TRUE(item("EditClear").isEnabled());
    item("EditClear").trigger();
    EXPECT_TRUE(field->text().isEmpty());

    // Enabling is moved to the other window before the front one gives up the field. Qt deletes a
    // replaced central widget, so field must not be used after this.
    bar.updateEnabling(&back);
    front.setCentralWidget(nullptr);
}

// Stands in for the application object: each command records a short label and answers true, so
// calls shows which commands ran and in what order.
class TestApplication : public ApplicationMenuCommands {
public:
    QStringList calls;
    bool _EditSettings_Action() override { return note("EditSettings"); }
    bool _FileNewSearchParametersWindow_Action() override { return note("FileNew"); }
    bool _FileOpenSearchParametersWindow_Action() override { return note("FileOpen"); }
    bool _FileShowIQFilesAwaitingProcessing_Action() override { return note("FileShow"); }
    bool _EditSetTextBackgroundColor_Action() override { return note("Background"); }
    bool _EditSetTextColor_Action() override { return note("TextColor"); }
    bool _EditAutoScrollMessagesWindows_Action() override { return note("AutoScroll"); }
    bool _EditEditAboutTessalyALEHW_Action() override { return note("About"); }

private:
    bool note(const char *what) {
        calls.append(QLatin1String(what));
        return true;
    }
};

TEST_F(MenuDispatch, ApplicationHandlersAreBoundByItemNameInOrder) {
    TestApplication app;
    // The bindings lead to app, a local that goes away before appHandlers does, so they may be
    // triggered only within this test.
    _ApplicationAddMenuHandlers(&app, appHandlers);
    const std::vector<QString> expected = {QStringLiteral("EditSettings"),
                                           QStringLiteral("FileNewSearchParametersWindow"),
                                           QStringLiteral("FileOpenSearchParametersWindow"),
                                           QStringLiteral("FileShowIQFilesAwaitingProcessing"),
                                           QStringLiteral("EditSetTextBackgroundColor"),
                                           QStringLiteral("EditSetTextColor"),
                                           QStringLiteral("EditAutoScrollMessagesWindows"),
                                           QStringLiteral("EditEditAboutTessalyALEHW")};
    // Compares the whole list, so a missing, additional or reordered binding fails.
    EXPECT_EQ(appHandlers.names(), expected);

    // Every bound name that an item carries reaches its handler from the menu,
    // whichever window is in front.
    ASSERT_TRUE(test::activate(back));
    // Six of the eight bound names; the new and open search parameter commands are left out, as
    // item() throws for a name the bar does not have.
    for (const char *name :
         {"EditSettings", "FileShowIQFilesAwaitingProcessing", "EditSetTextBackgroundColor",
          "EditSetTextColor", "EditAutoScrollMessagesWindows", "EditEditAboutTessalyALEHW"})
        item(name).trigger();
    // Exact equality also shows that each trigger ran its handler once.
    EXPECT_EQ(app.calls, (QStringList{QStringLiteral("EditSettings"), QStringLiteral("FileShow"),
                                      QStringLiteral("Background"), QStringLiteral("TextColor"),
                                      QStringLiteral("AutoScroll"), QStringLiteral("About")}));
}

TEST(ApplicationBinding, NoApplicationObjectRegistersNothing) {
    MenuHandlers handlers;
    // The null object must be refused before the first name is added, so the table is still empty
    // after the exception.
    EXPECT_THROW(_ApplicationAddMenuHandlers(nullptr, handlers), NilObject);
    EXPECT_TRUE(handlers.names().empty());
}

} // namespace
} // namespace ale
