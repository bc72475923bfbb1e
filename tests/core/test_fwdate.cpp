/*
 * Checks FwDate, a count of seconds from the start of 1904, against calendar fields in UTC. One
 * table of Unix times with their expected fields drives both directions: fromUnix under several
 * time zones, and fromFields. The other tests cover rolling over, extreme counts, weekdays and
 * locale texts.
 */
#include "core/FwDate.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

using namespace ale;

namespace {

struct DateCase {
    double unix;
    int64_t year;
    int month, day, hour, minute, second;
};

// The Unix time is only printed on failure, never compared, which is why the rollover cases below
// can pass 0 for it.
void expectFields(const FwDate &d, const DateCase &c) {
    const CalendarFields f = d.fields();
    EXPECT_EQ(f.year, c.year) << c.unix;
    EXPECT_EQ(f.month, c.month) << c.unix;
    EXPECT_EQ(f.day, c.day) << c.unix;
    EXPECT_EQ(f.hour, c.hour) << c.unix;
    EXPECT_EQ(f.minute, c.minute) << c.unix;
    EXPECT_EQ(f.second, c.second) << c.unix;
}

// A fraction is dropped: 10.9 seconds after 22:13:20 reads 22:13:30. Times before 1970 round down,
// so -1 is the last second of 1969.
const DateCase kCases[] = {
    {0, 1970, 1, 1, 0, 0, 0},
    {1700000000, 2023, 11, 14, 22, 13, 20},
    {1700000010.9, 2023, 11, 14, 22, 13, 30},
    {951782400, 2000, 2, 29, 0, 0, 0},
    {-2082844800, 1904, 1, 1, 0, 0, 0},
    {-1, 1969, 12, 31, 23, 59, 59},
    {4102444799, 2099, 12, 31, 23, 59, 59},
};

class ScopedTz {
public:
    explicit ScopedTz(const char *zone) {
        const char *old = std::getenv("TZ");
        had_ = old != nullptr;
        // Copied, because the setenv below may invalidate the pointer getenv returned.
        if (had_)
            old_ = old;
        setenv("TZ", zone, 1);
        // Makes the C library take up the changed variable; the destructor does the same after
        // putting the old value back.
        tzset();
    }
    ~ScopedTz() {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

} // namespace

TEST(FwDate, FieldsAreUtcWithoutZoneShiftInAnyZone) {
    for (const char *zone : {"UTC", "America/New_York", "Asia/Kolkata"}) {
        ScopedTz tz(zone);
        for (const DateCase &c : kCases)
            expectFields(FwDate::fromUnix(c.unix), c);
    }
}

TEST(FwDate, UnixConversionAndFromFieldsRoundTrip) {
    EXPECT_DOUBLE_EQ(FwDate::fromUnix(0).totalSeconds(), 2082844800.0);
    EXPECT_DOUBLE_EQ(FwDate::fromUnix(1700000000).toUnix(), 1700000000.0);
    for (const DateCase &c : kCases) {
        const FwDate d = FwDate::fromFields(c.year, c.month, c.day, c.hour, c.minute, c.second);
        expectFields(d, c);
    }
    // Rolling over: month 13 is January of the next year, second 60 the next minute.
    expectFields(FwDate::fromFields(2023, 13, 1), {0, 2024, 1, 1, 0, 0, 0});
    expectFields(FwDate::fromFields(2023, 12, 31, 23, 59, 60), {0, 2024, 1, 1, 0, 0, 0});
    expectFields(FwDate::fromFields(2024, 0, 1), {0, 2023, 12, 1, 0, 0, 0});
}

TEST(FwDate, ExtremeCountsNeverMisbehave) {
    for (double s :
         {1e300, -1e300, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        const CalendarFields f = FwDate(s).fields();
        EXPECT_GE(f.month, 1);
        EXPECT_LE(f.month, 12);
        EXPECT_GE(f.day, 1);
        EXPECT_LE(f.day, 31);
    }
    // Every part is at its maximum, so the conversion has to cope with sums and products that
    // would overflow. Only a valid month is asked for, not a particular date.
    const FwDate huge = FwDate::fromFields(INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX, 0);
    EXPECT_GE(huge.fields().month, 1);
}

TEST(FwDate, DayOfWeek) {
    // Weekdays count from Sunday as 1.
    EXPECT_EQ(FwDate::fromUnix(0).fields().dayOfWeek, 5);          // Thursday
    EXPECT_EQ(FwDate::fromUnix(1700000000).fields().dayOfWeek, 3); // Tuesday
}

// The wording depends on the locale of the machine, so only its presence can be checked.
TEST(FwDate, LocaleTextsAreNotEmpty) {
    EXPECT_FALSE(FwDate::fromUnix(1700000000).shortDateText().isEmpty());
    EXPECT_FALSE(FwDate::fromUnix(1700000000).longTimeText().isEmpty());
    EXPECT_FALSE(longTimeTextNow().isEmpty());
}
