/*
 * Drives the callsigns menu through its controller and checks three results together: the entries
 * and check marks shown, the choice remembered in the settings, and what the store then says about
 * an address. Each test starts with two marked files and one unmarked file in a temporary folder.
 * The menu itself belongs to the application-wide menu bar, so it is shared between tests and is
 * reset around each one.
 */
#include "CallsignTestFiles.h"
#include "callsigns/CallsignsClass.h"
#include "callsigns/CallsignsMenu.h"
#include "config/Settings.h"
#include "core/DecodeArea.h"
#include "core/FakeDialogs.h"
#include "menus/MainMenuBar.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ale;

namespace {

class CallsignsMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings_.prefsDisplayInfoInDecodeArea = false;
        // With this value a description holds the organisation without details, so the expected
        // texts have a single blank before the closing brace.
        settings_.prefsLookupCallsigns = 1;
        settings_.prefsCallsignsDirectory = dir_.path();
        settings_.prefsDefaultCallsignFile.clear();
        // ZZ9 stands in both files under different organisations: its description tells whether
        // one file or both were loaded. AB1 and CD2 each stand in one file.
        writeFile(dir_.filePath(QStringLiteral("a.txt")), "CALLSIGN_FILE\nAB1\tAlpha\nZZ9\tInA\n");
        writeFile(dir_.filePath(QStringLiteral("B.txt")), "CALLSIGN_FILE\nCD2\tBravo\nZZ9\tInB\n");
        writeFile(dir_.filePath(QStringLiteral("notes.txt")), "no marker\n");
        clearFileItems();
    }
    // The menu outlives the fixture, so entries and marks left here would show up in the next
    // test's captions and checked lists.
    void TearDown() override {
        clearFileItems();
        for (int i = 0; i < menu()->Count(); ++i)
            menu()->Item(i)->setCheckMark(false);
    }

    static MenuItem *menu() { return MainMenuBar::instance().item(QStringLiteral("CallsignsMenu")); }
    static void clearFileItems() {
        // The first three entries are the fixed commands in kFixed; whatever follows is a file.
        // Removing from the end leaves the indexes of the remaining entries unchanged.
        while (menu()->Count() > 3)
            menu()->Remove(menu()->Count() - 1);
    }
    QStringList captions() const {
        QStringList out;
        for (int i = 0; i < menu()->Count(); ++i)
            out << menu()->Item(i)->text();
        return out;
    }
    QStringList checked() const {
        QStringList out;
        for (int i = 0; i < menu()->Count(); ++i)
            if (menu()->Item(i)->hasCheckMark())
                out << menu()->Item(i)->text();
        return out;
    }
    QString describe(const char *address) {
        return store_.DescribeCallsigns(QStringLiteral("TO ") + QString::fromUtf8(address));
    }

    QTemporaryDir dir_;
    Settings settings_;
    FakeDialogs dialogs_;
    RecordingDecodeArea area_;
    // Members are built in the order they are declared, so the settings, dialogs and decode area
    // must stand above the store and controller that are constructed from them.
    CallsignsClass store_{settings_, dialogs_, area_};
    CallsignsMenuController controller_{&CallsignsMenuTest::menu, [this] { return &store_; }, settings_,
                                        dialogs_, area_};
};

const QStringList kFixed{QStringLiteral("Set Callsigns Directory..."), QStringLiteral("Rescan Files"),
                         QStringLiteral("Load All")};

} // namespace

TEST_F(CallsignsMenuTest, OpeningListsFilesAndLoadsTheRememberedOne) {
    // The remembered name differs from B.txt in case on purpose: it must still find the file, and
    // the mark goes on the entry as the folder spells it.
    settings_.prefsDefaultCallsignFile = QStringLiteral("b.TXT");
    controller_.OpenCallsignsMenu();
    EXPECT_EQ(captions(), (kFixed + QStringList{QStringLiteral("a.txt"), QStringLiteral("B.txt")}));
    EXPECT_EQ(checked(), QStringList{QStringLiteral("B.txt")});
    EXPECT_EQ(describe("CD2"), QStringLiteral("TO CD2 { Bravo } "));
    // AB1 is in a.txt alone, so a bare address shows that the opening loaded just the remembered
    // file.
    EXPECT_EQ(describe("AB1"), QStringLiteral("TO AB1"));
}

// "Load All" remembered in another letter case still loads every file at
// the opening, as a file name in another case loads its file.
TEST_F(CallsignsMenuTest, OpeningLoadsAllWhateverTheCaseOfTheRememberedChoice) {
    for (const char *remembered : {"Load All", "load all", "LOAD ALL"}) {
        SCOPED_TRACE(remembered);
        clearFileItems();
        // Without this the table filled in the previous pass would answer the lookups below, and a
        // spelling that loaded nothing could go unnoticed.
        store_.ClearCallsigns();
        settings_.prefsDefaultCallsignFile = QString::fromLatin1(remembered);
        controller_.OpenCallsignsMenu();
        EXPECT_EQ(checked(), QStringList{QStringLiteral("Load All")});
        EXPECT_EQ(describe("AB1"), QStringLiteral("TO AB1 { Alpha } "));
        EXPECT_EQ(describe("CD2"), QStringLiteral("TO CD2 { Bravo } "));
    }
}

TEST_F(CallsignsMenuTest, LoadAllAndChoosingAFile) {
    controller_.OpenCallsignsMenu();
    EXPECT_FALSE(store_.hasTable()); // nothing remembered: nothing loaded
    EXPECT_TRUE(controller_._CallsignsSelectAll_Action());
    EXPECT_EQ(settings_.prefsDefaultCallsignFile, QStringLiteral("Load All"));
    EXPECT_EQ(checked(), QStringList{QStringLiteral("Load All")});
    EXPECT_EQ(describe("AB1"), QStringLiteral("TO AB1 { Alpha } "));
    EXPECT_EQ(describe("ZZ9"), QStringLiteral("TO ZZ9 { Ambiguous - multiple entries } "));

    // Index 3 is the first entry after the three fixed ones, here a.txt, since the files are
    // sorted without regard to case.
    auto *fileA = qobject_cast<CallsignFileMenuClass *>(menu()->Item(3));
    ASSERT_NE(fileA, nullptr);
    EXPECT_FALSE(fileA->Event_Action());
    EXPECT_EQ(checked(), QStringList{QStringLiteral("a.txt")});
    EXPECT_EQ(settings_.prefsDefaultCallsignFile, QStringLiteral("a.txt"));
    // Choosing one file replaces the table instead of adding to it: ZZ9 is no longer ambiguous and
    // CD2 from B.txt is unknown again.
    EXPECT_EQ(describe("ZZ9"), QStringLiteral("TO ZZ9 { InA } "));
    EXPECT_EQ(describe("CD2"), QStringLiteral("TO CD2"));
}

TEST_F(CallsignsMenuTest, RescanKeepsLoadAllAndAVanishedFileOnlyClearsMarks) {
    settings_.prefsDefaultCallsignFile = QStringLiteral("Load All");
    controller_.OpenCallsignsMenu();
    EXPECT_EQ(checked(), QStringList{QStringLiteral("Load All")});
    writeFile(dir_.filePath(QStringLiteral("c.txt")), "CALLSIGN_FILE\nEF3\tCharlie\n");
    EXPECT_TRUE(controller_._CallsignsRescanFiles_Action());
    // Three fixed entries plus a.txt, B.txt and the new c.txt make six.
    EXPECT_EQ(captions().size(), 6);
    EXPECT_EQ(checked(), QStringList{QStringLiteral("Load All")});
    EXPECT_EQ(describe("EF3"), QStringLiteral("TO EF3")); // not loaded by a rescan

    // The file goes after the menu was built, so its entry, index 5, is still there to be chosen.
    QFile::remove(dir_.filePath(QStringLiteral("c.txt")));
    auto *fileC = qobject_cast<CallsignFileMenuClass *>(menu()->Item(5));
    ASSERT_NE(fileC, nullptr);
    fileC->Event_Action();
    EXPECT_TRUE(checked().isEmpty());
    // The failed choice is not remembered, and the table loaded earlier still answers.
    EXPECT_EQ(settings_.prefsDefaultCallsignFile, QStringLiteral("Load All"));
    EXPECT_EQ(describe("AB1"), QStringLiteral("TO AB1 { Alpha } "));
}

TEST_F(CallsignsMenuTest, SetDirectoryRebuildsFromTheChosenFolder) {
    controller_.OpenCallsignsMenu();
    QTemporaryDir other;
    writeFile(other.filePath(QStringLiteral("x.txt")), "CALLSIGN_FILE\nXY1\tXray\n");
    // No folder answer has been queued in the fake dialogs yet, so this call changes nothing.
    EXPECT_TRUE(controller_._CallsignsSetCallsignsDirectory_Action()); // cancelled
    EXPECT_EQ(settings_.prefsCallsignsDirectory, dir_.path());
    dialogs_.folderAnswers.push_back(other.path());
    EXPECT_TRUE(controller_._CallsignsSetCallsignsDirectory_Action());
    // Both dialogs started in the old folder: the first because it was the setting, the second
    // because the cancelled one left it so.
    EXPECT_EQ(dialogs_.initialFolders, (QStringList{dir_.path(), dir_.path()}));
    EXPECT_EQ(settings_.prefsCallsignsDirectory, other.path());
    EXPECT_EQ(captions(), kFixed + QStringList{QStringLiteral("x.txt")});

    // A folder that vanished leaves the menu as it was.
    settings_.prefsCallsignsDirectory = other.path() + QStringLiteral("/gone");
    controller_._CallsignsRescanFiles_Action();
    EXPECT_EQ(captions(), kFixed + QStringList{QStringLiteral("x.txt")});
}

TEST_F(CallsignsMenuTest, DefaultFolderListsEveryTxtFileAndSaysSo) {
    settings_.prefsDisplayInfoInDecodeArea = true;
    // The path is spelled out here, so the test also pins where the default folder lies. Its file
    // has no marker and would not be listed from another folder.
    const QString folder = QDir::home().filePath(QStringLiteral("Documents/ale_callsigns"));
    ASSERT_TRUE(QDir().mkpath(folder));
    writeFile(QDir(folder).filePath(QStringLiteral("plain.txt")), "AB1\tAlpha\n");
    settings_.prefsCallsignsDirectory = folder;
    controller_.BuildCallsignsMenu();
    EXPECT_EQ(captions(), kFixed + QStringList{QStringLiteral("plain.txt")});
    EXPECT_EQ(area_.text, QStringLiteral("wasOldCallsignsFolder\n"));
    QDir(folder).removeRecursively();
}
