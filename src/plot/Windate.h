// Calendar dates as whole day numbers, the count spreadsheets and the table
// views use, with their calendar parts, decimal years and texts.
#pragma once
#include <cstdint>
#include <string>

#include "core/KerTypes.h"

namespace kerno {

enum TDateFormat { Yyyymmdd, DD_MM_YYYY, Full, DD_Mon };

// "January" .. "December"; "Missing" for any other month.
std::string MonthName(int month);

class TMyDate {
public:
    // Days since 30 December 1899 (1 January 1900 is 2); MissingInteger when
    // the date is missing, as a new date is.
    std::int32_t FLongdat = MissingInteger;

    std::int32_t Longdat() const { return FLongdat; }
    void SetLongdat(std::int32_t value) { FLongdat = value; }
    bool IsMissing() const { return FLongdat == MissingInteger; }

    static bool LeapYear(int y);
    static int DaysInMonth(int year, int month);
    // Missing for year 0 and for dates whose day number does not fit.
    static std::int32_t EncodeLongdat(int year, int month, int day);
    static void DecodeLongdat(std::int32_t longdat, int& year, int& month, int& day);

    // The day of a valid date (or all parts 0), else missing.
    void SetDate(int y, int m, int d);
    int Year() const;
    int Month() const;
    int Day() const;
    // Day of the year, 1 January = 1.
    int Dayno() const;

    // Year plus the elapsed share of it; MissingFloat for a missing date.
    double DToDec() const;
    // The day a decimal year falls on; missing for a missing or unusable value.
    void DecToD(double Decim);
    std::int32_t DToExcel() const { return FLongdat; }

    // "*********" for a missing date and for day 0.
    std::string DToS(TDateFormat AFormat) const;
};

}  // namespace kerno
