// The ranks-all table's format, in one place: for every window of the year
// (start day 1 to 365 by duration 1 to 365) a means line "(3i5,140f10.2)"
// and a years line "(3i5,140i10)", start day outer, duration inner; each
// line the start day, the duration, the count of ranked years and 140
// positions, the lowest mean first. The file is named by a region code and
// "_ranks_all.txt" in a field of 1,024 characters.
#pragma once

#include <cstddef>

#include "core/series/calendar.hpp"

namespace core {

constexpr int table_days = 365;           // start days and durations
constexpr int table_positions = 140;      // positions of a cell
constexpr long table_pairs = 365L * 365L; // windows, a means line and a years line each
constexpr int table_line_length = 1415;   // both layouts, without the line feed
constexpr long table_lines = 2 * table_pairs;
// The 730 lines of one start day, line feeds included.
constexpr std::size_t start_day_bytes = 2 * table_days * (table_line_length + 1);

constexpr char means_layout[] = "(3i5,140f10.2)";
constexpr char years_layout[] = "(3i5,140i10)";

// The years a cell's positions have room for: 1895 to 2034.
constexpr int first_table_year = first_year;
constexpr int last_table_year = first_table_year + table_positions - 1;

// The file name: directory, region code and suffix, in a field of 1,024
// characters.
constexpr std::size_t table_name_field = 1024;
constexpr std::size_t region_code_length = 2;
constexpr char table_name_suffix[] = "_ranks_all.txt";
// The longest directory that leaves room in the name's field for the region
// code and the suffix.
constexpr std::size_t longest_table_directory = table_name_field - region_code_length - (sizeof table_name_suffix - 1);

}  // namespace core
