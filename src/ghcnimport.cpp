// ghcnimport: GHCN-Daily station files (.dly or per-station CSV) in, the
// suite's daily series out on standard output, one line per day in date
// order. Every file is read and checked to its end before the first line is
// written, so a failed run writes nothing.
#include <string>
#include <vector>

#include "core/base/failure.hpp"
#include "core/base/program.hpp"
#include "ghcn/import.hpp"

namespace {

const core::program_help help = {
    "ghcnimport [--keep-flagged] [--keep-lone] [--to YYYY-MM-DD] [FILE...] > SERIES",
    "Converts GHCN-Daily station files, in the .dly form or the per-station CSV form\n"
    "(told apart by their content, gzip-compressed or not), into the daily series\n"
    "the other programs read: one line per day with a TMAX or a TMIN, from\n"
    "1895-01-01 on, in date order, in degrees F from tenths of a degree C. Without\n"
    "FILE, or with -, reads standard input. With several files each day comes from\n"
    "the first file that reports it.\n"
    "A value with a quality flag failed one of the dataset's checks and is written\n"
    "missing (-999.0000). A day with only one of TMAX and TMIN is written with both\n"
    "missing, since the programs would otherwise put -999 into a daily mean.\n"
    "Example: ghcnimport USW00094728.dly | nowreport\n",
    "  --keep-flagged    keep values whose quality flag is set\n"
    "  --keep-lone       write a day with only TMAX or only TMIN as it is\n"
    "  --to YYYY-MM-DD   write no day after this date\n"
    "  --                end of the options\n"};

int ghcnimport(int argc, char** argv) {
    ghcn::import_options options;
    std::vector<std::string> files = ghcn::station_file_arguments(
        "ghcnimport", help, argc, argv, [&](int& i) { return ghcn::take_import_option(argc, argv, i, options); });
    ghcn::station_import import(options);
    for (const std::string& name : files) import.read_file(name);
    ghcn::write_days(core::standard_output(), import.days());
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return core::run_program("ghcnimport", help, ghcnimport, argc, argv); }
