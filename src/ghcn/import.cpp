/*
 * Reads the command line into import_options and file names, joins the TMAX and TMIN lines of
 * every file into one record, and writes that record as 71-byte daily series lines. The
 * constructor's callback drops months after the --to month as lines arrive. days() then trims the
 * --to month to its day and applies the flag and lone-value rules.
 */
#include "ghcn/import.hpp"

#include <cstring>
#include <string>

#include "core/base/failure.hpp"
#include "core/base/options.hpp"

namespace ghcn {

namespace {

// A date given as YYYY-MM-DD, checked against the calendar.
core::date read_date_option(const std::string& text) {
    core::date d;
    std::string problem = core::read_iso_date(text, d);
    if (!problem.empty()) throw core::failure("option --to: " + problem);
    return d;
}

}  // namespace

std::vector<std::string> station_file_arguments(const char* program, const core::program_help& help, int argc,
                                                char** argv, const std::function<bool(int& i)>& take_option) {
    std::vector<std::string> files;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (options_ended || arg == "-" || arg.empty() || arg[0] != '-') {
            files.push_back(arg);
        } else if (arg == "--") {
            options_ended = true;
        } else if (take_option(i)) {
        } else if (arg == "--help" || arg == "--version") {
            // The helper is given a two-argument command line holding only the program name and
            // this option, so the arguments around it cannot change its answer.
            char* alone[] = {argv[0], argv[i], nullptr};
            core::answer_help_or_version(program, help, 2, alone);
        } else {
            core::refuse_unknown_option(program, arg);
        }
    }
    if (files.empty()) files.push_back("-");
    return files;
}

bool take_import_option(int argc, char** argv, int& i, import_options& options) {
    std::string arg = argv[i], value;
    if (arg == "--keep-flagged") {
        options.keep_flagged = true;
    } else if (arg == "--keep-lone") {
        options.keep_lone = true;
    } else if (core::take_option_value(argc, argv, i, "--to", "a date YYYY-MM-DD", value)) {
        options.to = read_date_option(value);
    } else {
        return false;
    }
    return true;
}

// This callback runs for each line the reader hands on. Whole months after the --to month are
// dropped here; days after the --to day within that month are dropped later by days().
station_import::station_import(const import_options& options)
    : options_(options), reader_([this](const month_values& v) {
          // Months after the last date written are not kept.
          if (month_key(v.year, v.month) <= month_key(options_.to.year, options_.to.month)) record_.add(v);
      }) {}

std::vector<day_values> station_import::days() const {
    const core::date& to = options_.to;
    std::vector<day_values> out;
    for (const auto& [key, m] : record_.months()) {
        // The map is ordered by key, so the first month past the --to month ends the walk.
        if (key > month_key(to.year, to.month)) break;
        // Example: key 24290 gives year 24290 / 12 = 2024 and month 24290 % 12 + 1 = 3.
        int year = key / 12, month = key % 12 + 1;
        int last = days_in_month(year, month);
        // Only the --to month is cut short: with --to 2024-03-10 its last day is 10, so days 1 to
        // 10 are looked at.
        if (key == month_key(to.year, to.month) && to.day < last) last = to.day;
        for (int d = 0; d < last; ++d) {
            // A day no source reported is not written. A day whose values were all dropped is
            // still written, with both values missing.
            if (m.source[d] == joined_record::no_source) continue;
            std::int32_t v[2];
            for (int e = 0; e < 2; ++e)
                v[e] = kept(m.state[e][d], options_.keep_flagged) ? fahrenheit_e4(m.tenths[e][d]) : missing_value;
            if (!options_.keep_lone && (v[0] == missing_value) != (v[1] == missing_value))
                v[0] = v[1] = missing_value;
            out.push_back(day_values{year, month, d + 1, v[0], v[1]});
        }
    }
    return out;
}

namespace {

// A non-negative integer right-justified in `width` columns (it fits).
void put_integer(char* field, int width, std::int32_t v) {
    // Digits are written from the right end and the rest is blanked. Example: month 3 in width 3
    // gives two blanks, then 3.
    char* p = field + width;
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0 && p > field);
    while (p > field) *--p = ' ';
}

// Ten-thousandths as an 11-column real of 4 decimals.
void put_ten_thousandths(char* field, std::int32_t h) {
    bool negative = h < 0;
    // The magnitude is taken in unsigned arithmetic, where negating the lowest int32 value is
    // defined.
    std::uint32_t a = negative ? 0u - static_cast<std::uint32_t>(h) : static_cast<std::uint32_t>(h);
    char* p = field + 11;
    // Example: -9990000 gives the decimals 0000, the point, then 999 and the sign, which is "
    // -999.0000" in 11 columns.
    for (int i = 0; i < 4; ++i) {
        *--p = static_cast<char>('0' + a % 10);
        a /= 10;
    }
    *--p = '.';
    do {
        *--p = static_cast<char>('0' + a % 10);
        a /= 10;
    } while (a != 0 && p > field);
    if (negative && p > field) *--p = '-';
    while (p > field) *--p = ' ';
}

}  // namespace

void format_daily_line(char* out, const day_values& d) {
    // The 19 columns are an 11-column 0.0000, a 5-column 0 and a 3-column 0; one copy follows each
    // temperature.
    static const char unused_group[] = "     0.0000    0  0";  // the second value and the two integers
    put_integer(out, 4, d.year);
    put_integer(out + 4, 3, d.month);
    put_integer(out + 7, 3, d.day);
    put_ten_thousandths(out + 10, d.tmax);
    std::memcpy(out + 21, unused_group, 19);
    put_ten_thousandths(out + 40, d.tmin);
    std::memcpy(out + 51, unused_group, 19);
    out[70] = '\n';
}

void write_days(core::out_stream& out, const std::vector<day_values>& days) {
    for (const day_values& d : days) {
        // Each line is formatted straight into the space the stream reserves, and only then
        // committed with advance.
        format_daily_line(out.reserve(daily_line_size), d);
        out.advance(daily_line_size);
    }
}

}  // namespace ghcn
