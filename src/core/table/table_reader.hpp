// Reading the ranks-all table back: every line checked field by field, and
// each line handed to a caller that keeps what it needs (for example the
// cells of one duration). The table is 266,450 lines of 1,415 columns (143
// fields), or as wide as its positions need, read by the fast route of
// core/record/number_line.hpp.
//
// The width of the first line gives the table's positions, and every line
// must have that width: a table's lines are 15 + 10 x P columns wide, with
// P from 140 to 8105 (the years 1895 to 9999). So a table cut or joined
// from tables of two widths, or a line cut short, is refused at the first
// line that differs, rather than read with its missing columns as blanks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/base/io.hpp"
#include "core/record/record.hpp"
#include "core/table/format.hpp"

namespace core {

// The cells of one duration, placed by each line's own start day.
struct duration_cells {
    std::int32_t duration = 0;
    int positions = 0;  // the table's positions a line
    // Indexed by start day 1 to 365 (index 0 unused).
    std::array<std::int32_t, table_days + 1> nyears{};
    std::array<bool, table_days + 1> has_means{};
    std::array<bool, table_days + 1> has_years{};
    // Position p (1 to positions) of start day j at (j - 1) * positions + p - 1.
    std::vector<float> rtmean;
    std::vector<std::int32_t> yrank;

    std::size_t at(int j, int p) const {
        return static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(positions) + static_cast<std::size_t>(p - 1);
    }
    float mean(int j, int p) const { return rtmean[at(j, p)]; }
    std::int32_t year(int j, int p) const { return yrank[at(j, p)]; }
};

// One line of the table as the whole-table pass hands it on: the cell its
// own first two fields name, its count, which line of its pair it is, and
// where it stands in the input.
struct table_line_cell {
    std::int32_t start_day = 0;
    std::int32_t duration = 0;
    std::int32_t nyears = 0;
    bool means_line = true;  // else the years line of its pair
    long long line = 0;      // line number in the source, from 1
};

// What the whole-table pass hands each line to, in file order.
class table_cell_visitor {
public:
    virtual ~table_cell_visitor() = default;
    // The positions of every line, known from the first line before any
    // line is handed on.
    virtual void start(int positions) = 0;
    // Whether the positions of this line are wanted. When they are, the pass
    // reads them and calls `take_means` (a means line) or `take_years` (a
    // years line), positions 1 to P at index 0 to P - 1.
    virtual bool wants(const table_line_cell& cell) = 0;
    virtual void take_means(const table_line_cell& cell, const float* mean) = 0;
    virtual void take_years(const table_line_cell& cell, const std::int32_t* year) = 0;
};

// Reads the 266,450 lines of a ranks-all table from `source`, checking every
// field of every line, and hands each line to `visitor`; lines after them
// are not read. The trace, when given, is as for `read_ranks_all_table`.
//
// Failures: a first line whose width is not a table's; a line whose width
// differs from the first line's; a malformed field; a line whose start day
// or duration lies outside 1 to 365, or whose count is above the table's
// positions; a table that ends early (naming how many lines it had; the
// trace written so far is flushed first); and whatever the visitor throws.
void read_table_cells(line_reader& source, table_cell_visitor& visitor, out_stream* trace);

// Reads the 266,450 lines of a ranks-all table from `source`, checking every
// field of every line and keeping the cells of `duration`; lines after them
// are not read. When `trace` is given, the reading trace goes to it: a plain
// line before each line is read, a pair line after each is stored, and the
// plain line "test" at the end.
//
// Failures: those of `read_table_cells`, and, once loaded, a start day whose
// cell of `duration` has no means line, no years line, or a count below 1.
duration_cells read_ranks_all_table(line_reader& source, std::int32_t duration, out_stream* trace);

}  // namespace core
