/*
 * Keeps name-to-handler pairs in a vector searched from the front, so registration order is
 * preserved.
 */
#include "menus/MenuHandlers.h"

namespace ale {

// Replacing a handler keeps its original place in names().
void MenuHandlers::AddMenuHandler(const QString &itemName, MenuHandler handler) {
    for (auto &entry : entries_) {
        if (entry.first == itemName) {
            entry.second = std::move(handler);
            return;
        }
    }
    entries_.emplace_back(itemName, std::move(handler));
}

const MenuHandler *MenuHandlers::find(const QString &itemName) const {
    for (const auto &entry : entries_) {
        // An empty std::function counts as no handler, so has() is false although names() still
        // lists the name.
        if (entry.first == itemName)
            return entry.second ? &entry.second : nullptr;
    }
    return nullptr;
}

std::vector<QString> MenuHandlers::names() const {
    std::vector<QString> result;
    result.reserve(entries_.size());
    for (const auto &entry : entries_)
        result.push_back(entry.first);
    return result;
}

MenuHandlers &applicationMenuHandlers() {
    static MenuHandlers handlers;
    return handlers;
}

} // namespace ale
