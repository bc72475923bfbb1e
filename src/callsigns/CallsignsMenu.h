#pragma once
// The Callsigns menu: its fixed commands and one item per callsign file of the
// callsign folder, which fill the callsign store with one file or all of them
// and remember that choice in the settings.

#include "menus/MenuItem.h"

#include <QString>
#include <functional>

namespace ale {

class CallsignsClass;
class CallsignsMenuController;
class DecodeArea;
class Dialogs;
struct Settings;

inline const QString kLoadAll = QStringLiteral("Load All");

// An item standing for one callsign file; its tag is the file's path.
class CallsignFileMenuClass : public MenuItem {
    Q_OBJECT
public:
    CallsignFileMenuClass(const QString &path, CallsignsMenuController &controller);
    const QString &tag() const { return tag_; }
    bool IsEventImplemented(const QString &eventName) const override;
    // Loads the item's file, moves the check mark to it and remembers it;
    // always answers false.
    bool Event_Action() override;

private:
    QString tag_;
    CallsignsMenuController &controller_;
};

// The callsign store, or null while it does not exist yet; an empty source
// has none either.
using CallsignStoreSource = std::function<CallsignsClass *()>;

class CallsignsMenuController {
public:
    // menu: the Callsigns menu (fixed items at 0..2); store: the callsign
    // store, which may not exist yet; settings: the callsign folder and the
    // remembered file; dialogs: choose the folder; decodeArea: where a
    // default folder is reported. The last three outlive the controller.
    CallsignsMenuController(std::function<MenuItem *()> menu, CallsignStoreSource store, Settings &settings,
                            Dialogs &dialogs, DecodeArea &decodeArea);

    // Scans the callsign folder, replaces the file items and loads the
    // remembered file when it is among them.
    void BuildCallsignsMenu();
    // Empties the store once and loads every listed file, in menu order.
    void LoadAllCallsigns();
    // Empties the store and loads one file.
    void ReadFromCallsignsFile(const QString &path);
    // What the main window's opening does: the scan, then "Load All" when
    // that is the remembered choice.
    void OpenCallsignsMenu();

    bool _CallsignsSetCallsignsDirectory_Action();
    bool _CallsignsRescanFiles_Action();
    bool _CallsignsSelectAll_Action();

    void fileItemChosen(CallsignFileMenuClass &item);

private:
    MenuItem &menu() const;
    void clearCheckMarks();
    void checkLoadAll();
    // The callsign folder setting; one of fewer than three characters names no folder.
    QString callsignFolderSetting() const;

    std::function<MenuItem *()> menu_;
    CallsignStoreSource store_;
    Settings &settings_;
    Dialogs &dialogs_;
    DecodeArea &decodeArea_;
};

} // namespace ale
