/*
 * Reads the command line of the reports that take year, month, day and region, and hands it to the
 * period-of-record run. The options come first, followed by exactly four arguments that pass the
 * usage check. The date is then read and range-checked, and the two output names are formed from
 * the region.
 */
#include "core/reports/region_report.hpp"

#include <string>
#include <vector>

#include "core/base/arguments.hpp"
#include "core/base/text.hpp"
#include "core/record/command_line.hpp"
#include "core/reports/period_of_record.hpp"
#include "core/reports/request.hpp"
#include "core/reports/status_files.hpp"

namespace core {

const char* const region_report_arguments =
    "  YY      year (its first four characters)\n"
    "  MM      month, 1 to 12 (its first two characters)\n"
    "  DD      day of the month (its first two characters)\n"
    "  REGION  the start of both file names; may hold a directory part\n";

void run_region_report(int argc, char** argv, day_rule rule) {
    report_options options;
    const program_arguments a = read_report_options(argc, argv, options);
    std::vector<std::string> args = take_arguments(a.argc, a.argv, 4, status_argument_length);
    check_usage({args[0], args[1], args[2], args[3]}, date_and_region_usage);
    const date requested = read_requested_date(args);
    // The day of year is not used here; the call only throws on a month or day out of range.
    checked_day_of_year(requested);
    // Trailing blanks are dropped from the region, so "TX  " gives "TX_ranks" and "TX_ts", each
    // with the format's extension.
    const std::string region(without_trailing_blanks(args[3]));
    const std::string extension = format_extension(options.format);
    run_period_of_record(requested, form_output_names(region + "_ranks" + extension, region + "_ts" + extension),
                         rule, options);
}

}  // namespace core
