#include "core/series/daily_series.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

#include "core/base/failure.hpp"
#include "core/record/layout.hpp"
#include "core/record/number_line.hpp"

namespace core {

void daily_series::hold_years_to(int year) {
    // Room at first for the years to 2100, which every record of these
    // days fits in, so reading one year by year moves nothing: pages of the
    // room are only touched as years are stored. Past it, room for twice
    // the years held, so a longer record grows the tables a few times
    // only, but never for more years than 1895 to 9999.
    const std::size_t row = day_slots + 1;
    const std::size_t most = static_cast<std::size_t>(last_record_year - (first_year - 1)) * row;
    const std::size_t first_room = static_cast<std::size_t>(2100 - (first_year - 1)) * row;
    const std::size_t size = static_cast<std::size_t>(year - (first_year - 1)) * row;
    if (size > tmax_.capacity()) {
        const std::size_t room = std::max({size, first_room, std::min(2 * tmax_.capacity(), most)});
        tmax_.reserve(room);
        tmin_.reserve(room);
    }
    tmax_.resize(size, missing);
    tmin_.resize(size, missing);
    years_ = year - (first_year - 1);
}

const float* daily_series::missing_row() {
    static const std::vector<float> row(day_slots + 1, missing);
    return row.data();
}

namespace {

[[noreturn]] void outside(const line_reader& input, std::size_t first, std::size_t last, const std::string& what) {
    throw failure(input.where(first, last) + ": " + what);
}

}  // namespace

daily_series read_daily_series(line_reader& input) {
    static const layout daily_record("(i4,2i3,2f11.4,i5,i3,2f11.4,i5,i3)");
    // Every field of every line is checked by the field rules, as reading
    // the record would; a line in the usual shape of its fields (numbers
    // right-justified, reals with their point and four decimals) takes the
    // fast check of the fixed-field reader.
    number_line_reader fields(daily_record);
    const std::size_t width = static_cast<std::size_t>(daily_record.read_width());
    daily_series s;
    std::string_view line;
    // The rows of the year of the last record stored: the store only grows,
    // and so moves, when a record of another year comes.
    std::int32_t row_year = 0;
    float* hi = nullptr;
    float* lo = nullptr;
    // The date and day of year of the last record stored: a record of the
    // same month of the same year (almost every one) takes its day of year
    // from it, as the day's distance from that record's day.
    // No record stored yet: a year no line gives (a year of four columns
    // is at least -999).
    constexpr std::int32_t none = std::numeric_limits<std::int32_t>::min();
    date last{none, 0, 0};
    std::int64_t last_d = 0;
    const auto store = [&](const std::array<std::int32_t, 3>& head, const std::array<float, 2>& values) {
        std::int32_t year = head[0], mon = head[1], day = head[2];
        if (year < first_year) return;
        std::int64_t d;
        if (year == last.year && mon == last.month) {
            d = last_d + (std::int64_t{day} - last.day);
        } else {
            if (mon < 1 || mon > 12) outside(input, 5, 7, "month " + std::to_string(mon) + " is not 1 to 12");
            d = day_of_year(year, mon, day);
        }
        if (d < 1 || d > 366)
            outside(input, 8, 10, "day " + std::to_string(day) + " of month " + std::to_string(mon) +
                                       " gives day of year " + std::to_string(d) + ", not 1 to 366");
        if (year != row_year) {
            hi = &s.tmax(year, 0);
            lo = &s.tmin(year, 0);
            row_year = year;
        }
        hi[d] = values[0];
        lo[d] = values[1];
        last = date{year, mon, day};
        last_d = d;
    };
    // Lines of the usual shape a run at a time, checked where they lie;
    // any other line by the field rules.
    constexpr std::size_t run = 64;
    std::array<std::array<std::int32_t, 3>, run> heads;
    std::array<std::array<float, 2>, run> values;
    for (;;) {
        const std::size_t got = fields.peek_usual_lines(input, 3, 7, run, heads.data(), values.data());
        for (std::size_t i = 0; i < got;) {
            // The records that each follow one of the same month, stored in
            // place with the state held in registers; the next other one by
            // store().
            date at = last;
            std::int64_t at_d = last_d;
            float* const hi_row = hi;
            float* const lo_row = lo;
            for (; i < got; ++i) {
                const std::int64_t d = at_d + (std::int64_t{heads[i][2]} - at.day);
                if (heads[i][0] != at.year || heads[i][1] != at.month || d < 1 || d > 366) break;
                input.take_line(width);
                hi_row[d] = values[i][0];
                lo_row[d] = values[i][1];
                at.day = heads[i][2];
                at_d = d;
            }
            last = at;
            last_d = at_d;
            if (i == got) break;
            input.take_line(width);
            store(heads[i], values[i]);
            ++i;
        }
        if (got > 0) continue;
        if (!fields.next_usual(input, line, heads[0], 3, 7, values[0])) {
            if (!input.next(line, width)) break;
            heads[0] = fields.check(input, line, 3, 7, values[0]);
        }
        store(heads[0], values[0]);
    }
    if (last.year == none) throw failure(input.name() + ": no record of 1895 or later");
    s.has_last_date = true;
    s.last_date = last;
    s.last_day_of_year = static_cast<int>(last_d);
    return s;
}

void cut_after(daily_series& s, const date& last) {
    const int d = static_cast<int>(day_of_year(last.year, last.month, last.day));
    for (int y = last.year; y <= s.last_year(); ++y)
        for (int slot = y == last.year ? d + 1 : 1; slot <= day_slots; ++slot) {
            s.tmax(y, slot) = missing;
            s.tmin(y, slot) = missing;
        }
    s.last_date = last;
    s.last_day_of_year = d;
}

date first_date_with_value(const daily_series& s) {
    for (int y = first_year; y <= s.last_year(); ++y) {
        const float* hi = s.tmax_row(y);
        const float* lo = s.tmin_row(y);
        for (int slot = 1; slot <= days_in_year(y); ++slot)
            if (hi[slot] != missing || lo[slot] != missing) return date_of_slot(y, slot);
    }
    return s.last_date;
}

void extend_next_year(daily_series& s, int bound) {
    int last = bound - 1;
    if (last > s.last_year() - 1) last = s.last_year() - 1;
    for (int y = first_year; y <= last; ++y) {
        const int n = loader_leap_year(y) ? 366 : 365;
        std::copy_n(s.tmax_row(y + 1) + 1, 365, &s.tmax(y, n + 1));
        std::copy_n(s.tmin_row(y + 1) + 1, 365, &s.tmin(y, n + 1));
    }
}

}  // namespace core
