// fulltable: ranks every window of the year (start day 1 to 365 by duration
// 1 to 365 days) of one region's daily series against the years since 1895
// and writes the region's ranks-all table into the table directory: the one
// named by RANKS_ALL_DIR when that is set and not empty, else the output
// directory set at build time.
//
// The table is written into a temporary file beside its target, created
// before any input is read (so a missing or read-only directory fails at
// once), and renamed over the target only after its last line: a run that
// fails on its input or on a write leaves an earlier table as it was.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/base/arguments.hpp"
#include "core/base/failure.hpp"
#include "core/base/io.hpp"
#include "core/base/options.hpp"
#include "core/base/program.hpp"
#include "core/base/threads.hpp"
#include "core/series/coverage.hpp"
#include "core/series/daily_series.hpp"
#include "core/table/format.hpp"
#include "core/table/ranks_all_table.hpp"
#include "core/table/table_directory.hpp"

#ifndef FULLTABLE_OUTPUT_DIR
#error "FULLTABLE_OUTPUT_DIR must name the output directory, ending in /"
#endif

namespace {

constexpr const char output_dir[] = FULLTABLE_OUTPUT_DIR;
constexpr const char suffix[] = "datasets/daily_anomalies/by_state/ranks/results_all/";
// The whole file name must fit its field of 1,024 characters.
static_assert(sizeof output_dir - 1 <= core::longest_table_directory,
              "output directory too long for the table's file name");

constexpr bool ends_with_suffix() {
    std::size_t n = sizeof output_dir - 1, m = sizeof suffix - 1;
    if (n < m) return false;
    for (std::size_t i = 0; i < m; ++i)
        if (output_dir[n - m + i] != suffix[i]) return false;
    return true;
}
static_assert(ends_with_suffix(), "output directory must end in datasets/daily_anomalies/by_state/ranks/results_all/");

int fulltable(int argc, char** argv) {
    using namespace core;
    const int threads = thread_count("FULLTABLE_THREADS");
    coverage_rule coverage;
    const program_arguments args =
        arguments_after(argc, argv, read_leading_options(argc, argv, {min_coverage_option(coverage)}));
    std::string region = fixed_argument(args.argc, args.argv, 1, region_code_length);
    // A slash would put the table under another name or directory.
    if (region.find('/') != std::string::npos)
        throw failure("argument 1: region code " + quoted(region) + " holds a '/'");
    const std::string dir = table_directory(std::getenv(table_directory_variable), output_dir);
    replacement_file table(ranks_all_name(dir, region));

    line_reader input(STDIN_FILENO, "standard input");
    daily_series series = read_daily_series(input);
    extend_next_year(series, series.last_date.year);

    const unfit_means unfit = write_ranks_all_table(series, table, threads, coverage);
    table.commit();
    if (unfit.count > 0) warn(unfit.warning());
    return 0;
}

const core::program_help help = {
    "fulltable [--min-coverage PERCENT] RG < SERIES",
    "Ranks every window of the year (start day 1 to 365 by duration 1 to 365\n"
    "days) of a region's daily series on standard input against every year\n"
    "since 1895, and writes the ranks-all table RG_ranks_all.txt (266,450\n"
    "lines, two per window) into the table directory. Its lines have 140\n"
    "positions (1,415 columns) while the ranked years fit them (a series that\n"
    "ends by 2034), else one for each year from 1895 to the series' last. The\n"
    "table is put in place only once it is complete. A table built with\n"
    "--min-coverage ranks only the years that count and says nothing of it.\n",
    "  RG  region code: the first two characters (a shorter one is padded with\n"
    "      blanks); it may not hold a '/'\n",
    {core::min_coverage_help},
    "  RANKS_ALL_DIR  the table directory, which must exist; when unset or\n"
    "                 empty, the directory fixed at build time:\n"
    "                 " FULLTABLE_OUTPUT_DIR "\n"
    "  FULLTABLE_THREADS  at most this many threads (a positive whole number);\n"
    "                 when unset or empty, the cores available (up to 8)\n",
};

}  // namespace

int main(int argc, char** argv) { return core::run_program("fulltable", help, fulltable, argc, argv); }
