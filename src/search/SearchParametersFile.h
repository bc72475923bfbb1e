#pragma once
// The search-parameters file: the editor's twelve check boxes and the rows of
// its include and exclude lists, one value a line. Lines 1 and 2 hold the
// "LSB" and "USB" boxes, lines 3 to 12 the "x.0 kHz" to "x.9 kHz" boxes ("1"
// checked, "0" not); then the include row count and that many rows, then the
// exclude row count and that many rows. Rows are kept as typed.

#include "search/SearchParametersClass.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace ale {

// What the file holds: the editor's controls, not parsed values.
struct SearchParametersDocument {
    static constexpr int kBoxCount = 12;
    static constexpr int kLsbBox = 0;
    static constexpr int kUsbBox = 1;
    static constexpr int kFirstStepBox = 2; // box 2 + k is "x.k kHz"

    std::array<bool, kBoxCount> boxes{};
    QStringList includeRows;
    QStringList excludeRows;

    bool operator==(const SearchParametersDocument &) const = default;
};

// The integer value of a flag or count line: the number at the start of the
// line truncated toward zero; a line without a number, or a value outside
// the 64-bit range, gives 0.
int64_t searchFileLineValue(const QString &line);

// Whether a line is one the format writes: a whole number (a flag or a
// count) or a row of one kHz value or two joined by "-", blanks around the
// parts allowed ("1", "12", "7100", "7100.5", " 6000 - 7000").
bool isSearchFileLine(const QString &line);

enum class SearchFileLoad {
    NoFile,       // no file at the path: the document is untouched
    Failed,       // the file could not be read: lists emptied
    Loaded,       // the whole file was read
    NotParameters // not a search-parameters file: the document is untouched
};

// Reads a file into the document (WindowSearchParameters.LoadFile). A file
// is read only when it is a search-parameters file: a text file within the
// size and line limits of readTextFile, with some line the format writes,
// whose lines hold the twelve boxes, both counts and every row the counts
// announce, and no line that is not blank after the last of them (an empty
// file, a file cut short, a decode log, a plain list of frequencies, a
// binary file or any other list is not). Then every box and both lists are
// set. Reading stops at the end of the file, so a huge count neither hangs
// nor exhausts memory. A count that is larger than its rows takes the next
// group's lines as rows, as the counts say.
SearchFileLoad readSearchParametersFile(const QString &path, SearchParametersDocument &document);

// The file's text: every line, the last included, ended by "\n". A line
// break inside a row would split it into two lines and shift every later
// line, so such characters are written as blanks.
QByteArray searchParametersFileText(const SearchParametersDocument &document);

// Replaces the file at path with the document (WindowSearchParameters.SaveAsFile).
// The new content is written beside it and takes its place only when it is
// complete, so a failed save leaves the old file as it was. False on failure;
// then failure, when given, receives the system's error as "Error: " + number
// + " " + message.
bool writeSearchParametersFile(const QString &path, const SearchParametersDocument &document,
                               QString *failure = nullptr);

// WindowSearchParameters.UpdateParameters: rewrites the record from the
// document. A row "low-high" whose two parts both read above 0 adds a band
// (each edge truncated to whole kHz, lower not checked against upper); a row
// of two parts that are not both above 0 adds nothing; any other row that
// reads above 0 adds a single kHz. A value that is not finite or does not fit
// a 64-bit kHz count counts as not above 0. Element 10 of freqSteps is left
// alone.
void UpdateParameters(const SearchParametersDocument &document, SearchParametersClass &record);

} // namespace ale
