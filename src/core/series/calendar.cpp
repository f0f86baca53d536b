#include "core/series/calendar.hpp"

namespace core {

const std::array<std::int32_t, 13> dyear = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
const std::array<std::int32_t, 13> dyearl = {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
const std::string_view month = "JanFebMarAprMayJunJulAugSepOctNovDec";

std::string_view month_name(int m) { return month.substr(static_cast<std::size_t>(3 * m - 3), 3); }

std::int64_t day_of_year(std::int64_t year, int month_number, std::int64_t day) {
    return (loader_leap_year(year) ? dyearl : dyear)[static_cast<std::size_t>(month_number)] + day;
}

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
