// Everything the page shows, worked out once before a line of it is
// written: the status of the eighteen durations as nowreport computes it
// (the reports layer), and from the table builder run in memory the rank
// map of the reference year, the windows of three charts and the extremes
// of the top-ten tables, each equal to what the pictures and topten read
// from the table fulltable writes for the same series.
#pragma once

#include <string>
#include <vector>

#include "core/reports/status_figures.hpp"
#include "core/series/daily_series.hpp"
#include "core/table/extremes.hpp"
#include "core/table/standing.hpp"
#include "page/command_line.hpp"

namespace page {

// The chart of the period of `days` days that ends on the reference date.
struct chart_figure {
    int days = 0;
    std::size_t row = 0;  // its duration's row of the status table
    bool drawn = false;
    std::string why_not;  // when not drawn: why, as a sentence
    core::window_ranks window;
};

// The ten warmest and the ten coldest periods of `days` days: entries
// 365 - r and r - 1 of `warm` and `cold` (rank r from 1), as topten lists
// them.
struct top_ten {
    int days = 0;
    bool listed = false;  // false when a start day ranks no year, as topten then refuses
    core::extremes_list warm{}, cold{};
};

struct page_figures {
    core::status_figures status;
    core::date first_date;  // the series' first date with a value
    // The row of the headline, or -1 when no row is ranked with a value.
    int headline = -1;
    core::rank_grid grid;  // the reference year in every window
    std::vector<chart_figure> charts;
    std::vector<top_ten> tops;
};

// Cuts the series after the requested date (after checking that the date
// lies within it: a failure naming the series' span otherwise), so that
// the page is the one the series cut there would give.
void cut_at_request(core::daily_series& series, const page_request& request);

// Works out the figures of the series (loaded, cut, not yet extended), with
// `threads` threads for the table.
page_figures work_out_figures(core::daily_series& series, const page_request& request, int threads);

// The row that the headline states: of the rows ranked with a value, the one
// whose percentile lies furthest from 50, the warm side on a tie, the
// shorter duration on a further tie; -1 when none is.
int headline_row(const core::status_figures& status);

// Whether a status row has a rank to show: years ranked, and a value for
// the reference year.
bool has_rank(const core::duration_status& row);

}  // namespace page
