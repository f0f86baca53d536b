// nowreport: how the periods ending on the last day of a daily series rank
// against the same periods of every year since 1895, for the eighteen
// standard durations, printed as one table on standard output.
#include <unistd.h>

#include <iterator>

#include "core/base/io.hpp"
#include "core/base/program.hpp"
#include "core/reports/request.hpp"
#include "core/reports/status_figures.hpp"
#include "core/reports/status_rows.hpp"
#include "core/reports/status_table.hpp"
#include "core/series/daily_series.hpp"

namespace {

int nowreport(int argc, char** argv) {
    using namespace core;
    // The arguments after the options are ignored, as ever.
    report_options options;
    read_report_options(argc, argv, options);
    line_reader input(STDIN_FILENO, "standard input");
    daily_series series = read_daily_series(input);
    const status_figures figures = last_day_status(series, options.coverage);
    if (options.format == output_format::text)
        write_status_table(standard_output(), figures);
    else
        write_status_rows(standard_output(), options.format, figures);
    return 0;
}

const core::program_help help = {
    "nowreport [--min-coverage PERCENT] [--format FORMAT] < SERIES",
    "Ranks the periods of the eighteen standard durations (1 day to 1 year)\n"
    "that end on the last day of a region's daily series, read on standard\n"
    "input, among the same periods of every year since 1895, and prints one\n"
    "table on standard output: a header line, then for each duration the\n"
    "number of years ranked, the rank (1 = coldest), the percentile, the mean,\n"
    "its anomaly and the lowest and highest means on record. Arguments after\n"
    "the options are ignored.\n",
    "",
    {std::begin(core::status_table_options_help), std::end(core::status_table_options_help)},
};

}  // namespace

int main(int argc, char** argv) { return core::run_program("nowreport", help, nowreport, argc, argv); }
