#include "core/DecodeArea.h"

namespace ale {
namespace {
DecodeArea *g_area = nullptr;
}

DecodeArea *decodeArea() { return g_area; }
void setDecodeArea(DecodeArea *area) { g_area = area; }

void appendToDecodeArea(const QString &text) {
    if (g_area)
        g_area->appendText(text);
}

} // namespace ale
