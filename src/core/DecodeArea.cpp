/*
 * Passes appended text to the one area held in a process-wide pointer and drops it while none is
 * set; the relay may be handed out earlier but must not itself be installed.
 */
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

namespace {
class InstalledDecodeArea final : public DecodeArea {
public:
    void appendText(const QString &text) override { appendToDecodeArea(text); }
};
} // namespace

DecodeArea &programDecodeArea() {
    static InstalledDecodeArea relay;
    return relay;
}

} // namespace ale
