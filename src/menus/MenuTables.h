#pragma once
// The fixed contents of the menu bar: the File, Edit and Callsigns menus, each
// item with its name, caption, shortcut and item class, in menu order. Plain
// data, read by the bar's builders and by nothing else.

#include <QKeySequence>
#include <QStringView>
#include <span>

namespace ale {

enum class ItemClass {
    MenuItem,      // a plain item
    QuitMenuItem,  // the application's Quit command
    AppleMenuItem, // an item the platform may show in an application menu (About)
};

struct MenuItemRow {
    const char *name;     // unique over the whole bar; handlers are bound to it
    const char *text;     // caption; "&" marks the access key, "-" is a separator
    const char *shortcut; // "Cmd+" and one key; empty for none
    ItemClass itemClass;
};

struct MenuTable {
    const char *name; // the top-level menu's item name
    const char *text; // its caption
    std::span<const MenuItemRow> rows;
};

// The three top-level menus, left to right.
const MenuTable &fileMenuTable();
const MenuTable &editMenuTable();
const MenuTable &callsignsMenuTable();

// The key sequence of a "Cmd+<key>" shortcut text; the Command key is Ctrl
// here. Empty text gives an empty sequence.
QKeySequence keySequenceFor(QStringView shortcut);

} // namespace ale
