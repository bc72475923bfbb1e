#pragma once
// SIGINT and SIGTERM end the program. The first one leaves every running
// event loop, modal dialogs' included, so the quit path runs (preferences
// written once) whatever window is open and whatever it would ask on close.
// A second one, should the program not get that far, ends the process at
// once with the signal's default action.

class QObject;

namespace ale {

// Installs the handlers; the notifier that reads them lives as long as owner.
// Once per process.
void routeQuitSignals(QObject *owner);

} // namespace ale
