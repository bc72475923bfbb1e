#pragma once
// The running program's process-wide instances: the settings record, the
// dialogs, the decode area and the decoder library. Only the program's wiring
// (and the whole-program tests and tools that drive it) reach them; every unit
// is handed what it uses. The relays forward each call to the instance
// installed at that moment, so objects built early follow a later install (a
// test's fake, the quit path's unattended dialogs, the main window's area).

#include "config/Settings.h"
#include "core/DecodeArea.h"
#include "core/Dialogs.h"
#include "core/FakeDialogs.h"
#include "pipeline/decoderlib/DecoderLib.h"

#include <utility>

namespace ale {

// The one settings record of the running program.
Settings &appSettings();

// The installed dialogs; throws when none are installed.
Dialogs &dialogs();
void setDialogs(Dialogs *instance);
// The installed instance, or nullptr when none is.
Dialogs *installedDialogs();
Dialogs &programDialogs();

// Dialogs of kind D installed for a scope; the previous ones come back at its end.
template <class D>
class ScopedDialogs : public D {
public:
    template <class... Args>
    explicit ScopedDialogs(Args &&...args) : D(std::forward<Args>(args)...), previous_(installedDialogs()) {
        setDialogs(this);
    }
    ~ScopedDialogs() override { setDialogs(previous_); }
    ScopedDialogs(const ScopedDialogs &) = delete;
    ScopedDialogs &operator=(const ScopedDialogs &) = delete;

private:
    Dialogs *previous_ = nullptr;
};

// Scripted dialogs installed for the lifetime of a scope.
class ScopedFakeDialogs : public ScopedDialogs<FakeDialogs> {};

// The installed decode area, or nullptr; appending with none installed does nothing.
DecodeArea *decodeArea();
void setDecodeArea(DecodeArea *area);
void appendToDecodeArea(const QString &text);
DecodeArea &programDecodeArea();

// The decoder library set by setDecoderLib, else the real library (loaded
// on first use); nullptr restores the real one.
DecoderLib &decoderLib();
void setDecoderLib(DecoderLib *lib);
DecoderLib &programDecoderLib();

} // namespace ale
