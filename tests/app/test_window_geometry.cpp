#include "app/WindowGeometry.h"

#include <QWidget>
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
        // Sizes are held to the screens' extent, as positions are.
        {"larger than screens", {10, 50, 5000, 4000}, kOneScreen, false, 10, 50, 1920, 1080},
        {"largest width", {10, 50, 2147483647, 600}, kOneScreen, false, 10, 50, 1920, 600},
        {"screen-sized", {0, 50, 1920, 1080}, kOneScreen, false, 0, 50, 1920, 1080},
        {"across two screens", {10, 50, 3200, 1024}, kSideBySide, false, 10, 50, 3200, 1024},
        {"wider than two screens", {10, 50, 3201, 1200}, kSideBySide, false, 10, 50, 3200, 1080},
        {"taller than stacked screens", {10, -1000, 800, 3000}, kAbove, false, 10, kKeep, 800, 2160},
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

// A saved size larger than the screens opens a window the screens' size,
// and that size replaces the saved one.
TEST(WindowGeometry, ASizeHeldToTheScreensIsSavedAsHeld) {
    const std::vector<Frame> screens = screenFrames();
    ASSERT_FALSE(screens.empty());
    int64_t x = 10, y = 50, w = 2147483647, h = 300;
    QWidget window;
    WindowFrameKeeper keeper(&window, SavedFrameRef{&x, &y, &w, &h});
    keeper.SetOurPositionFromSaved();
    window.show();
    EXPECT_LE(window.width(), screens.front().width);
    EXPECT_EQ(w, screens.front().width);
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
