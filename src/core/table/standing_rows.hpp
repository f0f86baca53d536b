// The data behind the pictures of rankmap and rankchart as rows for other
// programs (CSV or JSON, core/base/rows.hpp), over the same standings the
// pictures are drawn from:
// - every window of a rank grid, start day outer and duration inner:
//   start_day,days,years,cold_rank,warm_rank,percentile, years the window's
//   years with a mean and the other three those of the grid's year, no
//   value where it is not ranked; the percentile is the one the map colours
//   by;
// - the ranked years of one window, coldest first: year,value,cold_rank,
//   warm_rank.
#pragma once

#include "core/base/io.hpp"
#include "core/base/rows.hpp"
#include "core/table/standing.hpp"

namespace core {

inline constexpr char grid_columns[] = "start_day,days,years,cold_rank,warm_rank,percentile";
inline constexpr char window_columns[] = "year,value,cold_rank,warm_rank";

void write_grid_rows(out_stream& out, output_format format, const rank_grid& grid);
void write_window_rows(out_stream& out, output_format format, const window_ranks& window);

}  // namespace core
