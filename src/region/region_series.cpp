/*
 * Builds a region's daily TMAX and TMIN values from station records. station_records joins the
 * reader's sources by id into one record per station. build_region_series then works out each
 * station's day normals over the base period, adds the stations' anomalies into one block per
 * month, and marks which days are written by station count and the lone-element rule. It then
 * emits every day from the first written to the last, and tallies what each station gave for
 * write_station_report to print.
 */
#include "region/region_series.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "core/series/calendar.hpp"
#include "core/base/failure.hpp"
#include "core/base/options.hpp"

namespace region {

namespace {

// Index 0 is TMAX and 1 is TMIN, matching every e loop and the report's element column.
constexpr const char* element_names[2] = {"TMAX", "TMIN"};
// The region's value in ten-thousandths of a degree F is millionths of a
// degree C x 18 / 1000, plus 32 F.
constexpr std::int64_t f_scale_numerator = 18, f_scale_denominator = 1000, f_offset = 320000;

// A whole number of at most nine digits (so that it fits 32 bits), or -1.
int small_number(const std::string& text) {
    // Nine digits at most keep 999999999 within int, so the loop cannot overflow; empty text gives
    // -1.
    if (text.empty() || text.size() > 9) return -1;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// q / d rounded to the nearest integer, halves away from zero (d > 0).
__int128 divide_rounded(__int128 q, __int128 d) {
    // Doubling q and adding d before dividing rounds halves away from zero: q=5, d=2 gives 12/4 =
    // 3, q=-5 gives -3, and q=4, d=3 gives 11/6 = 1.
    return q >= 0 ? (2 * q + d) / (2 * d) : -((-2 * q + d) / (2 * d));
}

// Day of the year numbered as in a leap year: 29 February is day 60.
int day_number(int month, int day) { return core::dyearl[static_cast<std::size_t>(month)] + day; }

// A day number brought into 1 to 366, wrapping around the year.
int wrapped(int n) { return n < 1 ? n + 366 : n > 366 ? n - 366 : n; }

// One element's normals of one station, by day number 1 to 366; empty when
// it has none.
using normals = std::vector<std::int64_t>;

// Walks the record's months from January of base_first through December of base_last, since
// months() is ordered by month key, and sums the kept values by leap-year day number.
normals station_normals(const ghcn::joined_record& record, int element, const region_options& options) {
    // 367 slots let day numbers 1 to 366 index directly; slot 0 stays zero.
    std::array<std::int64_t, 367> sum{}, count{};
    const auto& months = record.months();
    for (auto at = months.lower_bound(ghcn::month_key(options.base_first, 1));
         at != months.end() && at->first <= ghcn::month_key(options.base_last, 12); ++at) {
        // A month key is year times 12 plus month minus one, so the remainder gives the month and
        // key / 12 the year.
        int month = at->first % 12 + 1;
        const ghcn::joined_record::month& m = at->second;
        for (int d = 0; d < 31; ++d)
            if (ghcn::kept(m.state[element][d], options.import.keep_flagged)) {
                int n = day_number(month, d + 1);
                sum[n] += m.tenths[element][d];
                ++count[n];
            }
    }
    normals out(367, 0);
    for (int n = 1; n <= 366; ++n) {
        std::int64_t s = 0, c = 0;
        // The 31-day window wraps the year: for n = 1, j = -15 gives wrapped(-14) = 352.
        for (int j = -window_reach; j <= window_reach; ++j) {
            s += sum[wrapped(n + j)];
            c += count[wrapped(n + j)];
        }
        // One thin window is enough to drop the whole normal, so the station is left out of this
        // element entirely.
        if (c < fewest_window_values) return {};
        // Scaling before dividing keeps millionths of a degree: s = 310 tenths over c = 10 values
        // gives 3100000, that is 3.1 C.
        out[n] = static_cast<std::int64_t>(divide_rounded(static_cast<__int128>(s) * normal_scale, c));
    }
    return out;
}

// The sums of one month of the region: by element and day, the anomalies'
// sum and the count of stations that gave one.
struct month_sums {
    // Anomalies are in millionths of a degree C (value times normal_scale minus the day's normal),
    // indexed by element and day minus one.
    std::int64_t anomalies[2][31] = {};
    std::int32_t stations[2][31] = {};
    std::uint32_t written[2] = {0, 0};  // bit d: the element's value of day d + 1 is written
};

}  // namespace

// --anomalies takes no value; take_option_value moves i past a separate value itself. True means
// argv[i] was consumed.
bool take_region_option(int argc, char** argv, int& i, region_options& options) {
    std::string arg = argv[i], value;
    if (arg == "--anomalies") {
        options.anomalies = true;
    } else if (core::take_option_value(argc, argv, i, "--base", "a period FIRST-LAST", value)) {
        std::size_t dash = value.find('-');
        // The dash must be at index 4 and the text nine characters long: "1951-1980" passes, while
        // "1951-80" or "951-1980" gives -1 and fails.
        int first = dash == 4 ? small_number(value.substr(0, 4)) : -1;
        int last = dash == 4 && value.size() == 9 ? small_number(value.substr(5)) : -1;
        if (first < 0 || last < 0)
            throw core::failure("option --base: malformed period " + core::quoted(value) + ", not FIRST-LAST (1951-1980)");
        if (first > last) throw core::failure("option --base: period " + core::quoted(value) + " ends before it begins");
        options.base_first = first;
        options.base_last = last;
    } else if (core::take_option_value(argc, argv, i, "--min-stations", "a number of stations", value)) {
        int n = small_number(value);
        // small_number's -1 for non-digits and a zero count both fall under n < 1.
        if (n < 1) throw core::failure("option --min-stations: " + core::quoted(value) + " is not a positive whole number");
        options.min_stations = n;
    } else {
        return false;
    }
    return true;
}

// The reader reports values by source index. A source it has not yet mapped triggers
// add_new_sources first, so records_ has the slot before add is called.
station_records::station_records()
    : reader_([this](const ghcn::month_values& v) {
          if (v.source >= station_of_source_.size()) add_new_sources();
          records_[station_of_source_[v.source]].add(v);
      }) {}

// A new source whose id is already known reuses that station's index, so one station spread over
// several files joins into one record in order of first appearance.
void station_records::add_new_sources() {
    const std::vector<std::string>& sources = reader_.sources();
    for (std::size_t s = station_of_source_.size(); s < sources.size(); ++s) {
        auto [at, added] = index_.try_emplace(sources[s], static_cast<std::uint32_t>(ids_.size()));
        if (added) {
            ids_.push_back(sources[s]);
            records_.emplace_back();
        }
        station_of_source_.push_back(at->second);
    }
}

// Mapping after the read also registers sources that never delivered a value, so ids() covers
// every source.
void station_records::read(core::line_reader& input) {
    reader_.read(input);
    add_new_sources();
}

void station_records::read_file(const std::string& name) {
    reader_.read_file(name);
    add_new_sources();
}

region_series build_region_series(const station_records& stations, const region_options& options) {
    const std::vector<ghcn::joined_record>& records = stations.records();
    const std::size_t count = records.size();
    const bool keep_flagged = options.import.keep_flagged;

    // The base period must lie within the data.
    std::int32_t last_key = -1;
    // last_key is the latest month any station holds; last_year, derived from it, bounds the base
    // period.
    for (const ghcn::joined_record& r : records)
        if (!r.months().empty()) last_key = std::max(last_key, r.months().rbegin()->first);
    if (last_key < 0) throw core::failure("no TMAX or TMIN value from 1895 on");
    int last_year = last_key / 12;
    if (options.base_first < core::first_year || options.base_last > last_year)
        throw core::failure("base period " + std::to_string(options.base_first) + "-" +
                            std::to_string(options.base_last) + " outside the data's years, 1895-" +
                            std::to_string(last_year));

    region_series out;
    std::vector<normals> normal[2];
    std::int64_t kept_stations[2] = {0, 0};
    std::vector<std::int64_t> region_normal[2];
    // For each element, K (kept_stations) counts the stations with a normal, and region_normal
    // sums their normals by day number, giving B.
    for (int e = 0; e < 2; ++e) {
        normal[e].resize(count);
        region_normal[e].assign(367, 0);
        for (std::size_t s = 0; s < count; ++s) {
            normal[e][s] = station_normals(records[s], e, options);
            if (normal[e][s].empty()) continue;
            ++kept_stations[e];
            for (int n = 1; n <= 366; ++n) region_normal[e][n] += normal[e][s][n];
        }
        if (kept_stations[e] == 0)
            throw core::failure(std::string("no station has a normal for ") + element_names[e] + ": none has " +
                                std::to_string(fewest_window_values) + " values in every 31-day window of " +
                                std::to_string(options.base_first) + "-" + std::to_string(options.base_last));
    }

    // The region's sums, a block for each month that a station with a
    // normal reports, from 1895 to the last date written.
    const std::int32_t first_key = ghcn::month_key(core::first_year, 1);
    // Blocks stop at the earlier of the data's last month and --to's month. block_of maps a
    // month's offset from January 1895 to its block, -1 for none.
    const std::int32_t to_key = ghcn::month_key(options.import.to.year, options.import.to.month);
    const std::int32_t end_key = std::min(last_key, to_key);
    std::vector<std::int32_t> block_of(end_key >= first_key ? static_cast<std::size_t>(end_key - first_key + 1) : 0, -1);
    std::vector<month_sums> blocks;
    for (int e = 0; e < 2; ++e)
        for (std::size_t s = 0; s < count; ++s) {
            if (normal[e][s].empty()) continue;
            const normals& n = normal[e][s];
            // Months are in key order, so the first month past end_key ends the scan.
            for (const auto& [key, m] : records[s].months()) {
                if (key > end_key) break;
                std::int32_t& b = block_of[static_cast<std::size_t>(key - first_key)];
                if (b < 0) {
                    b = static_cast<std::int32_t>(blocks.size());
                    blocks.emplace_back();
                }
                month_sums& sums = blocks[static_cast<std::size_t>(b)];
                int month = key % 12 + 1;
                for (int d = 0; d < 31; ++d)
                    if (ghcn::kept(m.state[e][d], keep_flagged)) {
                        // A value of 250 tenths against a normal of 24000000 adds 25000000 -
                        // 24000000 = 1000000, that is +1.0 C.
                        sums.anomalies[e][d] += m.tenths[e][d] * normal_scale - n[day_number(month, d + 1)];
                        ++sums.stations[e][d];
                    }
            }
        }

    // Which values are written: enough stations, the day rule, the last date.
    const core::date& to = options.import.to;
    std::int32_t first_written = -1, last_written = -1;  // month keys
    for (std::size_t i = 0; i < block_of.size(); ++i) {
        if (block_of[i] < 0) continue;
        month_sums& sums = blocks[static_cast<std::size_t>(block_of[i])];
        std::int32_t key = first_key + static_cast<std::int32_t>(i);
        // In --to's month only the days up to to.day are considered, so nothing after that date is
        // written.
        int last_day = key == to_key ? to.day : 31;
        for (int d = 0; d < last_day; ++d) {
            bool has[2];
            for (int e = 0; e < 2; ++e) has[e] = sums.stations[e][d] >= options.min_stations;
            // Unless --keep-lone is given, a day on which only one element reaches min_stations is
            // dropped for both.
            if (!options.import.keep_lone && has[0] != has[1]) has[0] = has[1] = false;
            for (int e = 0; e < 2; ++e)
                if (has[e]) sums.written[e] |= 1u << d;
        }
        // Keys rise with i, so the first block with a written day sets first_written and the last
        // sets last_written.
        if (sums.written[0] | sums.written[1]) {
            if (first_written < 0) first_written = key;
            last_written = key;
        }
    }
    if (first_written < 0)
        throw core::failure("no day to write: on no day do " + std::to_string(options.min_stations) +
                            " or more stations with a normal report " +
                            (options.import.keep_lone ? "TMAX or TMIN" : "both TMAX and TMIN"));

    // Every day from the first written to the last.
    for (std::int32_t key = first_written; key <= last_written; ++key) {
        int year = key / 12, month = key % 12 + 1;
        // Months between first and last written without a block still emit all their days, with
        // both values missing, so the series has no gap in dates.
        std::int32_t b = block_of[static_cast<std::size_t>(key - first_key)];
        const month_sums* sums = b < 0 ? nullptr : &blocks[static_cast<std::size_t>(b)];
        int days = ghcn::days_in_month(year, month);
        int first_day = 1, last_day = days;
        // Bit scans trim the first and last months to their written days. written bits 0b1100 give
        // ctz 2, so day 3, and clz 28, so last day 32 - 28 = 4.
        if (sums && key == first_written) first_day = __builtin_ctz(sums->written[0] | sums->written[1]) + 1;
        if (sums && key == last_written) last_day = 32 - __builtin_clz(sums->written[0] | sums->written[1]);
        for (int day = first_day; day <= last_day; ++day) {
            std::int32_t value[2] = {ghcn::missing_value, ghcn::missing_value};
            for (int e = 0; e < 2 && sums; ++e) {
                if (!(sums->written[e] >> (day - 1) & 1)) continue;
                __int128 a = sums->anomalies[e][day - 1], k = sums->stations[e][day - 1];
                __int128 kk = kept_stations[e], bb = region_normal[e][day_number(month, day)];
                // Example with k=2, A=2000000, K=4, B=80000000: (8000000 + 160000000) x 18 / 8000
                // = 378000, plus 320000 gives 698000, that is 69.8 F. In anomaly mode the same A
                // gives 36000000 / 2000 = 18000, that is 1.8 F.
                value[e] = static_cast<std::int32_t>(
                    options.anomalies
                        ? divide_rounded(a * f_scale_numerator, f_scale_denominator * k)
                        : divide_rounded((a * kk + bb * k) * f_scale_numerator, f_scale_denominator * k * kk) +
                              f_offset);
            }
            // A day is pushed even when both values are missing, keeping the date run unbroken.
            out.days.push_back(ghcn::day_values{year, month, day, value[0], value[1]});
        }
    }

    // What each station gave.
    for (std::size_t s = 0; s < count; ++s)
        for (int e = 0; e < 2; ++e) {
            station_use use;
            use.id = stations.ids()[s];
            use.element = e;
            use.has_normal = !normal[e][s].empty();
            for (int n = 1; use.has_normal && n <= 366; ++n) use.normal_sum += normal[e][s][n];
            for (const auto& [key, m] : records[s].months()) {
                const month_sums* sums = nullptr;
                // Only months up to end_key have a block_of slot, and only stations with a normal
                // could have added to a block.
                if (use.has_normal && key <= end_key) {
                    std::int32_t b = block_of[static_cast<std::size_t>(key - first_key)];
                    if (b >= 0) sums = &blocks[static_cast<std::size_t>(b)];
                }
                for (int d = 0; d < 31; ++d) {
                    // days_read counts every present value, flagged ones included. days_used needs
                    // a kept value on a day written for this element.
                    if (m.state[e][d] == ghcn::absent) continue;
                    ++use.days_read;
                    if (sums && ghcn::kept(m.state[e][d], keep_flagged) && (sums->written[e] >> d & 1)) ++use.days_used;
                }
            }
            out.stations.push_back(use);
        }
    return out;
}

void write_station_report(core::out_stream& out, const std::vector<station_use>& stations) {
    out.write("station     element  days_read  days_used  normal  mean_normal_F\n");
    for (const station_use& s : stations) {
        // The "-" stays when the station has no normal for the element.
        char mean[32] = "-";
        if (s.has_normal) {
            // Hundredths of a degree F of the mean of the 366 day normals.
            std::int64_t h = static_cast<std::int64_t>(
                                 divide_rounded(static_cast<__int128>(s.normal_sum) * 18, 366 * normal_scale)) +
                             3200;
            // Sign and magnitude are printed apart because h = -50 must read -0.50, which h / 100
            // alone would print as 0.
            std::snprintf(mean, sizeof mean, "%s%lld.%02lld", h < 0 ? "-" : "", static_cast<long long>(std::abs(h) / 100),
                          static_cast<long long>(std::abs(h) % 100));
        }
        char line[160];
        // Fixed-width fields line the rows up under the heading's columns.
        std::snprintf(line, sizeof line, "%-11s %-7s %10lld %10lld  %-6s %13s\n", s.id.c_str(),
                      element_names[s.element], static_cast<long long>(s.days_read),
                      static_cast<long long>(s.days_used), s.has_normal ? "yes" : "no", mean);
        out.write(line);
    }
}

}  // namespace region
