#pragma once
// Saved window frames: the restore rule that puts a window back where the user
// left it when that place still lies on the attached screens, the fit that
// holds a window whole on its screen once its frame is known, and the hook
// that keeps the saved frame equal to the window's frame as the user moves it.

#include <QObject>
#include <QPointer>
#include <QWindow>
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
    friend bool operator==(const FrameMargins &, const FrameMargins &) = default;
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
};

// current: the window's frame as created, or where the window system placed
// it once `placed`. A frame that passes the screen test is applied part by
// part (planRestore), then fitted whole onto its screen; the parts applied
// are saved as fitted. With nothing saved, or a rejected frame, the window
// keeps its place: a window not placed yet keeps its created place for the
// window system to choose and only its size is held to the screen that place
// lies on; a placed one is fitted whole onto that screen. Nothing saved: the
// saved frame becomes the window's. Rejected: the saved place is kept (its
// screen may be attached again) and its size held to the largest screen, so
// a size no screen can show is never written back.
RestoredFrames restoreFrames(const Frame &saved, const Frame &current, const FrameMargins &margins,
                             const std::vector<Frame> &screens, const std::vector<Frame> &areas, bool placed);

// Holds a shown window whole on its screen, title bar and borders included.
// A window manager frames a window only after it is shown, so the margins of
// its frame are not known when the window is placed: the window is fitted
// when it is shown, again once it is first exposed (the window system has
// placed it), and whenever the margins of its frame change.
class ScreenFitter : public QObject {
public:
    explicit ScreenFitter(QWidget *window);

protected:
    // Fits the window; placed: the window system has placed it. By default
    // the window is moved whole onto its screen (fitWindowOnScreen).
    virtual void fit(bool placed);
    // Fits the window, noting the margins it is fitted with.
    void refit(bool placed);
    bool eventFilter(QObject *watched, QEvent *event) override;
    QWidget *window() const { return window_; }
    // Exposed since it was last shown: the window system has placed it.
    bool exposed() const { return exposed_; }

private:
    QWidget *window_;
    QPointer<QWindow> handle_; // whose exposure is watched
    FrameMargins fittedWith_;
    bool exposed_ = false;
};

// Applies the restore rule to a window, holds it whole on its screen once
// its frame is known, and copies its moves and resizes into the saved frame.
// Moves and resizes before the restore (the window being created), while
// the window is hidden (those its first show delivers included), those of
// the window system as it places the shown window and the keeper's own fits
// are not the user's: they are never stored. The saved frame is what the
// restore rule makes of it until the user moves or resizes the window, so a
// place on a screen not attached now is kept for its return.
class WindowFrameKeeper : public ScreenFitter {
public:
    WindowFrameKeeper(QWidget *window, SavedFrameRef saved);
    // SetOurPositionFromSaved: run once from the window's opening.
    void SetOurPositionFromSaved();

protected:
    void fit(bool placed) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Stores a move or resize that is the user's.
    void noteChange(const QEvent *event);

    SavedFrameRef saved_;
    Frame restoredFrom_; // the saved frame the restore read
    Frame placedFrame_;  // the window's frame as the keeper or the window system left it
    bool restored_ = false;
    bool followsWindow_ = false; // the user moved or resized the window: it is saved as it is
    bool fitting_ = false;       // the keeper is placing the window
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
