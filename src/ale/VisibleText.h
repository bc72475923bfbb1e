#pragma once
// Text of decoded words as the program shows and logs it. A decoder or a
// replay file may hand in any code 0-255; a control character among them
// would cut, break or hide a line in the decode area, the log and anything
// reading them. Each is shown instead by a visible name in angle brackets.

#include <QString>

namespace ale {

// The text with every control character replaced: C0 codes and DEL by their
// ASCII names ("<NUL>", "<LF>", "<DEL>"), C1 codes by two upper-case
// hexadecimal digits ("<85>"). Other characters stay as they are.
QString visibleText(const QString &text);

} // namespace ale
