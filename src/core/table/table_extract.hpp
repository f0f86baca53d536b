// What the pictures and the extremes read of a ranks-all table, taken from
// the builder in memory instead of from the table's file: where one year
// stands in every window (the rank map), a few whole windows (the window
// charts) and the cells of a few durations (the top ten). Each holds the
// means as a reader of the table takes them back from their fields, so it
// equals what read_rank_grid, read_window_ranks and read_ranks_all_table
// give on the table fulltable writes for the same series; and it costs the
// ranking alone, not the 377 MB of lines and their reading.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/series/daily_series.hpp"
#include "core/table/ranks_all_table.hpp"
#include "core/table/standing.hpp"
#include "core/table/table_reader.hpp"

namespace core {

struct table_request {
    int year = 0;  // the year whose standing in every window is kept
    std::vector<std::pair<int, int>> windows;  // (start day, duration) kept whole
    std::vector<int> durations;  // durations whose cells are kept
};

// One window's cell: positions 1 to `nyears` (none when it is 0 or less)
// at index 0 on.
struct kept_window {
    int start_day = 0, duration = 0, nyears = 0;
    std::vector<float> mean;
    std::vector<std::int32_t> year;
};

struct table_extract {
    int positions = 0;  // the positions of the table's lines
    rank_grid grid;
    std::vector<kept_window> windows;     // in the order of the request
    std::vector<duration_cells> durations;  // in the order of the request
};

// Ranks every window of `series` (extended, its last date the reference of
// every window) on `threads` threads, under `coverage` as fulltable does,
// and keeps what `request` asks for.
// Failures: a mean whose field would hold no number (the table fulltable
// writes for it is one topten and the pictures refuse), named as
// fulltable's warning names it.
table_extract extract_table(const daily_series& series, const table_request& request, int threads,
                            const coverage_rule& coverage = {});

}  // namespace core
