// rankchart: a picture of one window of a region's ranks-all table, every
// ranked year's mean against the year, with one year picked out by its rank
// and mean, written as PNG, SVG or PDF by the output name's extension, or
// the data behind it as CSV or JSON.
//
// The picture is written into a temporary file beside OUTPUT, created before
// the table is read (so a missing directory fails at once), and renamed over
// OUTPUT only when complete.
#include <unistd.h>

#include <string>

#include "core/base/arguments.hpp"
#include "core/base/io.hpp"
#include "core/base/options.hpp"
#include "core/base/program.hpp"
#include "core/base/rows.hpp"
#include "core/record/command_line.hpp"
#include "core/record/layout.hpp"
#include "core/series/calendar.hpp"
#include "core/table/format.hpp"
#include "core/table/standing.hpp"
#include "core/table/standing_rows.hpp"
#include "plot/canvas.hpp"
#include "plot/window_chart.hpp"

namespace {

using namespace core;

const program_help help = {
    "rankchart [--name TEXT] START DURATION YEAR OUTPUT < REGION_ranks_all.txt",
    "Draws the window of START and DURATION from the ranks-all table on standard\n"
    "input: every ranked year's mean as a bar from the mean of all years, YEAR\n"
    "picked out with its rank (\"3rd warmest of 122\") and its mean. An OUTPUT\n"
    "ending in .csv or .json takes the data instead, a row a ranked year, coldest\n"
    "first: year,value,cold_rank,warm_rank.\n",
    "  START     start day of the window, 1 to 365 (its first five characters)\n"
    "  DURATION  duration of the window in days, 1 to 365 (its first five characters)\n"
    "  YEAR      the year to pick out, 1895 to 9999 (its first four characters),\n"
    "            one the table ranks\n"
    "  OUTPUT    the picture to write; .png, .svg or .pdf names its format (.csv\n"
    "            or .json for the data)\n",
    {"  --name TEXT  the place the table's data come from, put in the title\n"},
};

int rankchart(int all_argc, char** all_argv) {
    std::string place;
    const int first = read_leading_options(all_argc, all_argv, {plot::shown_text_option("--name", "a place name", place)});
    auto [argc, argv] = arguments_after(all_argc, all_argv, first);
    static const layout day_field("(i5)");
    static const layout year_field("(i4)");
    std::string start_text = fixed_argument(argc, argv, 1, 40);
    std::string duration_text = fixed_argument(argc, argv, 2, 40);
    std::string year_text = fixed_argument(argc, argv, 3, 40);
    std::string output = argc > 4 ? argv[4] : "";
    check_usage({start_text, duration_text, year_text, output},
                "<START_DAY> <DURATION_#DAYS> <YEAR> <OUTPUT.png|.svg|.pdf> < Input File (REGION_ranks_all.txt)");
    std::int32_t start = read_argument_in_range(start_text, day_field, 1, "start day", 1, table_days);
    std::int32_t duration = read_argument_in_range(duration_text, day_field, 2, "duration", 1, table_days);
    std::int32_t year = read_argument_in_range(year_text, year_field, 3, "year", first_year, last_record_year);
    // An output named .csv or .json takes the data behind the picture.
    if (const output_format rows = format_of_name(output); rows != output_format::text) {
        check_rows_output(output, 4);
        replacement_file file(output);
        line_reader input(STDIN_FILENO, "standard input");
        write_window_rows(file.out(), rows, read_window_ranks(input, start, duration, year));
        file.commit();
        return 0;
    }
    plot::picture_file picture(output, 4);

    line_reader input(STDIN_FILENO, "standard input");
    window_ranks window = read_window_ranks(input, start, duration, year);
    plot::draw_window_chart(window, picture.format(), picture.out(), place);
    picture.commit();
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return core::run_program("rankchart", help, rankchart, argc, argv); }
