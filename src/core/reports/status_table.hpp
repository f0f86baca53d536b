// The last-day status table, nowreport's output: a header as a plain line,
// then one line per duration "(a3,i3,i5,4x,a6,i9,i6,f7.1,f8.2,f8.2,2f7.2)":
// the reference date, the duration label, the years ranked, the cold rank,
// the percentile, the value, the anomaly, the lowest and the highest mean.
#pragma once

#include "core/base/io.hpp"
#include "core/reports/status_figures.hpp"

namespace core {

void write_status_table(out_stream& out, const status_figures& figures);

}  // namespace core
