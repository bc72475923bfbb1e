#pragma once
// The one menu bar of the program: the File, Edit and Callsigns menus, built
// once and shown by every window with a menu. Each window shows the same
// items in its own QMenuBar, so an item appended at run time appears in every
// window at once.
//
// A chosen command goes to the item's own action, then to the front window's
// handler registered under the item's name, then to the application object's;
// the first that answers true ends it, and an exception from any of them goes
// to the uncaught-exception barrier and ends it too. Enabling is recomputed
// before a menu shows, when a window is activated and before a shortcut is
// handled: first automatic enabling (an item is enabled when something can
// take it), then the front window's Event_EnableMenuItems. An exception from
// the enabling event is reported once until the event next runs through.

#include "menus/MenuHandlers.h"
#include "menus/MenuItem.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <vector>

class QKeyEvent;
class QMenuBar;
class QWidget;

namespace ale {

struct MenuTable;

class MainMenuBar : public QObject {
    Q_OBJECT
public:
    // Builds the three menus. Handlers of the application object are looked
    // up in the given registry.
    explicit MainMenuBar(MenuHandlers &applicationHandlers = applicationMenuHandlers());
    ~MainMenuBar() override;

    // The shared bar, built on the first call and kept for the whole run. If
    // building fails the exception passes on and the next call starts over.
    static MainMenuBar &instance();

    // The top-level menus, left to right.
    const std::vector<MenuItem *> &menus() const { return menus_; }
    // The top-level menu of that name, or nullptr.
    MenuItem *Child(const QString &name) const;
    // The item of that name at any depth, or nullptr.
    MenuItem *item(const QString &name) const;

    // Shows the bar in a window's own QMenuBar (a QMainWindow's menu bar, or
    // a new one in the window's layout), so the items' shortcuts act there,
    // and uses the host's handlers and enabling event while the window is in
    // front. The host may be null for a window that registers no
    // handler. Installing twice on one window only replaces the host.
    QMenuBar *install(QWidget *window, MenuHandlerHost *host);

    // The host of the active window, or nullptr.
    MenuHandlerHost *frontHost() const;

    // Recomputes every item's enabled state for the given front window.
    void updateEnabling(MenuHandlerHost *front);

    // Runs a command chosen in a menu, for the active window.
    void commandChosen(MenuItem *item);

    // Runs the command of an item for the given front window.
    void dispatch(MenuItem *item, MenuHandlerHost *front);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Untitled0();
    void Untitled1();
    void Untitled2();
    void buildMenu(const MenuTable &table);
    void AddMenu(MenuItem *menu);
    bool canTake(const MenuItem &item, const MenuHandlerHost *front) const;
    void enableChildren(MenuItem &menu, const MenuHandlerHost *front);
    void keyOffered(const QKeyEvent &event);

    MenuHandlers &applicationHandlers_;
    std::vector<MenuItem *> menus_;
    QHash<QWidget *, MenuHandlerHost *> hosts_;
    bool enablingFailed_ = false; // the last enabling event raised an exception
};

// The item of that name in a window's menu bar, at any depth, or nullptr;
// throws NilObject when the window has no menu bar.
MenuItem *windowMenuItem(const QWidget *window, const QString &name);

} // namespace ale
