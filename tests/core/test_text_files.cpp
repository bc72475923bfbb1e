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
    EXPECT_EQ(linesOf("\xEF\xBB\xBF"
                      "CALLSIGN_FILE\nx"),
              (QStringList{QStringLiteral("CALLSIGN_FILE"), QStringLiteral("x")}));
    const QStringList bad = linesOf("a\xff\xfe b\n\xc3");
    ASSERT_EQ(bad.size(), 2);
    EXPECT_TRUE(bad[0].startsWith(QLatin1Char('a')));
}

TEST(TextLineReader, HandlesLongLinesAndCrLfAcrossReads) {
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
        TextAppender again(path);
        again.write(QStringLiteral("third"));
    }
    EXPECT_EQ(readAllLines(path),
              (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
    EXPECT_THROW(readAllLines(dir.filePath(QStringLiteral("missing.txt"))), IoError);
    EXPECT_THROW(TextAppender(dir.filePath(QStringLiteral("no/such/folder/log.txt"))), IoError);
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
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 20; // room for 9 of the next line's 20 bytes
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    bool threw = false;
    try {
        log.write(QStringLiteral("this line is cut\n..."));
    } catch (const IoError &e) {
        threw = true;
        EXPECT_EQ(e.code(), EFBIG);
    }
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
