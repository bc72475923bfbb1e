#include "recording/Recognition.h"

#include "recording/RecorderTypes.h"

#include <algorithm>

namespace ale {
namespace {

// Chunk sizes that steer later reads are capped so that every read stays
// inside the header block.
constexpr int64_t kChunkSizeCap = 1500;

Recognition chosen(RecorderReader reader) {
    Recognition r;
    r.reader = reader;
    return r;
}

bool isWinRadioName(QStringView name) {
    return name.size() >= 4 && name.right(4).toString().toLower() == QLatin1String(".ddc");
}

bool isSdrSharpBasebandName(QStringView name) {
    return name.endsWith(QLatin1String("Hz.wav")) && !name.startsWith(QLatin1String("SDRuno")) &&
           !name.startsWith(QLatin1String("Studio1"));
}

// Steps that look at the name (and the forced types that act among them).
bool recogniseByName(QStringView name, int64_t type, Recognition &out) {
    const bool automatic = type == kRecorderAuto;
    if (name.startsWith(QLatin1String("SDRconnect_IQ_")))
        out = chosen(RecorderReader::SDRconnect);
    else if (name.startsWith(QLatin1String("baseband_")))
        out = chosen(RecorderReader::Sdrpp);
    else if ((automatic && isWinRadioName(name)) || type == kRecorderWinRadio)
        out = chosen(RecorderReader::WinRadio);
    else if ((automatic && name.startsWith(QLatin1String("gqrx_"))) || type == kRecorderGqrx)
        out = chosen(RecorderReader::Gqrx);
    else if ((automatic && name.startsWith(QLatin1String("SDRSharp_"))) || type == kRecorderSdrSharp)
        out = chosen(RecorderReader::SdrSharp);
    else if ((automatic && isSdrSharpBasebandName(name)) || type == kRecorderSdrSharpBaseband)
        out = chosen(RecorderReader::SdrSharpBaseband);
    else
        return false;
    return true;
}

Recognition recogniseByHeader(const ByteView &header, int64_t type) {
    const bool automatic = type == kRecorderAuto;
    const std::string container = header.fourCC(0);
    if ((automatic && container == "RF64") || type == kRecorderSdrConsoleRf64)
        return chosen(RecorderReader::SdrRadio64);
    if (container != "RIFF")
        return chosen(RecorderReader::NoRiffField);
    const std::string waveFmt = header.text(8, 8);
    if (waveFmt != "WAVEfmt ") {
        Recognition r = chosen(RecorderReader::NoWaveFmtField);
        r.waveFmtText = QString::fromLatin1(waveFmt.data(), static_cast<qsizetype>(waveFmt.size()));
        return r;
    }

    // Two layouts overlap here: the chunk after an 18-byte "fmt " chunk (id
    // at 38, size at 42) and the chunk after a 16-byte one (id at 36, size at 40).
    const std::string id38 = header.fourCC(38);
    const int64_t s = header.u32(42);
    if ((automatic && s >= 1414 && id38 == "auxi") || type == kRecorderSdrConsole) {
        Recognition r = chosen(RecorderReader::SdrRadio);
        r.auxiSize = s;
        return r;
    }
    if ((automatic && s == 72 && id38 == "auxi") || type == kRecorderRfSpace) {
        Recognition r = chosen(RecorderReader::RfSpace);
        r.rfSpaceKind = 2;
        return r;
    }

    const std::string id36 = header.fourCC(36);
    const int64_t a = std::min<int64_t>(header.u32(40), kChunkSizeCap);
    const std::string idAfter = header.fourCC(44 + a);
    const int64_t b = std::min<int64_t>(header.u32(48 + a), kChunkSizeCap);

    Recognition r;
    r.chunkSize = a;
    if (automatic && id36 == "data") {
        r.reader = RecorderReader::RfSpace;
        r.rfSpaceKind = 1;
    } else if ((automatic && id36 == "auxi" && idAfter == "elad") || type == kRecorderElad) {
        r.reader = RecorderReader::Elad;
        r.eladSize = b;
    } else if ((automatic && a == 34 && id36 == "rcvr") || type == kRecorderPerseus) {
        r.reader = RecorderReader::Perseus;
    } else if (id36 == "rcvr" || (automatic && a == 38 && id36 == "auxi") || type == kRecorderStudio1) {
        r.reader = RecorderReader::Studio1;
    } else if ((automatic && a == 164 && id36 == "auxi") || type == kRecorderStudio1Format2) {
        r.reader = RecorderReader::Studio1Format2;
    } else {
        r = Recognition();
    }
    return r;
}

// Gqrx writes its recordings headerless or as 32-bit WAV with a 46-byte
// header; any other WAV or RF64 file under a Gqrx name would be read as
// float samples from the wrong place, so it is refused.
bool contradictsRawName(const Recognition &byName, const ByteView &header) {
    if (byName.reader != RecorderReader::Gqrx)
        return false;
    const std::string container = header.fourCC(0);
    if (container == "RF64")
        return true;
    return container == "RIFF" && header.fourCC(8) == "WAVE" && header.u16(34) != 32;
}

} // namespace

bool readsRecordings(RecorderReader reader) {
    switch (reader) {
    case RecorderReader::NotRecognised:
    case RecorderReader::NoRiffField:
    case RecorderReader::NoWaveFmtField:
    case RecorderReader::WavNamedAsRaw:
    case RecorderReader::WinRadio: return false;
    default: return true;
    }
}

QString recordingDialogFilter() {
    return QStringLiteral("I/Q Recordings (*.wav *.WAV *.raw *.RAW *.sigmf-data *.ddc *.DDC);;All Files (*)");
}

Recognition recogniseRecording(QStringView name, const ByteView &header, int64_t fileType) {
    Recognition byName;
    if (recogniseByName(name, fileType, byName))
        return contradictsRawName(byName, header) ? chosen(RecorderReader::WavNamedAsRaw) : byName;
    return recogniseByHeader(header, fileType);
}

} // namespace ale
