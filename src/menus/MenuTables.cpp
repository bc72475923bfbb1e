/*
 * Holds the menu bar's contents as compile-time rows and turns their shortcut texts into Qt key
 * sequences. Each accessor wraps one row array in a MenuTable with the menu's own name and
 * caption. The rows carry no behaviour: an item is tied to its command through its name or its
 * item class, so a changed name also has to change wherever that name is looked up.
 */
#include "menus/MenuTables.h"
#include "config/Version.h"

#include <QString>
#include <array>

namespace ale {
namespace {

constexpr ItemClass kPlain = ItemClass::MenuItem;

// FileQuit has its own item class because QuitMenuItem handles the command in its Event_Action,
// without a handler registered under the name.
constexpr std::array kFileRows{
    MenuItemRow{"FileOpenIQFiles", "Open I/Q Files...", "Cmd+O", kPlain},
    MenuItemRow{"FileShowIQFilesAwaitingProcessing", "Show I/Q Files Awaiting Processing", "", kPlain},
    MenuItemRow{"FileFeedDecodes", "Feed Decodes...", "", kPlain},
    MenuItemRow{"FileSetDirectoryToMonitorForNewIQFiles", "Set Directory To Monitor For New I/Q Files...", "",
                kPlain},
    MenuItemRow{"FileMonitorIQFileDirectory", "Monitor I/Q File Directory", "", kPlain},
    MenuItemRow{"FileAbortProcessing", "Abort Processing", "Cmd+.", kPlain},
    MenuItemRow{"UntitledSeparator0", "-", "", kPlain},
    MenuItemRow{"FileClose", "Close", "Cmd+W", kPlain},
    MenuItemRow{"UntitledSeparator1", "-", "", kPlain},
    MenuItemRow{"FileSave", "Save", "Cmd+S", kPlain},
    MenuItemRow{"FileSaveAs", "Save As...", "", kPlain},
    MenuItemRow{"UntitledSeparator2", "-", "", kPlain},
    MenuItemRow{"FileStartLogging", "Start Logging...", "", kPlain},
    MenuItemRow{"FileStopLogging", "Stop Logging", "", kPlain},
    MenuItemRow{"UntitledSeparator3", "-", "", kPlain},
    MenuItemRow{"FileQuit", "&Quit", "Cmd+Q", ItemClass::QuitMenuItem},
};

// standardEditFor matches EditUndo, EditCut, EditCopy, EditPaste, EditClear and EditSelectAll by
// name, so renaming one of these rows cuts it off from the focused text control. ALE_PRODUCT_TITLE
// must be a string literal, as it is joined to "About " at compile time.
constexpr std::array kEditRows{
    MenuItemRow{"EditSettings", "Settings...", "", kPlain},
    MenuItemRow{"EditUndo", "&Undo", "Cmd+Z", kPlain},
    MenuItemRow{"EditSeparator1", "-", "", kPlain},
    MenuItemRow{"EditCut", "Cu&t", "Cmd+X", kPlain},
    MenuItemRow{"EditCopy", "&Copy", "Cmd+C", kPlain},
    MenuItemRow{"EditPaste", "&Paste", "Cmd+V", kPlain},
    MenuItemRow{"EditClear", "&Delete", "", kPlain},
    MenuItemRow{"EditClearDecodes", "Clear Decodes", "Cmd+L", kPlain},
    MenuItemRow{"EditClearParsers", "Clear Parsers", "", kPlain},
    MenuItemRow{"EditSeparator2", "-", "", kPlain},
    MenuItemRow{"EditSelectAll", "Select &All", "Cmd+A", kPlain},
    MenuItemRow{"EditSetTextFont", "Set Text Font", "", kPlain},
    MenuItemRow{"EditSetTextSize", "Set Text Size", "", kPlain},
    MenuItemRow{"EditSetTextColor", "Set Text Color...", "", kPlain},
    MenuItemRow{"EditSetTextBackgroundColor", "Set Text Background Color...", "", kPlain},
    MenuItemRow{"EditAutoScrollMessagesWindows", "Auto Scroll Messages", "", kPlain},
    MenuItemRow{"EditEditAboutTessalyALEHW", "About " ALE_PRODUCT_TITLE, "", ItemClass::AppleMenuItem},
};

constexpr std::array kCallsignsRows{
    MenuItemRow{"CallsignsSetCallsignsDirectory", "Set Callsigns Directory...", "", kPlain},
    MenuItemRow{"CallsignsRescanFiles", "Rescan Files", "", kPlain},
    MenuItemRow{"CallsignsSelectAll", "Load All", "", kPlain},
};

} // namespace

// The table's span points into kFileRows, which has static storage, so the returned reference and
// its rows stay valid for the whole run.
const MenuTable &fileMenuTable() {
    static const MenuTable table{"FileMenu", "&File", kFileRows};
    return table;
}

const MenuTable &editMenuTable() {
    static const MenuTable table{"EditMenu", "&Edit", kEditRows};
    return table;
}

const MenuTable &callsignsMenuTable() {
    static const MenuTable table{"CallsignsMenu", "&Callsigns", kCallsignsRows};
    return table;
}

QKeySequence keySequenceFor(QStringView shortcut) {
    static constexpr QStringView kCommand = u"Cmd+";
    if (shortcut.isEmpty())
        return {};
    QString text = shortcut.toString();
    // "Cmd+O" becomes "Ctrl+O" and "Cmd+." becomes "Ctrl+."; a text without the prefix is parsed
    // as it stands.
    if (shortcut.startsWith(kCommand))
        text = QStringLiteral("Ctrl+") + shortcut.mid(kCommand.size()).toString();
    // PortableText keeps the parsing independent of the user's language, which NativeText would
    // not.
    return QKeySequence::fromString(text, QKeySequence::PortableText);
}

} // namespace ale
