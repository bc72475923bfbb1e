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

namespace {

// A saved width or height to apply: one of at least 101 pixels, held to the
// extent of the screens (a damaged or foreign value would open a window far
// larger than any screen, and be saved back).
std::optional<int64_t> heldSize(int64_t saved, int64_t screensExtent) {
    if (saved < 101 || screensExtent < 101)
        return std::nullopt;
    return std::min(saved, screensExtent);
}

} // namespace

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
    plan.width = heldSize(saved.width, maxRight - minLeft);
    plan.height = heldSize(saved.height, maxBottom - minTop);
    return plan;
}

std::vector<Frame> screenFrames() {
    std::vector<Frame> frames;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        frames.push_back({g.x(), g.y(), g.width(), g.height()});
    }
    return frames;
}

WindowFrameKeeper::WindowFrameKeeper(QWidget *window, SavedFrameRef saved)
    : QObject(window), window_(window), saved_(saved) {
    window_->installEventFilter(this);
}

void WindowFrameKeeper::SetOurPositionFromSaved() {
    const RestorePlan plan = planRestore(saved_.value(), screenFrames());
    if (plan.nothingSaved) {
        saved_.store({window_->x(), window_->y(), window_->width(), window_->height()});
    } else {
        QPoint pos = window_->pos();
        QSize size = window_->size();
        if (plan.left)
            pos.setX(static_cast<int>(*plan.left));
        if (plan.top)
            pos.setY(static_cast<int>(*plan.top));
        // A size held to the screens replaces the saved one, which is
        // otherwise written back unchanged.
        if (plan.width)
            size.setWidth(static_cast<int>(*saved_.width = *plan.width));
        if (plan.height)
            size.setHeight(static_cast<int>(*saved_.height = *plan.height));
        window_->resize(size);
        window_->move(pos);
    }
    restored_ = true;
}

// The first show() delivers the window's pending move and resize before the
// window counts as visible: those are not the user's, and storing them would
// overwrite a saved frame the restore rejected (a screen not attached now).
bool WindowFrameKeeper::eventFilter(QObject *watched, QEvent *event) {
    if (restored_ && watched == window_ && window_->isVisible()) {
        if (event->type() == QEvent::Move) {
            *saved_.left = window_->x();
            *saved_.top = window_->y();
        } else if (event->type() == QEvent::Resize) {
            *saved_.width = window_->width();
            *saved_.height = window_->height();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ale
