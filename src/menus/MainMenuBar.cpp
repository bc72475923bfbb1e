#include "menus/MainMenuBar.h"
#include "menus/MenuTables.h"
#include "menus/StandardEdit.h"

#include "core/Errors.h"
#include "core/Guarded.h"
#include "core/Reentrancy.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <memory>

namespace ale {
namespace {

const QString kActionEvent = QStringLiteral("Action");

std::unique_ptr<MenuItem> makeItem(ItemClass itemClass) {
    switch (itemClass) {
    case ItemClass::QuitMenuItem: return std::make_unique<QuitMenuItem>();
    case ItemClass::AppleMenuItem: return std::make_unique<AppleMenuItem>();
    case ItemClass::MenuItem: break;
    }
    return std::make_unique<MenuItem>();
}

// Sets the properties every built item gets: name, automatic enabling,
// caption, visibility and shortcut. A caption "-" makes a separator, which
// shows no text.
void setUp(MenuItem &item, const char *name, const char *text, const char *shortcut) {
    item.setObjectName(QLatin1String(name));
    item.setAutoEnabled(true);
    item.setVisible(true);
    const QString caption = QString::fromUtf8(text);
    if (caption == QLatin1String("-")) {
        item.setSeparator(true);
        return;
    }
    item.setText(caption);
    item.setShortcut(keySequenceFor(QString::fromUtf8(shortcut)));
    // The item's own binding is the only one for its key: it acts in every
    // window that shows the bar, with that window in front.
    item.setShortcutContext(Qt::WindowShortcut);
}

// Whether an item of the menu, at any depth, has the key as its shortcut.
bool hasShortcut(const MenuItem &menu, const QKeySequence &key) {
    for (int i = 0; i < menu.Count(); ++i) {
        const MenuItem *child = menu.Item(i);
        if (!child)
            continue;
        if (!child->shortcut().isEmpty() && child->shortcut() == key)
            return true;
        if (child->menu() && hasShortcut(*child, key))
            return true;
    }
    return false;
}

// The focus object, or a window: where a key is first offered.
bool isKeyTarget(const QObject *watched) {
    if (watched == QGuiApplication::focusObject())
        return true;
    return watched->isWidgetType() && static_cast<const QWidget *>(watched)->isWindow();
}

enum class Outcome { Handled, NotHandled, Failed };

// Runs one handler behind the exception barrier.
template <typename F>
Outcome runHandler(F &&handler) {
    bool answer = false;
    bool failed = true;
    guarded([&] {
        answer = handler();
        failed = false;
    });
    if (failed)
        return Outcome::Failed;
    return answer ? Outcome::Handled : Outcome::NotHandled;
}

Outcome runRegistered(const MenuHandlers &handlers, const QString &name) {
    const MenuHandler *found = handlers.find(name);
    if (!found)
        return Outcome::NotHandled;
    // A copy, so a handler may register handlers without pulling the one
    // that runs from under itself.
    MenuHandler handler = *found;
    return runHandler(handler);
}

} // namespace

MainMenuBar::MainMenuBar(MenuHandlers &applicationHandlers) : applicationHandlers_(applicationHandlers) {
    Untitled0();
    Untitled1();
    Untitled2();
    // A key is offered to the focus widget before the shortcuts are looked
    // up: that is where the enabling is recomputed.
    if (qApp)
        qApp->installEventFilter(this);
}

MainMenuBar::~MainMenuBar() = default;

MainMenuBar &MainMenuBar::instance() {
    // Kept for the whole run and never destroyed: its menus are widgets,
    // which must not be destroyed after the application object.
    static MainMenuBar *shared = nullptr;
    if (!shared)
        shared = new MainMenuBar();
    return *shared;
}

void MainMenuBar::Untitled0() { buildMenu(fileMenuTable()); }
void MainMenuBar::Untitled1() { buildMenu(editMenuTable()); }
void MainMenuBar::Untitled2() { buildMenu(callsignsMenuTable()); }

void MainMenuBar::buildMenu(const MenuTable &table) {
    auto menu = std::make_unique<MenuItem>();
    setUp(*menu, table.name, table.text, "");
    QMenu *popup = menu->submenu();
    connect(popup, &QMenu::aboutToShow, this, [this] { guarded([this] { updateEnabling(frontHost()); }); });
    AddMenu(menu.release());
    const QString menuName = QLatin1String(table.name);
    for (const MenuItemRow &row : table.rows) {
        std::unique_ptr<MenuItem> item = makeItem(row.itemClass);
        setUp(*item, row.name, row.text, row.shortcut);
        MenuItem *parent = Child(menuName);
        if (!parent)
            throw NilObject(menuName);
        parent->AddMenu(item.release());
    }
}

void MainMenuBar::AddMenu(MenuItem *menu) {
    menu->setParent(this);
    menus_.push_back(menu);
}

MenuItem *MainMenuBar::Child(const QString &name) const {
    for (MenuItem *menu : menus_) {
        if (menu->objectName() == name)
            return menu;
    }
    return nullptr;
}

MenuItem *MainMenuBar::item(const QString &name) const {
    const QList<QAction *> actions(menus_.begin(), menus_.end());
    return findMenuItem(actions, name);
}

QMenuBar *MainMenuBar::install(QWidget *window, MenuHandlerHost *host) {
    if (!window)
        throw NilObject(QStringLiteral("window for the menu bar"));
    if (hosts_.contains(window)) {
        hosts_.insert(window, host);
        if (auto *main = qobject_cast<QMainWindow *>(window))
            return qobject_cast<QMenuBar *>(main->menuWidget());
        return window->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly);
    }
    QMenuBar *bar = nullptr;
    if (auto *main = qobject_cast<QMainWindow *>(window)) {
        bar = main->menuBar();
    } else {
        bar = new QMenuBar(window);
        if (window->layout())
            window->layout()->setMenuBar(bar);
    }
    for (MenuItem *menu : menus_)
        bar->addAction(menu);
    hosts_.insert(window, host);
    connect(window, &QObject::destroyed, this, [this, window] { hosts_.remove(window); });
    return bar;
}

// A key that is some item's shortcut recomputes the enabling for the front
// window before the shortcut is looked up, so the key acts exactly when the
// item would be enabled in the menu now.
void MainMenuBar::keyOffered(const QKeyEvent &event) {
    const QKeySequence key(event.keyCombination());
    for (const MenuItem *menu : menus_) {
        if (hasShortcut(*menu, key)) {
            updateEnabling(frontHost());
            return;
        }
    }
}

MenuHandlerHost *MainMenuBar::frontHost() const {
    return hosts_.value(QApplication::activeWindow(), nullptr);
}

bool MainMenuBar::canTake(const MenuItem &item, const MenuHandlerHost *front) const {
    if (item.menu())
        return true;
    if (item.IsEventImplemented(kActionEvent))
        return true;
    const QString name = item.objectName();
    if (name.isEmpty())
        return false;
    if (front && front->menuHandlers().has(name))
        return true;
    if (applicationHandlers_.has(name))
        return true;
    if (const auto command = standardEditFor(name))
        return canStandardEdit(*command, QApplication::focusWidget());
    return false;
}

void MainMenuBar::enableChildren(MenuItem &menu, const MenuHandlerHost *front) {
    for (int i = 0; i < menu.Count(); ++i) {
        MenuItem *child = menu.Item(i);
        if (!child || child->isSeparator())
            continue;
        if (child->AutoEnabled())
            child->setEnabled(canTake(*child, front));
        if (child->menu())
            enableChildren(*child, front);
    }
}

void MainMenuBar::updateEnabling(MenuHandlerHost *front) {
    for (MenuItem *menu : menus_)
        enableChildren(*menu, front);
    if (!front)
        return;
    // Enabling runs on every activation, and closing the message box that
    // reports a failure activates the window again: a failure is reported
    // once, and again only after an enabling event has run through.
    try {
        front->Event_EnableMenuItems();
        enablingFailed_ = false;
    } catch (...) {
        if (!enablingFailed_) {
            enablingFailed_ = true;
            reportUncaught();
        }
    }
}

void MainMenuBar::commandChosen(MenuItem *item) {
    guarded([&] { dispatch(item, frontHost()); });
}

void MainMenuBar::dispatch(MenuItem *item, MenuHandlerHost *front) {
    if (!item)
        return;
    const reentrancy::BusyScope busy;
    const QString name = item->objectName();
    if (item->IsEventImplemented(kActionEvent)) {
        if (runHandler([item] { return item->Event_Action(); }) != Outcome::NotHandled)
            return;
    }
    if (name.isEmpty())
        return;
    if (front && runRegistered(front->menuHandlers(), name) != Outcome::NotHandled)
        return;
    if (runRegistered(applicationHandlers_, name) != Outcome::NotHandled)
        return;
    if (const auto command = standardEditFor(name))
        guarded([&] { runStandardEdit(*command, QApplication::focusWidget()); });
}

bool MainMenuBar::eventFilter(QObject *watched, QEvent *event) {
    // The override event travels from the focus object up to its window:
    // the enabling is recomputed where it starts (and where a key sent to
    // the window itself arrives).
    if (event->type() == QEvent::ShortcutOverride && isKeyTarget(watched) &&
        hosts_.contains(QApplication::activeWindow())) {
        guarded([&] { keyOffered(*static_cast<QKeyEvent *>(event)); });
        return false;
    }
    if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
        const auto found = hosts_.constFind(static_cast<QWidget *>(watched));
        if (found != hosts_.constEnd()) {
            MenuHandlerHost *host = found.value();
            guarded([&] { updateEnabling(host); });
        }
    }
    return QObject::eventFilter(watched, event);
}

MenuItem *windowMenuItem(const QWidget *window, const QString &name) {
    if (!window)
        throw NilObject(QStringLiteral("window"));
    const QMenuBar *bar = nullptr;
    if (const auto *main = qobject_cast<const QMainWindow *>(window))
        bar = qobject_cast<const QMenuBar *>(main->menuWidget());
    else
        bar = window->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly);
    if (!bar)
        throw NilObject(QStringLiteral("menu bar of the window"));
    return findMenuItem(bar->actions(), name);
}

} // namespace ale
