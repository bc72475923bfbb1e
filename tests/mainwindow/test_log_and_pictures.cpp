// The decode log file without a window, and the two routines nothing calls:
// the spectrogram row and the colour ramp.

#include "MainWindowTestSupport.h"

#include "core/DecodeArea.h"
#include "core/Errors.h"
#include "mainwindow/DbPicture.h"
#include "mainwindow/DecodeLog.h"

namespace ale::test {
namespace {

TEST(DecodeLogFile, AppendsToAnExistingFileAndCreatesAMissingOne) {
    QTemporaryDir dir;
    const QString existing = writeFile(dir, QStringLiteral("old.txt"), "earlier\n");
    RecordingDecodeArea area;
    DecodeLog log(area);
    log.open(existing);
    log.write(QStringLiteral("line one\n"));
    // The file is read back while the log still holds it open, so the text must have reached it
    // without a close().
    EXPECT_EQ(readFile(existing), QStringLiteral("earlier\nline one\n")) << "flushed at every write";
    const QString fresh = dir.filePath(QStringLiteral("new.txt"));
    // A second open() without a close() moves the log to the new file; the checks at the end show
    // that the old file gains nothing more.
    log.open(fresh);
    log.write(QStringLiteral("line two\n"));
    log.close();
    EXPECT_FALSE(log.isOpen());
    // A write with no log open is dropped: it neither throws nor reopens the last file.
    log.write(QStringLiteral("not logged\n"));
    EXPECT_EQ(readFile(existing), QStringLiteral("earlier\nline one\n"));
    EXPECT_EQ(readFile(fresh), QStringLiteral("line two\n"));
}

TEST(DecodeLogFile, AFileThatWillNotOpenLeavesNoLogOpen) {
    QTemporaryDir dir;
    RecordingDecodeArea area;
    DecodeLog log(area);
    log.open(dir.filePath(QStringLiteral("a.txt")));
    // The failed open also gives up a.txt, which was open until then, so a caller that catches the
    // IoError has no log at all.
    EXPECT_THROW(log.open(dir.path()), IoError) << "a folder";
    EXPECT_FALSE(log.isOpen());
}

TEST(DecodeLogFile, AFailedWriteClosesTheLogWithOnePairOfLines) {
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    RecordingDecodeArea area;
    DecodeLog log(area);
    // On Linux this device opens normally and fails each write as a full disk does, so the error
    // comes from write() and not from open().
    log.open(QStringLiteral("/dev/full"));
    // The first failure closes the log and reports it; the four later writes meet a closed log and
    // add no lines.
    for (int i = 0; i < 5; ++i)
        log.write(QStringLiteral("a decode line\n"));
    EXPECT_FALSE(log.isOpen());
    const QStringList lines = area.text.split(lineEnd(), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << area.text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Could not write logging file full, logging stopped"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Error: ")));
}

TEST(ColourRamp, SegmentStartsAndExamples) {
    struct Case {
        double value;
        QColor colour;
    };
    // The first six entries are segment starts; the rest lie inside a segment or outside the
    // scale. Past 217 red stays at 255 while blue climbs, to 128 at 255, and 1e9 stops at 255.
    const Case cases[] = {
        {0, QColor(0, 0, 0)},       {43, QColor(0, 0, 255)},    {87, QColor(0, 255, 255)},
        {120, QColor(0, 255, 0)},   {154, QColor(255, 255, 0)}, {217, QColor(255, 0, 0)},
        {100, QColor(0, 255, 151)}, {255, QColor(255, 0, 128)}, {86.75, QColor(0, 255, 255)}, // 259 limited
        {-50, QColor(0, 0, 0)},     {1e9, QColor(255, 0, 255)}, {21.6, QColor(0, 0, 127)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ValueToColor(c.value), c.colour) << c.value;
}

TEST(DbPictureRow, GreyLevelsAndBounds) {
    EXPECT_EQ(greyLevel(-1000), 36);
    EXPECT_EQ(greyLevel(-1098), 0);
    EXPECT_EQ(greyLevel(-1100), 0);
    EXPECT_EQ(greyLevel(-402), 255);
    EXPECT_EQ(greyLevel(32767), 255);

    DbArrayState state;
    state.dBArrayMB = QByteArray(DbArrayState::kBufferBytes, '\0');
    ProcessDbArray(state, 10);
    EXPECT_FALSE(state.dBArrayPicture) << "no width, no picture";
    // The row counter advances even when no picture is made.
    EXPECT_EQ(state.dbArrayRow, 1);

    // Wider than the buffer holds: only the values inside it are read.
    state = DbArrayState{};
    state.dBArrayMB = QByteArray(6, '\0');
    const int16_t values[] = {-1000, -402, -1100};
    std::memcpy(state.dBArrayMB.data(), values, sizeof values);
    // The width claims five values, but the 6 bytes hold only three of 16 bits.
    state.dBArrayWidth = 5;
    ProcessDbArray(state, 1);
    ASSERT_TRUE(state.dBArrayPicture);
    EXPECT_EQ(state.dBArrayPicture->height, 3);
    const std::vector<uint8_t> &px = state.dBArrayPicture->pixels;
    // A pixel takes three bytes: -1000 fills px[0] to px[2], -402 starts at px[3], -1100 ends at
    // px[8], and px[9] opens the fourth pixel, which has no value.
    EXPECT_EQ(px[0], 36);
    EXPECT_EQ(px[3], 255);
    EXPECT_EQ(px[8], 0);
    EXPECT_EQ(px[9], 0) << "beyond the buffer: untouched";
    // Rows past the picture's last are neither read nor written.
    state.dbArrayRow = 3;
    // With height 3 the rows are 0 to 2, so row 3 is just past the end; the counter still moves
    // on, as it does from -2.
    ProcessDbArray(state, 1);
    EXPECT_EQ(state.dbArrayRow, 4);
    state.dbArrayRow = -2;
    ProcessDbArray(state, 1);
    EXPECT_EQ(state.dbArrayRow, -1);
    // A picture too large to make is not made.
    DbArrayState huge;
    huge.dBArrayWidth = 1'000'000;
    ProcessDbArray(huge, 1'000'000);
    EXPECT_FALSE(huge.dBArrayPicture);
}

} // namespace
} // namespace ale::test
