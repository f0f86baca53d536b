/*
 * Works out every number the page shows before any HTML is written. cut_at_request, when --date is
 * given, trims the series so that it ends on that date. work_out_figures then ranks the eighteen
 * durations through core::last_day_status, picks the headline row, and runs core::extract_table
 * once for both the three chart windows and the --top durations. The chart windows are requested
 * in chart_days order and read back from table.windows at that same index, so the two lists stay
 * aligned.
 */
#include "page/figures.hpp"

#include <cmath>

#include "core/base/failure.hpp"
#include "core/series/window.hpp"
#include "core/table/format.hpp"
#include "core/table/table_extract.hpp"

namespace page {

namespace {

// The durations whose periods the charts show.
constexpr int chart_days[] = {30, 90, 365};

// Orders dates by year, then month, then day. Equal dates are not before each other, so a --date
// equal to the series' first or last date passes the range check.
bool before(const core::date& a, const core::date& b) {
    if (a.year != b.year) return a.year < b.year;
    if (a.month != b.month) return a.month < b.month;
    return a.day < b.day;
}

}  // namespace

void cut_at_request(core::daily_series& series, const page_request& request) {
    if (!request.dated) return;
    const core::date first = core::first_date_with_value(series);
    if (before(request.date, first) || before(series.last_date, request.date))
        throw core::failure("option --date: " + core::iso_date(request.date) + " lies outside the series, " +
                            core::iso_date(first) + " to " + core::iso_date(series.last_date));
    core::cut_after(series, request.date);
}

bool has_rank(const core::duration_status& row) { return row.has_rank && !std::isnan(row.value); }

// best_distance starts below any possible distance, so the first ranked row is always taken. A
// later row replaces it only when it is further from 50, or equally far and warm where the kept
// row is not: with percentiles 5 then 95, both 45 away, the 95 row wins; with 95 then 5, the 95
// row stays. On any other tie the earlier row is kept.
int headline_row(const core::status_figures& status) {
    int best = -1;
    float best_distance = -1.0f;
    bool best_warm = false;
    for (std::size_t i = 0; i < status.durations.size(); ++i) {
        const core::duration_status& row = status.durations[i];
        if (!has_rank(row)) continue;
        const float distance = std::fabs(row.percentile - 50.0f);
        const bool warm = row.percentile > 50.0f;
        if (distance > best_distance || (distance == best_distance && warm && !best_warm)) {
            best = static_cast<int>(i);
            best_distance = distance;
            best_warm = warm;
        }
    }
    return best;
}

page_figures work_out_figures(core::daily_series& series, const page_request& request, int threads) {
    page_figures f;
    f.first_date = core::first_date_with_value(series);
    // As nowreport: the series extended up to its last year, the eighteen
    // durations ranked. The table is built on the same extended series, as
    // fulltable builds it.
    f.status = core::last_day_status(series, request.coverage);
    f.headline = headline_row(f.status);

    core::table_request wanted;
    wanted.year = series.last_date.year;
    for (int days : chart_days) {
        chart_figure chart;
        chart.days = days;
        for (std::size_t i = 0; i < f.status.durations.size(); ++i)
            if (f.status.durations[i].days == days) chart.row = i;
        // Each chart asks for the window that ends on the series' last day of the year, in the
        // same table run as the top-ten durations.
        wanted.windows.push_back({core::window_start(series.last_day_of_year, days), days});
        f.charts.push_back(chart);
    }
    wanted.durations = request.top;
    core::table_extract table = core::extract_table(series, wanted, threads, request.coverage);
    f.grid = std::move(table.grid);

    for (std::size_t c = 0; c < f.charts.size(); ++c) {
        chart_figure& chart = f.charts[c];
        const core::kept_window& w = table.windows[c];
        const core::duration_status& row = f.status.durations[chart.row];
        // The year the period is ranked for, as nowreport ranks it.
        const int year = core::end_year(w.start_day, w.duration, series.last_date.year, series.last_day_of_year);
        // A period with no ranked year gets a sentence instead of a chart, and window_ranks_of is
        // not called for it.
        if (row.nyears <= 0) {
            chart.why_not = "No year is ranked for this period.";
            continue;
        }
        // window_ranks_of raises core::failure when `year` is not among the window's ranked years.
        // The page then gives the reason, worded by whether a coverage rule is on.
        try {
            chart.window = core::window_ranks_of("the series", w.start_day, w.duration, year, w.nyears, w.mean.data(),
                                                 w.year.data());
            chart.drawn = true;
        } catch (const core::failure&) {
            chart.why_not = "No chart: " + std::to_string(year) + " is not ranked in this period (" +
                            (request.coverage.on() ? "too few of its days counted" : "no day of it counted") + ").";
        }
    }

    for (core::duration_cells& cells : table.durations) {
        top_ten t;
        t.days = cells.duration;
        t.listed = true;
        // nyears is read by start day from 1 to core::table_days. A list is made only when every
        // start day has at least one ranked year; one empty start day leaves the duration
        // unlisted, with its extremes left empty.
        for (int j = 1; j <= core::table_days; ++j)
            if (cells.nyears[static_cast<std::size_t>(j)] < 1) t.listed = false;
        if (t.listed) {
            t.warm = core::warm_extremes(cells);
            core::sort_extremes(t.warm);
            t.cold = core::cold_extremes(cells);
            core::sort_extremes(t.cold);
        }
        f.tops.push_back(t);
    }
    return f;
}

}  // namespace page
