/*
 * Makes menu items whose caption is also their value. Choosing one writes the caption to the
 * shared settings, then runs a callback that takes no argument and so depends on that write coming
 * first.
 */
#include "menus/FontSizeItems.h"

#include "config/Settings.h"
#include "core/Errors.h"
#include "core/NumberText.h"

namespace ale {
namespace {

// Answering true for "Action" keeps the item enabled without a registered handler and makes
// dispatch call Event_Action.
bool isActionEvent(const QString &eventName) { return eventName == QLatin1String("Action"); }

void applyOrThrow(const ApplyTextAppearance &apply) {
    if (!apply)
        throw NilObject(QStringLiteral("main window"));
    apply();
}

} // namespace

AddFontClass::AddFontClass(const QString &fontName, Settings &settings, ApplyTextAppearance apply,
                           QObject *parent)
    : MenuItem(parent), settings_(settings), apply_(std::move(apply)) {
    setText(fontName);
}

bool AddFontClass::IsEventImplemented(const QString &eventName) const { return isActionEvent(eventName); }

bool AddFontClass::Event_Action() {
    settings_.prefsTextFont = text();
    applyOrThrow(apply_);
    // False counts as not handled, so dispatch goes on to look for a handler by object name; none
    // is set here.
    return false;
}

AddSizeClass::AddSizeClass(const QString &sizeText, Settings &settings, ApplyTextAppearance apply,
                           QObject *parent)
    : MenuItem(parent), settings_(settings), apply_(std::move(apply)) {
    setText(sizeText);
}

bool AddSizeClass::IsEventImplemented(const QString &eventName) const { return isActionEvent(eventName); }

bool AddSizeClass::Event_Action() {
    settings_.prefsTextSize = toInt64(readNumber(QStringView(text())));
    applyOrThrow(apply_);
    return false;
}

void appendFontItems(MenuItem &fontMenu, const QStringList &fontNames, Settings &settings,
                     const ApplyTextAppearance &apply) {
    // Each item copies the callback but only refers to the settings, which must outlive the menu.
    for (const QString &name : fontNames)
        fontMenu.AddMenu(new AddFontClass(name, settings, apply));
}

void appendSizeItems(MenuItem &sizeMenu, Settings &settings, const ApplyTextAppearance &apply) {
    // Both ends are included, giving 25 items.
    for (int size = kSmallestTextSize; size <= kLargestTextSize; ++size)
        sizeMenu.AddMenu(new AddSizeClass(decimalText(size), settings, apply));
}

} // namespace ale
