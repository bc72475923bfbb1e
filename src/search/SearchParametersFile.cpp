#include "search/SearchParametersFile.h"

#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/TextFiles.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <optional>

namespace ale {
namespace {

// The file's lines taken one after the other; past the last, nothing.
class LineCursor {
public:
    explicit LineCursor(const QStringList &lines) : lines_(lines) {}
    std::optional<QString> next() {
        if (at_ >= lines_.size())
            return std::nullopt;
        return lines_[at_++];
    }
    // Whether every line not taken is blank.
    bool restIsBlank() const {
        for (qsizetype i = at_; i < lines_.size(); ++i)
            if (!lines_[i].trimmed().isEmpty())
                return false;
        return true;
    }

private:
    const QStringList &lines_;
    qsizetype at_ = 0;
};

// Reads a count line and then that many rows; false when the file ends
// before them.
bool readRows(LineCursor &lines, QStringList &rows) {
    const auto countLine = lines.next();
    if (!countLine)
        return false;
    const int64_t count = searchFileLineValue(*countLine);
    for (int64_t i = 0; i < count; ++i) {
        auto row = lines.next();
        if (!row)
            return false;
        rows << std::move(*row);
    }
    return true;
}

// Fills the document from the lines the way the counts say; false unless
// the lines hold every box, both counts and every row they announce, and
// nothing but blank lines after the last.
bool readDocument(const QStringList &lines, SearchParametersDocument &document) {
    LineCursor cursor(lines);
    for (bool &box : document.boxes) {
        const auto line = cursor.next();
        if (!line)
            return false;
        box = searchFileLineValue(*line) == 1;
    }
    return readRows(cursor, document.includeRows) && readRows(cursor, document.excludeRows) &&
           cursor.restIsBlank();
}

void appendLine(QByteArray &text, const QString &line) {
    text += line.toUtf8();
    text += '\n';
}

void appendRows(QByteArray &text, const QStringList &rows) {
    appendLine(text, decimalText(rows.size()));
    for (QString row : rows) {
        row.replace(QLatin1Char('\r'), QLatin1Char(' '));
        row.replace(QLatin1Char('\n'), QLatin1Char(' '));
        appendLine(text, row);
    }
}

// -2^63 is the lowest int64; 2^63 is already beyond the highest.
constexpr double kInt64Limit = 9223372036854775808.0;

// The whole kHz of a row value above 0; nothing for a value at or below 0,
// not finite, or beyond the 64-bit range.
std::optional<int64_t> positiveKhz(double value) {
    if (!(value > 0 && value < kInt64Limit))
        return std::nullopt;
    return toInt64(value);
}

// Turns rows into single kHz (singles) or bands (lows and highs, in step).
void addRows(const QStringList &rows, std::vector<int64_t> &singles, std::vector<int64_t> &lows,
             std::vector<int64_t> &highs) {
    for (const QString &row : rows) {
        const QStringList parts = row.split(QLatin1Char('-'));
        if (parts.size() == 2) {
            const auto low = positiveKhz(readNumber(QStringView(parts[0])));
            const auto high = positiveKhz(readNumber(QStringView(parts[1])));
            if (low && high) {
                lows.push_back(*low);
                highs.push_back(*high);
            }
            continue;
        }
        if (const auto single = positiveKhz(readNumber(QStringView(row))))
            singles.push_back(*single);
    }
}

} // namespace

int64_t searchFileLineValue(const QString &line) {
    const double value = std::trunc(readNumber(QStringView(line)));
    if (!(value >= -kInt64Limit && value < kInt64Limit))
        return 0;
    return toInt64(value);
}

bool isSearchFileLine(const QString &line) {
    static const QRegularExpression known(
        QStringLiteral(R"(^\s*[0-9]+(\.[0-9]+)?(\s*-\s*[0-9]+(\.[0-9]+)?)?\s*$)"));
    return known.match(line).hasMatch();
}

SearchFileLoad readSearchParametersFile(const QString &path, SearchParametersDocument &document) {
    if (path.isEmpty() || !QFileInfo::exists(path))
        return SearchFileLoad::NoFile;
    const TextFileContent content = readTextFile(path);
    if (content.status == TextFileStatus::Unreadable) {
        document.excludeRows.clear();
        document.includeRows.clear();
        return SearchFileLoad::Failed;
    }
    // A skipped line would shift every later one: a long line refuses the file.
    if (content.status != TextFileStatus::Read || content.longLinesSkipped > 0)
        return SearchFileLoad::NotParameters;
    const QStringList lines = content.lineTexts();
    SearchParametersDocument read;
    if (std::none_of(lines.begin(), lines.end(), isSearchFileLine) || !readDocument(lines, read))
        return SearchFileLoad::NotParameters;
    document = std::move(read);
    return SearchFileLoad::Loaded;
}

QByteArray searchParametersFileText(const SearchParametersDocument &document) {
    QByteArray text;
    for (bool box : document.boxes)
        text += box ? "1\n" : "0\n";
    appendRows(text, document.includeRows);
    appendRows(text, document.excludeRows);
    return text;
}

bool writeSearchParametersFile(const QString &path, const SearchParametersDocument &document,
                               QString *failure) {
    QSaveFile file(path);
    const auto failed = [&] {
        if (failure)
            *failure = IoError(static_cast<int>(file.error()), file.errorString()).displayText();
        return false;
    };
    if (path.isEmpty()) {
        if (failure)
            *failure = IoError(static_cast<int>(QFileDevice::OpenError), QStringLiteral("No file name"))
                           .displayText();
        return false;
    }
    const QByteArray text = searchParametersFileText(document);
    if (!file.open(QIODevice::WriteOnly))
        return failed();
    if (file.write(text) != text.size()) {
        const bool reported = failed();
        file.cancelWriting();
        return reported;
    }
    return file.commit() || failed();
}

void UpdateParameters(const SearchParametersDocument &document, SearchParametersClass &record) {
    record.clearLists();
    record.doLSB = document.boxes[SearchParametersDocument::kLsbBox];
    record.doUSB = document.boxes[SearchParametersDocument::kUsbBox];
    for (int k = 0; k < SearchParametersClass::kUsedSteps; ++k)
        record.freqSteps[static_cast<std::size_t>(k)] =
            document.boxes[static_cast<std::size_t>(SearchParametersDocument::kFirstStepBox + k)];
    addRows(document.includeRows, record.includeFreq, record.includesLowFreq, record.includesHighFreq);
    addRows(document.excludeRows, record.excludeFreq, record.excludesLowFreq, record.excludesHighFreq);
}

} // namespace ale
