#include "app/WindowGeometry.h"
#include "tests/support/WindowManagerDisplay.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>

using namespace ale;

namespace {

const std::vector<Frame> kOneScreen{{0, 0, 1920, 1080}};
const std::vector<Frame> kSideBySide{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
const std::vector<Frame> kUneven{{0, 0, 1920, 1080}, {1920, 0, 1280, 800}};
const std::vector<Frame> kAbove{{0, 0, 1920, 1080}, {0, -1080, 1920, 1080}};
const std::vector<Frame> kLeft{{0, 0, 1920, 1080}, {-1280, 0, 1280, 1024}};

struct Case {
    const char *what;
    Frame saved;
    std::vector<Frame> screens;
    bool nothingSaved;
    std::optional<int64_t> left, top, width, height;
};

const std::optional<int64_t> kKeep;

} // namespace

TEST(WindowGeometry, RestoreRule) {
    const Case cases[] = {
        {"nothing saved", {10, 50, 0, 500}, kOneScreen, true, kKeep, kKeep, kKeep, kKeep},
        {"nothing saved, height", {10, 50, 500, 0}, kOneScreen, true, kKeep, kKeep, kKeep, kKeep},
        {"right limit", {1820, 100, 800, 600}, kOneScreen, false, 1820, 100, 800, 600},
        {"past right limit", {1821, 100, 800, 600}, kOneScreen, false, kKeep, kKeep, kKeep, kKeep},
        {"left limit", {-100, 100, 800, 600}, kOneScreen, false, -100, 100, 800, 600},
        {"past left limit", {-101, 100, 800, 600}, kOneScreen, false, kKeep, kKeep, kKeep, kKeep},
        {"bottom limit", {0, 980, 800, 600}, kOneScreen, false, 0, 980, 800, 600},
        {"past bottom", {0, 981, 800, 600}, kOneScreen, false, kKeep, kKeep, kKeep, kKeep},
        {"top -100 passes, not applied", {0, -100, 800, 600}, kOneScreen, false, 0, kKeep, 800, 600},
        {"top below 40", {300, 20, 900, 700}, kOneScreen, false, 300, kKeep, 900, 700},
        {"narrow", {300, 100, 80, 500}, kOneScreen, false, 300, 100, kKeep, 500},
        {"low", {300, 100, 500, 100}, kOneScreen, false, 300, 100, 500, kKeep},
        {"second screen", {2500, 100, 800, 600}, kSideBySide, false, 2500, 100, 800, 600},
        {"second screen gone", {2500, 100, 800, 600}, kOneScreen, false, kKeep, kKeep, kKeep, kKeep},
        {"screen above", {100, -500, 800, 600}, kAbove, false, 100, kKeep, 800, 600},
        {"screen left", {-1000, 100, 800, 600}, kLeft, false, -1000, 100, 800, 600},
        {"gap in the union", {2500, 900, 800, 600}, kUneven, false, 2500, 900, 800, 600},
        // The saved size is what is applied; restoreFrames holds it to the
        // screen the window opens on (below).
        {"larger than screens", {10, 50, 5000, 4000}, kOneScreen, false, 10, 50, 5000, 4000},
        {"largest width", {10, 50, 2147483647, 600}, kOneScreen, false, 10, 50, 2147483647, 600},
        {"screen-sized", {0, 50, 1920, 1080}, kOneScreen, false, 0, 50, 1920, 1080},
        {"no screens", {0, 40, 500, 500}, {}, false, kKeep, kKeep, kKeep, kKeep},
    };
    for (const Case &c : cases) {
        const RestorePlan plan = planRestore(c.saved, c.screens);
        EXPECT_EQ(plan.nothingSaved, c.nothingSaved) << c.what;
        EXPECT_EQ(plan.left, c.left) << c.what;
        EXPECT_EQ(plan.top, c.top) << c.what;
        EXPECT_EQ(plan.width, c.width) << c.what;
        EXPECT_EQ(plan.height, c.height) << c.what;
    }
}

// Every window opens whole on the screen it opens on: the saved frame, or
// the frame it was created with, is held to the room that screen has, and
// the saved frame never keeps a size no screen can show.
TEST(WindowGeometry, EveryWindowOpensWholeOnItsScreen) {
    const std::vector<Frame> laptop{{0, 0, 1366, 768}};
    const std::vector<Frame> scaled{{0, 0, 683, 384}};      // the laptop at twice the scale
    const std::vector<Frame> panelled{{0, 27, 1920, 1053}}; // kOneScreen with a panel along the top
    const FrameMargins titled{1, 30, 1, 1};
    const Frame created{0, 0, 1000, 640};
    constexpr int64_t kLargest = 2147483647;
    struct FitCase {
        const char *what;
        Frame saved;
        std::vector<Frame> screens;
        Frame window; // where the window opens
        Frame kept;   // the saved frame afterwards
        FrameMargins margins{};
        std::vector<Frame> areas{}; // the screens' available areas; none: their bounds
    };
    const FitCase cases[] = {
        // Frames that fit are left as they are.
        {"fits", {300, 100, 800, 600}, kOneScreen, {300, 100, 800, 600}, {300, 100, 800, 600}},
        {"fits with its title bar",
         {300, 100, 800, 600},
         kOneScreen,
         {300, 100, 800, 600},
         {300, 100, 800, 600},
         titled},
        {"screen-sized", {0, 50, 1920, 1030}, kOneScreen, {0, 50, 1920, 1030}, {0, 50, 1920, 1030}},
        {"second screen", {2300, 100, 800, 600}, kSideBySide, {2300, 100, 800, 600}, {2300, 100, 800, 600}},
        // A size is held to the room its screen has, and the window moved whole onto it.
        {"largest width", {100, 50, kLargest, 600}, laptop, {0, 50, 1366, 600}, {0, 50, 1366, 600}},
        {"largest height", {100, 50, 800, kLargest}, laptop, {100, 0, 800, 768}, {100, 0, 800, 768}},
        {"larger than the screen", {10, 50, 5000, 4000}, kOneScreen, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
        {"past the right edge",
         {1820, 100, 800, 600},
         kOneScreen,
         {1120, 100, 800, 600},
         {1120, 100, 800, 600}},
        {"past the bottom edge",
         {300, 980, 800, 600},
         kOneScreen,
         {300, 480, 800, 600},
         {300, 480, 800, 600}},
        {"left of the screen", {-100, 100, 800, 600}, kOneScreen, {0, 100, 800, 600}, {0, 100, 800, 600}},
        {"title bar and borders",
         {100, 50, 2000, 2000},
         laptop,
         {0, 0, 1364, 737},
         {0, 0, 1364, 737},
         titled},
        {"under a panel",
         {300, 100, 800, 1080},
         kOneScreen,
         {300, 27, 800, 1053},
         {300, 27, 800, 1053},
         {},
         panelled},
        {"its own screen, not the union",
         {1800, 100, 3000, 600},
         kSideBySide,
         {0, 100, 1920, 600},
         {0, 100, 1920, 600}},
        {"on the second screen",
         {2500, 100, 3000, 2000},
         kSideBySide,
         {1920, 0, 1280, 1024},
         {1920, 0, 1280, 1024}},
        {"in the gap of the union",
         {2500, 900, 800, 600},
         kUneven,
         {2400, 200, 800, 600},
         {2400, 200, 800, 600}},
        // A top below 40 is not applied: the window keeps its own, and the saved one stays.
        {"top not applied", {300, 20, 900, 2000}, laptop, {300, 0, 900, 768}, {300, 20, 900, 768}},
        // Nothing saved: the created frame, its size held, is saved.
        {"first start", {0, 0, 0, 0}, laptop, {0, 0, 1000, 640}, {0, 0, 1000, 640}},
        {"first start at scale 2", {0, 0, 0, 0}, scaled, {0, 0, 683, 384}, {0, 0, 683, 384}},
        {"first start with a title bar", {0, 0, 0, 0}, scaled, {0, 0, 681, 353}, {0, 0, 681, 353}, titled},
        // Rejected: the window keeps its created place; the saved place stays for its
        // screen's return, and a size no screen can show is held to the largest screen.
        {"rejected", {5000, 100, 640, 480}, laptop, {0, 0, 1000, 640}, {5000, 100, 640, 480}},
        {"rejected, largest size",
         {5000, 100, kLargest, kLargest},
         kSideBySide,
         {0, 0, 1000, 640},
         {5000, 100, 1920, 1080}},
        {"rejected at scale 2", {5000, 100, 640, 480}, scaled, {0, 0, 683, 384}, {5000, 100, 640, 384}},
    };
    for (const FitCase &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Frame> &areas = c.areas.empty() ? c.screens : c.areas;
        const RestoredFrames restored = restoreFrames(c.saved, created, c.margins, c.screens, areas, false);
        EXPECT_EQ(restored.window, c.window);
        EXPECT_EQ(restored.saved, c.kept);
        // Whatever the case, the outer frame lies on one screen's area.
        const Frame &w = restored.window;
        const int64_t right = w.left + w.width + c.margins.left + c.margins.right;
        const int64_t bottom = w.top + w.height + c.margins.top + c.margins.bottom;
        EXPECT_TRUE(std::any_of(areas.begin(), areas.end(), [&](const Frame &a) {
            return w.left >= a.left && w.top >= a.top && right <= a.left + a.width &&
                   bottom <= a.top + a.height;
        }));
    }
    EXPECT_EQ(fitOnScreen({100, 50, kLargest, 600}, {}, {}), (Frame{100, 50, kLargest, 600}));
}

// Once the window system has placed a shown window and framed it, the same
// rule runs again with the frame's margins (here openbox's title bar and
// borders) and the place the window was given: the window is held whole on
// its screen, moved no further than that takes.
TEST(WindowGeometry, HeldWholeWherePlacedOnceFramed) {
    const std::vector<Frame> laptop{{0, 0, 1366, 768}};
    const std::vector<Frame> scaled{{0, 0, 683, 384}}; // the laptop at twice the scale
    const FrameMargins openbox{1, 20, 1, 5};
    const FrameMargins openboxScaled{1, 10, 1, 3};
    constexpr int64_t kLargest = 2147483647;
    struct PlacedCase {
        const char *what;
        Frame saved;
        Frame placed; // the window's frame as placed, before its margins were known
        std::vector<Frame> screens;
        FrameMargins margins;
        Frame window; // where the window is put
        Frame kept;   // the saved frame afterwards
    };
    const PlacedCase cases[] = {
        {"fits",
         {300, 100, 800, 600},
         {300, 100, 800, 600},
         laptop,
         openbox,
         {300, 100, 800, 600},
         {300, 100, 800, 600}},
        {"at the bottom edge",
         {300, 168, 800, 600},
         {300, 168, 800, 600},
         laptop,
         openbox,
         {300, 143, 800, 600},
         {300, 143, 800, 600}},
        {"larger than the screen",
         {10, 50, 1600, 900},
         {0, 0, 1366, 768},
         laptop,
         openbox,
         {0, 0, 1364, 743},
         {0, 0, 1364, 743}},
        {"largest size",
         {100, 50, kLargest, kLargest},
         {0, 0, 1366, 768},
         laptop,
         openbox,
         {0, 0, 1364, 743},
         {0, 0, 1364, 743}},
        {"first start at scale 2",
         {0, 0, 0, 0},
         {20, 10, 600, 384},
         scaled,
         openboxScaled,
         {20, 0, 600, 371},
         {20, 0, 600, 371}},
        {"first start placed whole",
         {0, 0, 0, 0},
         {383, 67, 600, 400},
         laptop,
         openbox,
         {383, 67, 600, 400},
         {383, 67, 600, 400}},
        // The window is held where the window manager put it; the saved
        // place stays for its screen's return.
        {"saved on a screen that is gone",
         {5000, 100, 640, 480},
         {400, 300, 640, 480},
         laptop,
         openbox,
         {400, 263, 640, 480},
         {5000, 100, 640, 480}},
    };
    for (const PlacedCase &c : cases) {
        SCOPED_TRACE(c.what);
        const RestoredFrames restored =
            restoreFrames(c.saved, c.placed, c.margins, c.screens, c.screens, true);
        EXPECT_EQ(restored.window, c.window);
        EXPECT_EQ(restored.saved, c.kept);
    }
}

TEST(WindowGeometry, KeeperStoresOnlyAfterTheRestore) {
    int64_t x = 0, y = 0, w = 0, h = 0;
    QWidget window;
    window.resize(400, 300);
    WindowFrameKeeper keeper(&window, SavedFrameRef{&x, &y, &w, &h});
    window.show();
    window.resize(420, 320); // before the restore: not stored
    EXPECT_EQ(w, 0);
    keeper.SetOurPositionFromSaved(); // nothing saved: the current frame is copied
    EXPECT_EQ(w, 420);
    EXPECT_EQ(h, 320);
    window.resize(500, 350);
    EXPECT_EQ(w, 500);
    EXPECT_EQ(h, 350);
}

// A saved size larger than the screen opens a window whole on the screen,
// title bar and borders included, and that frame replaces the saved one.
TEST(WindowGeometry, ASizeHeldToTheScreensIsSavedAsHeld) {
    const std::vector<Frame> screens = screenFrames();
    ASSERT_FALSE(screens.empty());
    int64_t x = 10, y = 50, w = 2147483647, h = 300;
    QWidget window;
    WindowFrameKeeper keeper(&window, SavedFrameRef{&x, &y, &w, &h});
    keeper.SetOurPositionFromSaved();
    window.show();
    EXPECT_LE(window.width(), screens.front().width);
    EXPECT_TRUE(window.screen()->availableGeometry().contains(window.frameGeometry()));
    EXPECT_EQ((Frame{x, y, w, h}), (Frame{window.x(), window.y(), window.width(), window.height()}));
    EXPECT_EQ(h, 300);
}

// A frame saved on a screen that is not attached now is left alone by the
// restore, and the first show does not overwrite it: the window returns
// there once that screen is back.
TEST(WindowGeometry, FirstShowKeepsARejectedSavedFrame) {
    const Frame away{-40000, 20000, 640, 480};
    int64_t x = away.left, y = away.top, w = away.width, h = away.height;
    QWidget window;
    window.resize(400, 300);
    WindowFrameKeeper keeper(&window, SavedFrameRef{&x, &y, &w, &h});
    keeper.SetOurPositionFromSaved();
    window.show();
    EXPECT_EQ((Frame{x, y, w, h}), away);
    window.move(30, 40); // the user's move is kept
    window.resize(500, 350);
    EXPECT_EQ((Frame{x, y, w, h}), (Frame{30, 40, 500, 350}));
}

// Under a window manager the title bar and borders are known only once the
// shown window is framed: then the window is held whole on its screen with
// them, a window that fits stays where it was saved, and a place saved on a
// screen that is gone is kept for its return (the window manager's place is
// not stored). The test below runs it under one.
TEST(WindowGeometry, HeldWholeOnItsScreenOnceFramed) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP()
            << "needs a window manager: WindowGeometryUnderAWindowManager.HeldWholeOnItsScreen runs it "
               "under one";
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const int64_t left = area.left() + area.width() / 8, width = area.width() / 2, height = area.height() / 2;
    constexpr int64_t kLargest = 2147483647;
    const Frame away{-40000, 20000, 320, 200};
    const struct {
        const char *what;
        Frame saved;
        bool stays; // the window opens at the saved frame, unmoved
    } cases[] = {
        {"fits", {left, area.top() + area.height() / 8, width, height}, true},
        {"at the bottom edge", {left, area.bottom() + 1 - height, width, height}, false},
        {"larger than the screen", {10, 50, 2 * area.width(), 2 * area.height()}, false},
        {"largest size", {100, 50, kLargest, kLargest}, false},
        {"saved on a screen that is gone", away, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int64_t x = c.saved.left, y = c.saved.top, w = c.saved.width, h = c.saved.height;
        QWidget window;
        window.resize(500, 400);
        WindowFrameKeeper keeper(&window, SavedFrameRef{&x, &y, &w, &h});
        keeper.SetOurPositionFromSaved();
        window.show();
        test::waitUntilPlaced(window);
        const QRect frame = window.frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height() << " on " << area.width() << "x" << area.height();
        const Frame shown{window.x(), window.y(), window.width(), window.height()};
        if (c.stays) {
            EXPECT_EQ(shown, c.saved);
        }
        // The saved frame follows the window, but for a place on no screen.
        EXPECT_EQ((Frame{x, y, w, h}), c.saved == away ? away : shown);
    }
}

TEST(WindowGeometryUnderAWindowManager, HeldWholeOnItsScreen) {
    test::WindowManagerDisplay display(1366, 768);
    if (!display.installed())
        GTEST_SKIP() << display.missing().toStdString();
    test::expectPassesOnDisplay(display, QStringLiteral("WindowGeometry.HeldWholeOnItsScreenOnceFramed"));
}
