// The command line and run of the period-of-record reports that take year,
// month, day and region (spanreport, highreport, lowreport), which differ
// only in their per-day rule.
#pragma once

#include "core/series/window.hpp"

namespace core {

// The arguments of such a report, as its --help lists them.
extern const char* const region_report_arguments;

// The whole run: the options read (core/reports/request.hpp), the usage
// check on all four arguments, the date read and checked, the files
// REGION_ranks and REGION_ts (with .csv or .json after them for those
// formats) named and checked, then the period-of-record run.
void run_region_report(int argc, char** argv, day_rule rule);

}  // namespace core
