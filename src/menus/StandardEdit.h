#pragma once
// The standard editing commands (Undo, Cut, Copy, Paste, Delete, Select All),
// which no handler of the program takes: the menu layer applies them to the
// focused text control, and enables them when that control can take them.

#include <QString>
#include <optional>

class QWidget;

namespace ale {

enum class StandardEdit { Undo, Cut, Copy, Paste, Delete, SelectAll };

// The standard command of a menu-item name, if it is one.
std::optional<StandardEdit> standardEditFor(const QString &itemName);

// Whether the widget (normally the focus widget) can take the command now.
bool canStandardEdit(StandardEdit command, const QWidget *focus);

// Applies the command to the widget; false when it cannot take it.
bool runStandardEdit(StandardEdit command, QWidget *focus);

} // namespace ale
