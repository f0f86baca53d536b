// What the command line of a dated or period-of-record status report asks
// for: its arguments, the date of arguments 1 to 3, and today's date for
// the dated report's file names (formed by form_output_names,
// core/reports/status_files.hpp).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/base/options.hpp"
#include "core/base/rows.hpp"
#include "core/series/calendar.hpp"
#include "core/series/coverage.hpp"

namespace core {

// The options every status report takes before its arguments
// (core/base/options.hpp): --min-coverage PERCENT and --format FORMAT.
struct report_options {
    coverage_rule coverage;
    output_format format = output_format::text;
};
// Reads them from argv and gives the arguments after them.
program_arguments read_report_options(int argc, char** argv, report_options& options);

// Every argument of a status report is a text of this length.
constexpr std::size_t status_argument_length = 1024;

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

}  // namespace core
