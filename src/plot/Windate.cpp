/*
 * Dates are held as a signed day count, encoded from and decoded into Gregorian year, month and
 * day. TMyDate keeps only that count, so Year, Month and Day each decode it anew. DToDec and
 * DecToD convert to and from decimal years, DToS formats the date as text, and MissingInteger
 * marks a missing date throughout.
 */
#include "plot/Windate.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace kerno {

namespace {

constexpr const char* MonthNames[13] = {"Missing", "January", "February", "March",     "April",   "May",     "June",
                                        "July",    "August",  "September", "October", "November", "December"};
constexpr int MonthDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Day 1 of the proleptic Gregorian calendar (1 January of year 1) lies this
// many days before day number 0.
constexpr std::int64_t DayZero = 693594;

}  // namespace

// Months outside 1..12 get the entry at index 0.
std::string MonthName(int month) { return MonthNames[month >= 1 && month <= 12 ? month : 0]; }

bool TMyDate::LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int TMyDate::DaysInMonth(int year, int month) {
    if (month < 1 || month > 12) return 0;
    return month == 2 && LeapYear(year) ? 29 : MonthDays[month];
}

std::int32_t TMyDate::EncodeLongdat(int year, int month, int day) {
    if (year == 0) return MissingInteger;
    const std::int64_t y = static_cast<std::int64_t>(year) - 1;
    // Counts the days in all years before this one; EncodeLongdat(1900, 1, 1) gives 1899 * 365 +
    // 474 - 18 + 4 + 1 - DayZero = 2.
    std::int64_t days = y * 365 + y / 4 - y / 100 + y / 400;
    // Months past 12 add nothing more, and the day is not checked here, so day 32 of month 1 lands
    // on day 1 of month 2.
    for (int m = 1; m < month && m <= 12; ++m) days += DaysInMonth(year, m);
    days += day - DayZero;
    if (days <= std::numeric_limits<std::int32_t>::min() || days > std::numeric_limits<std::int32_t>::max())
        return MissingInteger;
    return static_cast<std::int32_t>(days);
}

void TMyDate::DecodeLongdat(std::int32_t longdat, int& year, int& month, int& day) {
    if (longdat == MissingInteger) {
        year = month = day = 0;
        return;
    }
    // Whole cycles of 400, 100, 4 and 1 years from 1 January of year 1; floor
    // division keeps days before that date in the right cycle.
    std::int64_t t = static_cast<std::int64_t>(longdat) + DayZero - 1;
    auto floorDiv = [](std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
    // Trace for 2: t = 693595 gives 4 cycles of 400 years, 2 of 100, 24 of 4 and 3 single years,
    // leaving t = 0 in year 1900, hence month 1, day 1.
    std::int64_t y = 1;
    const std::int64_t c400 = floorDiv(t, 146097);
    t -= c400 * 146097;
    y += c400 * 400;
    std::int64_t c100 = t / 36524;
    if (c100 == 4) c100 = 3;  // the last day of a leap 400-year cycle
    t -= c100 * 36524;
    y += c100 * 100;
    const std::int64_t c4 = t / 1461;
    t -= c4 * 1461;
    y += c4 * 4;
    std::int64_t c1 = t / 365;
    if (c1 == 4) c1 = 3;  // 31 December of a leap year
    t -= c1 * 365;
    y += c1;
    year = static_cast<int>(y);
    month = 1;
    // t is now the 0-based day of the year; whole months are taken off until it falls inside one.
    while (t >= DaysInMonth(year, month)) {
        t -= DaysInMonth(year, month);
        ++month;
    }
    day = static_cast<int>(t) + 1;
}

void TMyDate::SetDate(int y, int m, int d) {
    // An out-of-range month or day gives a missing date rather than rolling over as EncodeLongdat
    // would.
    const bool valid = m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m);
    FLongdat = valid ? EncodeLongdat(y, m, d) : MissingInteger;
}

int TMyDate::Year() const {
    int y, m, d;
    DecodeLongdat(FLongdat, y, m, d);
    return y;
}

int TMyDate::Month() const {
    int y, m, d;
    DecodeLongdat(FLongdat, y, m, d);
    return m;
}

int TMyDate::Day() const {
    int y, m, d;
    DecodeLongdat(FLongdat, y, m, d);
    return d;
}

int TMyDate::Dayno() const {
    if (IsMissing()) return 0;
    // Gives 1 for the first day of the year.
    return static_cast<int>(static_cast<std::int64_t>(FLongdat) - EncodeLongdat(Year(), 1, 1)) + 1;
}

double TMyDate::DToDec() const {
    if (IsMissing()) return MissingFloat();
    const int y = Year();
    // Day 74 of a 365-day year Y gives Y + 73/365, about Y + 0.2; leap years divide by 366.
    return y + (Dayno() - 1) / (LeapYear(y) ? 366.0 : 365.0);
}

void TMyDate::DecToD(double Decim) {
    FLongdat = MissingInteger;
    // Values beyond 5e6 years are refused before the conversion to int.
    if (IsMissingFloat(Decim) || !std::isfinite(Decim) || std::fabs(Decim) > 5e6) return;
    // Truncation toward zero makes any value in (-1, 1) year 0, which EncodeLongdat rejects; the
    // fraction is rounded to the nearest day, so this undoes DToDec.
    const int year = static_cast<int>(std::trunc(Decim));
    const std::int32_t first = EncodeLongdat(year, 1, 1);
    if (first == MissingInteger) return;
    const double share = (Decim - year) * (LeapYear(year) ? 366.0 : 365.0);
    FLongdat = static_cast<std::int32_t>(first + std::lround(share));
}

std::string TMyDate::DToS(TDateFormat AFormat) const {
    // A missing date and day 0 both print as asterisks.
    if (IsMissing() || FLongdat == 0) return "*********";
    int y, m, d;
    DecodeLongdat(FLongdat, y, m, d);
    char buf[64];
    switch (AFormat) {
    case Yyyymmdd: std::snprintf(buf, sizeof buf, "%.4d%.2d%.2d", y, m, d); break;
    case DD_MM_YYYY: std::snprintf(buf, sizeof buf, "%.2d-%.2d-%d", d, m, y); break;
    case Full: std::snprintf(buf, sizeof buf, "%.2d %s %d", d, MonthName(m).c_str(), y); break;
    // %.3s keeps only the first three letters of the month name.
    case DD_Mon: std::snprintf(buf, sizeof buf, "%.2d %.3s", d, MonthName(m).c_str()); break;
    }
    return buf;
}

}  // namespace kerno
