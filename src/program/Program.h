#pragma once
// The program's wiring, shared by main() and by the tests and benchmarks
// that run the whole program in-process: the shared menu bar, the
// application object with its handlers bound by item name and the services
// through which it reaches the windows, the quit path, and the opening
// event delivered from the event loop.
//
// Needs a QApplication (and a dialogs instance) made before it; one Program
// at a time.

#include <QObject>
#include <memory>

namespace ale {

class App;
class CallsignStoreDescriber;
class Window1;

// The application's name and version as the program shows them; window
// titles stay exactly as the windows set them.
void setProgramIdentity();

class Program {
public:
    Program();
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // Delivers App.Event_Open from the event loop; when start-up fails
    // (the reason has been shown in one message box) the event loop is left
    // with status 1.
    void start();
    // True once the opening event has run through.
    bool opened() const { return opened_; }

    App &application() { return *app_; }

private:
    // The main window made on first use with the program's settings, dialogs
    // and decoder library; its callsign store is the application's.
    Window1 &mainWindow();

    std::unique_ptr<App> app_;
    // Annotates the main window's messages from the application's callsign
    // store once it exists.
    std::unique_ptr<CallsignStoreDescriber> callsignLookup_;
    std::unique_ptr<QObject> context_; // receiver of the event-loop hooks
    bool quitHandled_ = false;
    bool opened_ = false;
};

} // namespace ale
