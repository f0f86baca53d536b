// The top-ten report of one duration, printers side by side over the same
// two sorted extremes lists (core/table/extremes.hpp):
// - text: the title "Top 10 Warm for Duration (Days): " and the duration
//   "(a,i3)", the ten warmest entries "(i4,f8.2,a,1x,i4,1x,2(i2,1x))" (rank,
//   mean, "  | Start Date:", year, month, day), a blank plain line, then the
//   same for the ten coldest;
// - rows (CSV or JSON, core/base/rows.hpp): extreme,rank,days,value,year,
//   start,start_day, the ten "warm" rows and then the ten "cold", start the
//   date the period starts on and start_day its day of the year; a mean the
//   table holds as missing has no value.
#pragma once

#include "core/base/io.hpp"
#include "core/base/rows.hpp"
#include "core/table/extremes.hpp"

namespace core {

inline constexpr char top_ten_columns[] = "extreme,rank,days,value,year,start,start_day";
// The --format lines of topten's --help, in pieces, the columns included.
inline constexpr const char* top_ten_options_help[] = {
    format_help, "          columns: ", top_ten_columns,
    "\n          e.g. pandas.read_csv(\"top.csv\", parse_dates=[\"start\"])"
    "\n          or jq -r '.[] | select(.extreme == \"warm\") | .year' top.json\n"};

// `warm` and `cold` sorted by sort_extremes; `duration` in days.
void write_top_ten(out_stream& out, output_format format, const extremes_list& warm, const extremes_list& cold,
                   std::int32_t duration);

}  // namespace core
