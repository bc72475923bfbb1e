/*
 * Checks how errors and modal states are handled around callbacks: guarded catches what its
 * function throws and passes a text to the installed handler, BusyScope marks the program as busy,
 * and FakeDialogs answers from a script. The handler is shared by the whole program, so tests that
 * set it must put it back.
 */
#include "core/Errors.h"
#include "core/FakeDialogs.h"
#include "core/Guarded.h"
#include "core/GuardedApplication.h"
#include "core/Reentrancy.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace ale;

TEST(Guarded, ReportsEachExceptionOnceAndGoesOn) {
    QStringList reported;
    const UncaughtHandler old = setUncaughtHandler([&](const QString &t) { reported << t; });
    bool after = false;
    guarded([] { throw IoError(5, QStringLiteral("Input/output error")); });
    guarded([] { throw std::runtime_error("boom"); });
    // Something not derived from std::exception must be reported too, hence three reports.
    guarded([] { throw 42; });
    guarded([&] { after = true; });
    setUncaughtHandler(old);
    ASSERT_EQ(reported.size(), 3);
    EXPECT_TRUE(reported[0].contains(QStringLiteral("Error: 5 Input/output error")));
    EXPECT_TRUE(reported[1].contains(QStringLiteral("boom")));
    EXPECT_TRUE(after);
}

TEST(Guarded, MessageBoxHandlerShowsTheErrorThroughDialogs) {
    FakeDialogs fake;
    installMessageBoxUncaughtHandler(fake);
    guarded([] { throw FunctionNotFound(QStringLiteral("ale_harrow_init")); });
    ASSERT_EQ(fake.messages.size(), 1);
    EXPECT_TRUE(fake.messages[0].contains(QStringLiteral("ale_harrow_init")));
    // The installed handler shows its messages through the local fake, so it is removed before the
    // fake goes away.
    setUncaughtHandler(nullptr);
}

TEST(Reentrancy, BusyWhileAScopeIsOpen) {
    EXPECT_FALSE(reentrancy::busy());
    {
        reentrancy::BusyScope outer;
        EXPECT_TRUE(reentrancy::busy());
        { reentrancy::BusyScope inner; }
        // Scopes nest: closing the inner one must not end the busy state of the outer.
        EXPECT_TRUE(reentrancy::busy());
    }
    EXPECT_FALSE(reentrancy::busy());
}

TEST(FakeDialogs, ScriptedAnswersThenCancel) {
    FakeDialogs fake;
    fake.choices.push_back(DialogChoice::Alternate);
    fake.folderAnswers.push_back(QStringLiteral("/tmp/x"));
    Dialogs &asked = fake;
    EXPECT_EQ(asked.modalDialog(DialogSpec{}), DialogChoice::Alternate);
    // The script is used up, so this and the later unscripted calls count as cancelled, yet all
    // five are recorded.
    EXPECT_EQ(asked.modalDialog(DialogSpec{}), DialogChoice::Cancel);
    EXPECT_EQ(asked.chooseFolder(QStringLiteral("t"), QString()), QStringLiteral("/tmp/x"));
    EXPECT_TRUE(asked.chooseFolder(QStringLiteral("t"), QString()).isEmpty());
    EXPECT_FALSE(asked.pickColour(Rgb{}, QString()).has_value());
    EXPECT_EQ(fake.calls.size(), 5);
}
