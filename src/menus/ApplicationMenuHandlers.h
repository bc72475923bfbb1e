#pragma once
// The application object's eight menu commands, bound by item name once at
// start-up. The application object implements ApplicationMenuCommands; each
// handler returns true once its command has run.

#include "menus/MenuHandlers.h"

#include <QString>
#include <span>

namespace ale {

class ApplicationMenuCommands {
public:
    virtual ~ApplicationMenuCommands() = default;
    virtual bool _EditSettings_Action() = 0;
    virtual bool _FileNewSearchParametersWindow_Action() = 0;
    virtual bool _FileOpenSearchParametersWindow_Action() = 0;
    virtual bool _FileShowIQFilesAwaitingProcessing_Action() = 0;
    virtual bool _EditSetTextBackgroundColor_Action() = 0;
    virtual bool _EditSetTextColor_Action() = 0;
    virtual bool _EditAutoScrollMessagesWindows_Action() = 0;
    virtual bool _EditEditAboutTessalyALEHW_Action() = 0;
};

struct ApplicationBinding {
    const char *itemName;
    bool (ApplicationMenuCommands::*handler)();
};

// The binding table, in the order of registration.
std::span<const ApplicationBinding> applicationBindings();

// Registers the application object's eight handlers under their item names.
// Throws NilObject, registering nothing, when there is no application object.
void _ApplicationAddMenuHandlers(ApplicationMenuCommands *app,
                                 MenuHandlers &handlers = applicationMenuHandlers());

} // namespace ale
