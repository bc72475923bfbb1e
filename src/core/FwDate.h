#pragma once
// Dates as the program counts them: seconds since 1904-01-01 00:00:00 as a
// double. Calendar fields are taken from the count directly, with no time-zone
// or daylight-saving shift, so a count made from Unix seconds reads as UTC.

#include <QString>
#include <cstdint>

namespace ale {

inline constexpr double kUnixTo1904 = 2082844800.0;

struct CalendarFields {
    int64_t year = 1904;
    int month = 1;     // 1..12
    int day = 1;       // 1..31
    int hour = 0;      // 0..23
    int minute = 0;    // 0..59
    int second = 0;    // 0..59, fraction dropped
    int dayOfWeek = 1; // 1 = Sunday .. 7 = Saturday
};

class FwDate {
public:
    FwDate() = default;
    explicit FwDate(double totalSeconds) : totalSeconds_(totalSeconds) {}

    static FwDate fromUnix(double unixSeconds) { return FwDate(unixSeconds + kUnixTo1904); }
    // Builds a date from calendar fields read as UTC; out-of-range fields roll over.
    static FwDate fromFields(int64_t year, int64_t month, int64_t day, int64_t hour = 0, int64_t minute = 0,
                             double second = 0);
    // The system clock.
    static FwDate now();

    double totalSeconds() const { return totalSeconds_; }
    void setTotalSeconds(double s) { totalSeconds_ = s; }
    double toUnix() const { return totalSeconds_ - kUnixTo1904; }

    CalendarFields fields() const;

    // The system locale's short date text of this date's calendar day.
    QString shortDateText() const;
    // The system locale's long time text of this date's clock reading.
    QString longTimeText() const;

private:
    double totalSeconds_ = 0;
};

// The system locale's long time text of the local time now.
QString longTimeTextNow();

} // namespace ale
