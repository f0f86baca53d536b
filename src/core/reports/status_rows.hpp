// The figures of a status report as rows for other programs (CSV or JSON,
// core/base/rows.hpp), printers beside the text ones (status_table.hpp,
// status_files.hpp) over the same computed figures. The columns, which are
// also the JSON keys:
//
//   last-day table: date,duration,days,start,end,years,cold_rank,warm_rank,
//                   percentile,value,anomaly,low,high
//   rank file:      date,duration,days,start,end,years,cold_rank,warm_rank,
//                   value,anomaly
//   series file:    duration,days,warm_rank,year,value
//
// date is the reference date (the date of its day of the year, should its
// day lie past the end of its month); duration the label without blanks
// (1-week);
// days the duration in days; start and end the first and last day of the
// reported year's period; year the series file's year label. The figures of
// a reported year that is not ranked, NaN figures and the values a series
// file shows as missing have no value.
#pragma once

#include "core/base/io.hpp"
#include "core/base/rows.hpp"
#include "core/reports/status_figures.hpp"
#include "core/series/coverage.hpp"

namespace core {

inline constexpr char status_table_columns[] =
    "date,duration,days,start,end,years,cold_rank,warm_rank,percentile,value,anomaly,low,high";
inline constexpr char rank_file_columns[] = "date,duration,days,start,end,years,cold_rank,warm_rank,value,anomaly";
inline constexpr char series_file_columns[] = "duration,days,warm_rank,year,value";

// The options of a report's --help, in pieces (program_help::options): of
// the last-day table, and of the reports that write a rank and a series
// file, the columns of their rows included.
inline constexpr const char* status_table_options_help[] = {
    min_coverage_help, format_help, "          columns: ", status_table_columns,
    "\n          e.g. pandas.read_csv(\"now.csv\", parse_dates=[\"date\",\"start\",\"end\"])"
    "\n          or jq -r '.[] | select(.cold_rank == 1) | .duration' now.json\n"};
inline constexpr const char* status_files_options_help[] = {
    min_coverage_help, format_help, "          rank file: ", rank_file_columns, "\n          series file: ",
    series_file_columns,
    "\n          e.g. pandas.read_csv(RANK_FILE, parse_dates=[\"date\",\"start\",\"end\"])"
    "\n          or jq -r '.[] | select(.warm_rank == 1) | .duration' RANK_FILE\n"};

void write_status_rows(out_stream& out, output_format format, const status_figures& figures);
void write_rank_rows(out_stream& out, output_format format, const status_figures& figures);
void write_series_rows(out_stream& out, output_format format, const status_figures& figures);

}  // namespace core
