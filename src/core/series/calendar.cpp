/*
 * Gives calendar arithmetic over month tables: days before each month, month names, month lengths,
 * ISO date text, and conversions between dates and day-of-year slots. day_of_year and
 * month_and_day are inverse lookups into the same tables, and date_of_slot first carries whole
 * years forward before using month_and_day.
 */
#include "core/series/calendar.hpp"

#include <cstdio>

#include "core/base/failure.hpp"

namespace core {

// Index 1 holds 0, so day_of_year(y, 1, d) is d; e.g. 1 March of a common year is 59 + 1 = 60.
const std::array<std::int32_t, 13> dyear = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
const std::array<std::int32_t, 13> dyearl = {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
const std::string_view month = "JanFebMarAprMayJunJulAugSepOctNovDec";

// For m = 2 this takes characters 3 to 5, "Feb".
std::string_view month_name(int m) { return month.substr(static_cast<std::size_t>(3 * m - 3), 3); }

int days_in_month(std::int64_t year, int month_number) {
    const auto& before = calendar_leap_year(year) ? dyearl : dyear;
    // December has no next table entry to subtract from, so its length is given directly.
    if (month_number == 12) return 31;
    return before[static_cast<std::size_t>(month_number) + 1] - before[static_cast<std::size_t>(month_number)];
}

std::string iso_date(const date& d) {
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(d.year), static_cast<int>(d.month),
                  static_cast<int>(d.day));
    return text;
}

std::string read_iso_date(std::string_view text, date& out) {
    auto digits = [&](std::size_t at, std::size_t n) {
        for (std::size_t i = at; i < at + n; ++i)
            if (text[i] < '0' || text[i] > '9') return false;
        return true;
    };
    auto number = [&](std::size_t at, std::size_t n) {
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i) v = 10 * v + (text[i] - '0');
        return v;
    };
    // Length and digit checks come first so that number() only ever reads the ten characters
    // checked here.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !digits(0, 4) || !digits(5, 2) || !digits(8, 2))
        return "malformed date " + quoted(text) + ", not YYYY-MM-DD";
    date d{number(0, 4), number(5, 2), number(8, 2)};
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > days_in_month(d.year, d.month))
        return "no such date " + quoted(text);
    out = d;
    return {};
}

std::int64_t day_of_year(std::int64_t year, int month_number, std::int64_t day) {
    return (loader_leap_year(year) ? dyearl : dyear)[static_cast<std::size_t>(month_number)] + day;
}

// Every month is scanned, keeping the last whose days-before is below n; e.g. n = 60 in a common
// year passes February (31) and March (59), giving 1 March.
month_day month_and_day(int n, bool leap) {
    const auto& t = leap ? dyearl : dyear;
    month_day r{1, n};
    for (int m = 1; m <= 12; ++m) {
        if (t[static_cast<std::size_t>(m)] < n) {
            r.month = m;
            r.day = n - t[static_cast<std::size_t>(m)];
        }
    }
    return r;
}

date date_of_slot(std::int32_t year, int slot) {
    int n = slot;
    // Whole years are subtracted until n fits; e.g. slot 366 of a common year becomes slot 1 of
    // the next year.
    for (;;) {
        const int days = calendar_leap_year(year) ? 366 : 365;
        if (n <= days) break;
        n -= days;
        ++year;
    }
    month_day md = month_and_day(n, calendar_leap_year(year));
    return {year, md.month, md.day};
}

}  // namespace core
