/*
 * Reads what a status report's command line asks for: the leading options, the requested date from
 * three arguments, and a range check on that date. It also gives today's local date as text.
 * read_report_options has to run first, since the positional arguments begin after the options it
 * takes.
 */
#include "core/reports/request.hpp"

#include <cstdio>
#include <ctime>

#include "core/base/failure.hpp"
#include "core/record/command_line.hpp"
#include "core/record/layout.hpp"

namespace core {

const char* const date_and_region_usage = "USAGE: <YY> <MM> <DD> <STATE/REGION> < Input File";

program_arguments read_report_options(int argc, char** argv, report_options& options) {
    // The coverage and format options are written into `options` in place. `first` is the index of
    // the first argument after them.
    int first =
        read_leading_options(argc, argv, {min_coverage_option(options.coverage), format_option(options.format)});
    return arguments_after(argc, argv, first);
}

date read_requested_date(const std::vector<std::string>& args) {
    // The layouts are parsed once and shared by every call.
    static const layout year_field("(i4)");
    static const layout month_day_field("(i2)");
    date d;
    // The last number is the argument's position, used in the failure message.
    d.year = read_argument_number(args[0], year_field, 1);
    d.month = read_argument_number(args[1], month_day_field, 2);
    d.day = read_argument_number(args[2], month_day_field, 3);
    return d;
}

int checked_day_of_year(const date& requested) {
    if (requested.month < 1 || requested.month > 12)
        throw failure("argument 2: month " + std::to_string(requested.month) + " is outside 1 to 12");
    std::int64_t d = day_of_year(requested.year, requested.month, requested.day);
    // The value is checked as a 64-bit number before it is narrowed to int.
    if (d < 1 || d > 366)
        throw failure("argument 3: day " + std::to_string(requested.day) + " of month " +
                      std::to_string(requested.month) + " in " + std::to_string(requested.year) +
                      " gives day of year " + std::to_string(d) + ", outside 1 to 366");
    return static_cast<int>(d);
}

std::string today_ccyymmdd() {
    std::time_t now = std::time(nullptr);
    std::tm local;
    // std::time gives -1 when the clock cannot be read, and localtime_r gives null when the
    // conversion fails.
    if (now == static_cast<std::time_t>(-1) || !localtime_r(&now, &local))
        throw failure("cannot read the local date from the system clock");
    char text[32];
    // tm_year counts from 1900 and tm_mon from 0, hence the two offsets.
    std::snprintf(text, sizeof text, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

}  // namespace core
