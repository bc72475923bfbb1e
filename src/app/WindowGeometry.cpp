#include "app/WindowGeometry.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace ale {

void SavedFrameRef::store(const Frame &f) const {
    *left = f.left;
    *top = f.top;
    *width = f.width;
    *height = f.height;
}

RestorePlan planRestore(const Frame &saved, const std::vector<Frame> &screens) {
    RestorePlan plan;
    if (saved.width == 0 || saved.height == 0) {
        plan.nothingSaved = true;
        return plan;
    }
    int64_t minLeft = 0, minTop = 0, maxRight = 0, maxBottom = 0;
    for (const Frame &s : screens) {
        minLeft = std::min(minLeft, s.left);
        minTop = std::min(minTop, s.top);
        maxRight = std::max(maxRight, s.left + s.width);
        maxBottom = std::max(maxBottom, s.top + s.height);
    }
    const bool rejected = saved.left > maxRight - 100 || saved.left < minLeft - 100 ||
                          saved.top > maxBottom - 100 || saved.top < minTop - 100;
    if (rejected)
        return plan;
    plan.left = saved.left;
    if (saved.top >= 40)
        plan.top = saved.top;
    if (saved.width >= 101)
        plan.width = saved.width;
    if (saved.height >= 101)
        plan.height = saved.height;
    return plan;
}

namespace {

// How far a point lies from an area; 0 inside it.
int64_t distance(int64_t x, int64_t y, const Frame &area) {
    const int64_t dx = std::max({area.left - x, int64_t{0}, x - (area.left + area.width - 1)});
    const int64_t dy = std::max({area.top - y, int64_t{0}, y - (area.top + area.height - 1)});
    return std::max(dx, dy);
}

// The area a window whose corner is at (x, y) opens on.
const Frame &areaAt(int64_t x, int64_t y, const std::vector<Frame> &areas) {
    return *std::min_element(areas.begin(), areas.end(), [&](const Frame &a, const Frame &b) {
        return distance(x, y, a) < distance(x, y, b);
    });
}

// A client extent held to the room a screen extent leaves beside the
// frame's two margins; never below 1.
int64_t heldExtent(int64_t extent, int64_t room, int64_t margins) {
    return std::max<int64_t>(1, std::min(extent, room - margins));
}

// A corner moved as little as brings an outer extent whole into [start, start + room).
int64_t heldCorner(int64_t corner, int64_t outer, int64_t start, int64_t room) {
    return std::clamp(corner, start, std::max(start, start + room - outer));
}

} // namespace

Frame fitOnScreen(const Frame &frame, const FrameMargins &margins, const std::vector<Frame> &areas) {
    if (areas.empty())
        return frame;
    const Frame &area = areaAt(frame.left, frame.top, areas);
    Frame fitted = frame;
    fitted.width = heldExtent(frame.width, area.width, margins.left + margins.right);
    fitted.height = heldExtent(frame.height, area.height, margins.top + margins.bottom);
    fitted.left = heldCorner(frame.left, fitted.width + margins.left + margins.right, area.left, area.width);
    fitted.top = heldCorner(frame.top, fitted.height + margins.top + margins.bottom, area.top, area.height);
    return fitted;
}

RestoredFrames restoreFrames(const Frame &saved, const Frame &current, const FrameMargins &margins,
                             const std::vector<Frame> &screens, const std::vector<Frame> &areas,
                             bool placed) {
    const RestorePlan plan = planRestore(saved, screens);
    if (plan.nothingSaved || !plan.left) {
        // The window keeps its place. Until the window system has placed
        // it, only its size is held, so that the window system chooses.
        const Frame fitted = fitOnScreen(current, margins, areas);
        const Frame window = placed ? fitted : Frame{current.left, current.top, fitted.width, fitted.height};
        if (plan.nothingSaved)
            return {window, window};
        Frame kept = saved;
        if (!areas.empty()) {
            int64_t roomWidth = 1, roomHeight = 1;
            for (const Frame &area : areas) {
                roomWidth = std::max(roomWidth, area.width - margins.left - margins.right);
                roomHeight = std::max(roomHeight, area.height - margins.top - margins.bottom);
            }
            kept.width = std::min(kept.width, roomWidth);
            kept.height = std::min(kept.height, roomHeight);
        }
        return {window, kept};
    }
    Frame wanted = current;
    wanted.left = *plan.left;
    wanted.top = plan.top.value_or(current.top);
    wanted.width = plan.width.value_or(current.width);
    wanted.height = plan.height.value_or(current.height);
    const Frame window = fitOnScreen(wanted, margins, areas);
    Frame kept = saved;
    kept.left = window.left;
    if (plan.top)
        kept.top = window.top;
    if (plan.width)
        kept.width = window.width;
    if (plan.height)
        kept.height = window.height;
    return {window, kept};
}

namespace {

Frame frameOf(const QWidget *window) { return {window->x(), window->y(), window->width(), window->height()}; }

FrameMargins marginsOf(const QWidget *window) {
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// Moves and resizes a window to a frame, touching only what changes, so a
// window not yet shown that keeps its place is still placed by the window
// system.
void apply(QWidget *window, const Frame &frame) {
    const QSize size(static_cast<int>(frame.width), static_cast<int>(frame.height));
    if (window->size() != size)
        window->resize(size);
    const QPoint pos(static_cast<int>(frame.left), static_cast<int>(frame.top));
    if (window->pos() != pos)
        window->move(pos);
}

} // namespace

void fitWindowOnScreen(QWidget *window) {
    apply(window, fitOnScreen(frameOf(window), marginsOf(window), screenAreas()));
}

namespace {

// One rectangle of every attached screen, in the platform's order.
std::vector<Frame> eachScreen(QRect (QScreen::*rectangle)() const) {
    std::vector<Frame> frames;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect g = (screen->*rectangle)();
        frames.push_back({g.x(), g.y(), g.width(), g.height()});
    }
    return frames;
}

} // namespace

std::vector<Frame> screenAreas() { return eachScreen(&QScreen::availableGeometry); }

std::vector<Frame> screenFrames() { return eachScreen(&QScreen::geometry); }

ScreenFitter::ScreenFitter(QWidget *window) : QObject(window), window_(window) {
    window_->installEventFilter(this);
}

void ScreenFitter::fit(bool) { fitWindowOnScreen(window_); }

void ScreenFitter::refit(bool placed) {
    fittedWith_ = marginsOf(window_);
    fit(placed);
}

bool ScreenFitter::eventFilter(QObject *watched, QEvent *event) {
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Show:
            // The window system creates the window's handle as it shows it.
            exposed_ = false;
            if (QWindow *handle = window_->windowHandle(); handle && handle != handle_) {
                handle_ = handle;
                handle->installEventFilter(this);
            }
            refit(false);
            break;
        case QEvent::Hide: exposed_ = false; break;
        case QEvent::Move:
        case QEvent::Resize:
            // A window manager frames the window after it is shown.
            if (window_->isVisible() && marginsOf(window_) != fittedWith_)
                refit(true);
            break;
        default: break;
        }
    } else if (watched == handle_ && event->type() == QEvent::Expose && handle_->isExposed() && !exposed_) {
        exposed_ = true;
        refit(true);
    }
    return QObject::eventFilter(watched, event);
}

WindowFrameKeeper::WindowFrameKeeper(QWidget *window, SavedFrameRef saved)
    : ScreenFitter(window), saved_(saved) {}

void WindowFrameKeeper::SetOurPositionFromSaved() {
    restoredFrom_ = saved_.value();
    restored_ = true;
    followsWindow_ = false;
    refit(exposed());
}

void WindowFrameKeeper::fit(bool placed) {
    if (!restored_)
        return;
    if (followsWindow_) {
        // The user's frame, held on the screen; its moves and resizes are stored.
        fitWindowOnScreen(window());
        return;
    }
    const RestoredFrames restored = restoreFrames(restoredFrom_, frameOf(window()), marginsOf(window()),
                                                  screenFrames(), screenAreas(), placed);
    fitting_ = true;
    apply(window(), restored.window);
    fitting_ = false;
    placedFrame_ = frameOf(window());
    saved_.store(restored.saved);
}

bool WindowFrameKeeper::eventFilter(QObject *watched, QEvent *event) {
    const bool result = ScreenFitter::eventFilter(watched, event);
    if (restored_ && !fitting_ && watched == window() && window()->isVisible() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        noteChange(event);
    return result;
}

void WindowFrameKeeper::noteChange(const QEvent *event) {
    const Frame now = frameOf(window());
    if (event->type() == QEvent::Move) {
        if (now.left == placedFrame_.left && now.top == placedFrame_.top)
            return; // where the window was placed: the window system's answer, or a frame put around it
        placedFrame_.left = now.left;
        placedFrame_.top = now.top;
    } else {
        if (now.width == placedFrame_.width && now.height == placedFrame_.height)
            return;
        placedFrame_.width = now.width;
        placedFrame_.height = now.height;
    }
    // The window system placing the window as it shows it.
    if (event->spontaneous() && !exposed())
        return;
    followsWindow_ = true;
    if (event->type() == QEvent::Move) {
        *saved_.left = now.left;
        *saved_.top = now.top;
    } else {
        *saved_.width = now.width;
        *saved_.height = now.height;
    }
}

} // namespace ale
