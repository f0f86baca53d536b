// rankpage: a web page of how the periods that end on the last day of a
// region's daily series (or on a date asked for) rank against every year
// since 1895: the status of the eighteen durations, the rank map of the
// year, charts of the last 30, 90 and 365 days and the top-ten tables, in
// one self-contained HTML file.
//
// The page is written into a temporary file beside OUTPUT, created before
// the series is read (so a missing directory fails at once), and renamed
// over OUTPUT only when complete.
#include <unistd.h>

#include <cstdlib>

#include "core/base/io.hpp"
#include "core/base/program.hpp"
#include "core/base/threads.hpp"
#include "core/series/coverage.hpp"
#include "core/series/daily_series.hpp"
#include "page/command_line.hpp"
#include "page/figures.hpp"
#include "page/page_writer.hpp"
#include "plot/canvas.hpp"

namespace {

int rankpage(int argc, char** argv) {
    using namespace core;
    const page::page_request request = page::read_command_line(argc, argv);
    const int threads = thread_count("RANKPAGE_THREADS");
    const std::string made = page::made_time(std::getenv("SOURCE_DATE_EPOCH"));
    const plot::font_caches caches;
    plot::require_font();
    replacement_file file(request.output);

    line_reader input(STDIN_FILENO, "standard input");
    daily_series series = read_daily_series(input);
    page::cut_at_request(series, request);
    const page::page_figures figures = page::work_out_figures(series, request, threads);

    page::write_page(file.out(), figures, request, made);
    file.commit();
    return 0;
}

const core::program_help help = {
    "rankpage [OPTIONS] OUTPUT.html < SERIES",
    "Reads a region's daily series on standard input and writes one self-contained\n"
    "HTML page of how the periods that end on its last day (or on --date) rank\n"
    "against the same days of every year since 1895: a headline, the status of\n"
    "the eighteen durations of nowreport, the rank map of the year, charts of the\n"
    "last 30, 90 and 365 days and the ten warmest and coldest periods of some\n"
    "durations, figures equal to those of nowreport, fulltable and topten. The\n"
    "page loads nothing from elsewhere and needs no JavaScript; it is put in place\n"
    "only once it is complete.\n"
    "Example: rankpage --name \"New York State\" ny.html < ny.daily\n",
    "  OUTPUT.html  the page to write\n",
    {core::min_coverage_help,
     "  --name TEXT        the place the series is of (default: \"this series\")\n"
     "  --date YYYY-MM-DD  the reference date, within the series: the page the\n"
     "                     series cut after that date gives (default: its last date)\n"
     "  --source TEXT      a line naming the data, shown in the page\n"
     "  --top DAYS[,DAYS...]  durations of the top-ten tables, 1 to 365 days, at\n"
     "                     most 10 (default: 7,30,90)\n"},
    "  RANKPAGE_THREADS   at most this many threads (a positive whole number);\n"
    "                     when unset or empty, the cores available (up to 8)\n"
    "  SOURCE_DATE_EPOCH  the time the page says it was made, in seconds since\n"
    "                     1970 (default: now)\n",
};

}  // namespace

int main(int argc, char** argv) { return core::run_program("rankpage", help, rankpage, argc, argv); }
