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

namespace core {

void write_status_rows(out_stream& out, output_format format, const status_figures& figures);
void write_rank_rows(out_stream& out, output_format format, const status_figures& figures);
void write_series_rows(out_stream& out, output_format format, const status_figures& figures);

}  // namespace core
