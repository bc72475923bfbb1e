/*
 * Checks how text files are read and appended to. Bytes go either through a line reader over a
 * buffer or through a temporary file into the whole-file and first-line readers, and the decoded
 * lines are compared. Two of the byte tables are fed to both routes, so the routes have to split
 * and decode alike. The append tests provoke real system failures and look at the number and text
 * of the thrown error. The helper that writes the temporary file reuses one name, so each input
 * has to be read before the next is written.
 */
#include "core/Errors.h"
#include "core/TextFiles.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace ale;

namespace {
// Collects lines until the reader returns no value. An empty line is a value holding an empty
// string, so it does not end the loop.
QStringList linesOf(const QByteArray &bytes) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    TextLineReader reader(buffer);
    QStringList lines;
    while (auto line = reader.readLine())
        lines << *line;
    return lines;
}
} // namespace

TEST(TextLineReader, AcceptsEveryLineEnding) {
    const QStringList expected{QStringLiteral("one"), QStringLiteral("two"), QString(),
                               QStringLiteral("four")};
    EXPECT_EQ(linesOf("one\ntwo\n\nfour\n"), expected);
    EXPECT_EQ(linesOf("one\r\ntwo\r\n\r\nfour"), expected);
    EXPECT_EQ(linesOf("one\rtwo\r\rfour\r"), expected);
    EXPECT_EQ(linesOf("one\r\ntwo\r\rfour\n"), expected);
    EXPECT_TRUE(linesOf("").isEmpty());
}

TEST(TextLineReader, DropsByteOrderMarkAndSurvivesBadUtf8) {
    // The literal is split after the mark because C and A are hex digits and would be taken into
    // the \xBF escape.
    EXPECT_EQ(linesOf("\xEF\xBB\xBF"
                      "CALLSIGN_FILE\nx"),
              (QStringList{QStringLiteral("CALLSIGN_FILE"), QStringLiteral("x")}));
    // FF FE is not at the start here, so it is no UTF-16 mark. The lone lead byte C3 after the LF
    // still makes a second line.
    const QStringList bad = linesOf("a\xff\xfe b\n\xc3");
    ASSERT_EQ(bad.size(), 2);
    EXPECT_TRUE(bad[0].startsWith(QLatin1Char('a')));
}

TEST(TextLineReader, HandlesLongLinesAndCrLfAcrossReads) {
    // 65,535 letters put the CR at the last byte of the first 64 KiB and the LF at the first byte
    // of the next. A reader that forgot the CR between two reads would report an extra empty line.
    QByteArray big(64 * 1024 - 1, 'x');
    big += "\r\nnext\r\n";
    const QStringList lines = linesOf(big);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), 64 * 1024 - 1);
    EXPECT_EQ(lines[1], QStringLiteral("next"));
}

TEST(TextFiles, AppendReadAndErrors) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    {
        TextAppender out(path);
        out.write(QStringLiteral("first\r"));
        out.write(QStringLiteral("second\r"));
    }
    {
        // The first appender is closed by now, so this shows that opening an existing file keeps
        // its content instead of truncating it.
        TextAppender again(path);
        again.write(QStringLiteral("third"));
    }
    EXPECT_EQ(readAllLines(path),
              (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
    EXPECT_THROW(readAllLines(dir.filePath(QStringLiteral("missing.txt"))), IoError);
    EXPECT_THROW(TextAppender(dir.filePath(QStringLiteral("no/such/folder/log.txt"))), IoError);
    // EXPECT_THROW discards the exception, so the call is repeated to look at its text and number.
    try {
        readAllLines(dir.filePath(QStringLiteral("missing.txt")));
    } catch (const IoError &e) {
        EXPECT_TRUE(e.displayText().startsWith(QStringLiteral("Error: ")));
        EXPECT_NE(e.code(), 0);
    }
}

// A file that cannot be opened is reported with the system's error number
// and words ("Error: 20 Not a directory"), as other programs report it.
TEST(TextFiles, OpenFailuresCarryTheSystemErrorNumberAndText) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plain = dir.filePath(QStringLiteral("plain.txt"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString underPlain = plain + QStringLiteral("/log.txt");
    const QString missingFolder = dir.filePath(QStringLiteral("no/log.txt"));
    // The lambdas capture the paths by reference, which works because they run while those locals
    // are alive. On Linux a folder can be opened read-only and only reading it fails, so "read a
    // folder" covers an error that comes after the open.
    const struct {
        const char *what;
        std::function<void()> open;
        int number;
    } cases[] = {
        {"read under a file", [&] { readAllLines(underPlain); }, ENOTDIR},
        {"append under a file", [&] { TextAppender log(underPlain); }, ENOTDIR},
        {"append in a missing folder", [&] { TextAppender log(missingFolder); }, ENOENT},
        {"read a folder", [&] { readAllLines(dir.path()); }, EISDIR},
        {"append to a folder", [&] { TextAppender log(dir.path()); }, EISDIR},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.open();
            ADD_FAILURE() << "opened";
        } catch (const IoError &e) {
            EXPECT_EQ(e.code(), c.number);
            EXPECT_EQ(e.displayText(), QStringLiteral("Error: %1 %2")
                                           .arg(c.number)
                                           .arg(QString::fromLocal8Bit(std::strerror(c.number))));
        }
    }
}

// A write that the system cuts off part way (here by a file-size limit, as a
// full disk does) leaves the file as it was: whole lines only.
TEST(TextFiles, WriteCutOffPartWayLeavesNoHalfLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    TextAppender log(path);
    log.write(QStringLiteral("whole line\n"));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Passing the file-size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored, the write fails with EFBIG instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered, so the process may raise it again. The first line already
    // takes 11 of the 20 bytes.
    limited.rlim_cur = 20; // room for 9 of the next line's 20 bytes
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    bool threw = false;
    try {
        // The system can accept the 9 bytes that fit before it refuses the rest, so the appender
        // has to take them back as well as throw.
        log.write(QStringLiteral("this line is cut\n..."));
    } catch (const IoError &e) {
        threw = true;
        EXPECT_EQ(e.code(), EFBIG);
    }
    // The limit and the signal setting hold for the whole process, so both are put back before
    // anything else writes a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_TRUE(threw);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("whole line\n"));
}

// The error of a refused create is reported as it happened, not as the
// "No such file or directory" of a later look at the path.
TEST(TextFiles, RefusedCreateReportsItsOwnErrorNumber) {
    // sysfs does not let programs create files of their own, so the create fails with EACCES
    // although the folder exists. The path is absent afterwards, so asking about it then would
    // give ENOENT.
    const QString refused = QStringLiteral("/sys/ale-harrower-log.txt");
    if (!QFileInfo(QStringLiteral("/sys/kernel")).isDir())
        GTEST_SKIP() << "no sysfs here";
    try {
        TextAppender log(refused);
        GTEST_SKIP() << "this system lets the file be made";
    } catch (const IoError &e) {
        EXPECT_EQ(e.code(), EACCES) << e.displayText().toStdString();
    }
}

namespace {

// Every call replaces the same list.txt, so a path from an earlier call leads to the newer bytes.
// The QFile closes on return, which flushes the bytes before the caller reads them.
QString fileWith(const QTemporaryDir &dir, const QByteArray &bytes) {
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    return path;
}

// Works one 16-bit unit at a time, so a character beyond that range becomes its two surrogates in
// order. For K, U+004B, little-endian gives 4B 00 and big-endian 00 4B.
QByteArray utf16(const QString &text, bool littleEndian) {
    QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (QChar c : text) {
        const char low = char(c.unicode() & 0xFF), high = char(c.unicode() >> 8);
        // The length of 1 is given because low and high have no terminator and a zero byte must be
        // kept.
        bytes += littleEndian ? QByteArray{&low, 1} + QByteArray{&high, 1}
                              : QByteArray{&high, 1} + QByteArray{&low, 1};
    }
    return bytes;
}

} // namespace

TEST(ReadTextFile, FollowsTheByteOrderMarkAndRefusesWhatIsNotText) {
    QTemporaryDir dir;
    const QString text = QStringLiteral("CALLSIGN_FILE\r\nK\u00C4L\tNet\n\nlast");
    const QStringList lines{QStringLiteral("CALLSIGN_FILE"), QStringLiteral("K\u00C4L\tNet"), QString(),
                            QStringLiteral("last")};
    struct Case {
        const char *name;
        QByteArray bytes;
        TextFileStatus status;
    };
    // Without its mark, UTF-16 of ASCII letters has a zero byte beside each letter and is refused
    // for its NULs. After the mark zero bytes are normal, and it takes a zero 16-bit unit or a
    // leftover odd byte to refuse the file.
    const Case cases[] = {
        {"UTF-8", text.toUtf8(), TextFileStatus::Read},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + text.toUtf8(), TextFileStatus::Read},
        {"UTF-16 little-endian with its mark", utf16(text, true), TextFileStatus::Read},
        {"UTF-16 big-endian with its mark", utf16(text, false), TextFileStatus::Read},
        {"UTF-16 without a mark", utf16(text, true).mid(2), TextFileStatus::NotText},
        {"a NUL byte", text.toUtf8() + '\0' + "x", TextFileStatus::NotText},
        {"a NUL byte after a UTF-8 mark", "\xEF\xBB\xBF" + text.toUtf8() + '\0', TextFileStatus::NotText},
        {"an odd byte after a UTF-16 mark", utf16(text, true) + 'x', TextFileStatus::NotText},
        {"a NUL character after a UTF-16 mark", utf16(QStringLiteral("a\nb") + QChar(0), true),
         TextFileStatus::NotText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TextFileContent content = readTextFile(fileWith(dir, c.bytes));
        EXPECT_EQ(content.status, c.status);
        if (c.status == TextFileStatus::Read) {
            EXPECT_EQ(content.lineTexts(), lines);
            EXPECT_EQ(linesOf(c.bytes), lines) << "the line reader reads it alike";
        } else {
            // A refused file yields no lines at all, not even the good ones ahead of the offending
            // byte.
            EXPECT_TRUE(content.lines.isEmpty());
        }
    }
    // Without a mark, bytes that are not UTF-8 are Latin-1: every letter
    // kept, none replaced. Valid UTF-8 stays UTF-8.
    const std::pair<QByteArray, QString> unmarked[] = {
        {"caf\xE9\nx\n", QStringLiteral("caf\u00E9")},
        {"K\xC4L\tNet\n", QStringLiteral("K\u00C4L\tNet")},
        {"\xC3\xA9t\xE9\n", QStringLiteral("\u00C3\u00A9t\u00E9")}, // one invalid sequence: all Latin-1
        {"K\xC3\x84L\n", QStringLiteral("K\u00C4L")},
    };
    // In K C4 L, C4 opens a two-byte UTF-8 sequence but L is no continuation byte, so the line
    // falls back and C4 becomes U+00C4. The valid K C3 84 L gives the same text.
    for (const auto &[bytes, firstLine] : unmarked) {
        const TextFileContent content = readTextFile(fileWith(dir, bytes));
        EXPECT_EQ(content.status, TextFileStatus::Read);
        EXPECT_EQ(content.lineTexts().value(0), firstLine);
    }
}

// Without a mark or after a UTF-8 one, each line on its own is UTF-8 where it
// is valid UTF-8 and Windows-1252 where it is not; both readers read a line
// alike.
TEST(ReadTextFile, ReadsEachLineAsUtf8OrWindows1252) {
    QTemporaryDir dir;
    struct Case {
        const char *name;
        QByteArray bytes;
        QStringList lines;
    };
    // In the last case C3 A9 E2 82 ends inside a three-byte sequence, so the valid pair before it
    // falls back too: the bytes become U+00C3, U+00A9, U+00E2 and U+201A. Literals are split
    // before Brien, and the 5 is written as \x35, because a hex digit would extend the escape
    // before it.
    const Case cases[] = {
        {"UTF-8",
         "CALLSIGN_FILE\nF1\tR\xC3\xA9seau \xC3\x89t\xC3\xA9\r\nF2\t\xE2\x80\x99\xE2\x82\xAC\n",
         {QStringLiteral("CALLSIGN_FILE"), QStringLiteral("F1\tR\u00E9seau \u00C9t\u00E9"),
          QStringLiteral("F2\t\u2019\u20AC")}},
        {"UTF-8 with one stray Latin-1 byte",
         "CALLSIGN_FILE\nF1\tR\xC3\xA9seau \xC3\x89t\xC3\xA9\nF2\tCaf\xE9\nF3\t\xC3\x89t\xC3\xA9",
         {QStringLiteral("CALLSIGN_FILE"), QStringLiteral("F1\tR\u00E9seau \u00C9t\u00E9"),
          QStringLiteral("F2\tCaf\u00E9"), QStringLiteral("F3\t\u00C9t\u00E9")}},
        {"UTF-8 with its mark and one Windows-1252 line",
         "\xEF\xBB\xBF"
         "CALLSIGN_FILE\nF1\tR\xC3\xA9seau\nF2\tO\x92"
         "Brien \x80\nF3\t\xE2\x80\x99",
         {QStringLiteral("CALLSIGN_FILE"), QStringLiteral("F1\tR\u00E9seau"),
          QStringLiteral("F2\tO\u2019Brien \u20AC"), QStringLiteral("F3\t\u2019")}},
        {"Windows-1252",
         "CALLSIGN_FILE\r\nF1\tO\x92"
         "Brien \x93Net\x94 \x80\x35\r\nF2\t\x8A\x9E\x9F\xE9",
         {QStringLiteral("CALLSIGN_FILE"), QStringLiteral("F1\tO\u2019Brien \u201CNet\u201D \u20AC5"),
          QStringLiteral("F2\t\u0160\u017E\u0178\u00E9")}},
        {"the bytes Windows-1252 leaves undefined",
         "F1\t\x81\x8D\x8F\x90\x9D.",
         {QStringLiteral("F1\t\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD.")}},
        {"a valid UTF-8 pair in a line that is not UTF-8",
         "\xC3\xA9t\xE9\n\xC3\xA9t\xC3\xA9",
         {QStringLiteral("\u00C3\u00A9t\u00E9"), QStringLiteral("\u00E9t\u00E9")}},
        {"a UTF-8 sequence cut at the end of the file",
         "ok\n\xC3\xA9\xE2\x82",
         {QStringLiteral("ok"), QStringLiteral("\u00C3\u00A9\u00E2\u201A")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TextFileContent content = readTextFile(fileWith(dir, c.bytes));
        EXPECT_EQ(content.status, TextFileStatus::Read);
        EXPECT_EQ(content.lineTexts(), c.lines);
        EXPECT_EQ(linesOf(c.bytes), c.lines);
        EXPECT_EQ(readFirstTextLine(fileWith(dir, c.bytes)), c.lines.value(0));
    }
}

TEST(ReadTextFile, SkipsLongLinesAndRefusesALargeFile) {
    QTemporaryDir dir;
    // The first number limits the bytes of the file, the second the length of a line. Both are
    // inclusive: 8 characters are kept and 9 dropped, 64 bytes are read and 65 refused.
    const TextFileLimits limits{64, 8};
    const TextFileContent content =
        readTextFile(fileWith(dir, "12345678\n123456789\r\nshort\r123456789"), limits);
    EXPECT_EQ(content.status, TextFileStatus::Read);
    EXPECT_EQ(content.lineTexts(), (QStringList{QStringLiteral("12345678"), QStringLiteral("short")}));
    // Dropped lines leave no gap in the list and the status stays Read, so this count is what
    // tells the caller.
    EXPECT_EQ(content.longLinesSkipped, 2);

    EXPECT_EQ(readTextFile(fileWith(dir, QByteArray(64, '\n')), limits).status, TextFileStatus::Read);
    const TextFileContent large = readTextFile(fileWith(dir, QByteArray(65, '\n')), limits);
    EXPECT_EQ(large.status, TextFileStatus::TooLarge);
    // The size named follows the limits passed here, the defaults, and not the 64 bytes that
    // refused this file. A caller has to pass the limits it read with to get a matching text.
    EXPECT_EQ(textFileRefusalText(large, TextFileLimits{}), QStringLiteral("it is larger than 8 MB"));

    // A file that cannot be opened is reported through status and error here, where readAllLines
    // throws IoError.
    const TextFileContent missing = readTextFile(dir.filePath(QStringLiteral("gone.txt")));
    EXPECT_EQ(missing.status, TextFileStatus::Unreadable);
    EXPECT_TRUE(missing.error.startsWith(QStringLiteral("Error: "))) << missing.error.toStdString();
    EXPECT_EQ(readTextFile(dir.path()).status, TextFileStatus::Unreadable);
}

TEST(ReadFirstTextLine, ReadsOnlyTheStartOfTheFile) {
    QTemporaryDir dir;
    EXPECT_EQ(readFirstTextLine(fileWith(dir, utf16(QStringLiteral("CALLSIGN_FILE\tx\nAB1"), false))),
              QStringLiteral("CALLSIGN_FILE\tx"));
    EXPECT_EQ(readFirstTextLine(fileWith(dir, "\xEF\xBB\xBF"
                                              "abc")),
              QStringLiteral("abc"));
    // The second argument counts characters of the result, not bytes: with 5, the next check gets
    // x and four accented letters, which take 1 + 4 * 2 = 9 bytes in UTF-8.
    EXPECT_EQ(readFirstTextLine(fileWith(dir, QByteArray(100'000, 'x')), 20), QString(20, QLatin1Char('x')));
    // A line cut by the read inside a UTF-8 sequence is still UTF-8.
    EXPECT_EQ(readFirstTextLine(fileWith(dir, "x" + QStringLiteral("\u00E9").repeated(100).toUtf8()), 5),
              QStringLiteral("x\u00E9\u00E9\u00E9\u00E9"));
    // The length is passed because a plain literal would end at the NUL and look like the text
    // bin. Binary content and a missing file both give no value.
    EXPECT_EQ(readFirstTextLine(fileWith(dir, QByteArray("bin\0ary", 7))), std::nullopt);
    EXPECT_EQ(readFirstTextLine(dir.filePath(QStringLiteral("gone.txt"))), std::nullopt);
}

// The line reader decodes UTF-16 after its mark as it reads: a character of
// two code units, a CR LF pair and a line may each be split across reads.
TEST(TextLineReader, ReadsUtf16AfterItsMarkAcrossReads) {
    // Stored as D83D DCFB. The first unit is also used alone below, where it has no partner and
    // becomes U+FFFD.
    const QString pair = QStringLiteral("\U0001F4FB"); // two UTF-16 code units
    for (const bool littleEndian : {true, false}) {
        SCOPED_TRACE(littleEndian ? "little-endian" : "big-endian");
        // Each x takes 2 bytes. Counting the 2-byte mark, 2046 of them put the pair at bytes 4094
        // to 4097, across 4096. Counting from after the mark, 2047 does the same for the pair and
        // 2045 for the CR LF.
        for (const qsizetype before : {2045, 2046, 2047}) { // the split falls in the pair or the CR LF
            const QString first = QString(before, QLatin1Char('x')) + pair;
            const QStringList lines{first, QStringLiteral("K\u00C4L\tNet"), QString(),
                                    QStringLiteral("last")};
            EXPECT_EQ(linesOf(utf16(lines.join(QStringLiteral("\r\n")), littleEndian)), lines) << before;
        }
        // The first half of a character alone at the end.
        EXPECT_EQ(linesOf(utf16(QStringLiteral("a\nb") + pair.front(), littleEndian)),
                  (QStringList{QStringLiteral("a"), QStringLiteral("b\uFFFD")}));
    }
}
