// The ranks-all table's format, in one place: for every window of the year
// (start day 1 to 365 by duration 1 to 365) a means line "(3i5,Pf10.2)"
// and a years line "(3i5,Pi10)", start day outer, duration inner; each
// line the start day, the duration, the count of ranked years and P
// positions, the lowest mean first. A table has 140 positions (1,415
// columns a line, room for 1895 to 2034) while its ranked years fit them,
// and otherwise one for each year from 1895 to its last, the same on every
// line. The file is named by a region code and "_ranks_all.txt" in a field
// of 1,024 characters.
#pragma once

#include <cstddef>
#include <string>

#include "core/series/calendar.hpp"

namespace core {

constexpr int table_days = 365;           // start days and durations
constexpr long table_pairs = 365L * 365L; // windows, a means line and a years line each
constexpr long table_lines = 2 * table_pairs;

// The positions of a line: at least 140, at most one for each year from
// 1895 to 9999.
constexpr int least_table_positions = 140;
constexpr int most_table_positions = last_record_year - (first_year - 1);
// The columns of a line: the start day, the duration and the count in i5
// fields, then 10 a position.
constexpr int table_head_columns = 15;
constexpr int table_field_columns = 10;
constexpr int table_line_length(int positions) { return table_head_columns + table_field_columns * positions; }
constexpr int least_table_line_length = table_line_length(least_table_positions);  // 1,415
constexpr int most_table_line_length = table_line_length(most_table_positions);
// The positions of a table whose last ranked year is `last_year`.
constexpr int table_positions_for(int last_year) {
    return last_year - (first_year - 1) > least_table_positions ? last_year - (first_year - 1) : least_table_positions;
}
// The 730 lines of one start day, line feeds included.
constexpr std::size_t start_day_bytes(int positions) {
    return static_cast<std::size_t>(2 * table_days) * static_cast<std::size_t>(table_line_length(positions) + 1);
}

// The two line layouts of a table of `positions` positions.
inline std::string means_layout(int positions) { return "(3i5," + std::to_string(positions) + "f10.2)"; }
inline std::string years_layout(int positions) { return "(3i5," + std::to_string(positions) + "i10)"; }

// The file name: directory, region code and suffix, in a field of 1,024
// characters.
constexpr std::size_t table_name_field = 1024;
constexpr std::size_t region_code_length = 2;
constexpr char table_name_suffix[] = "_ranks_all.txt";
// The longest directory that leaves room in the name's field for the region
// code and the suffix.
constexpr std::size_t longest_table_directory = table_name_field - region_code_length - (sizeof table_name_suffix - 1);

}  // namespace core
