#pragma once
// Saved window frames: the restore rule that puts a window back where the user
// left it when that place still lies on the attached screens, and the hook
// that keeps the saved frame equal to the window's frame as it moves.

#include <QObject>
#include <cstdint>
#include <optional>
#include <vector>

class QWidget;

namespace ale {

struct Frame {
    int64_t left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(const Frame &, const Frame &) = default;
};

// The four settings that hold one window's saved frame.
struct SavedFrameRef {
    int64_t *left;
    int64_t *top;
    int64_t *width;
    int64_t *height;
    Frame value() const { return {*left, *top, *width, *height}; }
    void store(const Frame &f) const;
};

// What the restore does to a window: the parts to assign, each absent when
// the window keeps its own; or, when nothing was saved, the window's current
// frame is copied into the saved one instead.
struct RestorePlan {
    bool nothingSaved = false;
    std::optional<int64_t> left, top, width, height;
};

RestorePlan planRestore(const Frame &saved, const std::vector<Frame> &screens);

// What a window's frame takes beyond its client area: title bar and borders.
struct FrameMargins {
    int64_t left = 0, top = 0, right = 0, bottom = 0;
};

// The frame at which a window lies whole on the screen it opens on. frame
// is as a window reports it: the top-left corner of its outer frame and the
// size of its client area. The screen is the one of `areas` (the screens'
// available areas) that holds that corner, or else the nearest one. The size
// is held to the room that screen has, then the window is moved as little as
// brings it whole onto it. With no screens the frame comes back unchanged.
Frame fitOnScreen(const Frame &frame, const FrameMargins &margins, const std::vector<Frame> &areas);

// The restore in full: where the window opens and what its saved frame holds
// afterwards.
struct RestoredFrames {
    Frame window;
    Frame saved;
    bool rejected = false; // the saved place lies on no attached screen
};

// current: the window's frame as created. A frame that passes the screen
// test is applied part by part (planRestore), then fitted whole onto its
// screen; the parts applied are saved as fitted. With nothing saved, or a
// rejected frame, the window keeps its created place and its size is held to
// the screen that place lies on. Nothing saved: the saved frame becomes that
// frame. Rejected: the saved place is kept (its screen may be attached again)
// and its size held to the largest screen, so a size no screen can show is
// never written back.
RestoredFrames restoreFrames(const Frame &saved, const Frame &current, const FrameMargins &margins,
                             const std::vector<Frame> &screens, const std::vector<Frame> &areas);

// Applies the restore rule to a window and from then on copies its moves and
// resizes into the saved frame. Moves and resizes before the restore (the
// window being created) and while the window is hidden (those its first
// show delivers included) are never stored.
class WindowFrameKeeper : public QObject {
public:
    WindowFrameKeeper(QWidget *window, SavedFrameRef saved);
    // SetOurPositionFromSaved: run once from the window's opening.
    void SetOurPositionFromSaved();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *window_;
    SavedFrameRef saved_;
    bool restored_ = false;
    bool rejected_ = false; // the saved place is kept for its screen's return
    bool fitting_ = false;  // holding the shown window on its screen
};

// The bounds of every attached screen, in the platform's order.
std::vector<Frame> screenFrames();
// The available area of every attached screen (without panels and docks),
// in the same order.
std::vector<Frame> screenAreas();

// Holds a window's size to the screen it opens on and moves it whole onto
// that screen (fitOnScreen), for a window that has no saved frame of its own.
void fitWindowOnScreen(QWidget *window);

} // namespace ale
