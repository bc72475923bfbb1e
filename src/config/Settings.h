#pragma once
// The settings record: every user setting, the saved window frames and the
// update-check state, held by the application object and read straight from
// it by whoever needs a value, at the moment it needs it. Plain data: no
// checks on assignment, no change notification. The member initialisers are
// the values at creation, before the preferences file is read; the first-run
// values of a start without a file come from the preferences file code.
//
// Every integer setting is a 64-bit signed integer, so it holds whatever a
// 32-bit signed or unsigned entry of the preferences file carries.

#include "core/Dialogs.h" // Rgb

#include <QString>
#include <array>
#include <cstdint>

namespace ale {

struct Settings {
    // Number of elements of prefsDataOffsets: indexes 0 to 100.
    static constexpr int kDataOffsetCount = 101;

    // A fourth saved frame that no window uses; only the preferences file carries it.
    int64_t debugSavedHeight = 0;
    int64_t debugSavedWidth = 0;
    int64_t debugSavedXPos = 0;
    int64_t debugSavedYPos = 0;

    // Saved frame of the main window.
    int64_t savedHeight = 0;
    int64_t savedWidth = 0;
    int64_t savedXPos = 0;
    int64_t savedYPos = 0;

    // Version check: a skipped release's version digits as a number (0: none)
    // and its version text ("1.2.0"; empty in older files), and whether the
    // check is switched off.
    int64_t lastUpdateCheckVersion = 0;
    QString lastUpdateCheckVersionText;
    bool noUpdateCheck = false;

    bool prefsInvertScrollWheelPolarity = false;
    bool prefsHideTooltips = false;
    int64_t prefsFileType = 0;      // forced recorder type 0..11, 0 = Auto
    int64_t prefsFftWindowType = 0; // 0..6
    int64_t prefsUtcOffset = 0;     // whole hours added to recording times
    // Extra byte offset of the first sample, per recorder index.
    std::array<int64_t, kDataOffsetCount> prefsDataOffsets{};
    int64_t prefsNumThreads = 0;
    int64_t prefsThreadPriority = 0;    // -1..1
    int64_t prefsFreqResolution = 0;    // -3..2
    QString prefsDefaultParametersFile; // native path, empty = none

    // Saved frame of the search-parameters editor.
    int64_t searchParamSavedXPos = 0;
    int64_t searchParamSavedYPos = 0;
    int64_t searchParamSavedWidth = 0;
    int64_t searchParamSavedHeight = 0;

    // Saved frame of the queue window.
    int64_t fileListSavedXPos = 0;
    int64_t fileListSavedYPos = 0;
    int64_t fileListSavedWidth = 0;
    int64_t fileListSavedHeight = 0;

    int64_t prefsDataFeedDelay = 0; // feed attempt every n-th tick; 0 and 1: every tick
    bool prefsAutoLog = false;
    QString prefsAutoLoggingFilePath; // native path, empty = no automatic log
    bool prefsAutoScrollMessagesWindows = false;
    Rgb prefsTextColor{};  // black at creation
    QString prefsTextFont; // empty = the decode area's own font
    int64_t prefsTextSize = 0;
    Rgb prefsBackgroundColor{}; // black at creation
    bool prefsDebugDecodes = false;
    int64_t prefsEndOfTxDeadTime = 0; // seconds
    int64_t prefsReqMinNumberOfWords = 0;
    bool prefsPrintDupes = false;
    bool prefsNeatFormatting = false;
    int64_t prefsMsgDisplayFormat = 0; // 0..4
    QString prefsLoggingQTH;
    bool prefsParseAleWordsOnly = false;
    int64_t prefsLookupCallsigns = 0; // 0..2
    int64_t prefsFftToneType = 0;     // 0..5
    QString prefsIqMonitorDirectory;  // native path
    int64_t prefsFileWaitTime = 0;    // seconds
    bool prefsDeleteAfterProcessing = false;
    bool prefsDoLsb = false;
    bool prefsDoUsb = false;
    bool prefsDo0kHz = false;
    bool prefsDo5kHz = false;
    QString prefsCallsignsDirectory;    // native path
    QString prefsDefaultCallsignFile;   // file name, or "Load All"
    double prefsBandwidthPercent = 0.0; // 0..100
    bool prefsRejectIncompleteMessages = false;
    bool prefsDisplayInfoInDecodeArea = false;

    friend bool operator==(const Settings &, const Settings &) = default;
};

} // namespace ale
