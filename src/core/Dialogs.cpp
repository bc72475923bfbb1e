#include "core/Dialogs.h"
#include "core/Errors.h"

namespace ale {
namespace {
Dialogs *g_dialogs = nullptr;
}

Dialogs &dialogs() {
    if (!g_dialogs)
        throw NilObject(QStringLiteral("dialogs"));
    return *g_dialogs;
}

void setDialogs(Dialogs *instance) { g_dialogs = instance; }

Dialogs *installedDialogs() { return g_dialogs; }

} // namespace ale
