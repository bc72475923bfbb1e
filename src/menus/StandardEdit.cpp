/*
 * Maps menu-item names to standard editing commands and applies them to a line edit, rich-text
 * edit or plain-text edit. standardEditFor turns the name into a command, canStandardEdit tests it
 * against the control's present state, and runStandardEdit repeats that test before acting. The
 * line edit has its own pair of helpers because its calls differ, while the two multi-line
 * controls share templates. No state is kept between calls.
 */
#include "menus/StandardEdit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace ale {
namespace {

// QTextEdit and QPlainTextEdit offer the same editing calls.
template <typename Edit>
bool canEditText(StandardEdit command, const Edit &edit) {
    // Commands that change the text need a writable control; Copy and Select All also work on a
    // read-only one.
    const bool writable = !edit.isReadOnly();
    const bool selection = edit.textCursor().hasSelection();
    switch (command) {
    case StandardEdit::Undo: return writable && edit.document()->isUndoAvailable();
    case StandardEdit::Cut: return writable && selection;
    case StandardEdit::Copy: return selection;
    // canPaste also looks at whether the clipboard holds something the control accepts, so the
    // answer can change without any edit.
    case StandardEdit::Paste: return writable && edit.canPaste();
    case StandardEdit::Delete: return writable && selection;
    case StandardEdit::SelectAll: return !edit.document()->isEmpty();
    }
    return false;
}

template <typename Edit>
void runEditText(StandardEdit command, Edit &edit) {
    switch (command) {
    case StandardEdit::Undo: edit.undo(); break;
    case StandardEdit::Cut: edit.cut(); break;
    case StandardEdit::Copy: edit.copy(); break;
    case StandardEdit::Paste: edit.paste(); break;
    // textCursor() returns a copy. Removing the selection through it changes the document, and
    // setting it back leaves the control's cursor where the text was removed.
    case StandardEdit::Delete: {
        QTextCursor cursor = edit.textCursor();
        cursor.removeSelectedText();
        edit.setTextCursor(cursor);
        break;
    }
    case StandardEdit::SelectAll: edit.selectAll(); break;
    }
}

bool canEditLine(StandardEdit command, const QLineEdit &edit) {
    const bool writable = !edit.isReadOnly();
    const bool selection = edit.hasSelectedText();
    switch (command) {
    case StandardEdit::Undo: return writable && edit.isUndoAvailable();
    // Cut and Copy need the normal echo mode, so a password field never offers its text to the
    // clipboard. Delete stays possible there, since it copies nothing.
    case StandardEdit::Cut: return writable && selection && edit.echoMode() == QLineEdit::Normal;
    case StandardEdit::Copy: return selection && edit.echoMode() == QLineEdit::Normal;
    case StandardEdit::Paste: return writable;
    case StandardEdit::Delete: return writable && selection;
    case StandardEdit::SelectAll: return !edit.text().isEmpty();
    }
    return false;
}

void runEditLine(StandardEdit command, QLineEdit &edit) {
    switch (command) {
    case StandardEdit::Undo: edit.undo(); break;
    case StandardEdit::Cut: edit.cut(); break;
    case StandardEdit::Copy: edit.copy(); break;
    case StandardEdit::Paste: edit.paste(); break;
    // Without a selection del() would remove the character to the right of the cursor; canEditLine
    // rules that case out beforehand.
    case StandardEdit::Delete: edit.del(); break;
    case StandardEdit::SelectAll: edit.selectAll(); break;
    }
}

} // namespace

std::optional<StandardEdit> standardEditFor(const QString &itemName) {
    static const struct {
        const char *name;
        StandardEdit command;
    } kNames[] = {
        {"EditUndo", StandardEdit::Undo},    {"EditCut", StandardEdit::Cut},
        {"EditCopy", StandardEdit::Copy},    {"EditPaste", StandardEdit::Paste},
        {"EditClear", StandardEdit::Delete}, {"EditSelectAll", StandardEdit::SelectAll},
    };
    for (const auto &entry : kNames) {
        if (itemName == QLatin1String(entry.name))
            return entry.command;
    }
    return std::nullopt;
}

// A null focus fails all three casts, as does a widget of another kind, and the answer is false.
bool canStandardEdit(StandardEdit command, const QWidget *focus) {
    if (const auto *line = qobject_cast<const QLineEdit *>(focus))
        return canEditLine(command, *line);
    if (const auto *text = qobject_cast<const QTextEdit *>(focus))
        return canEditText(command, *text);
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(focus))
        return canEditText(command, *plain);
    return false;
}

bool runStandardEdit(StandardEdit command, QWidget *focus) {
    // Passing this check means the focus is one of the three kinds below, so the chain needs no
    // final else before returning true.
    if (!canStandardEdit(command, focus))
        return false;
    if (auto *line = qobject_cast<QLineEdit *>(focus))
        runEditLine(command, *line);
    else if (auto *text = qobject_cast<QTextEdit *>(focus))
        runEditText(command, *text);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(focus))
        runEditText(command, *plain);
    return true;
}

} // namespace ale
