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
};

// The bounds of every attached screen, in the platform's order.
std::vector<Frame> screenFrames();

} // namespace ale
