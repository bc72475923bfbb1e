#include "menus/MenuItem.h"
#include "menus/MainMenuBar.h"

#include <QCoreApplication>
#include <QMenu>
#include <QSignalBlocker>

namespace ale {

MenuItem::MenuItem(QObject *parent) : QAction(parent) {
    connect(this, &QAction::triggered, this, &MenuItem::onTriggered);
}

MenuItem::~MenuItem() = default;

bool MenuItem::IsEventImplemented(const QString &) const { return false; }

bool MenuItem::Event_Action() { return false; }

// Only a ticked item is checkable: a checkable item that is not ticked
// would show an empty box.
void MenuItem::setCheckMark(bool on) {
    if (on)
        setCheckable(true);
    setChecked(on);
    setCheckable(on);
}

QMenu *MenuItem::submenu() {
    if (!submenu_) {
        submenu_ = std::make_unique<QMenu>();
        submenu_->setTitle(text());
        setMenu(submenu_.get());
    }
    return submenu_.get();
}

void MenuItem::AddMenu(MenuItem *child) {
    if (!child)
        return;
    child->setParent(this);
    submenu()->addAction(child);
}

int MenuItem::Count() const { return submenu_ ? static_cast<int>(submenu_->actions().size()) : 0; }

MenuItem *MenuItem::Item(int index) const {
    if (!submenu_ || index < 0 || index >= Count())
        return nullptr;
    return qobject_cast<MenuItem *>(submenu_->actions().at(index));
}

void MenuItem::Remove(int index) {
    MenuItem *child = Item(index);
    if (!child)
        return;
    submenu_->removeAction(child);
    child->deleteLater();
}

MenuItem *MenuItem::Child(const QString &name) const {
    for (int i = 0; i < Count(); ++i) {
        MenuItem *child = Item(i);
        if (child && child->objectName() == name)
            return child;
    }
    return nullptr;
}

// A checkable QAction flips its own state before it emits triggered; the
// program's check marks change only through its own code, so the flip is
// undone before the command is dispatched.
void MenuItem::onTriggered(bool checked) {
    if (isCheckable()) {
        const QSignalBlocker block(this);
        setChecked(!checked);
    }
    for (QObject *owner = parent(); owner; owner = owner->parent()) {
        if (auto *bar = qobject_cast<MainMenuBar *>(owner)) {
            bar->commandChosen(this);
            return;
        }
    }
}

bool QuitMenuItem::IsEventImplemented(const QString &eventName) const {
    return eventName == QLatin1String("Action");
}

bool QuitMenuItem::Event_Action() {
    // Queued, so the menu closes before the application starts to quit.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    return true;
}

MenuItem *findMenuItem(const QList<QAction *> &actions, const QString &name) {
    for (QAction *action : actions) {
        auto *item = qobject_cast<MenuItem *>(action);
        if (item && item->objectName() == name)
            return item;
        if (QMenu *menu = action->menu<QMenu *>()) {
            if (MenuItem *found = findMenuItem(menu->actions(), name))
                return found;
        }
    }
    return nullptr;
}

void checkMatchingChildren(MenuItem &menu, const QString &text) {
    for (int i = 0; i < menu.Count(); ++i) {
        if (MenuItem *child = menu.Item(i))
            child->setCheckMark(child->text() == text);
    }
}

} // namespace ale
