#pragma once
// Menu handlers registered by item name: the application object keeps one
// registry, and every window with a menu keeps its own. A handler takes
// nothing and returns true when it has handled the command.

#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace ale {

using MenuHandler = std::function<bool()>;

class MenuHandlers {
public:
    // Registers a handler under an item name; a later registration under the
    // same name replaces the earlier one.
    void AddMenuHandler(const QString &itemName, MenuHandler handler);
    // The handler registered under the name, or nullptr.
    const MenuHandler *find(const QString &itemName) const;
    bool has(const QString &itemName) const { return find(itemName) != nullptr; }
    // The registered names in the order of registration.
    std::vector<QString> names() const;
    void clear() { entries_.clear(); }

private:
    std::vector<std::pair<QString, MenuHandler>> entries_;
};

// The application object's registry.
MenuHandlers &applicationMenuHandlers();

// What a window that shows the menu bar offers the menu layer: its handlers
// and its enabling event.
class MenuHandlerHost {
public:
    virtual ~MenuHandlerHost() = default;

    void AddMenuHandler(const QString &itemName, MenuHandler handler) {
        handlers_.AddMenuHandler(itemName, std::move(handler));
    }
    const MenuHandlers &menuHandlers() const { return handlers_; }

    // Runs after automatic enabling whenever the window's items are about to
    // be shown or a shortcut is about to be handled while the window is in
    // front; may enable or disable items by name.
    virtual void Event_EnableMenuItems() {}

private:
    MenuHandlers handlers_;
};

} // namespace ale
