#include "core/reports/status_figures.hpp"

#include <utility>
#include <vector>

#include "core/series/durations.hpp"
#include "core/series/window.hpp"

namespace core {

namespace {

// Each window's mean from its first day up, a year without a counted day a
// NaN (or, under a coverage rule, only the years whose window counts),
// ranked up to the year the window of reference date `reference` (day of
// year `d`) ends in.
status_figures ranked_means(const daily_series& series, const duration_set& set, const date& reference, int d,
                            const coverage_rule& coverage) {
    status_figures figures{reference, {}};
    std::vector<window_to_average> windows;
    for (int i = 0; i < set.size; ++i) {
        const ending_window window = window_ending_on(set, i, d);
        windows.push_back({window.start, window.length, end_year(window.start, window.length, reference.year, d)});
    }
    // Without a coverage rule, the means of all the windows are taken at once.
    std::vector<ranked_window> means;
    if (!coverage.on()) window_means(series, windows, means);
    for (int i = 0; i < set.size; ++i) {
        const ending_window window = window_ending_on(set, i, d);
        const int e = windows[static_cast<std::size_t>(i)].end_year;
        ranked_window w;
        if (coverage.on()) window_means(series, window.start, window.length, e, w, coverage);
        else w = std::move(means[static_cast<std::size_t>(i)]);
        rank_window(w);
        const window_status st = window_status_of(w, e);
        duration_status line{window.label, w.nyears, st.cold_rank, st.warm_rank, st.percentile, st.value,
                             st.anomaly, st.low, st.high, {}};
        line.days = window.length;
        line.start = date_of_slot(e, window.start);
        line.end = date_of_slot(e, window.start + window.length - 1);
        line.has_rank = st.has_year;
        line.ranked.reserve(static_cast<std::size_t>(w.filled()));
        for (int p = 1; p <= w.filled(); ++p)
            line.ranked.push_back({w.nyears - p + 1, w.year[static_cast<std::size_t>(p - 1)] + window.year_shift,
                                   w.mean[static_cast<std::size_t>(p - 1)]});
        figures.durations.push_back(std::move(line));
    }
    return figures;
}

}  // namespace

status_figures last_day_status(daily_series& series, const coverage_rule& coverage) {
    const date last = series.last_date;
    extend_next_year(series, last.year);
    return ranked_means(series, durations_18, last, series.last_day_of_year, coverage);
}

status_figures dated_status(daily_series& series, const date& requested, int d, const coverage_rule& coverage) {
    extend_next_year(series, requested.year);
    status_figures figures = ranked_means(series, durations_11, requested, d, coverage);
    for (duration_status& line : figures.durations)
        if (line.nyears < 0) line.nyears = 0;
    return figures;
}

}  // namespace core
