#pragma once
// The platform's default line end, which ends every line of the decode text
// area, the decode log and the raw-word log.

#include <QString>

namespace ale {

inline QString lineEnd() { return QStringLiteral("\n"); }

} // namespace ale
