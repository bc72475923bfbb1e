/*
 * Keeps the file items of a menu in step with a folder and loads the callsign store from the items
 * chosen. A scan rebuilds the items behind the fixed ones and reloads the remembered file if it is
 * listed. Choosing an item or loading all refills the store, moves the check mark and updates the
 * remembered choice. Loading all takes its paths from the menu items, so a scan has to come first.
 * The menu and the store are fetched through callbacks at each use.
 */
#include "callsigns/CallsignsMenu.h"

#include "callsigns/CallsignFolder.h"
#include "callsigns/CallsignsClass.h"
#include "config/Settings.h"
#include "core/DecodeArea.h"
#include "core/Dialogs.h"
#include "core/Errors.h"

#include <QFileInfo>

namespace ale {
namespace {

// Also the index of the first file item: rebuilding removes from here on and leaves the items
// before it alone.
constexpr int kFixedItems = 3; // Set Callsigns Directory..., Rescan Files, Load All
const QString kChooseFolderTitle = QStringLiteral("Select directory containing callsign files");

} // namespace

CallsignFileMenuClass::CallsignFileMenuClass(const QString &path, CallsignsMenuController &controller)
    : tag_(path), controller_(controller) {
    setText(QFileInfo(path).fileName());
}

bool CallsignFileMenuClass::IsEventImplemented(const QString &eventName) const {
    return eventName == QStringLiteral("Action");
}

bool CallsignFileMenuClass::Event_Action() {
    controller_.fileItemChosen(*this);
    return false;
}

CallsignsMenuController::CallsignsMenuController(std::function<MenuItem *()> menu, CallsignStoreSource store,
                                                 Settings &settings, Dialogs &dialogs, DecodeArea &decodeArea)
    : menu_(std::move(menu)), store_(std::move(store)), settings_(settings), dialogs_(dialogs),
      decodeArea_(decodeArea) {}

QString CallsignsMenuController::callsignFolderSetting() const {
    const QString folder = settings_.prefsCallsignsDirectory;
    return folder.size() >= 3 ? folder : QString();
}

MenuItem &CallsignsMenuController::menu() const {
    MenuItem *m = menu_ ? menu_() : nullptr;
    // A missing menu is an error and throws, whereas the load methods quietly do nothing while
    // there is no store.
    if (!m)
        throw NilObject(QStringLiteral("CallsignsMenu"));
    return *m;
}

void CallsignsMenuController::clearCheckMarks() {
    MenuItem &m = menu();
    for (int i = 0; i < m.Count(); ++i)
        if (MenuItem *item = m.Item(i))
            item->setCheckMark(false);
}

void CallsignsMenuController::checkLoadAll() {
    clearCheckMarks();
    if (MenuItem *loadAll = menu().Child(QStringLiteral("CallsignsSelectAll")))
        loadAll->setCheckMark(true);
}

void CallsignsMenuController::BuildCallsignsMenu() {
    const CallsignFolderScan scan = scanCallsignFolder(callsignFolderSetting());
    // With no folder to scan, the present file items and the loaded callsigns stay as they are.
    if (!scan.folderExists)
        return;
    if (scan.isDefaultFolder && settings_.prefsDisplayInfoInDecodeArea)
        decodeArea_.appendText(QStringLiteral("wasOldCallsignsFolder") + lineEnd());
    MenuItem &m = menu();
    // Removal runs from the end so the indexes still to come stay valid: with five items, 4 goes
    // first, then 3.
    for (int k = m.Count() - 1; k >= kFixedItems; --k)
        m.Remove(k);
    for (const QString &path : scan.files) {
        auto *item = new CallsignFileMenuClass(path, *this);
        m.AddMenu(item);
        // The item's text is the bare file name, which is also what the setting remembers. When no
        // item matches, the store is not touched.
        if (settings_.prefsDefaultCallsignFile.compare(item->text(), Qt::CaseInsensitive) == 0) {
            ReadFromCallsignsFile(path);
            item->setCheckMark(true);
        }
    }
}

void CallsignsMenuController::LoadAllCallsigns() {
    CallsignsClass *store = store_ ? store_() : nullptr;
    if (!store)
        return;
    // Cleared once, before the loop, so the files add up and a callsign found in two of them is
    // marked as a duplicate.
    store->ClearCallsigns();
    MenuItem &m = menu();
    for (int i = 0; i < m.Count(); ++i) {
        // The cast gives null for the fixed items, so only file items are loaded; a file deleted
        // since the scan is passed over without a message.
        const auto *file = qobject_cast<CallsignFileMenuClass *>(m.Item(i));
        if (file && QFileInfo::exists(file->tag()))
            store->ReadFromFile(file->tag());
    }
}

void CallsignsMenuController::ReadFromCallsignsFile(const QString &path) {
    CallsignsClass *store = store_ ? store_() : nullptr;
    if (!store)
        return;
    // Without this, loading the same file twice would mark all its callsigns as duplicates.
    store->ClearCallsigns();
    store->ReadFromFile(path);
}

void CallsignsMenuController::OpenCallsignsMenu() {
    BuildCallsignsMenu();
    // Compared without case, as the file items are.
    if (settings_.prefsDefaultCallsignFile.compare(kLoadAll, Qt::CaseInsensitive) == 0) {
        LoadAllCallsigns();
        checkLoadAll();
    }
}

bool CallsignsMenuController::_CallsignsSetCallsignsDirectory_Action() {
    const QString chosen =
        dialogs_.chooseFolder(kChooseFolderTitle, kChooseFolderTitle, callsignFolderSetting());
    // An empty answer leaves the setting and the menu unchanged.
    if (chosen.isEmpty())
        return true;
    settings_.prefsCallsignsDirectory = QFileInfo(chosen).absoluteFilePath();
    BuildCallsignsMenu();
    return true;
}

bool CallsignsMenuController::_CallsignsRescanFiles_Action() {
    BuildCallsignsMenu();
    return true;
}

bool CallsignsMenuController::_CallsignsSelectAll_Action() {
    LoadAllCallsigns();
    settings_.prefsDefaultCallsignFile = kLoadAll;
    checkLoadAll();
    return true;
}

void CallsignsMenuController::fileItemChosen(CallsignFileMenuClass &item) {
    // The marks go before the file is checked, so choosing a file that has vanished leaves no item
    // checked, while the store and the remembered choice stay.
    clearCheckMarks();
    if (item.tag().isEmpty() || !QFileInfo::exists(item.tag()))
        return;
    ReadFromCallsignsFile(item.tag());
    item.setCheckMark(true);
    // Only the name is kept, so the choice also matches a file of that name after the folder is
    // changed.
    settings_.prefsDefaultCallsignFile = QFileInfo(item.tag()).fileName();
}

} // namespace ale
