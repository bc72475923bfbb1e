#include "program/Program.h"
#include "config/Version.h"

#include "app/App.h"
#include "callsigns/CallsignsClass.h"
#include "core/Guarded.h"
#include "core/UnattendedDialogs.h"
#include "mainwindow/Window1.h"
#include "menus/ApplicationMenuHandlers.h"
#include "menus/MainMenuBar.h"
#include "pipeline/CallsignLookup.h"
#include "program/ProgramServices.h"
#include "queue/WindowIqFilesToProcess.h"
#include "search/editor/WindowSearchParameters.h"
#include "settings/WindowPreferences.h"
#include "update/VersionCheck.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

// The icon is compiled into this static library; naming its initialiser keeps
// it in every program linked with the library. Outside any namespace, as the
// initialiser is.
static void initIconResource() { Q_INIT_RESOURCE(icon); }

namespace ale {
namespace {

// The decode area the rest of the program writes to: the main window's while
// one exists (also while it opens), else nothing.
class MainWindowDecodeArea final : public DecodeArea {
public:
    void appendText(const QString &text) override {
        if (Window1 *window = Window1::existing())
            window->appendText(text);
    }
};

MainWindowDecodeArea g_mainWindowArea;

// The search parameters editors write: the main window's, only while it
// exists, so that an edit never makes a main window.
SearchParametersClass *mainWindowSearchParameters() {
    Window1 *window = Window1::existing();
    return window ? window->theSearchParameters() : nullptr;
}

} // namespace

void setProgramIdentity() {
    QApplication::setApplicationName(QStringLiteral(ALE_PRODUCT_TITLE));
    QApplication::setApplicationVersion(App::kShortVersion);
    // No display name is set: the platform would append it to every window
    // title. The display name falls back to the application name.
    // The desktop entry's name ties the windows to the launcher's entry and icon.
    QApplication::setDesktopFileName(QStringLiteral(ALE_APP_ID));
    initIconResource();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/ale-harrower.svg")));
}

Program::Program() : context_(std::make_unique<QObject>()) {
    AppServices services;
    setDecodeArea(&g_mainWindowArea);
    services.Window1 = [this]() -> MainWindowAccess * { return &mainWindow(); };
    services.showWindowIqFilesToProcess = [] { showWindowIqFilesToProcess(appSettings()); };
    services.showWindowPreferences = [this] {
        showWindowPreferences(
            appSettings(), programDialogs(),
            {[this] { app_->Ale_Settings(); }, [this] { mainWindow().OpenAutoLoggingFile(); }});
    };
    services.CheckForTheLatestVersion = [] {
        startVersionCheck(versionServerHost(), productPageUrl(), appSettings(), programDialogs());
    };
    services.openSearchParametersWindow = [](const QString &path) {
        openSearchParametersWindow(path, programDialogs(), appSettings(), mainWindowSearchParameters);
    };
    services.loadAndCloseSearchParameters = [](const QString &path) {
        loadAndCloseSearchParameters(path, programDialogs(), appSettings(), mainWindowSearchParameters);
    };

    MainMenuBar::instance();
    app_ = std::make_unique<App>(services, appSettings(), programDialogs(), programDecoderLib(),
                                 programDecodeArea());
    _ApplicationAddMenuHandlers(app_.get());

    // Closing the main window, the Quit command and the quit signals all end
    // here; the preferences are written once.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, context_.get(), [this] {
        if (!quitHandled_) {
            quitHandled_ = true;
            // Nobody is waited for here: a quit by signal has no one to click.
            const ScopedDialogs<UnattendedDialogs> unattended(programDecodeArea());
            // An open settings window stores its values before they are written.
            guarded(closeWindowPreferences);
            guarded([this] { app_->Event_CancelClose(); });
        }
    });
}

Window1 &Program::mainWindow() {
    return Window1::instance(appSettings(), programDialogs(), programDecoderLib(),
                             [this] { return app_ ? app_->callsigns() : nullptr; });
}

Program::~Program() {
    context_.reset();
    delete WindowPreferences::openWindow();
    Window1::destroyInstance();
    if (decodeArea() == &g_mainWindowArea)
        setDecodeArea(nullptr);
}

void Program::start() {
    QTimer::singleShot(0, context_.get(), [this] {
        opened_ = app_->Event_Open();
        if (!opened_) {
            QCoreApplication::exit(1);
            return;
        }
        CallsignsClass *store = app_->callsigns();
        Window1 *window = Window1::existing();
        if (store && window && window->intake()) {
            callsignLookup_ = std::make_unique<CallsignStoreDescriber>(*store);
            window->intake()->parserDictionary().attachCallsignDescriber(callsignLookup_.get());
        }
    });
}

} // namespace ale
