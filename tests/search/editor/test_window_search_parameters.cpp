// The search-parameters editor window driven as a user drives it: check
// boxes, typing in cells, the lists' context menus, the File menu's Save,
// Save As and Close, and the save-changes prompt; after each step the active
// search parameters, the channel list they give and the saved file.
#include "search/editor/WindowSearchParameters.h"

#include "config/Settings.h"
#include "core/FakeDialogs.h"
#include "menus/MainMenuBar.h"
#include "menus/MenuItem.h"
#include "search/FrequencyList.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// Readable failures for lists of texts.
void PrintTo(const QStringList &texts, std::ostream *os) {
    *os << '"' << texts.join("\", \"").toStdString() << '"';
}

namespace ale {
namespace {

class WindowSearchParametersTest : public ::testing::Test {
protected:
    WindowSearchParametersTest() { MainMenuBar::instance(); }
    ~WindowSearchParametersTest() override {
        for (WindowSearchParameters *editor : editors())
            delete editor;
    }

    // The source that answers the test's active search parameters.
    ActiveSearchParametersSource active() {
        return [this] { return &active_; };
    }

    static std::vector<WindowSearchParameters *> editors() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::vector<WindowSearchParameters *> found;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *editor = qobject_cast<WindowSearchParameters *>(widget))
                found.push_back(editor);
        }
        return found;
    }

    QString path(const QString &name = QStringLiteral("params.txt")) const { return dir_.filePath(name); }
    static QByteArray readText(const QString &filePath) {
        QFile file(filePath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeText(const QString &filePath, const QByteArray &text) const {
        QFile file(filePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Chooses a File-menu command with the editor in front, as the menu bar
    // runs it: enabling first; false when the item is disabled.
    static bool choose(WindowSearchParameters &window, const QString &itemName) {
        MainMenuBar &bar = MainMenuBar::instance();
        bar.updateEnabling(&window);
        MenuItem *item = bar.item(itemName);
        if (!item || !item->isEnabled())
            return false;
        bar.dispatch(item, &window);
        return true;
    }

    // Asks for a list's context menu over a point of its rows; the menu
    // shown, or nullptr.
    static QMenu *contextMenuAt(QTableWidget *list, const QPoint &pos) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, list->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(list->viewport(), &event);
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    }
    static QStringList captions(const QMenu *menu) {
        QStringList texts;
        for (const QAction *action : menu->actions())
            texts << action->text();
        return texts;
    }
    static void chooseFromMenu(QMenu *menu, const QString &text) {
        for (QAction *action : menu->actions()) {
            if (action->text() == text)
                action->trigger();
        }
        menu->close();
    }
    static QPoint rowPoint(QTableWidget *list, int row) {
        return list->visualItemRect(list->item(row, 0)).center();
    }
    static QPoint belowRows(QTableWidget *list) { return QPoint(10, list->viewport()->height() - 2); }

    // Types into a cell, key by key, replacing its text; checkEach runs after
    // every key.
    static void typeInCell(QTableWidget *list, int row, const QString &text,
                           const std::function<void(const QString &typed)> &checkEach = {}) {
        list->setCurrentCell(row, 0);
        list->editItem(list->item(row, 0));
        auto *editor = qobject_cast<QLineEdit *>(list->indexWidget(list->model()->index(row, 0)));
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        for (int i = 0; i < text.size(); ++i) {
            QTest::keyClicks(editor, text.mid(i, 1));
            if (checkEach)
                checkEach(text.left(i + 1));
        }
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static QStringList rows(QTableWidget *list) {
        QStringList texts;
        for (int row = 0; row < list->rowCount(); ++row)
            texts << list->item(row, 0)->text();
        return texts;
    }

    // The channels a recording of 7,099 to 7,102 kHz would be given now.
    std::vector<double> nextChannels() const {
        const FrequencyList list = MakeFrequencyList(active_, 7'099'000, 7'102'000, listLines_);
        return {list.entries().begin(), list.entries().end()};
    }

    Settings settings_;
    mutable RecordingDecodeArea listLines_;
    FakeDialogs dialogs_;
    SearchParametersClass active_;
    QTemporaryDir dir_;
};

TEST_F(WindowSearchParametersTest, ANewEditorHasItsSeventeenControlsInPlace) {
    WindowSearchParameters *window = WindowSearchParameters::create(dialogs_, settings_, active());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Search Parameters"));
    EXPECT_EQ(window->centralWidget()->size(), QSize(716, 410));
    const std::span<const ControlSpec> table = searchParametersControls();
    ASSERT_EQ(table.size(), 17u);
    const QObjectList children = window->centralWidget()->children();
    QStringList created;
    for (const QObject *child : children) {
        if (child->isWidgetType() && !child->objectName().isEmpty())
            created << child->objectName();
    }
    QStringList expected;
    for (const ControlSpec &row : table) {
        expected << QLatin1String(row.name);
        auto *widget = window->centralWidget()->findChild<QWidget *>(QLatin1String(row.name));
        ASSERT_NE(widget, nullptr) << row.name;
        EXPECT_EQ(widget->geometry(), row.rect) << row.name;
    }
    EXPECT_EQ(created.join(' ').toStdString(), expected.join(' ').toStdString());
    EXPECT_EQ(window->Label3()->text(), QStringLiteral("Modes / Freq Steps"));
    EXPECT_EQ(window->CheckBoxStep0()->text(), QStringLiteral("x.0 kHz"));
    EXPECT_EQ(window->CheckBoxStep0()->geometry().top(), 84);
    EXPECT_EQ(window->CheckBoxStep9()->text(), QStringLiteral("x.9 kHz"));
    for (QTableWidget *list : {window->ListboxInclude(), window->ListboxExclude()}) {
        EXPECT_EQ(list->horizontalHeaderItem(0)->text(), QStringLiteral("Lower (kHz) - Upper (kHz)"));
        EXPECT_EQ(list->rowCount(), 0);
        EXPECT_EQ(list->columnCount(), 1);
    }
    for (int k = 0; k < 10; ++k)
        EXPECT_FALSE(window->CheckBoxStep(k)->isChecked());

    // Focus: the boxes top to bottom, then the include and exclude lists.
    QStringList focus{QStringLiteral("CheckBoxLSB")};
    QWidget *next = window->CheckBoxLSB();
    for (int i = 0; i < 13; ++i) {
        next = next->nextInFocusChain();
        while (next->focusPolicy() == Qt::NoFocus)
            next = next->nextInFocusChain();
        focus << next->objectName();
    }
    EXPECT_EQ(focus.mid(0, 4),
              (QStringList{QStringLiteral("CheckBoxLSB"), QStringLiteral("CheckBoxUSB"),
                           QStringLiteral("CheckBoxStep0"), QStringLiteral("CheckBoxStep1")}));
    EXPECT_EQ(focus.mid(11, 3),
              (QStringList{QStringLiteral("CheckBoxStep9"), QStringLiteral("ListboxInclude"),
                           QStringLiteral("ListboxExclude")}));

    // Only the height follows the window; the lists keep 20 above and below.
    const int frameExtra = window->height() - window->centralWidget()->height();
    window->resize(900, 380 + frameExtra);
    EXPECT_EQ(window->centralWidget()->size(), QSize(716, 380));
    EXPECT_EQ(window->ListboxInclude()->geometry(), QRect(166, 20, 250, 340));
    EXPECT_EQ(window->ListboxExclude()->geometry(), QRect(446, 20, 250, 340));
    EXPECT_EQ(window->CheckBoxStep9()->geometry(), QRect(11, 372, 100, 20));
    window->resize(716, 200);
    EXPECT_EQ(window->centralWidget()->height(), 380);
}

TEST_F(WindowSearchParametersTest, KeepsItsFrameAndDefaultFileInTheSettingsItIsGiven) {
    WindowSearchParameters *first = WindowSearchParameters::create(dialogs_, settings_, active());
    // Nothing saved yet: the window's own frame is remembered.
    EXPECT_EQ(settings_.searchParamSavedWidth, first->width());
    EXPECT_EQ(settings_.searchParamSavedHeight, first->height());

    Settings saved;
    saved.searchParamSavedXPos = 30;
    saved.searchParamSavedYPos = 50;
    saved.searchParamSavedWidth = 716;
    saved.searchParamSavedHeight = first->height() + 40;
    WindowSearchParameters *second = WindowSearchParameters::create(dialogs_, saved, active());
    EXPECT_EQ(second->height(), first->height() + 40);
    dialogs_.saveFileAnswers.push_back(path());
    ASSERT_TRUE(choose(*second, QStringLiteral("FileSaveAs")));
    ASSERT_TRUE((*second->menuHandlers().find(QStringLiteral("FileSetAsDefaultParameters")))());
    EXPECT_EQ(saved.prefsDefaultParametersFile, QDir::toNativeSeparators(path()));
    EXPECT_TRUE(settings_.prefsDefaultParametersFile.isEmpty());
    delete second; // before the settings it was given
}

// An editor opens whole on its screen at a first start and from a saved size
// no screen can show. (Its layout is 716 wide and at least 380 high, more
// than a 1366x768 screen has at twice the scale.)
TEST_F(WindowSearchParametersTest, OpensWholeOnItsScreen) {
    for (const int64_t size : {int64_t{0}, int64_t{2147483647}}) {
        SCOPED_TRACE(size);
        Settings settings;
        settings.searchParamSavedXPos = 100;
        settings.searchParamSavedYPos = 50;
        settings.searchParamSavedWidth = size;
        settings.searchParamSavedHeight = size;
        WindowSearchParameters *window = WindowSearchParameters::create(dialogs_, settings, active());
        window->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->screen()->availableGeometry().contains(window->frameGeometry()));
        EXPECT_LE(settings.searchParamSavedWidth, window->screen()->availableGeometry().width());
        delete window; // before the settings it was given
    }
}

TEST_F(WindowSearchParametersTest, BoxesAndTypedCellsApplyAtOnce) {
    active_.freqSteps[10] = true;
    WindowSearchParameters *window = WindowSearchParameters::create(dialogs_, settings_, active());
    window->CheckBoxUSB()->click();
    window->CheckBoxStep0()->click();
    EXPECT_TRUE(window->dirty());
    EXPECT_TRUE(active_.doUSB);
    EXPECT_FALSE(active_.doLSB);
    EXPECT_EQ(active_.freqSteps, (std::array<bool, 11>{true, false, false, false, false, false, false, false,
                                                       false, false, true}));
    EXPECT_EQ(nextChannels(), (std::vector<double>{7099000, 7100000, 7101000, 7102000}));

    // "Add row" marks the document changed but applies nothing.
    QTableWidget *include = window->ListboxInclude();
    QMenu *menu = contextMenuAt(include, belowRows(include));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(captions(menu), QStringList{QStringLiteral("Add row")});
    chooseFromMenu(menu, QStringLiteral("Add row"));
    EXPECT_EQ(rows(include), QStringList{QStringLiteral("6000-7000")});
    EXPECT_TRUE(active_.includesLowFreq.empty());

    // Every key typed is applied as the cell holds it.
    std::vector<std::vector<int64_t>> lowsSeen;
    typeInCell(include, 0, QStringLiteral("7100-7101"),
               [&](const QString &) { lowsSeen.push_back(active_.includesLowFreq); });
    ASSERT_EQ(lowsSeen.size(), 9u);
    EXPECT_TRUE(lowsSeen[4].empty());                   // "7100-": not a band yet
    EXPECT_EQ(lowsSeen[5], std::vector<int64_t>{7100}); // "7100-7"
    EXPECT_EQ(active_.includesHighFreq, std::vector<int64_t>{7101});
    EXPECT_EQ(nextChannels(), (std::vector<double>{7100000, 7101000}));

    // An exclude row takes its kHz out; unticking USB leaves no channel.
    QTableWidget *exclude = window->ListboxExclude();
    chooseFromMenu(contextMenuAt(exclude, belowRows(exclude)), QStringLiteral("Add row"));
    typeInCell(exclude, 0, QStringLiteral("7101"));
    EXPECT_EQ(active_.excludeFreq, std::vector<int64_t>{7101});
    EXPECT_EQ(nextChannels(), std::vector<double>{7100000});
    window->CheckBoxUSB()->click();
    EXPECT_TRUE(nextChannels().empty());
    EXPECT_TRUE(active_.freqSteps[10]);
}

TEST_F(WindowSearchParametersTest, ContextMenuDeletesTheRowUnderThePointer) {
    WindowSearchParameters *window = WindowSearchParameters::create(dialogs_, settings_, active());
    QTableWidget *include = window->ListboxInclude();
    for (int i = 0; i < 5; ++i)
        chooseFromMenu(contextMenuAt(include, belowRows(include)), QStringLiteral("Add row"));
    typeInCell(include, 2, QStringLiteral("7300"));
    typeInCell(include, 3, QStringLiteral("7400"));
    ASSERT_EQ(include->rowCount(), 5);

    QMenu *menu = contextMenuAt(include, rowPoint(include, 2));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(captions(menu), (QStringList{QStringLiteral("Add row"), QStringLiteral("Delete")}));
    EXPECT_EQ(window->contextualRowInclude(), 2);
    chooseFromMenu(menu, QStringLiteral("Delete"));
    EXPECT_EQ(rows(include), (QStringList{QStringLiteral("6000-7000"), QStringLiteral("6000-7000"),
                                          QStringLiteral("7400"), QStringLiteral("6000-7000")}));
    EXPECT_EQ(window->contextualRowExclude(), 0);
    // Deleting applies nothing; the next box click applies the rows left.
    EXPECT_EQ(active_.includeFreq, (std::vector<int64_t>{7300, 7400}));
    window->CheckBoxLSB()->click();
    EXPECT_EQ(active_.includeFreq, std::vector<int64_t>{7400});
    EXPECT_EQ(active_.includesLowFreq.size(), 3u);

    // A request at a negative point shows no menu and remembers no row.
    QMenu base;
    EXPECT_FALSE(window->ListboxInclude_ConstructContextualMenu(include, &base, 10, -1));
    EXPECT_EQ(window->contextualRowInclude(), -1);
    QAction *stale = base.actions().value(0);
    ASSERT_NE(stale, nullptr);
    stale->setData(2);
    EXPECT_FALSE(window->ListboxInclude_ContextualMenuAction(include, stale));
    EXPECT_EQ(include->rowCount(), 4);
}

TEST_F(WindowSearchParametersTest, SaveAsThenSaveWriteTheFileAndEnableSave) {
    WindowSearchParameters *window = WindowSearchParameters::create(dialogs_, settings_, active());
    EXPECT_FALSE(choose(*window, QStringLiteral("FileSave")));
    window->CheckBoxLSB()->click();
    QTableWidget *include = window->ListboxInclude();
    chooseFromMenu(contextMenuAt(include, belowRows(include)), QStringLiteral("Add row"));

    EXPECT_TRUE(choose(*window, QStringLiteral("FileSaveAs"))); // cancelled
    EXPECT_TRUE(window->ourFile().isEmpty());
    dialogs_.saveFileAnswers.push_back(path());
    EXPECT_TRUE(choose(*window, QStringLiteral("FileSaveAs")));
    EXPECT_EQ(window->ourFile(), path());
    EXPECT_FALSE(window->dirty());
    EXPECT_EQ(readText(path()), QByteArray("1\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n1\n6000-7000\n0\n"));
    // Saving applies the row that "Add row" had not.
    EXPECT_EQ(active_.includesLowFreq, std::vector<int64_t>{6000});

    window->CheckBoxStep5()->click();
    EXPECT_TRUE(choose(*window, QStringLiteral("FileSave")));
    EXPECT_FALSE(window->dirty());
    EXPECT_EQ(readText(path()), QByteArray("1\n0\n0\n0\n0\n0\n0\n1\n0\n0\n0\n0\n1\n6000-7000\n0\n"));

    // Set As Default has no menu item; its handler is reached by name.
    const MenuHandler *setDefault = window->menuHandlers().find(QStringLiteral("FileSetAsDefaultParameters"));
    ASSERT_NE(setDefault, nullptr);
    EXPECT_TRUE((*setDefault)());
    EXPECT_EQ(settings_.prefsDefaultParametersFile, QDir::toNativeSeparators(path()));
    EXPECT_EQ(MainMenuBar::instance().item(QStringLiteral("FileSetAsDefaultParameters")), nullptr);
}

TEST_F(WindowSearchParametersTest, ClosingAChangedEditorAsksAndFollowsTheAnswer) {
    QPointer<WindowSearchParameters> window = WindowSearchParameters::create(dialogs_, settings_, active());
    dialogs_.saveFileAnswers.push_back(path());
    ASSERT_TRUE(choose(*window, QStringLiteral("FileSaveAs")));
    const QByteArray saved = readText(path());
    window->CheckBoxUSB()->click();

    dialogs_.choices.push_back(DialogChoice::Cancel);
    EXPECT_TRUE(choose(*window, QStringLiteral("FileClose")));
    ASSERT_EQ(editors().size(), 1u);
    EXPECT_TRUE(window->dirty());
    EXPECT_TRUE(window->CheckBoxUSB()->isChecked());

    dialogs_.choices.push_back(DialogChoice::Alternate);
    window->close();
    EXPECT_TRUE(editors().empty());
    EXPECT_EQ(readText(path()), saved);
    EXPECT_TRUE(active_.doUSB); // the edits already applied stay

    // "Save" to the document's own file, then the window closes.
    window = WindowSearchParameters::create(dialogs_, settings_, active());
    window->LoadFile(path());
    window->CheckBoxLSB()->click();
    dialogs_.choices.push_back(DialogChoice::Action);
    window->close();
    EXPECT_TRUE(editors().empty());
    EXPECT_EQ(readText(path()).left(2), QByteArray("1\n"));
    EXPECT_EQ(dialogs_.dialogSpecs.size(), 3);

    // An unchanged editor closes without a question.
    window = WindowSearchParameters::create(dialogs_, settings_, active());
    EXPECT_TRUE(window->close());
    EXPECT_EQ(dialogs_.dialogSpecs.size(), 3);
}

TEST_F(WindowSearchParametersTest, ASaveThatFailsKeepsTheEditorOpenWithItsChanges) {
    writeText(path(QStringLiteral("plain")), "not a folder");
    WindowSearchParameters *window = WindowSearchParameters::create(dialogs_, settings_, active());
    window->CheckBoxUSB()->click();
    dialogs_.choices.push_back(DialogChoice::Action);
    dialogs_.saveFileAnswers.push_back(path(QStringLiteral("plain/params.txt")));
    EXPECT_FALSE(window->close());
    ASSERT_EQ(editors().size(), 1u);
    EXPECT_TRUE(window->dirty());
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_TRUE(
        dialogs_.messages[0].contains(QDir::toNativeSeparators(path(QStringLiteral("plain/params.txt")))));
}

TEST_F(WindowSearchParametersTest, CreatedByTheApplicationsWays) {
    writeText(path(), "0\n1\n0\n0\n0\n0\n0\n1\n0\n0\n0\n0\n1\n7000-7200\n99999999999999999999999\n");
    openSearchParametersWindow(path(), dialogs_, settings_, active());
    ASSERT_EQ(editors().size(), 1u);
    WindowSearchParameters *window = editors().front();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->ourFile(), path());
    EXPECT_FALSE(window->dirty());
    EXPECT_EQ(rows(window->ListboxInclude()), QStringList{QStringLiteral("7000-7200")});
    EXPECT_EQ(window->ListboxExclude()->rowCount(), 0); // the huge count reads to the end of the file
    EXPECT_TRUE(active_.doUSB);
    EXPECT_TRUE(active_.freqSteps[5]);
    EXPECT_EQ(active_.includesHighFreq, std::vector<int64_t>{7200});
    EXPECT_TRUE(window->close());

    // The default file is loaded, applied and its editor closed again.
    active_ = SearchParametersClass{};
    loadAndCloseSearchParameters(path(), dialogs_, settings_, active());
    EXPECT_TRUE(editors().empty());
    EXPECT_EQ(active_.includesLowFreq, std::vector<int64_t>{7000});

    // One that cannot be read leaves the active search parameters alone.
    ASSERT_TRUE(QDir(path(QStringLiteral("folder.txt"))).mkpath(QStringLiteral(".")));
    loadAndCloseSearchParameters(path(QStringLiteral("folder.txt")), dialogs_, settings_, active());
    EXPECT_TRUE(editors().empty());
    EXPECT_EQ(active_.includesLowFreq, std::vector<int64_t>{7000});
    EXPECT_TRUE(dialogs_.calls.isEmpty());
}

// Opening a file the editor refuses, or one that is no longer there, opens
// no window and changes nothing: not the active search parameters, not the
// saved editor frame.
TEST_F(WindowSearchParametersTest, AFileThatIsNotOpenedOpensNoWindowAndChangesNothing) {
    applySearchSwitches(active_, SearchSwitches{false, true, true, true});
    active_.includeFreq = {7100};
    const SearchParametersClass before = active_;
    writeText(path(QStringLiteral("log.txt")), "[7102.5 USB 2026-01-01 00:00:10 00] TO ABC | TIS XYZ\n");
    for (const QString &name : {QStringLiteral("log.txt"), QStringLiteral("gone.txt")}) {
        SCOPED_TRACE(name.toStdString());
        openSearchParametersWindow(path(name), dialogs_, settings_, active());
        EXPECT_TRUE(editors().empty());
        EXPECT_EQ(active_.doLSB, before.doLSB);
        EXPECT_EQ(active_.doUSB, before.doUSB);
        EXPECT_EQ(active_.freqSteps, before.freqSteps);
        EXPECT_EQ(active_.includeFreq, before.includeFreq);
        EXPECT_EQ(settings_.searchParamSavedWidth, 0);
        EXPECT_EQ(settings_.searchParamSavedHeight, 0);
    }
    // The refusal says which file; the missing one says nothing more.
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_TRUE(dialogs_.messages[0].contains(QDir::toNativeSeparators(path(QStringLiteral("log.txt")))));
}

TEST_F(WindowSearchParametersTest, TwoEditorsKeepTheirOwnDocuments) {
    WindowSearchParameters *first = WindowSearchParameters::create(dialogs_, settings_, active());
    WindowSearchParameters *second = WindowSearchParameters::create(dialogs_, settings_, active());
    QTableWidget *firstInclude = first->ListboxInclude();
    chooseFromMenu(contextMenuAt(firstInclude, belowRows(firstInclude)), QStringLiteral("Add row"));
    first->CheckBoxLSB()->click();
    EXPECT_EQ(active_.includesLowFreq, std::vector<int64_t>{6000});
    EXPECT_FALSE(second->dirty());
    EXPECT_FALSE(second->CheckBoxLSB()->isChecked());
    second->CheckBoxUSB()->click();
    EXPECT_TRUE(active_.includesLowFreq.empty()); // the last editor applied decides
    EXPECT_FALSE(active_.doLSB);
    EXPECT_TRUE(active_.doUSB);
}

} // namespace
} // namespace ale
