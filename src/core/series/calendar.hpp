// Dates and the calendar: the first year of every record, calendar tables,
// the two leap-year rules, days of the year.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace core {

// Every record starts in 1895: years before it are not stored or ranked.
constexpr int first_year = 1895;
// The last year a four-column year field holds: every record, requested
// year and ranked year lies within first_year to last_record_year.
constexpr int last_record_year = 9999;

struct date {
    std::int32_t year = 0, month = 0, day = 0;
};

// Days before the first of each month, index 1 to 12 (index 0 unused), in a
// common year and in a leap year.
extern const std::array<std::int32_t, 13> dyear;
extern const std::array<std::int32_t, 13> dyearl;
// The three-letter month names, month m at characters 3m-2 to 3m.
extern const std::string_view month;
// The name of month m, 1 to 12.
std::string_view month_name(int m);

// The Gregorian rule (divisible by 4 and not by 100, or by 400), used to
// turn a start day into a date.
constexpr bool calendar_leap_year(std::int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}
// The rule of the daily series, by which records are filed under a day of
// the year: now the Gregorian rule too. It was "divisible by 4 and not
// 1900", which agrees with it from 1801 to 2099 and so for every record the
// series held while they ended by 2020; from 2100 on (2100 is a common
// year) only the Gregorian rule places the days right.
constexpr bool loader_leap_year(std::int64_t year) { return calendar_leap_year(year); }

// Days of a month (1 to 12) and of a year by the Gregorian calendar.
int days_in_month(std::int64_t year, int month_number);
constexpr int days_in_year(std::int64_t year) { return calendar_leap_year(year) ? 366 : 365; }

// A date as YYYY-MM-DD (the year in four digits or more).
std::string iso_date(const date& d);
// Reads a date written YYYY-MM-DD, checked against the calendar. Gives an
// empty text, or why the text is no date: "malformed date 'X', not
// YYYY-MM-DD" or "no such date 'X'".
std::string read_iso_date(std::string_view text, date& out);

// Day of year of a date by the loader rule; the day is not checked against
// the month's length. The month must be 1 to 12; 64-bit so a day of any
// 32-bit value cannot overflow.
std::int64_t day_of_year(std::int64_t year, int month_number, std::int64_t day);

struct month_day {
    int month;
    int day;
};
// The last month whose days-before value is below n, and the day within it.
month_day month_and_day(int n, bool leap);

// The date of day slot `slot` (1 on) of `year`: the date slot - 1 days after
// 1 January of that year, by the Gregorian calendar, so slot 366 of a
// common year is 1 January of the next year.
date date_of_slot(std::int32_t year, int slot);

}  // namespace core
