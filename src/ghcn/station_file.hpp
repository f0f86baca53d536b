// Reading GHCN-Daily station files, line by line, with every check.
//
// Two forms of station file are read, told apart by their content:
// - the fixed-column .dly form, one line per station, year, month and
//   element with 31 day slots (value, measurement, quality and source flag);
// - the per-station CSV form, one line per station, date and element:
//   ID,YYYYMMDD,ELEMENT,VALUE,MFLAG,QFLAG,SFLAG,OBS-TIME.
// Either may be gzip-compressed, which is told from its first bytes too.
// Every line of every element is checked; only TMAX and TMIN (tenths of a
// degree C) are handed on, one line's values at a time, and only from 1895
// on: what comes before costs nothing beyond the check.
//
// A source is one station of one file. Sources are numbered from 0 over all
// the files read, file by file and, within a file, in the order of each
// station's first TMAX or TMIN line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/base/io.hpp"
#include "core/series/calendar.hpp"

namespace ghcn {

// The lowest value in tenths of a degree C that is not below absolute zero.
constexpr std::int32_t lowest_tenths = -2731;
// Longest line either form can have, and the bytes a reader keeps of a line:
// one more, so that a longer line is still seen as too long.
constexpr std::size_t dly_length = 269;
constexpr std::size_t kept_length = dly_length + 1;

constexpr int tmax_element = 0, tmin_element = 1;

// What a line holds for one day of one element.
enum : std::uint8_t { absent = 0, reported = 1, flagged = 2 };

// The values of one element of one station on days `first_day` to
// `last_day` of a month, as one line gives them (a .dly line all 31 days,
// a CSV line one); slot d - 1 holds day d.
struct month_values {
    std::uint32_t source;
    std::int32_t year, month;
    int element;
    int first_day, last_day;
    std::int32_t tenths[31];
    std::uint8_t state[31];
};

enum class file_form { none, dly, csv };

// Days of a month by the Gregorian calendar, as GHCN-Daily dates are.
using core::days_in_month;

class station_reader {
public:
    // `take` gets the values of each TMAX or TMIN line of a month from 1895
    // on, in the order the lines are read.
    using sink = std::function<void(const month_values&)>;
    explicit station_reader(sink take);

    // Reads one station file to its end, checking every line. A bad line is
    // a core::failure naming the source, the line, the columns and the text;
    // so is a file without any TMAX or TMIN line. Returns the form read.
    file_form read(core::line_reader& input);

    // Opens the file `name` ("-" for standard input), gzip-compressed or
    // not, and reads it as `read` does.
    file_form read_file(const std::string& name);

    // The station id of each source, by source number.
    const std::vector<std::string>& sources() const { return sources_; }

private:
    class file_reader;
    sink take_;
    std::vector<std::string> sources_;
    // Per file: the source of each station, and the first line of each
    // station, month (and day, in the CSV form) and element, to name it
    // when it comes again.
    std::unordered_map<std::string, std::uint32_t> index_;
    std::unordered_map<std::uint64_t, long long> first_line_;
};

}  // namespace ghcn
