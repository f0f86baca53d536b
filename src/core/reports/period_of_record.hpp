// The period-of-record status report: for each of the eleven standard
// durations, the window ending on a reference date is ranked among the same
// window of every year from 1895 to the last year of the input, and the
// rank file and the series file are written. The reports of this kind
// differ only in the per-day rule (which value decides that a day counts
// and what it adds) and in their command line (core/reports/region_report.hpp
// for the three that take year, month, day and region).
#pragma once

#include <string_view>

#include "core/reports/request.hpp"
#include "core/reports/status_figures.hpp"
#include "core/reports/status_files.hpp"
#include "core/series/daily_series.hpp"
#include "core/series/window.hpp"

namespace core {

// Figures of "no value" in the rank line.
constexpr std::int32_t no_rank = -9999;
constexpr float no_value = -9999.0f;

// The reference date: the last date of the input when the request is at or
// after it in each of year, month and day compared separately (not in
// calendar order), otherwise the request itself.
date reference_date(const date& requested, const date& last);

// The per-day rule of an element name: "TAVG", "TMIN" or "TMAX" (exact
// case, trailing blanks ignored); any other text adds nothing. Under a
// coverage rule any other text is a failure naming argument `index`: it
// would leave nothing to rank.
day_rule rule_of_element(std::string_view element, const coverage_rule& coverage, int index);

// The figures of the eleven standard durations ending on `requested`
// (after the fallback to the last date): each year's value the days added
// from the last one down, the sum divided by the count only when it is
// positive; a value enters the average (and shows in the series file) when
// it is zero or more, and the reference year is ranked only with a positive
// one, else its ranks, value and anomaly are `no_rank` and `no_value`. The
// series must be loaded and not yet extended; it is extended here with the
// last year of the input as bound.
//
// Under a coverage rule a day counts only when every value the rule adds is
// present, and only the years whose window counts are ranked, each with the
// mean of its counted days whatever its sign: every one of them shows in
// the series file and enters the average, and the reference year is ranked
// whenever it counts (else the no-value figures, as above).
status_figures period_of_record_status(daily_series& series, const date& requested, day_rule rule,
                                       const coverage_rule& coverage);

// The whole run after the command line has been read and checked: loads
// the daily series from standard input, creates the two files named
// `names`, writes them in the format of the options and puts them in place.
void run_period_of_record(const date& requested, const output_names& names, day_rule rule,
                          const report_options& options);

}  // namespace core
