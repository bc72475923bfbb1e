/*
 * Checks the text form of a search-parameters document through real files in a temporary folder,
 * then how such a document becomes a search record. The text holds twelve flag lines, a count with
 * its include rows, and a count with its exclude rows, so a wrong count shifts the meaning of what
 * follows. The reader answers Loaded, NoFile, NotParameters or Failed, and the tests pin what
 * becomes of the caller's document after each. UpdateParameters then sorts the rows into single
 * frequencies and ranges.
 */
#include "search/SearchParametersFile.h"

#include "core/TextFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ale {
namespace {

// Google Test builds a new fixture object for each test, so tests get separate folders and can
// share the default file name. The folder is removed with the fixture.
class SearchParametersFileTest : public ::testing::Test {
protected:
    QString path(const QString &name = QStringLiteral("params.txt")) const { return dir_.filePath(name); }

    QString writeText(const QByteArray &text, const QString &name = QStringLiteral("params.txt")) const {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        // The QFile closes as it leaves scope, which flushes the bytes before the caller opens the
        // file by the returned name.
        return file.fileName();
    }

    static QByteArray readText(const QString &filePath) {
        QFile file(filePath);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // Reads a file written from the given text into a fresh document.
    SearchParametersDocument load(const QByteArray &text) const {
        SearchParametersDocument doc;
        EXPECT_EQ(readSearchParametersFile(writeText(text), doc), SearchFileLoad::Loaded);
        return doc;
    }

    static SearchParametersDocument sample() {
        SearchParametersDocument doc;
        doc.boxes = {true, false, true, false, false, false, false, true, false, false, false, false};
        doc.includeRows = {QStringLiteral("6000-7000"), QStringLiteral("7100")};
        return doc;
    }

    // The given line plus eleven zeros makes twelve flags, so whatever a test appends starts at
    // the include count.
    static QByteArray flags(const QByteArray &first) { return first + "\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n"; }

private:
    QTemporaryDir dir_;
};

TEST_F(SearchParametersFileTest, WritesFlagsThenCountedRows) {
    // An empty document still writes fourteen lines: twelve flags and a zero count for both lists.
    EXPECT_EQ(searchParametersFileText(SearchParametersDocument{}),
              QByteArray("0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n"));
    EXPECT_EQ(searchParametersFileText(sample()),
              QByteArray("1\n0\n1\n0\n0\n0\n0\n1\n0\n0\n0\n0\n2\n6000-7000\n7100\n0\n"));
}

TEST_F(SearchParametersFileTest, RoundTripsBoxesAndRowsUnchanged) {
    SearchParametersDocument doc = sample();
    doc.boxes[1] = doc.boxes[11] = true;
    // Outer blanks, an empty row and non-ASCII letters must survive, so rows can't be trimmed or
    // skipped. The empty row counts too: the include count here is 5.
    doc.includeRows << QStringLiteral("  7200 ") << QString() << QStringLiteral("Ünïcode-band");
    doc.excludeRows = {QStringLiteral("7001"), QStringLiteral(" 6500 - 6600")};
    ASSERT_TRUE(writeSearchParametersFile(path(), doc));

    SearchParametersDocument back;
    // A row already in the target must be replaced; if rows were appended, back would hold six
    // include rows.
    back.includeRows = {QStringLiteral("old row")};
    ASSERT_EQ(readSearchParametersFile(path(), back), SearchFileLoad::Loaded);
    EXPECT_EQ(back, doc);
}

TEST_F(SearchParametersFileTest, AFlagChecksItsBoxOnlyWhenItReadsAsOne) {
    // The number is cut to an integer and has to equal 1: 1.5 becomes 1 and checks the box, 0.99
    // becomes 0 and 2 stays 2, so neither does. Text without a leading number reads as 0.
    const std::pair<const char *, bool> cases[] = {
        {"1", true},   {"1.5", true}, {" 1", true},  {"0", false},    {"2", false},
        {"-1", false}, {"", false},   {"x1", false}, {"0.99", false},
    };
    for (const auto &[line, checked] : cases) {
        const SearchParametersDocument doc = load(flags(line) + "0\n0\n");
        EXPECT_EQ(doc.boxes[0], checked) << line;
    }
}

TEST_F(SearchParametersFileTest, ACountReadsItsWholeNumberOfRows) {
    // 2.9 is cut to 2, so a and b are the include rows and the 1 is the exclude count. Rounding to
    // 3 would take that 1 as a row and c as a count.
    const SearchParametersDocument twoNine = load(flags("0") + "2.9\na\nb\n1\nc\n");
    EXPECT_EQ(twoNine.includeRows, QStringList({"a", "b"}));
    EXPECT_EQ(twoNine.excludeRows, QStringList({"c"}));

    // A count that reads no rows: the next line is the following count.
    for (const char *none : {"-1", "0", "", "rows"}) {
        const SearchParametersDocument doc = load(flags("0") + none + "\n1\nc\n");
        EXPECT_TRUE(doc.includeRows.isEmpty()) << none;
        EXPECT_EQ(doc.excludeRows, QStringList({"c"})) << none;
    }
}

TEST_F(SearchParametersFileTest, ACountOneTooLargeTakesTheNextGroupsLines) {
    // The 2 takes 6000-7000 and the 1 meant as the exclude count; the 3 becomes that count and
    // takes x, y and z. The totals still fit the file, so there is no mismatch to refuse.
    const SearchParametersDocument doc = load(flags("0") + "2\n6000-7000\n1\n3\nx\ny\nz\n");
    EXPECT_EQ(doc.includeRows, QStringList({"6000-7000", "1"}));
    EXPECT_EQ(doc.excludeRows, QStringList({"x", "y", "z"}));
}

// A file whose counts run past its end (cut short, or a plain list of
// frequencies whose 13th line reads as a count) is refused, not read in
// part: the document is untouched. A huge count neither hangs nor exhausts
// memory.
TEST_F(SearchParametersFileTest, AFileWhoseCountsRunPastItsEndIsRefused) {
    QByteArray frequencies;
    // Twenty lines, 7000 to 7019. The 13th is 7012, which asks for 7012 rows where seven lines
    // remain.
    for (int khz = 7000; khz < 7020; ++khz)
        frequencies += QByteArray::number(khz) + "\n";
    // A missing count isn't taken as zero: the text that ends after its flags and the one that
    // ends after its include row are refused too.
    const std::pair<const char *, QByteArray> cases[] = {
        {"a huge count with two rows", flags("1") + "999999999999999\na\nb\n"},
        {"cut after three flags", "1\n1\n1"},
        {"cut after the flags", flags("1")},
        {"cut before the exclude count", flags("1") + "1\n7100\n"},
        {"cut inside the exclude rows", flags("1") + "0\n3\n7100\n7200\n"},
        {"a plain list of frequencies", frequencies},
    };
    for (const auto &[name, text] : cases) {
        // Starts from a filled document, so a partial read or an early clearing would show in the
        // comparison.
        SearchParametersDocument doc = sample();
        EXPECT_EQ(readSearchParametersFile(writeText(text), doc), SearchFileLoad::NotParameters) << name;
        EXPECT_EQ(doc, sample()) << name;
    }
    // Their siblings whose counts match their lines are read.
    EXPECT_EQ(load(flags("1") + "0\n2\n7100\n7200\n").excludeRows, QStringList({"7100", "7200"}));
    // The final 0 has no line break after it and still serves as the exclude count.
    EXPECT_EQ(load(flags("1") + "2\na\nb\n0").includeRows, QStringList({"a", "b"}));
}

TEST_F(SearchParametersFileTest, AMissingFileChangesNothing) {
    SearchParametersDocument doc = sample();
    EXPECT_EQ(readSearchParametersFile(path(QStringLiteral("missing.txt")), doc), SearchFileLoad::NoFile);
    EXPECT_EQ(readSearchParametersFile(QString(), doc), SearchFileLoad::NoFile);
    EXPECT_EQ(doc, sample());
}

TEST(SearchFileLine, KnowsTheLinesTheFormatWrites) {
    for (const char *known : {"0", "1", "12", "7100", "7100.5", "6000-7000", " 6500 - 6600", "1.5"})
        EXPECT_TRUE(isSearchFileLine(QString::fromUtf8(known))) << known;
    // Recognition is narrower than reading: -1 or x1 may stand on a flag line of a file that
    // loads, but such a line doesn't help to identify the file.
    for (const char *unknown :
         {"", " ", "-1", "x1", "6000-", "1-2-3", "[7102.5 USB 2026-01-01 00:00:10 00] TO ABC",
          "2026-01-01-00:00:17 7125.0 USB: TWAS K4Q", "Ünïcode-band"})
        EXPECT_FALSE(isSearchFileLine(QString::fromUtf8(unknown))) << unknown;
}

// A file with no line the format writes is not read: the document keeps
// its rows. One such line anywhere is enough.
TEST_F(SearchParametersFileTest, AFileWithoutALineOfTheFormatIsNotRead) {
    for (const QByteArray &text : {QByteArray(), QByteArray("\n\n"), QByteArray("TO ABC | TIS XYZ\nlog\n")}) {
        SearchParametersDocument doc = sample();
        EXPECT_EQ(readSearchParametersFile(writeText(text), doc), SearchFileLoad::NotParameters)
            << text.data();
        EXPECT_EQ(doc, sample());
    }
    // The note isn't a line the format writes, but the zeros after it are, so the file loads and
    // the note reads as an unchecked box.
    const SearchParametersDocument doc = load(flags("a note") + "0\n0\n");
    EXPECT_FALSE(doc.boxes[0]);
}

// Only a search-parameters file is read: lines after the last row the
// counts announce, bytes that are not text, a line too long for any row or
// a file too large for any list refuse it, and the document is untouched.
TEST_F(SearchParametersFileTest, AFileNotOfTheFormatIsRefused) {
    const QByteArray written = searchParametersFileText(sample());
    QByteArray binary(100'000, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 7919) >> 3);
    // Gives the binary a line reading 1, so finding one known line can't be enough to accept a
    // file; the other bytes have to refuse it.
    binary.insert(5000, "\n1\n");
    // Little-endian UTF-16: the byte order mark, then each ASCII character followed by a zero
    // byte.
    QByteArray utf16("\xFF\xFE");
    for (char c : written)
        utf16 += QByteArray(1, c) + '\0';
    struct Case {
        const char *name;
        QByteArray bytes;
        bool loaded;
    };
    // In the last case the counts match the lines, so the 5000-character row is the ground for
    // refusal.
    const Case cases[] = {
        {"written", written, true},
        {"blank lines after it", written + "\n \n\r\n", true},
        {"UTF-16 with its mark", utf16, true},
        {"a further line", written + "7200\n", false},
        {"a decode log after a count line", flags("0") + "0\n0\n[7102.5 USB] TO ABC\nTWAS K4Q\n", false},
        {"binary with a line of one", binary, false},
        {"a row too long", flags("1") + "1\n" + QByteArray(5000, '7') + "\n0\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SearchParametersDocument doc;
        // The sample has no exclude rows, so this one must be gone after a load and still there
        // after a refusal.
        doc.excludeRows = {QStringLiteral("kept")};
        const SearchFileLoad result = readSearchParametersFile(writeText(c.bytes), doc);
        if (c.loaded) {
            EXPECT_EQ(result, SearchFileLoad::Loaded);
            EXPECT_EQ(doc, sample());
        } else {
            EXPECT_EQ(result, SearchFileLoad::NotParameters);
            EXPECT_EQ(doc.excludeRows, QStringList{QStringLiteral("kept")});
        }
    }
    // Beyond the size limit: refused without being read (a sparse file).
    QFile huge(path(QStringLiteral("huge.txt")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.write(written) == written.size() && huge.resize(TextFileLimits{}.maxBytes + 1));
    huge.close();
    SearchParametersDocument doc;
    EXPECT_EQ(readSearchParametersFile(huge.fileName(), doc), SearchFileLoad::NotParameters);
}

TEST_F(SearchParametersFileTest, AFileThatCannotBeReadEmptiesTheListsAndFails) {
    SearchParametersDocument doc = sample();
    // Makes a folder under the file's name: the path exists but can't be opened as a file, which
    // separates Failed from NoFile.
    ASSERT_TRUE(QDir(path()).mkpath(QStringLiteral(".")));
    EXPECT_EQ(readSearchParametersFile(path(), doc), SearchFileLoad::Failed);
    EXPECT_TRUE(doc.includeRows.isEmpty());
}

TEST_F(SearchParametersFileTest, SavingReplacesTheWholeOldFile) {
    SearchParametersDocument longer = sample();
    // Makes the first file much longer than the second; overwriting without truncating would leave
    // old rows at the end.
    for (int i = 0; i < 50; ++i)
        longer.excludeRows << QStringLiteral("70%1").arg(i);
    ASSERT_TRUE(writeSearchParametersFile(path(), longer));
    ASSERT_TRUE(writeSearchParametersFile(path(), SearchParametersDocument{}));
    EXPECT_EQ(readText(path()), searchParametersFileText(SearchParametersDocument{}));
}

TEST_F(SearchParametersFileTest, AFailedSaveReportsItAndLeavesNoFile) {
    QString failure;
    EXPECT_FALSE(writeSearchParametersFile(path(QStringLiteral("no/such/folder.txt")), sample(), &failure));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("no/such/folder.txt"))));
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Error: "))) << failure.toStdString();
    failure.clear();
    EXPECT_FALSE(writeSearchParametersFile(QString(), sample(), &failure));
    EXPECT_FALSE(failure.isEmpty());
}

TEST_F(SearchParametersFileTest, ALineBreakInARowIsWrittenAsABlank) {
    SearchParametersDocument doc;
    doc.includeRows = {QStringLiteral("7000\r\n7100"), QStringLiteral("7200")};
    ASSERT_TRUE(writeSearchParametersFile(path(), doc));
    SearchParametersDocument back;
    ASSERT_EQ(readSearchParametersFile(path(), back), SearchFileLoad::Loaded);
    EXPECT_EQ(back.includeRows, QStringList({"7000  7100", "7200"}));
}

TEST(SearchFileLineValue, TruncatesAndKeepsTo64Bits) {
    // The nearest double to 9223372036854775807 is 2^63, just past the 64-bit range, and the
    // result is 0. 9223372036854774784 is the largest double below 2^63 and comes through exactly,
    // as does the minimum. Values out of range give 0, not the nearest limit.
    const std::pair<const char *, int64_t> cases[] = {
        {"2.9", 2},
        {"-2.9", -2},
        {"  12abc", 12},
        {"", 0},
        {"abc", 0},
        {"9223372036854775807", 0},
        {"9223372036854774784", 9223372036854774784LL},
        {"99999999999999999999", 0},
        {"-9223372036854775808", INT64_MIN},
    };
    for (const auto &[line, value] : cases)
        EXPECT_EQ(searchFileLineValue(QString::fromLatin1(line)), value) << line;
}

TEST(UpdateParameters, TurnsBoxesAndRowsIntoTheRecord) {
    SearchParametersDocument doc;
    doc.boxes[SearchParametersDocument::kUsbBox] = true;
    doc.boxes[SearchParametersDocument::kFirstStepBox + 3] = true;
    doc.boxes[SearchParametersDocument::kFirstStepBox + 9] = true;
    // 7100.9 is cut to 7100, and 7000-7100-7200 gives the single frequency 7000, not a range.
    // 7002-7000 stays a range with its ends unswapped. 0-7000, -5, abc, 0 and the empty row add
    // nothing.
    doc.includeRows = {"6000-7000", "7100.9",        "0-7000",         "-5", "abc",
                       "7002-7000", " 6500 - 6600 ", "7000-7100-7200", "0",  ""};
    doc.excludeRows = {"7001", "8000-9000"};

    SearchParametersClass record;
    // Old state that shows what is overwritten: step 0 and the frequency 1 must go, while element
    // 10 keeps its value.
    record.freqSteps[0] = record.freqSteps[10] = true;
    record.includeFreq = {1};
    UpdateParameters(doc, record);

    EXPECT_FALSE(record.doLSB);
    EXPECT_TRUE(record.doUSB);
    const std::array<bool, 11> steps{false, false, false, true, false, false,
                                     false, false, false, true, true};
    EXPECT_EQ(record.freqSteps, steps);
    EXPECT_EQ(record.includeFreq, (std::vector<int64_t>{7100, 7000}));
    EXPECT_EQ(record.includesLowFreq, (std::vector<int64_t>{6000, 7002, 6500}));
    EXPECT_EQ(record.includesHighFreq, (std::vector<int64_t>{7000, 7000, 6600}));
    EXPECT_EQ(record.excludeFreq, (std::vector<int64_t>{7001}));
    EXPECT_EQ(record.excludesLowFreq, (std::vector<int64_t>{8000}));
    EXPECT_EQ(record.excludesHighFreq, (std::vector<int64_t>{9000}));
}

TEST(UpdateParameters, ARowValueBeyondTheIntegerRangeAddsNothing) {
    const QString huge = QString(400, QLatin1Char('9'));
    SearchParametersDocument doc;
    // A range with one end out of range is dropped whole, so the low and high lists stay the same
    // length. 9000000000000000000 is below 2^63 and is the one row that adds something.
    doc.includeRows = {QStringLiteral("99999999999999999999"), huge,
                       QStringLiteral("9000000000000000000"),  QStringLiteral("6000-99999999999999999999"),
                       huge + QStringLiteral("-7000"),         QStringLiteral("&hFFFFFFFFFFFFFFFFFFFF")};
    SearchParametersClass record;
    UpdateParameters(doc, record);
    EXPECT_EQ(record.includeFreq, (std::vector<int64_t>{9000000000000000000}));
    EXPECT_TRUE(record.includesLowFreq.empty());
    EXPECT_TRUE(record.includesHighFreq.empty());
}

} // namespace
} // namespace ale
