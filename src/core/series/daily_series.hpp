// The daily series: TMAX and TMIN by year and day slot, loaded from the
// daily input, with the last date stored.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/io.hpp"
#include "core/record/record.hpp"
#include "core/series/calendar.hpp"

namespace core {

constexpr int day_slots = 732;     // slots 1 to 732 of each year
// A daily value is present when strictly above this threshold; a missing
// one holds `missing`.
constexpr float present_above = -998.0f;

// The store holds the years 1895 to the last year the input has, and grows
// as records of later years are stored, so a record of any year up to 9999
// fits (9999 takes about 48 MB for both tables). A year after the last one
// held reads as all missing, so a window of such a year has no counted day.
class daily_series {
public:
    // No year held yet.
    daily_series() = default;

    // The last year held; 1894 while none is.
    int last_year() const { return first_year - 1 + years_; }
    float tmax(int year, int slot) const { return tmax_row(year)[slot]; }
    float tmin(int year, int slot) const { return tmin_row(year)[slot]; }
    // Writing a slot of a year after the last one held first grows the
    // store to that year.
    float& tmax(int year, int slot) { return tmax_[index(held(year), slot)]; }
    float& tmin(int year, int slot) { return tmin_[index(held(year), slot)]; }
    // Slots 1 to 732 of a year, at index 1 to 732 (index 0 unused). The
    // rows of the years held lie `row_stride` values apart.
    static constexpr std::size_t row_stride = day_slots + 1;
    const float* tmax_row(int year) const { return year > last_year() ? missing_row() : &tmax_[index(year, 0)]; }
    const float* tmin_row(int year) const { return year > last_year() ? missing_row() : &tmin_[index(year, 0)]; }

    bool has_last_date = false;
    date last_date;
    int last_day_of_year = 0;

private:
    static std::size_t index(int year, int slot) {
        return static_cast<std::size_t>(year - first_year) * row_stride + static_cast<std::size_t>(slot);
    }
    // `year`, once the store holds it.
    int held(int year) {
        if (year > last_year()) hold_years_to(year);
        return year;
    }
    void hold_years_to(int year);
    static const float* missing_row();

    int years_ = 0;
    std::vector<float> tmax_, tmin_;
};

// Loads the daily input to its end. Records before 1895 are skipped; a record
// with a month outside 1 to 12 or a day of year outside 1 to 366, and an
// input that stores no record at all, are failures: storing them would fall
// outside the tables.
daily_series read_daily_series(line_reader& input);

// The series as a daily input cut after `last` would give it: every value
// of a later date is made missing and `last` becomes the last date. `last`
// must not be after the series' last date.
void cut_after(daily_series& series, const date& last);

// The first date with a TMAX or a TMIN value, or the last date when no
// date has one.
date first_date_with_value(const daily_series& series);

// Copies days 1 to 365 of each year y+1 into the slots after year y's own
// days, for y from 1895 to bound - 1 (never past the store's last year,
// whose next year is all missing anyway).
void extend_next_year(daily_series& series, int bound);

}  // namespace core
