/*
 * Holds the process-wide settings and the pointers to the installed dialogs, decode area and
 * decoder library. The program* functions hand out relay objects that look up the installed
 * instance at every call, so code that keeps such a reference follows a later set* call without
 * being told. The relays keep no state, and the installed objects stay the property of whoever
 * installed them.
 */
#include "program/ProgramServices.h"

#include "core/Errors.h"
#include "pipeline/decoderlib/RealDecoderLib.h"

namespace ale {
namespace {
// Null means something different for each of the three: dialogs() throws, appendToDecodeArea drops
// the text, and decoderLib() falls back to the real library.
Dialogs *g_dialogs = nullptr;
DecodeArea *g_area = nullptr;
DecoderLib *gDecoderLib = nullptr;

// Each method goes through dialogs(), so a call made while none is installed throws NilObject,
// though getting the relay itself doesn't.
class InstalledDialogs final : public Dialogs {
public:
    void messageBox(const QString &text) override { dialogs().messageBox(text); }
    DialogChoice modalDialog(const DialogSpec &dialog) override { return dialogs().modalDialog(dialog); }
    void modalDialogWithoutWaiting(const DialogSpec &dialog, QObject *owner,
                                   std::function<void(DialogChoice)> answered) override {
        dialogs().modalDialogWithoutWaiting(dialog, owner, std::move(answered));
    }
    QStringList openFiles(const QString &title, const QString &filter, bool multiple) override {
        return dialogs().openFiles(title, filter, multiple);
    }
    QString saveFile(const QString &title, const QString &filter, const QString &suggestedName) override {
        return dialogs().saveFile(title, filter, suggestedName);
    }
    QString saveFileToAppendTo(const QString &title, const QString &filter,
                               const QString &suggestedName) override {
        return dialogs().saveFileToAppendTo(title, filter, suggestedName);
    }
    QString chooseFolder(const QString &title, const QString &prompt, const QString &initialFolder) override {
        return dialogs().chooseFolder(title, prompt, initialFolder);
    }
    std::optional<Rgb> pickColour(const Rgb &initial, const QString &prompt) override {
        return dialogs().pickColour(initial, prompt);
    }
    void openUrl(const QString &url) override { dialogs().openUrl(url); }
};

// Text that arrives while no area is installed is lost, not kept for later.
class InstalledDecodeArea final : public DecodeArea {
public:
    void appendText(const QString &text) override { appendToDecodeArea(text); }
};

// The library is chosen per call, not per recording: one swapped in between two
// add_data_for_fft_harrow calls gets the second block without having seen the init calls. Swap it
// only between recordings.
class InstalledDecoderLib final : public DecoderLib {
public:
    int64_t set_debug_build(int64_t on) override { return decoderLib().set_debug_build(on); }
    int64_t ale_harrow_settings(int64_t one, int64_t debugDecodes, int64_t toneType) override {
        return decoderLib().ale_harrow_settings(one, debugDecodes, toneType);
    }
    int64_t ale_harrow_init(int64_t threads, int64_t priority, int64_t reserved) override {
        return decoderLib().ale_harrow_init(threads, priority, reserved);
    }
    int64_t my_fft_process_iq_file_init(int64_t sampleRate, int64_t centreHz, const double *channels,
                                        int64_t fftLength, int64_t windowType, double usableBandwidth,
                                        double startTime) override {
        return decoderLib().my_fft_process_iq_file_init(sampleRate, centreHz, channels, fftLength, windowType,
                                                        usableBandwidth, startTime);
    }
    int64_t add_data_for_fft_harrow(const uint8_t *block, int64_t bitsPerSample,
                                    int64_t sampleRate) override {
        return decoderLib().add_data_for_fft_harrow(block, bitsPerSample, sampleRate);
    }
    int64_t IsReadDataThreadFinished() override { return decoderLib().IsReadDataThreadFinished(); }
    int64_t ReadAcarsDecodeText(char *buffer, int64_t capacity, int64_t reserved) override {
        return decoderLib().ReadAcarsDecodeText(buffer, capacity, reserved);
    }
    int64_t ale_hrw_file_done(int64_t reserved) override { return decoderLib().ale_hrw_file_done(reserved); }
};
} // namespace

// Made at the first call and returned by reference, so a change made through one caller is seen by
// the others.
Settings &appSettings() {
    static Settings settings;
    return settings;
}

Dialogs &dialogs() {
    if (!g_dialogs)
        throw NilObject(QStringLiteral("dialogs"));
    return *g_dialogs;
}

// Only the pointer is stored, so the instance must outlive its installation; null removes it.
void setDialogs(Dialogs *instance) { g_dialogs = instance; }

// Unlike dialogs(), gives null instead of throwing, for callers that must cope with none being
// installed.
Dialogs *installedDialogs() { return g_dialogs; }

Dialogs &programDialogs() {
    static InstalledDialogs relay;
    return relay;
}

DecodeArea *decodeArea() { return g_area; }
// Whoever installs an area must take it out before destroying it. Program's destructor does so
// only when the installed area is still its own, so that it doesn't remove another's.
void setDecodeArea(DecodeArea *area) { g_area = area; }

void appendToDecodeArea(const QString &text) {
    if (g_area)
        g_area->appendText(text);
}

DecodeArea &programDecodeArea() {
    static InstalledDecodeArea relay;
    return relay;
}

DecoderLib &decoderLib() {
    // Checked at each call and ahead of the static below, so a replacement set early enough means
    // that the real library object is never made.
    if (gDecoderLib)
        return *gDecoderLib;
    static RealDecoderLib real;
    return real;
}

// Null brings the real library back; the object made earlier, if there is one, is used again.
void setDecoderLib(DecoderLib *lib) { gDecoderLib = lib; }

// The relay can be handed out before any library is chosen, since making it loads nothing.
DecoderLib &programDecoderLib() {
    static InstalledDecoderLib relay;
    return relay;
}

} // namespace ale
