// Which reader recognition chooses, by name, forced type and chunk ids.
#include "RecordingTestSupport.h"
#include "recording/Recognition.h"
#include "recording/RecorderTypes.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace ale {
namespace {

using test::HeaderBlock;
using R = RecorderReader;

// Each case builds a header block, passes it with a file name and a forced type to
// recogniseRecording, and compares the reader chosen and one number that goes with it. The
// builders start from an empty block and layer fields on riffWave, so a row with zeros that finds
// a reader shows that the name or type settled the choice without any header id. Rows that differ
// in one value pin which test comes first, so changing that order breaks them. The last tests
// check the tables of captions and offsets that go with the types.
HeaderBlock zeros() { return HeaderBlock(); }
HeaderBlock riffWave() { return HeaderBlock().text(0, "RIFF").text(8, "WAVEfmt "); }
HeaderBlock rf64() { return HeaderBlock().text(0, "RF64").text(8, "WAVEds64"); }
// Sets only the bits per sample field. That one value separates the 32-bit WAV that stays with
// R::Gqrx from the 16-bit and 24-bit ones that become R::WavNamedAsRaw.
HeaderBlock wavOfWidth(uint16_t bits) { return riffWave().u16(34, bits); }
// A 16-byte format chunk ends at 12 + 8 + 16 = 36, so the next chunk has its id at 36 and its size
// at 40. The format chunk's own size is not set here, so position alone tells this layout from the
// one below.
HeaderBlock chunkAt36(const char *id, uint32_t size) { return riffWave().text(36, id).u32(40, size); }
// The same for an 18-byte format chunk, two bytes further on. Position matters to the result:
// "auxi" of 72 bytes here is RF Space kind 2, while "data" at 36 is kind 1.
HeaderBlock chunkAt38(const char *id, uint32_t size) { return riffWave().text(38, id).u32(42, size); }
HeaderBlock auxiThenElad(uint32_t auxiSize, uint32_t eladSize) {
    // The second chunk goes where recognition looks for it after capping the first size at 1,500.
    // A size of 200 puts "elad" at 244 and its size at 248; a size of 5,000 puts them at 1,544 and
    // 1,548.
    const int a = auxiSize > 1500 ? 1500 : static_cast<int>(auxiSize);
    return chunkAt36("auxi", auxiSize).text(44 + a, "elad").u32(48 + a, eladSize);
}

struct Case {
    const char *what;
    const char *name;
    // A callable rather than a finished block, so the bytes are built when the test runs and both
    // the named builders and lambdas fit.
    std::function<HeaderBlock()> header;
    int64_t type;
    R reader;
    int64_t detail = 0; // rfSpaceKind, auxiSize or chunkSize, as the reader takes it
};

// GoogleTest finds this through the namespace of Case and prints the description for a parameter;
// without it a failing row would be shown as raw bytes.
void PrintTo(const Case &c, std::ostream *os) { *os << c.what; }

// Reduces the result to the one number that matters for the chosen reader. For the other readers
// it gives 0, so their rows check nothing about sizes.
int64_t detailOf(const Recognition &r) {
    switch (r.reader) {
    case R::RfSpace: return r.rfSpaceKind;
    case R::SdrRadio: return r.auxiSize;
    // Packs two sizes into one number: 200 and 300 become 2,000,300. The factor leaves room
    // because both sizes are capped at 1,500, well below 10,000.
    case R::Elad: return r.chunkSize * 10000 + r.eladSize;
    case R::Studio1:
    case R::Studio1Format2: return r.chunkSize;
    default: return 0;
    }
}

class RecognitionOrder : public ::testing::TestWithParam<Case> {};

TEST_P(RecognitionOrder, ChoosesTheReader) {
    const Case &c = GetParam();
    const HeaderBlock block = c.header();
    // The forced type is passed as a plain number, which lets rows use values such as -1 and 99
    // that have no reader of their own.
    const Recognition r = recogniseRecording(QString::fromUtf8(c.name), ByteView(block.bytes()), c.type);
    EXPECT_EQ(r.reader, c.reader) << c.what;
    EXPECT_EQ(detailOf(r), c.detail) << c.what;
}

// Matches none of the name tests, so in rows using it the forced type or the header decides.
const char *kPlain = "recording.wav";

// In the fourth value 0 forces nothing, and 1 to 11 each force one reader. Neighbouring rows mark
// the borders: "capture.ddc" goes to WinRadio under 0 but to Gqrx under 1, and "auxi" of 1,414
// bytes is accepted where 1,413 is not. "rcvr" of 34 bytes is Perseus under 0 but Studio1 under
// 99, because the Perseus test needs 0 or its own type while the Studio1 chunk test does not. A
// new row should state its full expected detail, since an omitted one means 0.
INSTANTIATE_TEST_SUITE_P(
    Table, RecognitionOrder,
    ::testing::Values(
        // Name tests, in order; the first two hold whatever the forced type.
        Case{"SDRconnect name", "SDRconnect_IQ_20231114_221320_7100000Hz.wav", zeros, 0, R::SDRconnect},
        Case{"SDRconnect name, RF64 header, type 5", "SDRconnect_IQ_x.wav", rf64, 5, R::SDRconnect},
        Case{"SDRconnect name under WinRadio", "SDRconnect_IQ_x.ddc", zeros, 10, R::SDRconnect},
        Case{"SDR++ name under SDR# baseband", "baseband_7100000Hz_13-45-12_25-12-2021.wav", zeros, 7,
             R::Sdrpp},
        Case{"SDR++ name ending .ddc", "baseband_x.ddc", zeros, 0, R::Sdrpp},
        Case{".DDC in capitals", "capture.DDC", zeros, 0, R::WinRadio},
        Case{".Ddc mixed case", "capture.Ddc", zeros, 0, R::WinRadio},
        Case{".ddc under Gqrx goes to Gqrx", "capture.ddc", zeros, 1, R::Gqrx},
        Case{"gqrx_ name ending .ddc", "gqrx_20231114_221320_7100000_96000_fc.ddc", zeros, 0, R::WinRadio},
        Case{"gqrx_ name", "gqrx_20231114_221320_7100000_96000_fc.raw", zeros, 0, R::Gqrx},
        Case{"name fitting Gqrx and baseband", "gqrx_1_2_3_4_Hz.wav", zeros, 0, R::Gqrx},
        Case{"SDRSharp_ name", "SDRSharp_20231114_221320Z_7100000Hz_IQ.wav", zeros, 0, R::SdrSharp},
        Case{"SDR# baseband name", "14-05-09_7100000Hz.wav", zeros, 0, R::SdrSharpBaseband},
        Case{"SDRuno..Hz.wav goes to the header", "SDRuno_7100000Hz.wav", riffWave, 0, R::NotRecognised},
        Case{"Studio1..Hz.wav goes to the header", "Studio1_7100000Hz.wav", riffWave, 0, R::NotRecognised},
        Case{"SDRuno..Hz.wav under type 7", "SDRuno_7100000Hz.wav", zeros, 7, R::SdrSharpBaseband},
        // Forced types that act among the name tests, whatever the name.
        Case{"forced WinRadio", kPlain, riffWave, 10, R::WinRadio},
        Case{"forced Gqrx", kPlain, zeros, 1, R::Gqrx}, Case{"forced SDR#", kPlain, zeros, 6, R::SdrSharp},
        Case{"forced SDR# baseband", kPlain, zeros, 7, R::SdrSharpBaseband},
        // A name that marks a headerless recording on a WAV file other than
        // Gqrx's own 32-bit one is refused, never read as raw samples.
        Case{"gqrx_ name on a 16-bit WAV", "gqrx_20231114_221320_7100000_96000_fc.raw",
             [] { return wavOfWidth(16); }, 0, R::WavNamedAsRaw},
        Case{"gqrx_ name on an RF64 file", "gqrx_20231114_221320_7100000_96000_fc.raw", rf64, 0,
             R::WavNamedAsRaw},
        Case{"forced Gqrx on a 24-bit WAV", kPlain, [] { return wavOfWidth(24); }, 1, R::WavNamedAsRaw},
        Case{"gqrx_ name on Gqrx's 32-bit WAV", "gqrx_20231114_221320_7100000_96000_fc.wav",
             [] { return wavOfWidth(32); }, 0, R::Gqrx},
        Case{"gqrx_ name under Studio1", "gqrx_20231114_221320_7100000_96000_fc.wav", riffWave, 8,
             R::Studio1},
        // Header tests.
        Case{"RF64", kPlain, rf64, 0, R::SdrRadio64},
        Case{"forced SDR Console RF64 on a RIFF file", kPlain, riffWave, 5, R::SdrRadio64},
        Case{"forced SDR Console RF64 without RIFF", kPlain, zeros, 5, R::SdrRadio64},
        Case{"no RIFF", kPlain, zeros, 0, R::NoRiffField},
        Case{"no RIFF under forced SDR Console", kPlain, zeros, 4, R::NoRiffField},
        Case{"RF64 under forced Perseus", kPlain, rf64, 2, R::NoRiffField},
        Case{"no WAVEfmt", kPlain, [] { return HeaderBlock().text(0, "RIFF").text(8, "WAVEJUNK"); }, 0,
             R::NoWaveFmtField},
        Case{"SDR Console auxi 1414", kPlain, [] { return chunkAt38("auxi", 1414); }, 0, R::SdrRadio, 1414},
        Case{"auxi 1413 is not SDR Console", kPlain, [] { return chunkAt38("auxi", 1413); }, 0,
             R::NotRecognised},
        Case{"forced SDR Console", kPlain, riffWave, 4, R::SdrRadio, 0},
        Case{"RF Space kind 2", kPlain, [] { return chunkAt38("auxi", 72); }, 0, R::RfSpace, 2},
        Case{"forced RF Space on data at 36", kPlain, [] { return chunkAt36("data", 100); }, 3, R::RfSpace,
             2},
        Case{"RF Space kind 1", kPlain, [] { return chunkAt36("data", 100); }, 0, R::RfSpace, 1},
        Case{"ELAD", kPlain, [] { return auxiThenElad(200, 300); }, 0, R::Elad, 200 * 10000 + 300},
        Case{"ELAD sizes capped", kPlain, [] { return auxiThenElad(5000, 9000); }, 0, R::Elad,
             1500 * 10000 + 1500},
        Case{"forced ELAD", kPlain, riffWave, 11, R::Elad, 0},
        Case{"Perseus rcvr 34", kPlain, [] { return chunkAt36("rcvr", 34); }, 0, R::Perseus},
        Case{"forced Perseus", kPlain, riffWave, 2, R::Perseus},
        Case{"rcvr 50 is Studio1", kPlain, [] { return chunkAt36("rcvr", 50); }, 0, R::Studio1, 50},
        Case{"rcvr under forced Studio1 Format 2", kPlain, [] { return chunkAt36("rcvr", 50); }, 9,
             R::Studio1, 50},
        Case{"auxi 38 is Studio1", kPlain, [] { return chunkAt36("auxi", 38); }, 0, R::Studio1, 38},
        Case{"forced Studio1", kPlain, riffWave, 8, R::Studio1, 0},
        Case{"auxi 164 is Studio1 Format 2", kPlain, [] { return chunkAt36("auxi", 164); }, 0,
             R::Studio1Format2, 164},
        Case{"forced Studio1 Format 2", kPlain, riffWave, 9, R::Studio1Format2, 0},
        Case{"plain RIFF WAVE", kPlain, riffWave, 0, R::NotRecognised},
        // A type outside 0..11 forces nothing and switches off every test that needs 0.
        Case{"type 12, gqrx_ name", "gqrx_20231114_221320_7100000_96000_fc.wav", riffWave, 12,
             R::NotRecognised},
        Case{"type -1, data at 36", kPlain, [] { return chunkAt36("data", 100); }, -1, R::NotRecognised},
        Case{"type 99, rcvr", kPlain, [] { return chunkAt36("rcvr", 34); }, 99, R::Studio1, 34},
        Case{"type 99, SDR++ name", "baseband_1_2_3.wav", zeros, 99, R::Sdrpp}));

TEST(Recognition, WaveFmtMessageCarriesTheEightBytes) {
    // The last four bytes differ from "fmt ", so recognition stops there and keeps the eight bytes
    // from offset 8 as they were found.
    const HeaderBlock block = HeaderBlock().text(0, "RIFF").text(8, "WAVEJUNK");
    const Recognition r = recogniseRecording(u"x.wav", ByteView(block.bytes()), 0);
    EXPECT_EQ(r.waveFmtText, QStringLiteral("WAVEJUNK"));
}

TEST(RecorderTables, CaptionsInIndexOrder) {
    // The twelve captions match the types 0 to 11. This is an ASSERT because the next lines index
    // the list, and a caption inserted in the middle would shift the later ones away from their
    // constants.
    ASSERT_EQ(recorderTypeCaptions().size(), 12);
    EXPECT_EQ(recorderTypeCaptions()[kRecorderSdrSharpBaseband], QStringLiteral("SDR# Baseband Recorder"));
    EXPECT_EQ(recorderTypeCaptions()[kRecorderElad], QStringLiteral("Elad"));
    ASSERT_EQ(dataOffsetCaptions().size(), kDataOffsetRows);
    EXPECT_EQ(dataOffsetCaptions()[kOffsetSdrpp], QStringLiteral("SDR++:"));
    EXPECT_EQ(dataOffsetCaptions()[kOffsetSdrConnect], QStringLiteral("SDR Connect:"));
}

TEST(RecorderTables, FirstSamplePositionAddsTheOffsetAndRefusesOverflow) {
    Settings settings;
    // A negative offset moves the start back: 44 - 44 = 0, which is still a valid position.
    settings.prefsDataOffsets[kOffsetSdrpp] = -44;
    EXPECT_EQ(firstSamplePosition(44, dataOffset(settings, kOffsetSdrpp)), 0);
    // 44 + INT64_MAX does not fit in 64 signed bits, so the result must be empty rather than a
    // wrapped negative position.
    settings.prefsDataOffsets[kOffsetSdrpp] = INT64_MAX;
    EXPECT_FALSE(firstSamplePosition(44, dataOffset(settings, kOffsetSdrpp)).has_value());
    // A row number outside the table counts as no offset instead of reading past the array.
    EXPECT_EQ(dataOffset(settings, 101), 0);
    EXPECT_EQ(dataOffset(settings, -1), 0);
}

} // namespace
} // namespace ale
