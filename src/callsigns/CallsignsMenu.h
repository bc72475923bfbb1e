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

class CallsignsMenuController {
public:
    // menu: the Callsigns menu (fixed items at 0..2); store: the callsign
    // store, which may not exist yet.
    CallsignsMenuController(std::function<MenuItem *()> menu, std::function<CallsignsClass *()> store);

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

    std::function<MenuItem *()> menu_;
    std::function<CallsignsClass *()> store_;
};

} // namespace ale
