/*
 * Converts between calendar fields and the seconds count by way of whole days since 1970.
 * fromFields() and now() both finish in fromUnix(), and fields() goes the other way; the date and
 * time texts are made from fields(), so they show the count's own reading. longTimeTextNow()
 * bypasses the count and asks for local time, so it can differ from now().longTimeText() by the
 * zone offset.
 */
#include "core/FwDate.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <algorithm>
#include <cmath>

namespace ale {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back
// (H. Hinnant's civil-calendar algorithms).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years are counted from March, which puts the leap day at the very end of a year: January and
    // February belong to the year before.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down; year -1
    // falls in era -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day within the March-based year: 1 March gives 0 and 1 April gives (153 + 2) / 5 = 31.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t &y, int &m, int &d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the leap days counted so far, so that dividing by 365 cannot run ahead into the
    // next year.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

// Keeps the calendar arithmetic far from integer overflow: about +-3e7 years.
constexpr double kMaxSeconds = 1e15;

QDate qdateOf(const CalendarFields &f) {
    return QDate(static_cast<int>(std::clamp<int64_t>(f.year, -9999, 9999)), f.month, f.day);
}

} // namespace

FwDate FwDate::fromFields(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                          double second) {
    // The clamps come before any arithmetic so that extreme arguments cannot overflow the
    // integers.
    year = std::clamp<int64_t>(year, -30000000, 30000000);
    month = std::clamp<int64_t>(month, -1000000, 1000000);
    // Normalise the month first so days-from-civil sees 1..12.
    int64_t m0 = month - 1;
    // Rounds down for negative months too: month 0 gives m0 = -1 and a carry of -1, so it becomes
    // December of the year before.
    int64_t yearCarry = m0 >= 0 ? m0 / 12 : -((11 - m0) / 12);
    year += yearCarry;
    m0 -= yearCarry * 12;
    day = std::clamp<int64_t>(day, -100000000, 100000000);
    hour = std::clamp<int64_t>(hour, -1000000000, 1000000000);
    minute = std::clamp<int64_t>(minute, -100000000000, 100000000000);
    // Counting on from the first of the month lets the day roll over: 31 April becomes 1 May.
    const int64_t days = daysFromCivil(year, m0 + 1, 1) + (day - 1);
    const double unix = static_cast<double>(days) * 86400.0 + static_cast<double>(hour) * 3600.0 +
                        static_cast<double>(minute) * 60.0 + second;
    return fromUnix(unix);
}

FwDate FwDate::now() { return fromUnix(static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0); }

CalendarFields FwDate::fields() const {
    // NaN is replaced before the clamp, which would let it through to an undefined integer
    // conversion; it reads as the start of 1904.
    double unix = toUnix();
    if (std::isnan(unix))
        unix = -kUnixTo1904;
    unix = std::clamp(unix, -kMaxSeconds, kMaxSeconds);
    // Floor and the remainder fix below keep times before 1970 right: -0.5 becomes -1, then day -1
    // with 86399 seconds, 23:59:59.
    const double whole = std::floor(unix);
    const int64_t secs = static_cast<int64_t>(whole);
    int64_t days = secs / 86400;
    int64_t rem = secs % 86400;
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    CalendarFields f;
    civilFromDays(days, f.year, f.month, f.day);
    f.hour = static_cast<int>(rem / 3600);
    f.minute = static_cast<int>(rem % 3600 / 60);
    f.second = static_cast<int>(rem % 60);
    // 1970-01-01 was a Thursday (5 with Sunday = 1).
    f.dayOfWeek = static_cast<int>(((days % 7) + 7 + 4) % 7) + 1;
    return f;
}

QString FwDate::shortDateText() const {
    return QLocale::system().toString(qdateOf(fields()), QLocale::ShortFormat);
}

QString FwDate::longTimeText() const {
    const CalendarFields f = fields();
    return QLocale::system().toString(QTime(f.hour, f.minute, f.second), QLocale::LongFormat);
}

QString longTimeTextNow() { return QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat); }

} // namespace ale
