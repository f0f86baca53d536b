// GHCN-Daily station files into the suite's daily series: the joined
// record of the files read, the quality and day rules, the options that
// choose them, and the daily series line.
//
// Several files (and several stations in one file) make one record: each
// day comes from the first source that reports a TMAX or a TMIN for it,
// sources taken file by file in the order they are read and, within a file,
// station by station in the order of each station's first line (see
// ghcn/joined_record.hpp). Values come out in exact ten-thousandths of a
// degree F, so that the written line has no binary rounding noise.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/series/calendar.hpp"
#include "core/base/io.hpp"
#include "core/base/program.hpp"
#include "ghcn/joined_record.hpp"
#include "ghcn/station_file.hpp"

namespace ghcn {

// Ten-thousandths of a degree F of a value in tenths of a degree C,
// exactly: F = C x 9/5 + 32 = tenths x 0.18 + 32.
constexpr std::int32_t fahrenheit_e4(std::int32_t tenths_c) { return tenths_c * 1800 + 320000; }
// The suite's missing value, -999.0 F, in ten-thousandths.
constexpr std::int32_t missing_value = -9990000;

struct import_options {
    // Keep values whose quality flag is set, instead of making them missing.
    bool keep_flagged = false;
    // Write a day with only one of TMAX and TMIN as it is, instead of with
    // both missing.
    bool keep_lone = false;
    // The last date written.
    core::date to{9999, 12, 31};
};

// The command line of a program that reads station files: options and file
// names in any order (every argument after "--", and "-" for standard
// input, a file), "--help" or "--version" anywhere answered at once, and an
// unknown option a failure. `take_option` takes the program's own options,
// as take_import_option does (an option's value through
// core::take_option_value), and says whether argv[i] was one. Returns the
// file names; "-" when there is none.
std::vector<std::string> station_file_arguments(const char* program, const core::program_help& help, int argc,
                                                char** argv, const std::function<bool(int& i)>& take_option);

// Takes argv[i] when it is one of the options above (--keep-flagged,
// --keep-lone, --to DATE or --to=DATE), moving i past a separate date;
// false when it is none of them. A missing or malformed date is a failure.
bool take_import_option(int argc, char** argv, int& i, import_options& options);

// One day of the daily series, the values in ten-thousandths of a degree F.
struct day_values {
    std::int32_t year, month, day;
    std::int32_t tmax, tmin;
};

// The files read, joined into one record.
class station_import {
public:
    explicit station_import(const import_options& options);

    // Reads one station file or, by name, one that may be gzip-compressed
    // (see station_reader).
    file_form read(core::line_reader& input) { return reader_.read(input); }
    file_form read_file(const std::string& name) { return reader_.read_file(name); }

    // The joined series: one entry per day that a source reports a TMAX or a
    // TMIN for, from 1895-01-01 to the last date of the options, in date
    // order, with the quality and day rules of the options applied.
    std::vector<day_values> days() const;

    const joined_record& record() const { return record_; }

private:
    import_options options_;
    joined_record record_;
    station_reader reader_;
};

// The daily series line of one day: 70 columns and a line feed, exactly as
// the daily record layout writes (year, month, day, tmax, 0.0, 0, 0, tmin,
// 0.0, 0, 0). Writes `daily_line_size` bytes at `out`.
constexpr std::size_t daily_line_size = 71;
void format_daily_line(char* out, const day_values& d);

void write_days(core::out_stream& out, const std::vector<day_values>& days);

}  // namespace ghcn
