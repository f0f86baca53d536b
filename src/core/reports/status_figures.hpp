// The figures of a status report, computed once and handed to a printer
// (the last-day table, the rank and series files): for each standard
// duration, the window that ends on the reference date ranked among the
// same window of every year, and the ranked list itself.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/series/calendar.hpp"
#include "core/series/coverage.hpp"
#include "core/series/daily_series.hpp"

namespace core {

// One position of a ranked list, as the series file shows it.
struct ranked_entry {
    std::int32_t warm_rank;   // nyears - position + 1
    std::int32_t year_label;  // the year, or the next one for a window that reaches back across 1 January
    float value;              // the missing value where it has none
    bool has_value = true;
};

// The line of one duration.
struct duration_status {
    std::string_view label;
    std::int32_t nyears;  // the years ranked, as the report shows the count
    // The reference year's cold rank, warm rank, percentile, value and
    // anomaly, or the report's no-value figures when it is not ranked.
    std::int32_t cold_rank, warm_rank;
    float percentile, value, anomaly, low, high;
    std::vector<ranked_entry> ranked;  // lowest mean first
    // The duration in days, and the first and last day of the reported
    // year's period (day slots j to j + k - 1 of that year).
    std::int32_t days = 0;
    date start{}, end{};
    // Whether the reported year is ranked: else its ranks, percentile, value
    // and anomaly are the report's no-value figures.
    bool has_rank = false;
};

struct status_figures {
    date reference;
    std::vector<duration_status> durations;
};

// The last-day report: the eighteen standard durations ending on the last
// date of the series, every year ranked up to the one each window of the
// last date ends in. Extends the series (next year's days) to that year.
// Under a coverage rule only the years whose window counts are ranked;
// when the reference year's does not, its ranks are 0 and its percentile,
// value and anomaly NaN.
status_figures last_day_status(daily_series& series, const coverage_rule& coverage);

// The dated report: the eleven standard durations ending on `requested`
// (day of year `d`), every year ranked up to the one each window of the
// requested date ends in. With no year to rank (a request in 1895 whose
// window reaches back into 1894) the count and the ranks are 0 and the
// figures NaN, and so are the requested year's own under a coverage rule
// that leaves it out. Extends the series to the requested year.
status_figures dated_status(daily_series& series, const date& requested, int d, const coverage_rule& coverage);

}  // namespace core
