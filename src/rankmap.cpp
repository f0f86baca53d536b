// rankmap: a picture of how one year ranks in every window of a region's
// ranks-all table (start day across, duration up), written as PNG, SVG or
// PDF by the output name's extension, or the data behind it as CSV or JSON.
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
#include "core/table/standing.hpp"
#include "core/table/standing_rows.hpp"
#include "plot/canvas.hpp"
#include "plot/rank_map.hpp"

namespace {

using namespace core;

const program_help help = {
    "rankmap [--name TEXT] YEAR OUTPUT < REGION_ranks_all.txt",
    "Draws how YEAR ranks in every window of the ranks-all table on standard input:\n"
    "start day across, duration up, each window coloured by YEAR's percentile among\n"
    "its ranked years, with the windows where YEAR is the warmest or the coldest of\n"
    "all in colours of their own. An OUTPUT ending in .csv or .json takes the data\n"
    "instead, a row a window: start_day,days,years,cold_rank,warm_rank,percentile.\n",
    "  YEAR    the year to draw, 1895 to 9999 (its first four characters),\n"
    "          one the table ranks\n"
    "  OUTPUT  the picture to write; .png, .svg or .pdf names its format (.csv or\n"
    "          .json for the data)\n",
    {"  --name TEXT  the place the table's data come from, put in the title\n"},
};

int rankmap(int all_argc, char** all_argv) {
    static const layout year_field("(i4)");
    plot::map_notes notes;
    const int first = read_leading_options(all_argc, all_argv, {plot::shown_text_option("--name", "a place name", notes.place)});
    auto [argc, argv] = arguments_after(all_argc, all_argv, first);
    std::string year_text = fixed_argument(argc, argv, 1, 40);
    std::string output = argc > 2 ? argv[2] : "";
    check_usage({year_text, output}, "<YEAR> <OUTPUT.png|.svg|.pdf> < Input File (REGION_ranks_all.txt)");
    std::int32_t year = read_argument_in_range(year_text, year_field, 1, "year", first_year, last_record_year);
    // An output named .csv or .json takes the data behind the picture.
    if (const output_format rows = format_of_name(output); rows != output_format::text) {
        check_rows_output(output, 2);
        replacement_file file(output);
        line_reader input(STDIN_FILENO, "standard input");
        write_grid_rows(file.out(), rows, read_rank_grid(input, year));
        file.commit();
        return 0;
    }
    plot::picture_file picture(output, 2);

    line_reader input(STDIN_FILENO, "standard input");
    rank_grid grid = read_rank_grid(input, year);
    plot::draw_rank_map(grid, picture.format(), picture.out(), notes);
    picture.commit();
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return core::run_program("rankmap", help, rankmap, argc, argv); }
