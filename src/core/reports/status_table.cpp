/*
 * Writes the last-day table: a plain header line, then one fixed-field record per duration, each
 * starting with the reference date as month name, day and year.
 */
#include "core/reports/status_table.hpp"

#include "core/record/layout.hpp"
#include "core/record/record.hpp"

namespace core {

void write_status_table(out_stream& out, const status_figures& figures) {
    // A static local, so the layout is built once and reused on later calls.
    static const layout data_line("(a3,i3,i5,4x,a6,i9,i6,f7.1,f8.2,f8.2,2f7.2)");
    const date& ref = figures.reference;
    write_plain_line(out, "   Date        Duration #years Rank  %tile AvgTemp Anomaly   Low   High");
    for (const duration_status& d : figures.durations)
        write_record(out, data_line,
                     {month_name(ref.month), ref.day, ref.year, d.label, d.nyears, d.cold_rank, d.percentile, d.value,
                      d.anomaly, d.low, d.high});
}

}  // namespace core
