// regionseries: GHCN-Daily station files of a region in, the region's daily
// series out on standard output, built by the anomaly method. Every file is
// read and checked to its end, and the series worked out, before the first
// line is written, so a failed run writes nothing.
#include <memory>
#include <string>
#include <vector>

#include "core/base/failure.hpp"
#include "core/base/options.hpp"
#include "core/base/program.hpp"
#include "region/region_series.hpp"

namespace {

const core::program_help help = {
    "regionseries [OPTIONS] [FILE...] > SERIES",
    "Builds a region's daily series from GHCN-Daily station files (.dly or\n"
    "per-station CSV, gzip-compressed or not, one or several stations a file), by\n"
    "the anomaly method: each day the mean of the reporting stations' anomalies\n"
    "from their own normals, plus the region's normal (the mean of the normals of\n"
    "all stations that have one), separately for TMAX and TMIN, in integers from\n"
    "the files' tenths of a degree C to degrees F. A station's normal for a day\n"
    "is the mean of its base-period values within 15 days of it; a station with\n"
    "fewer than 10 of them in some day's window is left out. A day on which fewer\n"
    "than --min-stations stations report an element has it missing, and a day\n"
    "with one element missing has both missing. Writes every day from the first\n"
    "to the last with a value. Without FILE, or with -, reads standard input.\n"
    "Example: regionseries data/ny_hcn/*.dly.gz > ny.daily\n",
    "  --base FIRST-LAST   years of the normals (default 1951-1980)\n"
    "  --min-stations N    fewest stations for a day's value (default 3)\n"
    "  --anomalies         write the region's anomaly, without its normal\n"
    "  --stations FILE     write what each station gave into FILE\n"
    "  --keep-flagged      keep values whose quality flag is set\n"
    "  --keep-lone         write a day with only TMAX or only TMIN as it is\n"
    "  --to YYYY-MM-DD     write no day after this date\n"
    "  --                  end of the options\n"};

int regionseries(int argc, char** argv) {
    region::region_options options;
    std::string station_report;
    std::vector<std::string> files = ghcn::station_file_arguments("regionseries", help, argc, argv, [&](int& i) {
        if (ghcn::take_import_option(argc, argv, i, options.import) || region::take_region_option(argc, argv, i, options))
            return true;
        if (!core::take_option_value(argc, argv, i, "--stations", "a file name", station_report)) return false;
        if (station_report.empty()) throw core::failure("option --stations needs a file name");
        return true;
    });

    // The report's file is made first, so that a name that cannot be
    // written fails before the work.
    std::unique_ptr<core::replacement_file> report;
    if (!station_report.empty()) report = std::make_unique<core::replacement_file>(station_report);

    region::station_records stations;
    for (const std::string& name : files) stations.read_file(name);
    region::region_series series = region::build_region_series(stations, options);

    // The report is written out before the series, so that a report the
    // device has no room for fails the run before standard output has a
    // byte; it is put in place once the series is out.
    if (report) {
        region::write_station_report(report->out(), series.stations);
        report->out().flush();
    }
    ghcn::write_days(core::standard_output(), series.days);
    core::standard_output().flush();
    if (report) report->commit();
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return core::run_program("regionseries", help, regionseries, argc, argv); }
