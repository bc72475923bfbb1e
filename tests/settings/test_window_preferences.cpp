// The settings window opened through "Settings..." (offscreen): every control
// as laid out, the one-window rule, loading, the QTH controls following the
// message format, "Set File", and closing, which stores every control, pushes
// the decoder settings and reopens the automatic log; extreme stored values
// survive opening and closing unchanged.

#include "app/App.h"
#include "app/PrefsFile.h"
#include "core/DecodeArea.h"
#include "core/FakeDialogs.h"
#include "pipeline/decoderlib/FakeDecoderLib.h"
#include "settings/PreferencesLayout.h"
#include "settings/SettingsBinding.h"
#include "settings/WindowPreferences.h"
#include "tests/support/WindowManagerDisplay.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>

namespace ale::test {
namespace {

// Drives the settings window through a real App whose decoder library, dialogs and decode area are
// test doubles, and compares its controls with one shared Settings object. A test first fills
// settings_, because the window reads it while opening; it then opens the window by the menu
// action, works the controls and closes it, which is when most values go back. A reference
// returned by open() is dead after close(), so results are read from settings_, the recorded
// library calls and the log counter. The layout tests instead walk the table of control
// specifications and compare each row with the widget built from it.
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
// The two ends of the 32-bit range, held as 64-bit values like the settings they are compared
// with. Window numbers beyond them are expected back as the nearer end.
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// The area the window's controls lie on, which scrolls in the window.
QWidget *contentOf(const WindowPreferences &w) {
    // Searches all descendants by object name and gives null if none has it; the callers use the
    // result unchecked, so the object name must stay as it is.
    return w.findChild<QWidget *>(QStringLiteral("WindowPreferencesContent"));
}

// Keeps the rows in popup order, so comparing two lists checks the order as well as the texts.
QStringList rowsOf(const QComboBox *popup) {
    QStringList rows;
    for (int row = 0; row < popup->count(); ++row)
        rows << popup->itemText(row);
    return rows;
}

// qobject_cast gives null for a widget of another class, which becomes false here. A kind without
// a case also gives false, so a new kind in the layout table fails the layout test until it is
// added.
bool isKind(QWidget *widget, ControlKind kind) {
    switch (kind) {
    case ControlKind::Label: return qobject_cast<QLabel *>(widget);
    case ControlKind::CheckBox: return qobject_cast<QCheckBox *>(widget);
    case ControlKind::TextField: return qobject_cast<QLineEdit *>(widget);
    case ControlKind::PopupMenu: return qobject_cast<QComboBox *>(widget);
    case ControlKind::PushButton: return qobject_cast<QPushButton *>(widget);
    case ControlKind::TabPanel: return qobject_cast<QTabWidget *>(widget);
    default: return false;
    }
}

// The caption a control shows as built; loading changes only LabelAutoLogFile's.
QString captionOf(QWidget *widget) {
    // Tries the classes that carry a caption in turn; anything else gives an empty string, which
    // is why the layout test leaves fields, popups and the tab panel out of its caption check.
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *box = qobject_cast<QCheckBox *>(widget))
        return box->text();
    if (auto *button = qobject_cast<QPushButton *>(widget))
        return button->text();
    return {};
}

// Used in failure messages only; the tab panel's rectangle would read "20,20 628x464".
std::string rectText(const QRect &rect) {
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height())
        .toStdString();
}

// What a control shows: a caption or check box its text from its left edge
// (the rest of its width is empty), any other control all of it.
QRect shownArea(const QWidget *control) {
    // boundedTo() takes the smaller of hint and real size in each direction: a label 200x20 with a
    // hint of 80x24 counts as 80x20. Without this, the blank end of a wide caption would be
    // reported as overlapping its neighbour.
    if (qobject_cast<const QLabel *>(control) || qobject_cast<const QCheckBox *>(control))
        return QRect(control->geometry().topLeft(), control->sizeHint().boundedTo(control->size()));
    return control->geometry();
}

// Fixture that wires one App and one settings window to the same Settings. gtest builds a new
// fixture for each test, so settings, recorded calls and the reopen counter start afresh, while
// the preferences file and the open window outlive a fixture unless removed here.
class PreferencesTest : public ::testing::Test {
protected:
    // Removes the preferences file first, so that values written by an earlier test cannot be read
    // by this one.
    void SetUp() override {
        QFile::remove(prefsFilePath());
        AppServices services;
        // The lambda captures the fixture and not the App, which does not exist yet; app_ is
        // looked up only when the menu action runs, after the assignment below.
        services.showWindowPreferences = [this] {
            // Hands the window its two closing actions: the real decoder push, which ends in the
            // fake library, and a plain counter in place of reopening a log.
            showWindowPreferences(settings_, dialogs_,
                                  {[this] { app_->Ale_Settings(); }, [this] { ++logReopens_; }});
        };
        app_ = std::make_unique<App>(services, settings_, dialogs_, lib_, area_);
    }
    void TearDown() override {
        // The window goes before the App because its closing action calls app_. A test may end
        // with the window open or already gone; deleting null does nothing.
        delete WindowPreferences::openWindow();
        app_.reset();
        QFile::remove(prefsFilePath());
    }

    // "Settings..." as the menu runs it.
    WindowPreferences &open() {
        // Opens by the menu action, so the path through AppServices is tested as well. If a window
        // is already open, that one is returned with its edits.
        EXPECT_TRUE(app_->_EditSettings_Action());
        WindowPreferences *window = WindowPreferences::openWindow();
        // A function returning a reference cannot use ASSERT, which needs a void return, so it
        // throws; gtest reports the exception as a failure of this test.
        if (!window)
            throw std::logic_error("no settings window");
        return *window;
    }
    // Closes the window as the user does; it is deleted at once.
    void close(WindowPreferences &window) {
        window.close();
        // Closing only schedules the deletion. Sending the DeferredDelete events carries it out
        // now, which a plain processEvents() call in a test without a running event loop would not
        // do. The caller's reference dangles from here on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Settings settings_;
    FakeDecoderLib lib_;
    FakeDialogs dialogs_;
    RecordingDecodeArea area_;
    std::unique_ptr<App> app_;
    int logReopens_ = 0;
};

TEST_F(PreferencesTest, OpensWithEveryControlAsLaidOut) {
    WindowPreferences &w = open();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Settings"));
    EXPECT_EQ(w.size(), QSize(668, 504));
    EXPECT_EQ(w.minimumSize(), QSize(64, 64));
    EXPECT_EQ(w.maximumSize(), QSize(32000, 32000));
    QTabWidget *tabs = w.TabPanel1();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("General"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Data Offsets"));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(tabs->geometry(), QRect(20, 20, 628, 464));

    // Filled while walking the table: the counts prove that no control is missing or doubled, and
    // focusOrder collects, by page, the controls that take the keyboard with their tab index.
    std::map<ControlKind, int> kinds;
    std::map<int, int> perPage;
    std::map<int, std::vector<std::pair<int, QWidget *>>> focusOrder;
    for (const ControlSpec &row : preferencesControls()) {
        SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.index));
        QWidget *control = findControl(&w, row.name, row.index);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(isKind(control, row.kind));
        ++kinds[row.kind];
        ++perPage[row.page];
        // Page 0 means the content area itself; pages 1 and 2 are tabs 0 and 1, hence the minus
        // one.
        EXPECT_EQ(control->parentWidget(), row.page == 0 ? contentOf(w) : tabs->widget(row.page - 1));
        // Positions in the table are relative to the window even for controls inside a tab, so the
        // control's corner is mapped up through its parents before comparing.
        EXPECT_EQ(control->mapTo(&w, QPoint()), row.rect.topLeft());
        // As wide as laid out, or as its text needs where that is wider.
        EXPECT_GE(control->width(), row.rect.width());
        // Growth is allowed only as far as the text needs: laid out 100 wide with a hint of 120, a
        // width from 100 to 120 passes; with a hint of 80, exactly 100 is required.
        EXPECT_LE(control->width(), std::max(row.rect.width(), control->sizeHint().width()));
        EXPECT_GE(control->height(), row.rect.height());
        // The log file label shows a stored path or "Not set" instead of its table text, and the
        // other excluded kinds have no caption.
        if (qstrcmp(row.name, "LabelAutoLogFile") != 0 && row.kind != ControlKind::TextField &&
            row.kind != ControlKind::PopupMenu && row.kind != ControlKind::TabPanel) {
            EXPECT_EQ(captionOf(control), QString::fromUtf8(row.text));
        }
        // An empty text marks a popup whose rows are filled in when the window opens; those are
        // compared with numberRows() further down.
        if (row.kind == ControlKind::PopupMenu && row.text[0] != '\0') {
            EXPECT_EQ(rowsOf(qobject_cast<QComboBox *>(control)), controlRows(row));
        }
        if (control->focusPolicy() != Qt::NoFocus)
            focusOrder[row.page].emplace_back(row.tabIndex, control);
    }
    // 67 controls: one tab panel, 31 labels, 17 text fields, 10 popups, 7 check boxes, one button.
    EXPECT_EQ(kinds[ControlKind::TabPanel], 1);
    EXPECT_EQ(kinds[ControlKind::Label], 31);
    EXPECT_EQ(kinds[ControlKind::TextField], 17);
    EXPECT_EQ(kinds[ControlKind::PopupMenu], 10);
    EXPECT_EQ(kinds[ControlKind::CheckBox], 7);
    EXPECT_EQ(kinds[ControlKind::PushButton], 1);
    EXPECT_EQ(perPage[kGeneralPage], 40);
    EXPECT_EQ(perPage[kDataOffsetsPage], 26);
    // Keyboard focus runs through each page's controls in tab order.
    for (auto &[page, order] : focusOrder) {
        // Sorts by tab index alone; comparing whole pairs would let pointer values decide between
        // equal indexes.
        std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        std::vector<QWidget *> expected;
        for (const auto &entry : order)
            expected.push_back(entry.second);
        // The focus chain is a ring that also holds widgets not in the table, so the walk keeps
        // only expected ones. It ends on returning to the start or once enough are found; a
        // control out of order then shows up at the wrong place in the list.
        std::vector<QWidget *> chain{expected.front()};
        for (QWidget *next = expected.front()->nextInFocusChain();
             next != expected.front() && chain.size() < expected.size(); next = next->nextInFocusChain()) {
            if (std::find(expected.begin(), expected.end(), next) != expected.end())
                chain.push_back(next);
        }
        EXPECT_EQ(chain, expected) << "page " << page;
    }

    // Spot checks in the controls' own words.
    EXPECT_EQ(w.Label7()->text(), QStringLiteral("SDR#"));
    EXPECT_EQ(w.TextField1(11)->mapTo(&w, QPoint()), QPoint(563, 67));
    EXPECT_EQ(w.TextField1(10)->mapTo(&w, QPoint()), QPoint(217, 397));
    EXPECT_EQ(rowsOf(w.PopupMenuMsgFormat()),
              (QStringList{"Space delimiter", "Tab delimiter (1)", "Tab delimiter (2)", "UDXF",
                           "Tab delimiter (3)"}));
    EXPECT_EQ(w.PopupMenuFileType()->itemText(7), QStringLiteral("SDR# Baseband Recorder"));
    // Rows given when the window opens.
    EXPECT_EQ(rowsOf(w.PopupMenuNumThreads()), numberRows(20));
    EXPECT_EQ(rowsOf(w.PopupMenuMinRxWords()), numberRows(100));
    EXPECT_EQ(rowsOf(w.PopupMenuEndOfTxDeadTime()), numberRows(10));
    EXPECT_EQ(rowsOf(w.PopupMenuFileWaitTime()), numberRows(10));

    // Widening moves nothing but the tab panel's right edge.
    w.resize(768, 604);
    // Lets the pending layout work run before the geometry is read. Both sides grew by 100, but
    // the panel only widens, from 628 to 728, and stays 464 high.
    QCoreApplication::processEvents();
    EXPECT_EQ(tabs->geometry(), QRect(20, 20, 728, 464));
    EXPECT_EQ(w.TextFieldUtcOffset()->mapTo(&w, QPoint()), QPoint(473, 284));
}

// The window opens whole on its screen; what the screen has no room for
// scrolls, so every control can still be reached. CTest runs this on the
// test screen and again on a 1366x768 screen at twice the scale.
TEST_F(PreferencesTest, OpensWholeOnItsScreen) {
    WindowPreferences &w = open();
    // frameGeometry() includes title bar and borders, which may be known only after the window has
    // been placed, so the wait has to come before the measuring.
    waitUntilPlaced(w);
    const QRect area = w.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(w.frameGeometry()))
        << w.frameGeometry().width() << "x" << w.frameGeometry().height() << " on " << area.width() << "x"
        << area.height();
    auto *scroll = w.findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    QWidget *content = contentOf(w);
    EXPECT_TRUE(content->rect().contains(w.TabPanel1()->geometry()));
    const QSize shown = scroll->viewport()->size();
    // The scroll range must be exactly what does not fit: content 504 high in a viewport 304 high
    // scrolls by 200, and content that fits gives 0. Less would leave controls out of reach.
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), std::max(0, content->height() - shown.height()));
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), std::max(0, content->width() - shown.width()));
}

// The same under a window manager, whose title bar and borders are known
// only once the window is framed.
TEST(PreferencesUnderAWindowManager, OpensWhole) {
    WindowManagerDisplay display(1366, 768);
    // A machine without the window manager skips the test instead of failing it, with the missing
    // part in the message.
    if (!display.installed())
        GTEST_SKIP() << display.missing().toStdString();
    // The test is named by a string, so renaming it has to be repeated here.
    expectPassesOnDisplay(display, QStringLiteral("PreferencesTest.OpensWholeOnItsScreen"));
}

// At the font sizes desktops give (Qt's own 9 pt, the usual 10 and 11 pt and
// a large 14 pt) every caption, check box and popup shows its text whole,
// no two controls of a page overlap and every control lies on its page.
TEST_F(PreferencesTest, EveryTextFitsAtTheDesktopsFontSize) {
    // The application font is shared by the whole process, so it is kept and put back at the end;
    // otherwise later tests would lay out at 14 pt.
    const QFont desktop = QApplication::font();
    for (const int points : {9, 11, 14}) {
        SCOPED_TRACE(std::to_string(points) + " pt");
        QFont font = desktop;
        font.setPointSize(points);
        // Set before opening, so the window is built with this font. It is closed at the end of
        // the round, since open() would otherwise return the one built for the previous size.
        QApplication::setFont(font);
        WindowPreferences &w = open();
        QCoreApplication::processEvents();
        QTabWidget *tabs = w.TabPanel1();
        // Beyond what the screen has room for, the controls scroll.
        EXPECT_TRUE(contentOf(w)->rect().contains(tabs->geometry()));
        // Grouped by parent because geometry() is relative to it: controls on different tabs may
        // share coordinates without ever being seen together.
        std::map<QWidget *, std::vector<QWidget *>> pages;
        for (const ControlSpec &row : preferencesControls()) {
            QWidget *control = findControl(&w, row.name, row.index);
            // The panel encloses the controls of its pages and would count as overlapping them.
            if (row.kind == ControlKind::TabPanel)
                continue;
            SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.index));
            const QSize hint = control->sizeHint();
            // A text field scrolls its contents and the log file label can hold a path of any
            // length, so neither has to be as wide as its hint.
            if (row.kind != ControlKind::TextField && qstrcmp(row.name, "LabelAutoLogFile") != 0) {
                EXPECT_GE(control->width(), hint.width());
            }
            EXPECT_GE(control->height(), hint.height());
            // A page not shown yet has no size of its own: each gets the one shown.
            EXPECT_TRUE(tabs->currentWidget()->rect().contains(control->geometry()))
                << rectText(control->geometry()) << " on " << rectText(tabs->currentWidget()->rect());
            pages[control->parentWidget()].push_back(control);
        }
        for (const auto &[page, controls] : pages) {
            for (std::size_t i = 0; i < controls.size(); ++i) {
                // Starting at i + 1 compares each pair once and no control with itself.
                for (std::size_t j = i + 1; j < controls.size(); ++j) {
                    EXPECT_FALSE(shownArea(controls[i]).intersects(shownArea(controls[j])))
                        << controls[i]->objectName().toStdString() << " and "
                        << controls[j]->objectName().toStdString();
                }
            }
        }
        close(w);
    }
    QApplication::setFont(desktop);
}

TEST_F(PreferencesTest, LoadsEverySettingIntoItsControl) {
    Settings &s = settings_;
    // Odd fields get negative values and even ones positive: field 1 holds -100, field 12 holds
    // 1200, and field 0 stays 0. Distinct values would reveal fields loaded in the wrong order.
    for (int i = 0; i < 13; ++i)
        s.prefsDataOffsets[i] = i % 2 ? -100 * i : 100 * i;
    s.prefsNumThreads = 4;
    // This popup does not store its row number: -3 shows as "Extremely Low", and the closing test
    // sees row 4 stored as 1.
    s.prefsFreqResolution = -3;
    s.prefsDataFeedDelay = 3;
    s.prefsAutoLog = true;
    s.prefsAutoLoggingFilePath = QStringLiteral("/data/logs/ale auto.txt");
    s.prefsFileType = 11;
    s.prefsPrintDupes = true;
    s.prefsMsgDisplayFormat = 3;
    s.prefsLoggingQTH = QStringLiteral("JO59");
    // Outside the popup's rows 1 to 10, so the last row, "10", is expected. The 0 on the next line
    // is likewise below its first row and shows as "1".
    s.prefsEndOfTxDeadTime = 25;
    s.prefsReqMinNumberOfWords = 0;
    s.prefsFileWaitTime = 4;
    s.prefsFftToneType = 5;
    s.prefsFftWindowType = 6;
    s.prefsBandwidthPercent = 37.5;
    s.prefsUtcOffset = -11;
    s.prefsDisplayInfoInDecodeArea = true;

    WindowPreferences &w = open();
    EXPECT_EQ(w.TextField1(0)->text(), QStringLiteral("0"));
    EXPECT_EQ(w.TextField1(1)->text(), QStringLiteral("-100"));
    EXPECT_EQ(w.TextField1(12)->text(), QStringLiteral("1200"));
    EXPECT_EQ(w.PopupMenuNumThreads()->currentText(), QStringLiteral("4"));
    EXPECT_EQ(w.PopupMenuFreqResolution()->currentText(), QStringLiteral("Extremely Low"));
    EXPECT_EQ(w.TextFieldDataFeedDelay()->text(), QStringLiteral("3"));
    EXPECT_TRUE(w.CheckBoxAutoLog()->isChecked());
    EXPECT_EQ(w.LabelAutoLogFile()->text(), s.prefsAutoLoggingFilePath);
    EXPECT_EQ(w.PopupMenuFileType()->currentText(), QStringLiteral("Elad"));
    EXPECT_TRUE(w.CheckBoxPrintDupes()->isChecked());
    EXPECT_FALSE(w.CheckBoxNeatFormatting()->isChecked());
    EXPECT_EQ(w.PopupMenuMsgFormat()->currentText(), QStringLiteral("UDXF"));
    EXPECT_EQ(w.TextFieldQTH()->text(), QStringLiteral("JO59"));
    EXPECT_EQ(w.PopupMenuEndOfTxDeadTime()->currentText(), QStringLiteral("10"));
    EXPECT_EQ(w.PopupMenuMinRxWords()->currentText(), QStringLiteral("1"));
    EXPECT_EQ(w.PopupMenuFileWaitTime()->currentText(), QStringLiteral("4"));
    EXPECT_EQ(w.PopupMenuFftToneType()->currentText(), QStringLiteral("Range"));
    EXPECT_EQ(w.PopupMenuFftWindowType()->currentText(), QStringLiteral("Smoothing 7"));
    EXPECT_EQ(w.TextFieldBandwidthPercent()->text(), QStringLiteral("37.5"));
    EXPECT_EQ(w.TextFieldUtcOffset()->text(), QStringLiteral("-11"));
    EXPECT_TRUE(w.CheckBoxDisplayDecodingInfo()->isChecked());
    // Loading writes nothing and applies nothing.
    EXPECT_TRUE(lib_.calls.empty());
    // The log is reopened on closing, so opening alone must leave the counter at zero.
    EXPECT_EQ(logReopens_, 0);
}

TEST_F(PreferencesTest, QthControlsAreShownOnlyForUdxfFromTheStart) {
    for (const int64_t format : {0, 1, 3, 4}) {
        settings_.prefsMsgDisplayFormat = format;
        settings_.prefsLoggingQTH = QStringLiteral("IO91");
        WindowPreferences &w = open();
        // isHidden() tells whether the control itself was hidden, whereas isVisible() would also
        // be false because of a parent that is not showing.
        EXPECT_EQ(!w.LabelQTH()->isHidden(), format == 3) << format;
        EXPECT_EQ(!w.TextFieldQTH()->isHidden(), format == 3) << format;
        // For format 3 this changes nothing and sends no change signal, so the controls must
        // already be shown by loading; for the others it tests the reaction to a change.
        w.PopupMenuMsgFormat()->setCurrentIndex(3);
        EXPECT_FALSE(w.LabelQTH()->isHidden());
        EXPECT_FALSE(w.TextFieldQTH()->isHidden());
        w.PopupMenuMsgFormat()->setCurrentIndex(4);
        EXPECT_TRUE(w.LabelQTH()->isHidden());
        EXPECT_TRUE(w.TextFieldQTH()->isHidden());
        // Hiding the field must not clear it, as closing stores its text whatever the format is.
        EXPECT_EQ(w.TextFieldQTH()->text(), QStringLiteral("IO91"));
        close(w);
    }
}

TEST_F(PreferencesTest, ClosingStoresEveryControlPushesTheDecoderSettingsAndReopensTheLog) {
    app_->ReadPrefs(); // as start-up does: a quit writes the preferences only after a run read them
    Settings &s = settings_;
    // The window has fields for offsets 0 to 12 only, so entry 13 must come through the closing
    // untouched.
    s.prefsDataOffsets[13] = 77;
    s.prefsDebugDecodes = true;
    WindowPreferences &w = open();
    for (int i = 0; i < 13; ++i)
        w.TextField1(i)->setText(QString::number(-1000 - i));
    // Popups that count from 1 store row plus one: row 6 here becomes 7 threads, row 11 below 12
    // words and row 8 a file wait time of 9. File type, message format and the FFT popups store
    // the row number itself.
    w.PopupMenuNumThreads()->setCurrentIndex(6);
    w.PopupMenuFreqResolution()->setCurrentIndex(4);
    w.TextFieldDataFeedDelay()->setText(QStringLiteral("25"));
    w.CheckBoxAutoLog()->setChecked(true);
    w.PopupMenuFileType()->setCurrentIndex(10);
    w.CheckBoxParseAleWordsOnly()->setChecked(true);
    w.CheckBoxPrintDupes()->setChecked(true);
    w.PopupMenuMsgFormat()->setCurrentIndex(2);
    w.CheckBoxNeatFormatting()->setChecked(true);
    w.TextFieldQTH()->setText(QStringLiteral("JN58td"));
    w.PopupMenuEndOfTxDeadTime()->setCurrentIndex(6);
    w.PopupMenuMinRxWords()->setCurrentIndex(11);
    w.PopupMenuLookupCallsigns()->setCurrentIndex(2);
    w.PopupMenuFftToneType()->setCurrentIndex(4);
    w.PopupMenuFileWaitTime()->setCurrentIndex(8);
    w.CheckBoxDeleteAfterProcessing()->setChecked(true);
    w.PopupMenuFftWindowType()->setCurrentIndex(5);
    w.TextFieldBandwidthPercent()->setText(QStringLiteral("62.5"));
    w.CheckBoxRejectIncompleteMessages()->setChecked(true);
    w.TextFieldUtcOffset()->setText(QStringLiteral("-7"));
    w.CheckBoxDisplayDecodingInfo()->setChecked(true);
    // Edits stay in the controls until the window closes.
    EXPECT_EQ(s.prefsUtcOffset, 0);
    close(w);
    // The pointer to the open window must be cleared, or the next "Settings..." would return a
    // deleted window.
    EXPECT_EQ(WindowPreferences::openWindow(), nullptr);

    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(s.prefsDataOffsets[i], -1000 - i);
    EXPECT_EQ(s.prefsDataOffsets[13], 77);
    EXPECT_EQ(s.prefsNumThreads, 7);
    EXPECT_EQ(s.prefsFreqResolution, 1);
    EXPECT_EQ(s.prefsDataFeedDelay, 25);
    EXPECT_TRUE(s.prefsAutoLog);
    EXPECT_EQ(s.prefsFileType, 10);
    EXPECT_TRUE(s.prefsParseAleWordsOnly);
    EXPECT_TRUE(s.prefsPrintDupes);
    EXPECT_EQ(s.prefsMsgDisplayFormat, 2);
    EXPECT_TRUE(s.prefsNeatFormatting);
    EXPECT_EQ(s.prefsLoggingQTH, QStringLiteral("JN58td"));
    EXPECT_EQ(s.prefsEndOfTxDeadTime, 7);
    EXPECT_EQ(s.prefsReqMinNumberOfWords, 12);
    EXPECT_EQ(s.prefsLookupCallsigns, 2);
    EXPECT_EQ(s.prefsFftToneType, 4);
    EXPECT_EQ(s.prefsFileWaitTime, 9);
    EXPECT_TRUE(s.prefsDeleteAfterProcessing);
    EXPECT_EQ(s.prefsFftWindowType, 5);
    EXPECT_EQ(s.prefsBandwidthPercent, 62.5);
    EXPECT_TRUE(s.prefsRejectIncompleteMessages);
    EXPECT_EQ(s.prefsUtcOffset, -7);
    EXPECT_TRUE(s.prefsDisplayInfoInDecodeArea);
    // An ASSERT, since the next line reads the first recorded call. Comparing the whole list also
    // proves that closing made exactly one library call.
    ASSERT_EQ(lib_.callNames(), (std::vector<std::string>{"ale_harrow_settings"}));
    EXPECT_EQ(lib_.calls[0].ints, (std::vector<int64_t>{1, 1, 4}));
    EXPECT_EQ(logReopens_, 1);

    // The quit writes what the window stored.
    EXPECT_FALSE(app_->Event_CancelClose());
    // A second Settings object filled from the file, so the checks below cannot pass on values
    // that are merely still in memory.
    Settings reread;
    readPrefs(reread, prefsFilePath());
    EXPECT_EQ(reread.prefsDataOffsets, s.prefsDataOffsets);
    EXPECT_EQ(reread.prefsUtcOffset, -7);
    EXPECT_EQ(reread.prefsLoggingQTH, QStringLiteral("JN58td"));
    EXPECT_EQ(reread.prefsBandwidthPercent, 62.5);
    EXPECT_EQ(reread.prefsFileWaitTime, 9);
    EXPECT_TRUE(reread.prefsDisplayInfoInDecodeArea);
    EXPECT_TRUE(reread.prefsDeleteAfterProcessing);
}

TEST_F(PreferencesTest, ExtremeStoredValuesSurviveOpeningAndClosingUnchanged) {
    Settings &s = settings_;
    // Popup values that no row shows.
    s.prefsNumThreads = 0;
    // Closing must keep a stored value that has no row, rather than replace it by whatever the
    // popup happens to show.
    s.prefsFreqResolution = 9;
    s.prefsFileType = 99;
    s.prefsMsgDisplayFormat = -1;
    s.prefsLookupCallsigns = 7;
    s.prefsFftToneType = 6;
    s.prefsFftWindowType = -3;
    // Covers the whole array, not just the 13 offsets with fields, with both ends of the 32-bit
    // range in turn.
    for (int i = 0; i < Settings::kDataOffsetCount; ++i)
        s.prefsDataOffsets[i] = i % 2 ? kInt32Min : kInt32Max;
    s.prefsDataOffsets[100] = std::numeric_limits<int64_t>::min(); // never shown
    s.prefsDataFeedDelay = kInt32Max;
    s.prefsUtcOffset = kInt32Min;
    // Needs 17 significant digits to come back as the same double; text with fewer would fail the
    // exact comparison below.
    s.prefsBandwidthPercent = 33.333333333333336;
    // This and the next two values sit on the last, last and first row of their popups, where an
    // error of one would show.
    s.prefsEndOfTxDeadTime = 10;
    s.prefsReqMinNumberOfWords = 100;
    s.prefsFileWaitTime = 1;
    s.prefsAutoLoggingFilePath = QStringLiteral("/tmp/Wörter und Zeichen/log (1).txt");
    // The spaces at both ends must not be trimmed, and the field is hidden here because the format
    // is not 3, yet its text has to survive.
    s.prefsLoggingQTH = QStringLiteral("  Über 50°N  ");
    // A copy taken before the first opening; the comparison after two rounds covers whole Settings
    // objects, including values without a control. The second round would reveal a value that
    // drifts each time it is stored.
    const Settings before = s;

    for (int round = 0; round < 2; ++round)
        close(open());
    EXPECT_EQ(settings_, before);

    // Values the preferences file cannot hold come back within its range.
    s.prefsUtcOffset = std::numeric_limits<int64_t>::max();
    s.prefsDataOffsets[5] = std::numeric_limits<int64_t>::min();
    // The delay has a lower end of its own: -1 comes back as 0, while the other number fields may
    // go down to the 32-bit minimum.
    s.prefsDataFeedDelay = -1;
    close(open());
    EXPECT_EQ(s.prefsUtcOffset, kInt32Max);
    EXPECT_EQ(s.prefsDataOffsets[5], kInt32Min);
    EXPECT_EQ(s.prefsDataFeedDelay, 0);
    // Must stop at 2147483647. Cutting it to 32 bits would give 705032704, a believable but wrong
    // delay.
    s.prefsDataFeedDelay = 5'000'000'000;
    close(open());
    EXPECT_EQ(s.prefsDataFeedDelay, kInt32Max);
}

// Numbers longer than their narrow fields show their first digits.
TEST_F(PreferencesTest, NumberFieldsShowTheStartOfLongNumbers) {
    Settings &s = settings_;
    for (int i = 0; i < 13; ++i)
        s.prefsDataOffsets[i] = kInt32Min;
    s.prefsDataFeedDelay = kInt32Max;
    s.prefsUtcOffset = kInt32Min;
    s.prefsBandwidthPercent = 33.333333333333336;
    WindowPreferences &w = open();
    std::vector<QLineEdit *> fields{w.TextFieldDataFeedDelay(), w.TextFieldUtcOffset(),
                                    w.TextFieldBandwidthPercent()};
    for (int i = 0; i < 13; ++i)
        fields.push_back(w.TextField1(i));
    for (QLineEdit *field : fields) {
        // Makes sure the text is really long, since the cursor check proves little on a short one:
        // the shortest here, 2147483647, has ten characters.
        EXPECT_GT(field->text().size(), 9) << field->objectName().toStdString();
        // A line edit scrolls to keep its cursor in view and setText() leaves the cursor at the
        // end, so the first digits show only if the cursor was moved back to the start.
        EXPECT_EQ(field->cursorPosition(), 0) << field->objectName().toStdString();
    }
}

// Escape and Ctrl+W close the window the way its close button does: the
// values are stored and applied.
TEST_F(PreferencesTest, EscapeAndCtrlWCloseTheWindowAndStoreItsValues) {
    const QKeyCombination keys[] = {QKeyCombination(Qt::Key_Escape),
                                    QKeyCombination(Qt::ControlModifier, Qt::Key_W)};
    // Counts the rounds and is also the typed value, so it serves as the expected offset and the
    // expected number of log reopenings: 1 and 1, then 2 and 2.
    int64_t typed = 0;
    for (const QKeyCombination key : keys) {
        SCOPED_TRACE(key.toCombined());
        WindowPreferences &w = open();
        // Keyboard focus and shortcuts need an active window, so the key is not sent before this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        QLineEdit *field = w.TextFieldUtcOffset();
        field->setFocus();
        field->setText(QString::number(++typed));
        // Becomes null when the window is deleted, which can be checked without touching the dead
        // reference.
        QPointer<WindowPreferences> window(&w);
        // Sent to the focused field, not to the window, so the test also proves that the line edit
        // does not swallow the key.
        QTest::keyClick(field, key.key(), key.keyboardModifiers());
        // Only carries out the pending deletion; the fixture's close() would hide a key that
        // failed to close the window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(settings_.prefsUtcOffset, typed);
        EXPECT_EQ(logReopens_, typed);
    }
}

TEST_F(PreferencesTest, OneWindowAtATimeKeepsItsEditsUntilClosed) {
    settings_.prefsUtcOffset = 2;
    WindowPreferences &first = open();
    first.TextFieldUtcOffset()->setText(QStringLiteral("5"));
    // Opening again must not reload the controls: the field keeps the typed 5 while the setting is
    // still 2.
    WindowPreferences &again = open();
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(again.TextFieldUtcOffset()->text(), QStringLiteral("5"));
    EXPECT_EQ(settings_.prefsUtcOffset, 2);

    QPointer<WindowPreferences> closed(&first);
    close(first);
    EXPECT_TRUE(closed.isNull());
    // A new window this time, so the 5 it shows has come from the settings and not from the old
    // control.
    WindowPreferences &next = open();
    EXPECT_EQ(next.TextFieldUtcOffset()->text(), QStringLiteral("5"));
    EXPECT_EQ(settings_.prefsUtcOffset, 5);

    // Closing from the program (at quit) stores as well.
    next.TextFieldUtcOffset()->setText(QStringLiteral("-3"));
    // Another way to close than the fixture's close(); openWindow() must be null straight
    // afterwards, without deferred events being sent by the test.
    closeWindowPreferences();
    EXPECT_EQ(settings_.prefsUtcOffset, -3);
    EXPECT_EQ(WindowPreferences::openWindow(), nullptr);
}

TEST_F(PreferencesTest, SetFileStoresTheChosenPathAtOnceAndCancelChangesNothing) {
    WindowPreferences &w = open();
    EXPECT_EQ(w.LabelAutoLogFile()->text(), QStringLiteral("Not set"));
    w.PushButtonSetAutoLogFile()->click(); // cancelled
    EXPECT_EQ(w.LabelAutoLogFile()->text(), QStringLiteral("Not set"));
    EXPECT_TRUE(settings_.prefsAutoLoggingFilePath.isEmpty());

    // Used up in order by the two clicks below, so the second path has to replace the first. The
    // click above found no answer and counted as a cancel.
    dialogs_.saveFileAnswers = {QStringLiteral("/tmp/first.txt"), QStringLiteral("/tmp/second log.txt")};
    w.PushButtonSetAutoLogFile()->click();
    w.PushButtonSetAutoLogFile()->click();
    EXPECT_EQ(settings_.prefsAutoLoggingFilePath, QStringLiteral("/tmp/second log.txt"));
    EXPECT_EQ(w.LabelAutoLogFile()->text(), QStringLiteral("/tmp/second log.txt"));
    // The cancelled click also opened the dialog, so one cancel and two choices make three.
    EXPECT_EQ(dialogs_.calls.count(QStringLiteral("saveFile: Select auto save decodes file")), 3);

    // A name typed without a suffix gets ".txt", as "Start Logging..." gives it.
    QTemporaryDir dir;
    // A new temporary folder makes sure that no "auto.txt" exists there yet. The expected path is
    // turned to native separators because filePath() gives forward slashes.
    dialogs_.saveFileAnswers = {dir.filePath(QStringLiteral("auto"))};
    w.PushButtonSetAutoLogFile()->click();
    EXPECT_EQ(settings_.prefsAutoLoggingFilePath,
              QDir::toNativeSeparators(dir.filePath(QStringLiteral("auto.txt"))));
    // Choosing a file neither switches automatic logging on nor reopens the log; the switch is the
    // check box's, and reopening waits for the window to close.
    EXPECT_FALSE(w.CheckBoxAutoLog()->isChecked());
    EXPECT_FALSE(settings_.prefsAutoLog);
    EXPECT_EQ(logReopens_, 0);
}

} // namespace
} // namespace ale::test
