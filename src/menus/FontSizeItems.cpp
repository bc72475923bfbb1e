#include "menus/FontSizeItems.h"

#include "config/Settings.h"
#include "core/Errors.h"
#include "core/NumberText.h"

namespace ale {
namespace {

bool isActionEvent(const QString &eventName) { return eventName == QLatin1String("Action"); }

void applyOrThrow(const ApplyTextAppearance &apply) {
    if (!apply)
        throw NilObject(QStringLiteral("main window"));
    apply();
}

} // namespace

AddFontClass::AddFontClass(const QString &fontName, ApplyTextAppearance apply, QObject *parent)
    : MenuItem(parent), apply_(std::move(apply)) {
    setText(fontName);
}

bool AddFontClass::IsEventImplemented(const QString &eventName) const { return isActionEvent(eventName); }

bool AddFontClass::Event_Action() {
    appSettings().prefsTextFont = text();
    applyOrThrow(apply_);
    return false;
}

AddSizeClass::AddSizeClass(const QString &sizeText, ApplyTextAppearance apply, QObject *parent)
    : MenuItem(parent), apply_(std::move(apply)) {
    setText(sizeText);
}

bool AddSizeClass::IsEventImplemented(const QString &eventName) const { return isActionEvent(eventName); }

bool AddSizeClass::Event_Action() {
    appSettings().prefsTextSize = toInt64(readNumber(QStringView(text())));
    applyOrThrow(apply_);
    return false;
}

void appendFontItems(MenuItem &fontMenu, const QStringList &fontNames, const ApplyTextAppearance &apply) {
    for (const QString &name : fontNames)
        fontMenu.AddMenu(new AddFontClass(name, apply));
}

void appendSizeItems(MenuItem &sizeMenu, const ApplyTextAppearance &apply) {
    for (int size = kSmallestTextSize; size <= kLargestTextSize; ++size)
        sizeMenu.AddMenu(new AddSizeClass(decimalText(size), apply));
}

} // namespace ale
