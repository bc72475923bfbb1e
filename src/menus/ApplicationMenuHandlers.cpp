/*
 * Turns a constant table of item names and member functions into closures on the application
 * object. The menu bar's dispatch reaches such a closure only when neither the item's own action
 * nor the front window's handler has handled the command.
 */
#include "menus/ApplicationMenuHandlers.h"

#include "core/Errors.h"

#include <array>

namespace ale {
namespace {

using C = ApplicationMenuCommands;

// Each name must equal the item's object name exactly, because enabling and dispatch find the
// handler by that text.
constexpr std::array kBindings{
    ApplicationBinding{"EditSettings", &C::_EditSettings_Action},
    ApplicationBinding{"FileNewSearchParametersWindow", &C::_FileNewSearchParametersWindow_Action},
    ApplicationBinding{"FileOpenSearchParametersWindow", &C::_FileOpenSearchParametersWindow_Action},
    ApplicationBinding{"FileShowIQFilesAwaitingProcessing", &C::_FileShowIQFilesAwaitingProcessing_Action},
    ApplicationBinding{"EditSetTextBackgroundColor", &C::_EditSetTextBackgroundColor_Action},
    ApplicationBinding{"EditSetTextColor", &C::_EditSetTextColor_Action},
    ApplicationBinding{"EditAutoScrollMessagesWindows", &C::_EditAutoScrollMessagesWindows_Action},
    ApplicationBinding{"EditEditAboutTessalyALEHW", &C::_EditEditAboutTessalyALEHW_Action},
};

} // namespace

std::span<const ApplicationBinding> applicationBindings() { return kBindings; }

void _ApplicationAddMenuHandlers(ApplicationMenuCommands *app, MenuHandlers &handlers) {
    if (!app)
        throw NilObject(QStringLiteral("application object"));
    for (const ApplicationBinding &binding : kBindings) {
        const auto method = binding.handler;
        // The closure keeps the bare pointer, so the application object must outlive these
        // handlers.
        handlers.AddMenuHandler(QLatin1String(binding.itemName), [app, method] { return (app->*method)(); });
    }
}

} // namespace ale
