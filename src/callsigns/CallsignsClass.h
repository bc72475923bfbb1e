#pragma once
// The callsign store: one table from callsign to organisation and details,
// filled from tab-separated callsign files, used to annotate the addresses of
// finished messages.

#include <QHash>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace ale {

class DecodeArea;
class Dialogs;
struct Settings;

// The message for a callsign file that is refused, naming it and saying why.
QString callsignFileRefusedText(const QString &path, const QString &why);
// The decode-area line for lines skipped as too long (without its line end).
QString longCallsignLinesText(int64_t count, const QString &fileName);

class CallsignsClass {
public:
    struct Entry {
        QString organisation;
        QString details;
    };

    static inline const QString kDuplicate = QStringLiteral("DUPLICATE");
    static inline const QString kAmbiguous = QStringLiteral("Ambiguous - multiple entries");

    // settings: how annotations look and whether loads are reported;
    // dialogs: report a file that cannot be read; decodeArea: where a load
    // is reported. All of them outlive the store.
    CallsignsClass(const Settings &settings, Dialogs &dialogs, DecodeArea &decodeArea)
        : settings_(settings), dialogs_(dialogs), decodeArea_(decodeArea) {}
    virtual ~CallsignsClass() = default;

    // Adds the lines of a callsign file to the table (which ClearCallsigns
    // must have created). A missing or unreadable file is reported in a
    // message box, and so is one that is too large or not text (see
    // readTextFile; UTF-16 with its byte-order mark is read), naming it;
    // neither adds anything. Lines too long for a callsign line are skipped
    // and counted in one line of the decode area.
    virtual void ReadFromFile(const QString &path);
    // Annotates every TO, TIS and TWAS address of a message that the table holds.
    virtual QString DescribeCallsigns(const QString &message);
    virtual QString DescribeCallsign(const QString &part);
    // Gives the store a new empty table.
    virtual void ClearCallsigns();

    bool hasTable() const { return dict_.has_value(); }
    qsizetype count() const { return dict_ ? dict_->size() : 0; }
    std::optional<Entry> find(const QString &callsign) const;

private:
    void addLine(QStringView line);

    const Settings &settings_;
    Dialogs &dialogs_;
    DecodeArea &decodeArea_;

    // No table until the first ClearCallsigns.
    std::optional<QHash<QString, Entry>> dict_;
};

} // namespace ale
