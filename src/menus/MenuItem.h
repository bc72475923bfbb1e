#pragma once
// A menu item of the program's menu bar: a QAction with a name (its
// objectName), automatic enabling, a check mark set only by the program, and
// children when it is a menu. An item class that acts by itself (font and size
// items, callsign-file items, Quit) overrides IsEventImplemented and
// Event_Action; every other command reaches handlers registered under the
// item's name.

#include <QAction>
#include <QList>
#include <QString>
#include <memory>

class QMenu;

namespace ale {

class MenuItem : public QAction {
    Q_OBJECT
public:
    explicit MenuItem(QObject *parent = nullptr);
    ~MenuItem() override;

    // Whether the menu layer enables the item when some handler can take it.
    bool AutoEnabled() const { return autoEnabled_; }
    void setAutoEnabled(bool on) { autoEnabled_ = on; }

    // Whether the item's class implements the named event; only "Action" is
    // ever asked.
    virtual bool IsEventImplemented(const QString &eventName) const;
    // The item's own action: true when it has handled the command, false to
    // let handlers registered under the item's name take it.
    virtual bool Event_Action();

    // The check mark. Only the program sets it: choosing an item never flips
    // it. An item without the mark shows no check box.
    void setCheckMark(bool on);
    bool hasCheckMark() const { return isChecked(); }

    // Children, when the item is a menu or a submenu. The first AddMenu makes
    // a plain item a submenu. The item takes ownership of the child.
    void AddMenu(MenuItem *child);
    // The item's menu of children, made (empty) when it has none yet.
    QMenu *submenu();
    int Count() const;
    // The child at a position (separators included); nullptr out of range.
    MenuItem *Item(int index) const;
    // Removes the child at a position; it is deleted once control returns to
    // the event loop, so an item may remove itself from its own action.
    void Remove(int index);
    // The direct child of that name, or nullptr.
    MenuItem *Child(const QString &name) const;

private:
    void onTriggered(bool checked);

    bool autoEnabled_ = true;
    std::unique_ptr<QMenu> submenu_;
};

// The application's Quit command.
class QuitMenuItem : public MenuItem {
    Q_OBJECT
public:
    using MenuItem::MenuItem;
    bool IsEventImplemented(const QString &eventName) const override;
    bool Event_Action() override;
};

// An item the platform may show in an application menu (the About item).
// On this platform it stays where it is built.
class AppleMenuItem : public MenuItem {
    Q_OBJECT
public:
    using MenuItem::MenuItem;
};

// The item of that name among the given actions and, at any depth, their
// submenus; nullptr when none carries it.
MenuItem *findMenuItem(const QList<QAction *> &actions, const QString &name);

// Gives the check mark to every child of a menu whose caption equals the text
// and clears it on every other child.
void checkMatchingChildren(MenuItem &menu, const QString &text);

} // namespace ale
