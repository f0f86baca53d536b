// Building and writing the ranks-all table (its format: core/table/format.hpp).
//
// Building it the direct way (each window summed from its first day, an
// exchange sort, a formatted write per field) costs many seconds, so this
// builder takes shorter routes that give the same bytes:
// - the running sum and count of a start day and year are carried from
//   duration k to k + 1, which keeps exactly the additions of a direct sum
//   (from 0.0, one day at a time in ascending slot order);
// - the years are ordered by (mean, year) within each stretch between NaN
//   entries, which is the exchange sort's order, with an insertion sort that
//   starts from the previous duration's order, since that changes little;
//   each entry is one integer key (stretch, mean, year) that orders as the
//   triple does, so a comparison is a single instruction;
// - the two line layouts are written by dedicated formatters that match the
//   general record writer byte for byte;
// - under a coverage rule (--min-coverage) the counts of counted days come
//   with the running sums, so a year's window counts or not by one
//   comparison, and the years that do not count get no key;
// - start days are independent and every start day's block of the file has
//   the same length, so several threads rank and format start days at once
//   and write each block at its own offset.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/io.hpp"
#include "core/series/coverage.hpp"
#include "core/series/daily_series.hpp"
#include "core/series/window.hpp"
#include "core/table/format.hpp"

namespace core {

// Output directory + region code + `table_name_suffix`, with the trailing
// blanks of the whole name dropped.
std::string ranks_all_name(std::string_view directory, std::string_view region);

// One f10.2 field: 10 characters at `out`, as the general writer gives them.
// False when they hold no number the table's readers take back: asterisks
// (a mean too wide for the field), or a NaN or an infinity.
bool format_f10_2(char* out, float value);
// The `table_line_length(positions)` characters of a means line or a years
// line at `out`; `mean` and `year` hold positions 1 to `nyears` (at most
// `positions`) at index 0 on, and the positions after them get the filler.
// The means line gives the number of its fields that hold no number, and
// the first such position (from 1) at `first_unfit` when there is one.
int format_means_line(char* out, int positions, int j, int k, int nyears, const float* mean,
                      int* first_unfit = nullptr);
void format_years_line(char* out, int positions, int j, int k, int nyears, const std::int32_t* year);

// The means of a table whose fields hold no number (see format_f10_2), a
// table that fulltable still writes but topten, rankmap and rankchart
// refuse: how many, and the first of them in file order.
struct unfit_means {
    long count = 0;
    int start_day = 0, duration = 0, position = 0, year = 0;
    std::string text;  // the field as written

    // Counts `other`'s too, keeping the first of both.
    void add(const unfit_means& other);
    // One line for the run's log, naming the count and the first.
    std::string warning() const;
};

// The mean a reader of the table takes back from the field the builder
// writes for `mean`: the value rounded to two decimals, then to the nearest
// single-precision value. False when the field holds no number (see
// format_f10_2). Means of temperatures take a short route; it gives the
// same value as formatting the field and reading it back, which the tests
// check.
bool table_mean(float mean, float& read_back);

// One window as the builder ranks it, before it is formatted: positions 1
// to `filled` of its cell (`nyears` as the lines give it, capped to the
// table's positions and never below 0) at index 0 on, the lowest mean
// first, a year without a counted day holding -999.0 at its own position
// (under a coverage rule, only the years that count, and none without a
// mean).
struct ranked_cell {
    int start_day, duration;
    int nyears;     // the count the table's lines carry
    int filled;     // positions that hold a year
    int no_means;   // years among them without a counted day
    const float* mean;
    const std::int32_t* year;
};

// The daily values a table sums, for the years 1895 to the last date's
// year: TMAX and TMIN of day slot d for every year, year by year from index
// d * years, so one day joins all the running sums in one sweep. Made once
// and shared by the threads that build a table.
struct days_by_slot {
    explicit days_by_slot(const daily_series& series);
    int last_year, last_day;
    int years;  // years summed: 1895 to the last date's year
    int positions;  // the table's positions: table_positions_for(last_year)
    std::vector<float> tmax, tmin;
};

// Ranks the windows of the table on an extended series, with its last date
// as the reference date of every window. Under a coverage rule a day counts
// only when both its values are present, and each cell holds only the years
// whose window counts, in rank order, its count the number of them.
class ranks_all_builder {
public:
    explicit ranks_all_builder(const daily_series& series, const coverage_rule& coverage = {});
    explicit ranks_all_builder(std::shared_ptr<const days_by_slot> days, const coverage_rule& coverage = {});

    // The positions of every line of the table.
    int positions() const { return days_->positions; }
    // Ranks windows (j, 1) to (j, 365) and formats their 730 lines, line
    // feeds included, into the `start_day_bytes(positions())` bytes at
    // `out`. Start days are independent of each other.
    void format_start_day(int j, char* out);
    // Ranks windows (j, 1) to (j, 365) and hands each to `take`, in order
    // of duration; the cell it is shown lasts until the call returns.
    void rank_start_day(int j, const std::function<void(const ranked_cell&)>& take);
    // The means formatted so far that hold no number.
    const unfit_means& unfit() const { return unfit_; }

private:
    // Orders the years 0 to n - 1 into the cell; gives the positions
    // filled, and keeps in no_means_ how many of them hold a year without a
    // mean. With `leave_out_nan` a NaN entry is left out of the cell (a year
    // whose window does not count), else it keeps its own position.
    template <bool leave_out_nan>
    int rank(int n);

    std::shared_ptr<const days_by_slot> days_;
    coverage_rule coverage_;
    // By year index (0 for 1895): the running sums and counts, the means,
    // the stretch numbers, and whether a year is a NaN entry or already in
    // `order_`.
    std::vector<float> sum_, mean_;
    std::vector<std::int32_t> count_, stretch_;
    std::unique_ptr<bool[]> taken_;
    // The keys of the non-NaN entries, in ranked order; the low bits of a
    // key hold its year index.
    std::vector<std::uint64_t> order_;
    int ordered_ = 0;
    int no_means_ = 0;
    // The cell of the current window, positions 1 to nyears.
    std::vector<float> cell_mean_;
    std::vector<std::int32_t> cell_year_;
    unfit_means unfit_;
};

// Ranks every window of `series` and writes the whole table into `file`,
// each start day's block at its own offset, with `threads` threads (at most
// eight, fewer for a table so wide that their blocks would take more than
// about 64 MB, and fewer when the system refuses to start more) that take
// start days in turn. A failed write in any thread fails the run with its
// message; no write starts after it, and the other threads stop at their
// next start day. Gives the means written that hold no number.
unfit_means write_ranks_all_table(const daily_series& series, replacement_file& file, int threads,
                                  const coverage_rule& coverage = {});

// Ranks every window of `series` as write_ranks_all_table does (under the
// same coverage rule), without
// formatting or writing the table, and hands each window to `take` (for a
// page that shows parts of the table): `threads` threads (at most eight)
// take start days in turn, so `take` is called from several threads at
// once, but the windows of a start day all from one. A failure thrown by
// `take` stops the other threads at their next start day and fails the run.
void rank_every_window(const daily_series& series, int threads, const std::function<void(const ranked_cell&)>& take,
                       const coverage_rule& coverage = {});

}  // namespace core
