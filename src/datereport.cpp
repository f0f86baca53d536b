// datereport: how the periods ending on a requested date rank against the
// same periods of every year since 1895, for the eleven standard durations,
// written to a rank file and a series file named with the region and
// today's date.
#include <unistd.h>

#include <iterator>
#include <string>
#include <vector>

#include "core/base/arguments.hpp"
#include "core/base/failure.hpp"
#include "core/base/io.hpp"
#include "core/base/program.hpp"
#include "core/base/text.hpp"
#include "core/record/command_line.hpp"
#include "core/reports/request.hpp"
#include "core/reports/status_figures.hpp"
#include "core/reports/status_files.hpp"
#include "core/reports/status_rows.hpp"
#include "core/series/daily_series.hpp"

namespace {

int datereport(int argc, char** argv) {
    using namespace core;
    report_options options;
    const program_arguments a = read_report_options(argc, argv, options);
    std::vector<std::string> args = take_arguments(a.argc, a.argv, 4, status_argument_length);
    check_usage({args[0], args[1], args[2], args[3]}, date_and_region_usage);
    const date requested = read_requested_date(args);
    // Any later year its field holds is ranked: the years after the
    // input's last one have no counted day.
    if (requested.year < first_year)
        throw failure("argument 1: year " + std::to_string(requested.year) + " is before " +
                      std::to_string(first_year) + ", the first year the series holds");
    const int d = checked_day_of_year(requested);
    const std::string today = today_ccyymmdd();
    const std::string region(without_trailing_blanks(args[3]));
    // A format's extension takes the place of .txt.
    const std::string extension = options.format == output_format::text ? ".txt" : format_extension(options.format);
    const output_names names =
        form_output_names(region + "_ranks_" + today + extension, region + "_ts_" + today + extension);

    line_reader input(STDIN_FILENO, "standard input");
    daily_series series = read_daily_series(input);

    status_files files(names, options.format);
    files.write(dated_status(series, requested, d, options.coverage));
    files.commit();
    return 0;
}

const core::program_help help = {
    "datereport [--min-coverage PERCENT] [--format FORMAT] YY MM DD REGION < SERIES",
    "Ranks the periods of the eleven standard durations (1 day to 1 year) that\n"
    "end on the date YY MM DD among the same periods of every year since 1895,\n"
    "from a region's daily series on standard input, and writes the rank file\n"
    "REGION_ranks_CCYYMMDD.txt and the series file REGION_ts_CCYYMMDD.txt\n"
    "(CCYYMMDD: today's date) into the current directory. A blank argument\n"
    "prints the usage line and reads nothing.\n",
    "  YY      year, 1895 to 9999 (its first four characters)\n"
    "  MM      month, 1 to 12 (its first two characters)\n"
    "  DD      day of the month (its first two characters)\n"
    "  REGION  the start of both file names; may hold a directory part\n",
    {std::begin(core::status_files_options_help), std::end(core::status_files_options_help)},
};

}  // namespace

int main(int argc, char** argv) { return core::run_program("datereport", help, datereport, argc, argv); }
