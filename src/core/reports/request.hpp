// What the command line of a dated or period-of-record status report asks
// for: the date of arguments 1 to 3, and the names of the two output files,
// formed from the region (and today's date) and checked before any input is
// read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/reports/status_files.hpp"
#include "core/series/calendar.hpp"

namespace core {

// Every argument of a status report is a text of this length.
constexpr std::size_t status_argument_length = 1024;
// Output file names are formed in a field of this length.
constexpr std::size_t file_name_length = 1024;

// The usage line of the reports that take year, month, day and region.
extern const char* const date_and_region_usage;

// The date of arguments 1 to 3: the year through "(i4)", the month and the
// day through "(i2)". A malformed number is a failure naming the argument.
date read_requested_date(const std::vector<std::string>& args);

// The day of year of a requested date by the loader leap rule. A month
// outside 1 to 12, or a day that gives a day of year outside 1 to 366, is a
// failure: such a date would fall outside the series tables.
int checked_day_of_year(const date& requested);

// Today's local date as CCYYMMDD.
std::string today_ccyymmdd();

// Forms the two output names, each cut to 1,024 characters and without its
// trailing blanks, and checks them before any input is read: the two must
// differ, and no part of a name between slashes may be longer than the file
// system allows (or empty at the end), so a run that could not create its
// files fails before it starts.
output_names form_output_names(std::string_view ranks, std::string_view series);

}  // namespace core
