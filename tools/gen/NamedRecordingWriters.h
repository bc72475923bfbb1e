#pragma once
// Writers of the recordings whose file names describe them and that the
// shared writers do not cover: the SDR# baseband recorder, SDR++, SDRconnect
// (small RIFF/JUNK and large RF64/ds64 files) and WinRadio names. Each takes
// the same RecordingSpec and SampleSource as the shared writers and returns
// the path of the file it wrote.

#include "RecordingWriters.h"

#include <filesystem>
#include <string>

namespace alerec {

// SDR# baseband recorder: "HH-MM-SS_<centre>Hz.wav" with a 44-byte WAV header
// (16-byte format body). The name has no date: readers take the day from the
// file's creation date, so the file's modification time is set to the start
// (file systems that keep a birth time report the moment of writing instead).
std::filesystem::path writeSdrSharpBasebandWav(const RecordingSpec &setup, const SampleSource &source);

// SDR++: "baseband_<centre>Hz_HH-MM-SS_DD-MM-YYYY.wav" with a 44-byte WAV header.
std::filesystem::path writeSdrppWav(const RecordingSpec &setup, const SampleSource &source);

// SDRconnect: "SDRconnect_IQ_YYYYMMDD_HHMMSS_<centre>Hz.wav" with an 80-byte
// header: RIFF/WAVE with a JUNK chunk (Riff) or RF64/WAVE with a ds64 chunk
// holding the 64-bit sizes (Rf64). The first sample is byte 80 in both.
enum class SdrConnectLayout { Riff, Rf64 };
std::filesystem::path writeSdrConnectWav(const RecordingSpec &setup, const SampleSource &source,
                                         SdrConnectLayout layout);

// WinRadio: "<YYYYMMDD>_<HHMMSS>_<centre>Hz.ddc", raw samples without a header.
std::filesystem::path writeWinRadioDdc(const RecordingSpec &setup, const SampleSource &source);

// ---- headers and names, for writers and tests ----

// The canonical 44-byte RIFF/WAVE header (16-byte format body, data at 36).
std::string wavHeader44(SampleFormat format, double sampleRate, uint64_t dataBytes);
// The 80-byte SDRconnect header of either layout.
std::string sdrConnectHeader(SampleFormat format, double sampleRate, uint64_t dataBytes,
                             SdrConnectLayout layout);

std::string sdrSharpBasebandName(const RecordingSpec &setup);
std::string sdrppName(const RecordingSpec &setup);
std::string sdrConnectName(const RecordingSpec &setup);

} // namespace alerec
