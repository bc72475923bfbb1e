#pragma once
// The items of the Edit menu's font and size submenus, filled when the main
// window opens: one AddFontClass item per installed font and one AddSizeClass
// item per size from 6 to 30. Choosing one stores it in the settings it was
// given and has
// the main window apply the text appearance, which moves the check marks.
// The items act by themselves; no handler is registered for them.

#include "menus/MenuItem.h"

#include <QStringList>
#include <functional>

namespace ale {

struct Settings;

// Applies the decode area's appearance from the settings and sets the font
// and size check marks: the main window's SetFontsAndStuff.
using ApplyTextAppearance = std::function<void()>;

class AddFontClass : public MenuItem {
    Q_OBJECT
public:
    AddFontClass(const QString &fontName, Settings &settings, ApplyTextAppearance apply,
                 QObject *parent = nullptr);
    bool IsEventImplemented(const QString &eventName) const override;
    // Stores the caption as the text font and applies it; answers false.
    // Throws NilObject, after storing, when there is no main window to apply it.
    bool Event_Action() override;

private:
    Settings &settings_;
    ApplyTextAppearance apply_;
};

class AddSizeClass : public MenuItem {
    Q_OBJECT
public:
    AddSizeClass(const QString &sizeText, Settings &settings, ApplyTextAppearance apply,
                 QObject *parent = nullptr);
    bool IsEventImplemented(const QString &eventName) const override;
    // Stores the caption, read as a number and truncated toward zero, as the
    // text size and applies it; answers false. Throws NilObject, after
    // storing, when there is no main window to apply it.
    bool Event_Action() override;

private:
    Settings &settings_;
    ApplyTextAppearance apply_;
};

inline constexpr int kSmallestTextSize = 6;
inline constexpr int kLargestTextSize = 30;

// Appends one font item per name, in the order given.
void appendFontItems(MenuItem &fontMenu, const QStringList &fontNames, Settings &settings,
                     const ApplyTextAppearance &apply);
// Appends the size items "6" to "30".
void appendSizeItems(MenuItem &sizeMenu, Settings &settings, const ApplyTextAppearance &apply);

} // namespace ale
