/*
 * Checks the command-line arguments of a status report and writes its two output files, the rank
 * file and the series file. The argument texts are read and checked first; form_output_names then
 * checks both names before status_files creates its two replacement files. rank_line and
 * series_line only add records to those temporary files, so nothing reaches the target names until
 * commit, which must come last, renames both.
 */
#include "core/status_files.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/calendar.hpp"
#include "core/failure.hpp"
#include "core/layout.hpp"
#include "core/record.hpp"

namespace core {

namespace {

// Each part of a path between slashes must be a name the file system can
// hold; the last part must not be empty (the name of a directory).
void check_name_parts(const std::string& name) {
    // A non-empty text from output_name_problem is the reason the name is rejected, and it ends
    // the failure message.
    std::string problem = output_name_problem(name);
    if (!problem.empty()) throw failure("output file name " + quoted(name) + " " + problem);
}

std::string cut_name(std::string_view name) {
    // The name is cut to the field length before the trailing blanks are dropped, so a name padded
    // out to the field comes back at its used length; std::min keeps the cut within a shorter
    // name.
    std::string_view cut = name.substr(0, std::min(name.size(), file_name_length));
    return std::string(without_trailing_blanks(cut));
}

}  // namespace

std::vector<std::string> take_arguments(int argc, char** argv, int count) {
    std::vector<std::string> args;
    // Arguments are numbered from 1, so argument i lands at index i - 1, and each is taken as a
    // text of status_argument_length.
    for (int i = 1; i <= count; ++i) args.push_back(fixed_argument(argc, argv, i, status_argument_length));
    return args;
}

void check_usage(const std::vector<std::string>& args, std::initializer_list<int> tested, std::string_view usage) {
    for (int i : tested) {
        // The tested numbers count from 1, hence the i - 1; the run ends at the first blank one,
        // so usage is written at most once.
        if (is_blank(args[static_cast<std::size_t>(i - 1)])) {
            write_plain_line(standard_output(), usage);
            end_run();
        }
    }
}

date read_requested_date(const std::vector<std::string>& args) {
    static const layout year_field("(i4)");
    static const layout month_day_field("(i2)");
    date d;
    // The last number passed is the argument number, which a malformed value's failure names.
    d.year = read_argument_number(args[0], year_field, 1);
    d.month = read_argument_number(args[1], month_day_field, 2);
    d.day = read_argument_number(args[2], month_day_field, 3);
    return d;
}

int checked_day_of_year(const date& requested) {
    if (requested.month < 1 || requested.month > 12)
        throw failure("argument 2: month " + std::to_string(requested.month) + " is outside 1 to 12");
    std::int64_t d = day_of_year(requested.year, requested.month, requested.day);
    if (d < 1 || d > 366)
        throw failure("argument 3: day " + std::to_string(requested.day) + " of month " +
                      std::to_string(requested.month) + " in " + std::to_string(requested.year) +
                      " gives day of year " + std::to_string(d) + ", outside 1 to 366");
    // The range check above keeps d within 1 to 366, so the narrowing keeps its value.
    return static_cast<int>(d);
}

std::string today_ccyymmdd() {
    std::time_t now = std::time(nullptr);
    std::tm local;
    // localtime_r fills the caller's struct; a clock that reads as -1 or cannot be converted is a
    // failure.
    if (now == static_cast<std::time_t>(-1) || !localtime_r(&now, &local))
        throw failure("cannot read the local date from the system clock");
    char text[32];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions.
    std::snprintf(text, sizeof text, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

output_names form_output_names(std::string_view ranks, std::string_view series) {
    output_names names{cut_name(ranks), cut_name(series)};
    // Equal names after cutting would have both files replace the same target, so this is checked
    // before the name parts.
    if (names.ranks == names.series)
        throw failure("region too long: the rank file and the series file names, cut to " +
                      std::to_string(file_name_length) + " characters, would both be " + quoted(names.ranks));
    check_name_parts(names.ranks);
    check_name_parts(names.series);
    return names;
}

status_files::status_files(const output_names& names) : ranks_(names.ranks), series_(names.series) {
    // The header is written at construction, so it precedes every rank line.
    write_plain_line(ranks_.out(), "      Date  Duration   #years  CRank  WRank   Value Anomaly");
}

void status_files::rank_line(const date& reference, std::string_view label, std::int32_t nyears,
                             std::int32_t cold_rank, std::int32_t warm_rank, float value, float anomaly) {
    // Fields in order: month name (3), day (3), year (5), four blanks, label (6), year count (9),
    // the two ranks (7 each), then value and anomaly with two decimals in 8 each.
    static const layout line("(a3,i3,i5,4x,a6,i9,2i7,2(f8.2))");
    write_record(ranks_.out(), line,
                 {month_name(reference.month), reference.day, reference.year, label, nyears, cold_rank,
                  warm_rank, value, anomaly});
}

void status_files::series_line(std::string_view label, std::int32_t warm_rank, std::int32_t year_label,
                               float value) {
    static const layout line("(a6,1x,2(i4,1x),f10.4,1x)");
    write_record(series_.out(), line, {label, warm_rank, year_label, value});
}

void status_files::commit() {
    // Everything reaches both files before either replaces an earlier one,
    // so a write that fails (a full device) leaves both earlier files, and
    // a rename that fails puts back what the other one replaced.
    replacement_file::commit_pair(series_, ranks_);
}

}  // namespace core
