// The page: one self-contained HTML5 file over the figures of
// page/figures.hpp and the pictures of src/plot (PNG images in data: URLs),
// with its style inline and no script, so it reads the same with
// JavaScript off, loads nothing from anywhere else and can be put on a
// site as it is.
//
// What a script may read back without reading prose: the heading
// (h1#title, data-place and data-date), the headline (p#headline, with the
// figures of its row), each status row (table#status, a tbody row each,
// with data-days, data-first, data-last, data-years, data-cold-rank,
// data-warm-rank, data-percentile, data-mean, data-anomaly, data-low,
// data-low-year, data-high and data-high-year, the figures as the page
// shows them) and the top-ten tables (table.topten with data-days and
// data-extreme="warm" or "cold").
#pragma once

#include <string>

#include "core/base/io.hpp"
#include "page/command_line.hpp"
#include "page/figures.hpp"

namespace page {

// Writes the page of `figures` to `out`; `made` says when it was made.
void write_page(core::out_stream& out, const page_figures& figures, const page_request& request, const std::string& made);

// When a page is made, as its footer says it: "2026-12-12 15:40 UTC". The
// time is now, or the Unix time that `source_date_epoch` holds when it is
// set and not empty (the reproducible-builds variable SOURCE_DATE_EPOCH),
// which must then be a whole number of seconds: a failure otherwise.
std::string made_time(const char* source_date_epoch);

}  // namespace page
