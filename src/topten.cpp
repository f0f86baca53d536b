// topten: the ten warmest and the ten coldest periods of one duration, read
// from a region's ranks-all table on standard input. Built twice: `topten`,
// and `topten-trace` (TOPTEN_TRACE defined), which also writes a line before
// and after every table line it reads.
#include <unistd.h>

#include <iterator>
#include <string>

#include "core/base/arguments.hpp"
#include "core/base/failure.hpp"
#include "core/base/io.hpp"
#include "core/base/options.hpp"
#include "core/base/program.hpp"
#include "core/base/rows.hpp"
#include "core/record/command_line.hpp"
#include "core/record/layout.hpp"
#include "core/table/extremes.hpp"
#include "core/table/format.hpp"
#include "core/table/table_reader.hpp"
#include "core/table/top_ten.hpp"

#if defined(TOPTEN_TRACE)
// The trace build passes the output stream to the table reader, so its trace lines and the top ten
// share standard output.
#define PROGRAM "topten-trace"
constexpr bool with_trace = true;
#else
#define PROGRAM "topten"
constexpr bool with_trace = false;
#endif

namespace {

using namespace core;

int topten(int argc, char** argv) {
    // Static, so it is built once; the argument is read as one five-column integer field.
    static const layout duration_field("(i5)");

    output_format format = output_format::text;
    // Leading options are read first, and only format_option is offered; D is then taken at index
    // 1 of the arguments after them.
    const program_arguments args = arguments_after(argc, argv, read_leading_options(argc, argv, {format_option(format)}));
    // This is checked before any input is read, so a wrong format in the trace build fails at
    // once.
    if (with_trace && format != output_format::text)
        throw failure("option --format: " PROGRAM " writes its reading trace as text, so it takes no other format");
    // The argument is padded with blanks or cut to 40 characters; a missing argument comes back
    // blank, and check_usage sees it as blank.
    std::string arg = fixed_argument(args.argc, args.argv, 1, 40);
    check_usage({arg}, "<DURATION_#DAYS> < Input File (REGION_ranks_all.txt)");
    // Only the first five characters are read: "123456" gives 12345, which then fails the range 1
    // to table_days.
    std::int32_t d = read_argument_in_range(arg, duration_field, 1, "duration", 1, table_days);

    out_stream& out = standard_output();
    line_reader input(STDIN_FILENO, "standard input");
    // The plain build passes a null trace stream, so it writes only the top ten.
    duration_cells cells = read_ranks_all_table(input, d, with_trace ? &out : nullptr);

    // Each list is sorted before write_top_ten takes both.
    extremes_list warm = warm_extremes(cells);
    sort_extremes(warm);
    extremes_list cold = cold_extremes(cells);
    sort_extremes(cold);
    write_top_ten(out, format, warm, cold, d);
    end_run();
}

const program_help help = {
#if defined(TOPTEN_TRACE)
    PROGRAM " [--format text] D < TABLE",
#else
    PROGRAM " [--format FORMAT] D < TABLE",
#endif
    "Reads a region's ranks-all table, as fulltable writes it, on standard\n"
    "input and prints the ten warmest and the ten coldest periods of D days:\n"
    "the warmest (coldest) year of the window of each start day, ordered by\n"
    "mean, each listed with its mean, its year and the date it starts.\n"
#if defined(TOPTEN_TRACE)
    "This build also writes a line before and after every table line it reads.\n"
#endif
    "A blank argument prints the usage line and reads nothing.\n",
    "  D  duration in days, 1 to 365 (its first five characters)\n",
#if defined(TOPTEN_TRACE)
    {"  --format text  the only format of this build, whose trace is text\n"},
#else
    {std::begin(top_ten_options_help), std::end(top_ten_options_help)},
#endif
};

}  // namespace

int main(int argc, char** argv) { return core::run_program(PROGRAM, help, topten, argc, argv); }
