// Where one year stands among a cell's ranked years, read from a ranks-all
// table for every window of it (what the rank map draws) or for one window
// (what the window chart draws).
//
// A year's standing is counted among the years of the window that have a
// mean. A year without a counted day in the window holds -999.00 in the
// means line; it is not ranked, and since the builder's sort leaves such an
// entry where it stands (the order holds only between such entries), the
// standing is counted from the means themselves, not read off the position:
// the cold rank is one more than the years with a lower mean, or an equal
// mean at an earlier position (the table's order for equal means).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/io.hpp"
#include "core/table/format.hpp"

namespace core {

struct year_standing {
    bool ranked = false;  // the year is among the window's years and has a mean
    int cold_rank = 0;    // 1 is the coldest
    int count = 0;        // the window's years with a mean, whether or not the year is one
    float mean = 0.0f;    // the year's mean, as the table gives it
    int warm_rank() const { return count - cold_rank + 1; }
};

// Where `wanted` stands among positions 1 to `nyears` of a cell (`mean` and
// `year` at index 0 to nyears - 1; `nyears` below 1 for none).
year_standing standing_in(const float* mean, const std::int32_t* year, int nyears, int wanted);

// The percentile of the year's standing, as the status reports give it but
// in double precision: the coldest of 122 is 0.8, the warmest 99.2.
double percentile(const year_standing& s);

// Whether the year is the warmest, the coldest of the window's years (a
// window of a single year has no record).
bool warmest_of_all(const year_standing& s);
bool coldest_of_all(const year_standing& s);

// One window's standing of the map's year, four bytes a window (a table
// ranks at most 8105 years).
struct map_cell {
    std::uint16_t cold_rank = 0;  // 0: the year is not ranked in this window
    std::uint16_t count = 0;      // the window's years with a mean
};

// The map's year in every window of a table.
struct rank_grid {
    int year = 0;
    int last_year = 0;  // the largest year ranked in any window
    std::vector<map_cell> cells = std::vector<map_cell>(table_pairs);

    const map_cell& at(int start_day, int duration) const {
        return cells[static_cast<std::size_t>((start_day - 1) * table_days + duration - 1)];
    }
    map_cell& at(int start_day, int duration) {
        return cells[static_cast<std::size_t>((start_day - 1) * table_days + duration - 1)];
    }
};
year_standing standing_of(const map_cell& c);
map_cell map_cell_of(const year_standing& s);

// Reads a whole table (every field checked, as for topten) and keeps where
// `year` stands in every window. Each years line must follow the means line
// of its own cell, as in every table fulltable writes, and every window must
// be there. Failures: those of reading the table (core/table/table_reader.hpp),
// and, naming the line, a pair whose two lines name different cells or
// counts; a ranked position holding a year outside 1895 to the last the
// table has room for (1894 + its positions); a window missing; `year`
// ranked in no window.
rank_grid read_rank_grid(line_reader& source, int year);

// One window of a table: its years with a mean, in year order, and where
// the chart's year stands.
struct window_ranks {
    int start_day = 0, duration = 0, year = 0;
    std::vector<std::int32_t> years;
    std::vector<float> means;
    year_standing standing;
    double average = 0.0;  // the mean of all the years' means
    int first_year() const { return years.front(); }
    int last_year() const { return years.back(); }
};

// Reads a whole table (every field checked) and keeps the window of
// `start_day` and `duration`, each line placed by its own fields as topten
// places them. Failures: those of reading the table, the window's means
// line or years line missing, a ranked position holding a year outside 1895
// to the last the table has room for, `year` not among its ranked years or
// without a mean in it.
window_ranks read_window_ranks(line_reader& source, int start_day, int duration, int year);

// The same from a window's cell held in memory, positions 1 to `nyears`
// at index 0 on (means as the table gives them); failures name `source`.
window_ranks window_ranks_of(const std::string& source, int start_day, int duration, int year, int nyears,
                             const float* mean, const std::int32_t* years);

}  // namespace core
