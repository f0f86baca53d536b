// highreport: how the periods ending on a requested date (or on the last
// date of the input) rank within the whole period of record, by the mean
// of TMAX alone, written to the files region_ranks and region_ts.
#include <iterator>

#include "core/base/program.hpp"
#include "core/reports/region_report.hpp"
#include "core/reports/status_rows.hpp"

namespace {

int highreport(int argc, char** argv) {
    core::run_region_report(argc, argv, core::rule_tmax);
    return 0;
}

const core::program_help help = {
    "highreport [--min-coverage PERCENT] [--format FORMAT] YY MM DD REGION < SERIES",
    "Ranks the periods of the eleven standard durations (1 day to 1 year) that\n"
    "end on the date YY MM DD within the whole record, 1895 to the last year of\n"
    "a region's daily series on standard input, by the mean of TMAX alone, and\n"
    "writes the rank file REGION_ranks and the series file REGION_ts into the\n"
    "current directory (the names spanreport and lowreport use). A date at or\n"
    "after the series' last date in each of year, month and day is replaced by\n"
    "that last date. A blank argument prints the usage line and reads nothing.\n",
    core::region_report_arguments,
    {std::begin(core::status_files_options_help), std::end(core::status_files_options_help)},
};

}  // namespace

int main(int argc, char** argv) { return core::run_program("highreport", help, highreport, argc, argv); }
