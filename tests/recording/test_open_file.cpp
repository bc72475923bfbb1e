// OpenFile: what it reports, what it clears, and the acceptance predicate.
#include "RecordingTestSupport.h"
#include "core/DecodeArea.h"
#include "core/FakeDialogs.h"
#include "recording/RecorderTypes.h"
#include "recording/RecordingFileClass.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

namespace ale {
namespace {

using test::HeaderBlock;

// Keeps each text appended to the decode area apart.
class DecodeLines : public DecodeArea {
public:
    void appendText(const QString &text) override { lines << text; }
    QStringList lines;
};

// Every per-recording field set to something other than zero.
void fillEveryField(RecordingFileClass &rec) {
    rec.filelength = 1;
    rec.samples_per_sec = 2;
    rec.avg_bytes_per_sec = 3;
    rec.bits_per_sample = 4;
    rec.data_len = 5;
    rec.CenterFreq = 6;
    rec.Bandwidth = 7;
    rec.startTimestamp = 8;
    rec.endTimestamp = 9;
    rec.numberSeconds = 10;
    rec.dt1 = FwDate(11);
    rec.dt2 = FwDate(12);
    rec.mb = QByteArray("13");
    rec.dataStartPositon = 14;
    rec.specialDataMode = 15;
}

// A field added to the recording must be added both here and in fillEveryField. If it is missing
// from either, a value left over from the previous recording goes unnoticed.
void expectEveryFieldClear(const RecordingFileClass &rec) {
    EXPECT_EQ(rec.filelength, 0u);
    EXPECT_EQ(rec.samples_per_sec, 0.0);
    EXPECT_EQ(rec.avg_bytes_per_sec, 0u);
    EXPECT_EQ(rec.bits_per_sample, 0);
    EXPECT_EQ(rec.data_len, 0u);
    EXPECT_EQ(rec.CenterFreq, 0.0);
    EXPECT_EQ(rec.Bandwidth, 0);
    EXPECT_EQ(rec.startTimestamp, 0u);
    EXPECT_EQ(rec.endTimestamp, 0u);
    EXPECT_EQ(rec.numberSeconds, 0);
    EXPECT_FALSE(rec.dt1.has_value());
    EXPECT_FALSE(rec.dt2.has_value());
    EXPECT_FALSE(rec.mb.has_value());
    EXPECT_EQ(rec.dataStartPositon, 0u);
    EXPECT_EQ(rec.specialDataMode, 0);
    EXPECT_FALSE(rec.isAcceptable());
}

class OpenFileTest : public ::testing::Test {
protected:
    Settings settings;
    test::TempFolder folder;
    FakeDialogs dialogs;
    DecodeLines decode;
    // Declared last because it is built from the three members above, which must exist before it
    // and outlive it.
    RecordingFileClass rec{settings, dialogs, decode};
};

TEST_F(OpenFileTest, NilEntryReportsAndLeavesTheStream) {
    fillEveryField(rec);
    rec.OpenFile(std::nullopt);
    EXPECT_EQ(decode.lines, QStringList{QStringLiteral(" is nil\n")});
    EXPECT_FALSE(rec.theFile.has_value());
    // The fixture's object has not opened a file yet, so an untouched stream is still null here.
    EXPECT_EQ(rec.ReadStream, nullptr);
    expectEveryFieldClear(rec);
}

TEST_F(OpenFileTest, MissingFileReportsItsPath) {
    const QString path = folder.path(QStringLiteral("gone.wav"));
    rec.OpenFile(path);
    EXPECT_EQ(decode.lines,
              QStringList{QDir::toNativeSeparators(path) + QStringLiteral(" does not exist\n")});
    EXPECT_EQ(rec.theFile, path);
    EXPECT_EQ(rec.ReadStream, nullptr);
}

TEST_F(OpenFileTest, FileThatCannotBeOpenedGivesTwoLines) {
    const QString path = folder.path(QStringLiteral("adir.wav"));
    // A directory passes the check for existence but cannot be opened as a file. That reaches the
    // failing open without depending on the permissions of the user who runs the tests.
    ASSERT_TRUE(QDir().mkpath(path));
    rec.OpenFile(path);
    ASSERT_EQ(decode.lines.size(), 2);
    EXPECT_EQ(decode.lines[0], QStringLiteral("Can't Open File, is it open by another application: ") +
                                   QDir::toNativeSeparators(path) + QStringLiteral("\n"));
    EXPECT_TRUE(decode.lines[1].startsWith(QStringLiteral("Error: ")));
    EXPECT_EQ(rec.ReadStream, nullptr);
    EXPECT_EQ(rec.data_len, 0u);
}

TEST_F(OpenFileTest, ShortFileIsSilentlyUnreadWithItsStreamOpen) {
    // One byte short of the 3,000-byte header block, so the file ends before a reader can be
    // chosen, even with a name that starts like an SDR# recording. The stream is left open for the
    // caller to close.
    rec.OpenFile(folder.write(QStringLiteral("SDRSharp_short.wav"), QByteArray(2999, 'x')));
    EXPECT_TRUE(decode.lines.isEmpty());
    EXPECT_TRUE(dialogs.calls.isEmpty());
    ASSERT_NE(rec.ReadStream, nullptr);
    EXPECT_TRUE(rec.ReadStream->isOpen());
    EXPECT_EQ(rec.data_len, 0u);
}

TEST_F(OpenFileTest, HeaderWithoutRiffOrWaveFmtShowsAMessageBox) {
    // The two checks run in order, so the second file needs a valid RIFF tag to get as far as the
    // WAVEfmt check. Its message quotes the eight bytes found at offset 8 between underscores.
    // Both opens use the same object, and the dialogs collect the messages in call order.
    rec.OpenFile(folder.write(QStringLiteral("a.wav"), HeaderBlock().text(0, "JUNK").bytes()));
    rec.OpenFile(
        folder.write(QStringLiteral("b.wav"), HeaderBlock().text(0, "RIFF").text(8, "WAVEJUNK").bytes()));
    EXPECT_EQ(dialogs.messages,
              (QStringList{QStringLiteral("No RIFF Field"), QStringLiteral("No WAVEfmt Field: _WAVEJUNK_")}));
    EXPECT_TRUE(rec.ReadStream->isOpen());
    EXPECT_TRUE(decode.lines.isEmpty());
}

TEST_F(OpenFileTest, UnrecognisedWaveIsSilentAndStandsAfterTheHeader) {
    rec.OpenFile(folder.write(QStringLiteral("plain.wav"),
                              HeaderBlock(5000).text(0, "RIFF").text(8, "WAVEfmt ").bytes()));
    EXPECT_TRUE(dialogs.calls.isEmpty());
    EXPECT_TRUE(decode.lines.isEmpty());
    // Reading the header moved the stream to 3,000. No reader took the file, so nothing moved it
    // on to a first sample.
    EXPECT_EQ(rec.ReadStream->pos(), 3000);
    EXPECT_EQ(rec.data_len, 0u);
}

// Architecture decision: a reused object never keeps the previous recording's
// values, whatever path OpenFile takes.
TEST_F(OpenFileTest, ReusedObjectNeverInheritsFields) {
    // The entries leave OpenFile at different points: no path, no such file, too short, no RIFF
    // tag, a WAV header that no reader recognises, and a WinRadio name. They are stored as
    // functions so that the open runs only after the fields have been filled again.
    const std::vector<std::function<void()>> opens = {
        [&] { rec.OpenFile(std::nullopt); },
        [&] { rec.OpenFile(folder.path(QStringLiteral("missing.wav"))); },
        [&] { rec.OpenFile(folder.write(QStringLiteral("short.wav"), QByteArray(10, 'x'))); },
        [&] { rec.OpenFile(folder.write(QStringLiteral("noriff.wav"), QByteArray(3000, 'x'))); },
        [&] {
            rec.OpenFile(folder.write(QStringLiteral("plain.wav"),
                                      HeaderBlock().text(0, "RIFF").text(8, "WAVEfmt ").bytes()));
        },
        [&] { rec.OpenFile(folder.write(QStringLiteral("capture.ddc"), QByteArray(3000, 'x'))); },
    };
    // With a percentage set, a sample rate left over from fillEveryField would show up as a
    // bandwidth: 50 % of 2 is 1, where 0 is expected.
    settings.prefsBandwidthPercent = 50;
    for (std::size_t i = 0; i < opens.size(); ++i) {
        SCOPED_TRACE(i);
        fillEveryField(rec);
        opens[i]();
        expectEveryFieldClear(rec);
    }
}

TEST(Acceptance, EachOfTheNineFieldsIsRequiredAndTheyMustAgree) {
    test::RecordingSetup setup;
    // Returns a new recording that passes all the checks, so a row that changes one thing fails
    // for that reason alone and no change carries over into the next row.
    const auto complete = [&setup] {
        RecordingFileClass rec = setup.recording();
        rec.data_len = 1;
        rec.Bandwidth = -1; // negative bandwidth is accepted (the pipeline uses 80 % of the rate)
        rec.CenterFreq = 7e6;
        rec.samples_per_sec = 48000;
        rec.bits_per_sample = 16;
        rec.dt1 = FwDate(1);
        rec.dt2 = FwDate(2);
        rec.numberSeconds = 1;
        rec.startTimestamp = 1;
        rec.endTimestamp = 2;
        return rec;
    };
    // Shows that the starting point is accepted. Without this, the rows below could be refused for
    // a reason they did not cause.
    EXPECT_TRUE(complete().isAcceptable());
    EXPECT_EQ(complete().unacceptableReason(), std::nullopt);
    // The first nine rows take away one required value each, and the rest keep the values but make
    // them impossible. The texts are compared whole, so they also fix how numbers are printed:
    // -7e6 appears as -7000000 without an exponent, NaN by name, and 3999.5 with its fraction
    // instead of rounded up to 4000.
    const std::vector<std::pair<std::function<void(RecordingFileClass &)>, const char *>> clearOne = {
        {[](RecordingFileClass &r) { r.data_len = 0; },
         "not a recording this program reads (no reader takes it)"},
        {[](RecordingFileClass &r) { r.Bandwidth = 0; }, "no bandwidth"},
        {[](RecordingFileClass &r) { r.CenterFreq = 0; }, "no centre frequency"},
        {[](RecordingFileClass &r) { r.bits_per_sample = 0; }, "no sample width"},
        {[](RecordingFileClass &r) { r.dt1.reset(); }, "no start date"},
        {[](RecordingFileClass &r) { r.dt2.reset(); }, "no end date"},
        {[](RecordingFileClass &r) { r.numberSeconds = 0; }, "no duration"},
        {[](RecordingFileClass &r) { r.startTimestamp = 0; }, "no start time"},
        {[](RecordingFileClass &r) { r.endTimestamp = 0; }, "no end time"},
        // Present, but contradicting each other.
        {[](RecordingFileClass &r) { r.startTimestamp = 306, r.endTimestamp = 1; },
         "its end is before its start"},
        {[](RecordingFileClass &r) { r.CenterFreq = -7e6; },
         "a centre frequency of -7000000 Hz is not positive"},
        {[](RecordingFileClass &r) { r.CenterFreq = std::nan(""); },
         "a centre frequency of NaN Hz is not positive"},
        {[](RecordingFileClass &r) { r.samples_per_sec = 4.8; },
         "a sample rate of 4.8 Hz is too low for an ALE channel"},
        {[](RecordingFileClass &r) { r.samples_per_sec = 3999.5; },
         "a sample rate of 3999.5 Hz is too low for an ALE channel"},
    };
    for (std::size_t i = 0; i < clearOne.size(); ++i) {
        RecordingFileClass rec = complete();
        clearOne[i].first(rec);
        EXPECT_FALSE(rec.isAcceptable()) << "field " << i;
        EXPECT_EQ(rec.unacceptableReason(), QString::fromLatin1(clearOne[i].second)) << "field " << i;
    }
    EXPECT_FALSE(setup.recording().isAcceptable());
    EXPECT_EQ(setup.recording().unacceptableReason(),
              QStringLiteral("not a recording this program reads (no reader takes it)"))
        << "the first missing field names the reason";
}

// A setting that leaves a recording without a time or without its first
// sample is named in the reason the recording is skipped for.
TEST(Acceptance, TheReasonNamesTheSettingThatSpoiledTheRecording) {
    test::RecordingSetup setup;
    test::TempFolder folder;
    // Ten seconds at 8,000 samples per second.
    const QString gqrx =
        folder.write(QStringLiteral("gqrx_20211225_134512_7100000_8000_fc.raw"), QByteArray(640000, 0));
    // Unix time in 32 unsigned bits ends at 06:28:15 UTC on 7 February 2106. This recording starts
    // five seconds before that and lasts ten, so its start fits and its end does not. An offset of
    // -1 hour brings both back into range.
    const QString late =
        folder.write(QStringLiteral("gqrx_21060207_062810_7100000_8000_fc.raw"), QByteArray(640000, 0));
    // One second of samples: 8,000 of 4 bytes each after a 44-byte header, 32,044 bytes together.
    const QByteArray sdrpp = test::HeaderBlock(4 * 8000 + 44).text(0, "RIFF").u32(24, 8000).bytes();
    const QString sdrppPath = folder.write(QStringLiteral("baseband_7100000Hz_13-45-12_25-12-2021"), sdrpp);
    // The samples start at byte 44, so an offset of size - 44 would land exactly on the end of the
    // file and this one lands one byte beyond it: 44 + 32,001 = 32,045 in a file of 32,044 bytes.
    // In the same way, -45 lands at byte -1.
    const qsizetype pastEnd = sdrpp.size() - 43;
    struct Case {
        QString path;
        int64_t utcOffset;
        int64_t dataOffset;
        std::optional<QString> reason;
    };
    // The offsets are hours added to a start near 1.64 billion seconds. A million hours is 3.6
    // billion seconds, which takes the sum past the 32-bit limit of about 4.29 billion. Minus
    // 500,000 hours is -1.8 billion, which takes it below zero, before 1970.
    const Case cases[] = {
        {gqrx, 0, 0, std::nullopt},
        {gqrx, 1'000'000, 0,
         QStringLiteral(
             "no end time: the UTC Offset setting of 1000000 hours moves it outside 1970 to 2106")},
        {gqrx, -500'000, 0,
         QStringLiteral(
             "no start time: the UTC Offset setting of -500000 hours moves it outside 1970 to 2106")},
        // Without the offset the time is out of range already: no setting is to blame.
        {late, 0, 0, QStringLiteral("no end time")},
        {late, -1, 0, std::nullopt},
        {sdrppPath, 0, 12, std::nullopt},
        {sdrppPath, 0, pastEnd,
         QStringLiteral(
             "the SDR++ data offset setting of %1 bytes moves the first sample past the end of the file")
             .arg(pastEnd)},
        {sdrppPath, 0, -45,
         QStringLiteral(
             "the SDR++ data offset setting of -45 bytes moves the first sample before the start of "
             "the file")},
        // A reader that finds nothing says so, whatever the offsets.
        {folder.write(QStringLiteral("notes.wav"), QByteArray(4000, 'x')), 0, 5,
         QStringLiteral("not a recording this program reads (No RIFF Field)")},
    };
    RecordingFileClass rec = setup.recording();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " " + std::to_string(c.utcOffset) + " " +
                     std::to_string(c.dataOffset));
        // The settings change after the recording was made, yet they apply to the next OpenFile
        // because the recording refers to this object and keeps no copy. They must be set before
        // the call, since the times and the first sample are worked out while the file is opened.
        setup.settings.prefsUtcOffset = c.utcOffset;
        setup.settings.prefsDataOffsets[kOffsetSdrpp] = c.dataOffset;
        rec.OpenFile(c.path);
        EXPECT_EQ(rec.unacceptableReason(), c.reason);
    }
}

// Whether a reader takes a file whose data is missing ("no sample data",
// not complete yet) or no reader takes it at all ("not a recording this
// program reads"), and every such reason says what was found.
TEST(Acceptance, EveryFileNotReadGivesItsReason) {
    test::RecordingSetup setup;
    test::TempFolder folder;
    // An SDR# header promising 30 seconds at 4,000 bytes per second.
    const QByteArray header = HeaderBlock(46)
                                  .text(0, "RIFF")
                                  .u32(4, 30 * 4000 + 38)
                                  .text(8, "WAVEfmt ")
                                  .u32(16, 18)
                                  .u32(24, 1000)
                                  .u32(28, 4000)
                                  .u16(34, 16)
                                  .text(38, "data")
                                  .u32(42, 30 * 4000)
                                  .bytes();
    // The rcvr chunk starts at 36 with an 8-byte head and 34 bytes of content, so the next chunk's
    // ID is expected at 36 + 8 + 34 = 78. The junk written there makes the Perseus reader give up
    // after its own chunk has been recognised.
    const QByteArray perseusBadId = HeaderBlock(4000)
                                        .text(0, "RIFF")
                                        .text(8, "WAVEfmt ")
                                        .u32(16, 16)
                                        .text(36, "rcvr")
                                        .u32(40, 34)
                                        .text(78, "junk")
                                        .bytes();
    const QString notRead = QStringLiteral("not a recording this program reads (%1)");
    // Name and content decide together. The 46-byte header is taken under the SDR# name but
    // refused as b.wav, where only its size can be judged. The SDR# name in turn does not save
    // 8,000 bytes that hold no WAV header. The Gqrx name here has five fields instead of six, and
    // the SDR++ name three instead of four.
    const struct {
        const char *name;
        QByteArray bytes;
        bool taken;
        QString reason;
    } cases[] = {
        {"a.wav", QByteArray(), false, notRead.arg(QStringLiteral("it is empty"))},
        {"SDRSharp_20231114_221320Z_7100000Hz_IQ.wav", QByteArray(), true, QStringLiteral("no sample data")},
        {"SDRSharp_20231114_221320Z_7100000Hz_IQ.wav", header, true, QStringLiteral("no sample data")},
        {"b.wav", header, false,
         notRead.arg(QStringLiteral("its 46 bytes are too few for a recording's header"))},
        {"SDRSharp_20231114_221320Z_7100000Hz_IQ.wav", QByteArray(8000, '\x3f'), false,
         notRead.arg(QStringLiteral("it has no WAV header"))},
        {"14-05-09_7100000Hz.wav", QByteArray(8000, '\x3f'), false,
         notRead.arg(QStringLiteral("it has no WAV header"))},
        {"capture.ddc", QByteArray(8000, '\0'), false,
         notRead.arg(QStringLiteral("WinRadio recordings are recognised but not read"))},
        {"gqrx_20231114_221320_7100000_fc.raw", QByteArray(8000, '\0'), false,
         notRead.arg(QStringLiteral("its name does not have the six fields of a Gqrx recording's name"))},
        {"baseband_7100000Hz_13-45-12.wav", QByteArray(8000, '\0'), false,
         notRead.arg(QStringLiteral("its name does not have the four fields of an SDR++ recording's name"))},
        {"notes.txt", QByteArray(4000, 'x'), false, notRead.arg(QStringLiteral("No RIFF Field"))},
        {"c.wav", HeaderBlock(4000).text(0, "RIFF").text(8, "WAVEfmt ").bytes(), false,
         notRead.arg(QStringLiteral("neither its name nor its header is one a known recorder writes"))},
        {"d.wav", perseusBadId, false, notRead.arg(QStringLiteral("Bad data chunk ID"))},
    };
    RecordingFileClass rec = setup.recording();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Several rows share one name, so each write must replace the file of the row before. The
        // same recording object opens them in turn, which also shows that a reason does not linger
        // from the previous file.
        rec.OpenFile(folder.write(QString::fromLatin1(c.name), c.bytes));
        EXPECT_EQ(rec.takenByAReader(), c.taken);
        EXPECT_EQ(rec.unacceptableReason(), c.reason);
    }
}

} // namespace
} // namespace ale
