/*
 * Keeps the settings window's controls in one compile-time table and hands it out whole or in
 * slices. Helper functions fill in what the rows of one page have in common. The slices are cut at
 * fixed start positions, and the tab panel is the first row because all later rows lie on its
 * pages. Names and the order of popup choices also matter outside the table: settings are loaded
 * and stored by control name and, for several popups, by row position.
 */
#include "settings/PreferencesLayout.h"

#include <array>

namespace ale {
namespace {

// The text stays empty for fields and for the popups that get their number rows only when the
// window opens, such as PopupMenuNumThreads.
constexpr ControlSpec general(const char *name, ControlKind kind, int left, int top, int width, int height,
                              int tabIndex, const char *text = "") {
    return {name, kind, QRect(left, top, width, height), kLeftTop, tabIndex, text, 0, false, kGeneralPage};
}

// A caption is tied to its field by position alone: Label15 at top 399 stands beside field 10 at
// top 397, and Label25 at left 426 beside field 11 at left 563. Moving one means moving the other.
constexpr ControlSpec offsetsLabel(const char *name, int left, int top, int width, int tabIndex,
                                   const char *text) {
    return {name,  ControlKind::Label, QRect(left, top, width, 20), kLeftTop, tabIndex, text, 0,
            false, kDataOffsetsPage};
}

// Member `index` of the data-offset field array.
constexpr ControlSpec offsetField(int index, int left, int top, int tabIndex) {
    // All these fields share one name, so a lookup needs the index as well. The same index picks
    // the element of prefsDataOffsets that the field edits, so renumbering a field would attach it
    // to another stored value.
    return {kDataOffsetFieldName,
            ControlKind::TextField,
            QRect(left, top, 50, 22),
            kLeftTop,
            tabIndex,
            "",
            0,
            false,
            kDataOffsetsPage,
            index};
}

constexpr ControlKind kLabel = ControlKind::Label;
constexpr ControlKind kPopup = ControlKind::PopupMenu;
constexpr ControlKind kField = ControlKind::TextField;
constexpr ControlKind kCheck = ControlKind::CheckBox;

// Choices and page titles are separated by \r within one text. Popups bound by row index store the
// position of a choice, not its words, so inserting or reordering choices changes the meaning of
// saved settings: "Medium" is row 3 of PopupMenuFreqResolution and is stored as 3 - 3 = 0. Tab
// indexes are counted separately on each page and need not follow the order of the rows.
constexpr std::array kControls{
    // ---- batch 0 ----
    ControlSpec{"TabPanel1", ControlKind::TabPanel, QRect(20, 20, 628, 464), kLeftTop | kRight, 0,
                "General\rData Offsets"},
    offsetsLabel("Label1", 40, 68, 100, 0, "Elad:"),
    offsetField(0, 217, 67, 1),
    offsetField(1, 217, 99, 2),
    offsetField(2, 217, 133, 3),
    offsetField(3, 217, 166, 4),
    offsetField(4, 217, 201, 5),
    offsetField(5, 217, 235, 6),
    offsetsLabel("Label2", 40, 100, 144, 7, "KiwiSDR File Browser:"),
    offsetsLabel("Label3", 40, 134, 144, 8, "KiwiSDR KiwiRecorder:"),
    offsetsLabel("Label4", 40, 167, 144, 9, "Perseus:"),
    offsetsLabel("Label5", 40, 202, 144, 10, "RFSpace:"),
    offsetsLabel("Label6", 40, 236, 144, 11, "SDR Radio:"),
    offsetsLabel("Label7", 40, 269, 100, 12, "SDR#"),
    offsetsLabel("Label8", 40, 301, 165, 13, "SDR# Baseband Recorder:"),
    offsetsLabel("Label9", 40, 333, 100, 14, "Studio1:"),
    offsetsLabel("Label10", 40, 365, 165, 15, "SDRuno (Studio1 Type 2):"),
    offsetField(6, 217, 268, 16),
    offsetField(7, 217, 300, 17),
    offsetField(8, 217, 332, 18),
    offsetField(9, 217, 364, 19),
    general("Label11", kLabel, 40, 58, 191, 20, 0, "Number of decoding threads:"),
    general("PopupMenuNumThreads", kPopup, 243, 57, 94, 20, 1),
    general("Label12", kLabel, 40, 90, 175, 20, 2, "Demodulation:"),
    general("Label13", kLabel, 40, 155, 168, 20, 4, "Frequency resolution:"),
    general("PopupMenuFreqResolution", kPopup, 243, 154, 148, 20, 5,
            "Extremely Low\rVery Low\rLow\rMedium\rHigh\rVery High"),
    general("Label14", kLabel, 349, 58, 141, 20, 6, "(change after restart)"),
    general("Label16", kLabel, 403, 155, 141, 20, 8, "(change after restart)"),
    general("Label17", kLabel, 40, 122, 134, 20, 9, "Data feed delay:"),
    general("TextFieldDataFeedDelay", kField, 243, 121, 80, 22, 10),
    // ---- batch 1 ----
    general("CheckBoxAutoLog", kCheck, 40, 187, 87, 20, 11, "Auto Log"),
    general("PushButtonSetAutoLogFile", ControlKind::PushButton, 135, 187, 80, 20, 12, "Set File"),
    general("LabelAutoLogFile", kLabel, 243, 187, 348, 20, 13, "-"),
    general("PopupMenuFileType", kPopup, 243, 219, 301, 20, 14,
            "Auto\rGqrx\rPerseus\rRF Space\rSDR Console\rSDR Console RF64\rSDR#\rSDR# Baseband Recorder\r"
            "Studio1\rStudio1 Format 2\rWinRadio\rElad"),
    general("Label18", kLabel, 40, 220, 109, 20, 15, "I/Q File Format:"),
    general("Label19", kLabel, 40, 252, 113, 20, 16, "Message Format:"),
    general("LabelQTH", kLabel, 378, 252, 38, 20, 17, "QTH:"),
    general("PopupMenuMsgFormat", kPopup, 191, 251, 150, 20, 18,
            "Space delimiter\rTab delimiter (1)\rTab delimiter (2)\rUDXF\rTab delimiter (3)"),
    general("TextFieldQTH", kField, 441, 251, 159, 22, 19),
    general("Label20", kLabel, 40, 347, 147, 20, 20, "End of Tx Dead Time:"),
    general("Label21", kLabel, 266, 347, 34, 20, 21, "sec"),
    general("Label22", kLabel, 316, 347, 128, 20, 22, "Minimum Rx Words:"),
    general("PopupMenuEndOfTxDeadTime", kPopup, 191, 346, 67, 20, 23),
    general("PopupMenuMinRxWords", kPopup, 455, 346, 80, 20, 24),
    general("CheckBoxParseAleWordsOnly", kCheck, 40, 379, 244, 20, 25, "Only Display Parsed Messages"),
    general("CheckBoxPrintDupes", kCheck, 266, 379, 134, 20, 26, "Print Duplicates"),
    general("CheckBoxNeatFormatting", kCheck, 40, 285, 135, 20, 27, "Neaten formatting"),
    general("PopupMenuLookupCallsigns", kPopup, 179, 284, 150, 20, 28,
            "No Callsign Info\rPrint Organization\rPrint Details Also"),
    general("PopupMenuFftToneType", kPopup, 243, 91, 188, 20, 29,
            "Normal\rClosest\rMaximum\rAverage\rWeighted\rRange"),
    general("Label23", kLabel, 40, 317, 112, 20, 30, "File watch delay:"),
    general("PopupMenuFileWaitTime", kPopup, 179, 318, 80, 20, 31),
    general("Label24", kLabel, 266, 318, 34, 20, 32, "sec"),
    general("CheckBoxDeleteAfterProcessing", kCheck, 312, 317, 253, 20, 33,
            "Delete I/Q file after processing"),
    general("PopupMenuFftWindowType", kPopup, 456, 90, 175, 20, 34,
            "Smoothing 1\rSmoothing 2\rSmoothing 3\rSmoothing 4\rSmoothing 5\rSmoothing 6\rSmoothing 7"),
    offsetsLabel("Label25", 426, 68, 100, 20, "SDR++:"),
    offsetField(11, 563, 67, 21),
    offsetsLabel("Label15", 40, 399, 100, 22, "Linrad:"),
    offsetField(10, 217, 397, 23),
    offsetField(12, 563, 99, 24),
    offsetsLabel("Label26", 426, 100, 100, 25, "SDR Connect:"),
    // ---- batch 2 ----
    general("Label27", kLabel, 40, 411, 74, 20, 35, "Bandwidth:"),
    general("Label28", kLabel, 263, 413, 212, 20, 36, "% of sample rate (blank=default)"),
    general("TextFieldBandwidthPercent", kField, 192, 411, 50, 22, 37),
    general("CheckBoxRejectIncompleteMessages", kCheck, 412, 379, 216, 20, 38, "Reject incomplete messages"),
    general("Label29", kLabel, 378, 283, 83, 20, 39, "UTC Offset:"),
    general("TextFieldUtcOffset", kField, 473, 284, 48, 22, 40),
    general("CheckBoxDisplayDecodingInfo", kCheck, 40, 443, 191, 20, 41, "Display Decoding File Info"),
};

// Where each batch begins in kControls; the last entry is the end.
constexpr std::array<std::size_t, kPreferencesBatchCount + 1> kBatchStarts{0, 30, 60, 67};
// Checks only the total. A row added to batch 0 moves the later starts too, so 30, 60 and 67 must
// each rise by one; raising just the last would compile but push rows into the wrong batch.
static_assert(kControls.size() == kBatchStarts.back());

} // namespace

// The span points into a constant that lives as long as the program, so callers may keep it.
std::span<const ControlSpec> preferencesControls() { return kControls; }

std::span<const ControlSpec> preferencesBatch(int batch) {
    const std::span<const ControlSpec> all = kControls;
    // at() throws std::out_of_range for a batch outside 0 to 2: a negative number converts to a
    // huge index and fails here, while 3 still finds the end entry and fails on the next line.
    // Batch 1 begins at 30 and holds 60 - 30 = 30 rows.
    const std::size_t begin = kBatchStarts.at(batch);
    return all.subspan(begin, kBatchStarts.at(batch + 1) - begin);
}

} // namespace ale
