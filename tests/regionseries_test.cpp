// regionseries: the series and the station report against a deliberately
// simple second implementation on generated stations, stations made of one
// signal and an offset each, small cases worked out by hand, every refused
// input, and the real stations of New York and four more states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "region_reference.hpp"
#include "support.hpp"

using region_reference::file;
using region_reference::line;
using test_support::daily_line;
using test_support::lines_of;
using test_support::program;
using test_support::read_file;
using test_support::run;
using test_support::run_result;
using test_support::scratch_dir;
using test_support::write_file;

namespace {

const std::string source_dir = SUITE_SOURCE_DIR;
const std::string shared_raw = source_dir + "/../shared/data/raw";
constexpr double none = -999.0;

struct region_run {
    run_result result;
    std::string report;  // the station report, when the run wrote one
};

// Runs regionseries on `files` (written as f1.dly, f2.dly, ...) with `args`
// and a station report.
region_run run_region(const std::vector<file>& files, std::vector<std::string> args) {
    test_support::run_options o;
    o.cwd = scratch_dir();
    args.push_back("--stations=report.txt");
    for (std::size_t f = 0; f < files.size(); ++f) {
        std::string name = "f" + std::to_string(f + 1) + ".dly";
        write_file(o.cwd + "/" + name, region_reference::dly_text(files[f]));
        args.push_back(name);
    }
    region_run r{run(program("regionseries"), args, "", o), ""};
    if (test_support::file_exists(o.cwd + "/report.txt")) r.report = read_file(o.cwd + "/report.txt");
    return r;
}

// A station's lines of both elements for every month from `from` to `to`
// (year, month), values from `value(year, month, day, element)`, -9999 for
// none.
template <typename Value>
std::vector<line> station(const std::string& id, std::pair<int, int> from, std::pair<int, int> to, Value value) {
    std::vector<line> out;
    for (int y = from.first; y <= to.first; ++y)
        for (int m = y == from.first ? from.second : 1; m <= (y == to.first ? to.second : 12); ++m)
            for (int e = 0; e < 2; ++e) {
                line l{id, y, m, e, {}, {}};
                for (int d = 1; d <= 31; ++d) {
                    l.value[d - 1] = d <= region_reference::month_days(y, m) ? value(y, m, d, e) : -9999;
                    l.quality[d - 1] = ' ';
                }
                out.push_back(l);
            }
    return out;
}

std::vector<line> joined(std::vector<std::vector<line>> parts) {
    std::vector<line> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The output line of a date, or "" when there is none.
std::string day_line(const std::string& out, int y, int m, int d) {
    std::string key = daily_line(y, m, d, 0, 0).substr(0, 10);
    for (const std::string& l : lines_of(out))
        if (l.compare(0, 10, key) == 0) return l + "\n";
    return "";
}

// The report line of a station and element, cut to its words.
std::vector<std::string> report_row(const std::string& report, const std::string& id, const std::string& element) {
    for (const std::string& l : lines_of(report)) {
        if (l.compare(0, id.size(), id) != 0 || l.find(element) != 12) continue;
        std::vector<std::string> words;
        std::size_t at = 0;
        while ((at = l.find_first_not_of(' ', at)) != std::string::npos) {
            std::size_t end = l.find(' ', at);
            words.push_back(l.substr(at, end - at));
            at = end == std::string::npos ? l.size() : end;
        }
        return words;
    }
    return {};
}

// Generated stations: a seasonal cycle, an offset per station, noise, gaps
// of every length, a few flagged values, lines in any order, and some
// stations given again in a later file with other values.
std::vector<file> generate(std::mt19937& gen) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
    int stations = pick(1, 6), files = std::min(stations, pick(1, 3));
    std::vector<file> out(static_cast<std::size_t>(files));
    for (int s = 0; s < stations; ++s) {
        std::string id = "USC00" + std::to_string(300000 + 1000 * s + pick(0, 999));
        int first = pick(1947, 1950), last = pick(1951, 1954);
        int offset = pick(-300, 300), gaps = pick(0, 12), flags = pick(0, 3);
        int gap_left = 0;
        std::vector<line> lines = station(id, {first, pick(1, 12)}, {last, pick(1, 12)}, [&](int, int m, int d, int e) {
            if (gap_left > 0 || pick(0, 999) < gaps) {
                gap_left = gap_left > 0 ? gap_left - 1 : pick(0, 25);
                return -9999;
            }
            double season = -std::cos((m * 30 + d) * 2 * 3.14159265 / 366);
            return offset + static_cast<int>(150 * season) + pick(-60, 60) - 100 * e;
        });
        for (line& l : lines)
            for (char& q : l.quality)
                if (pick(0, 999) < flags) q = "IGS"[pick(0, 2)];
        if (pick(0, 3) == 0) std::shuffle(lines.begin(), lines.end(), gen);
        std::size_t f = static_cast<std::size_t>(s % files);
        out[f].insert(out[f].end(), lines.begin(), lines.end());
        if (files > 1 && pick(0, 4) == 0) {
            // Part of the record again, later and with other values: it
            // only fills the days the first file lacks.
            std::size_t g = static_cast<std::size_t>(pick(static_cast<int>(f) + 1, files)) % out.size();
            if (g == f) continue;
            for (line l : lines)
                if (pick(0, 2) == 0) {
                    for (int& v : l.value)
                        if (v != -9999) v += 7;
                    out[g].push_back(l);
                }
        }
    }
    return out;
}

}  // namespace

TEST(RegionSeries, SameBytesAsTheSimpleImplementation) {
    std::mt19937 gen(18);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
    int accepted = 0;
    for (int round = 0; round < 60; ++round) {
        std::vector<file> files = generate(gen);
        region_reference::options o;
        std::vector<std::string> args;
        o.base_first = pick(0, 5) == 0 ? pick(1946, 1952) : 1950;
        o.base_last = o.base_first + pick(0, 2);
        args.push_back("--base=" + std::to_string(o.base_first) + "-" + std::to_string(o.base_last));
        o.min_stations = pick(1, 4);
        args.insert(args.end(), {"--min-stations", std::to_string(o.min_stations)});
        if ((o.keep_flagged = pick(0, 1))) args.push_back("--keep-flagged");
        if ((o.keep_lone = pick(0, 1))) args.push_back("--keep-lone");
        if ((o.anomalies = pick(0, 2) == 0)) args.push_back("--anomalies");
        if (pick(0, 3) == 0) {
            o.to_year = 1951, o.to_month = pick(1, 12), o.to_day = pick(1, 28);
            char to[16];
            std::snprintf(to, sizeof to, "%04d-%02d-%02d", o.to_year, o.to_month, o.to_day);
            args.insert(args.end(), {"--to", to});
        }
        region_reference::result want = region_reference::build(files, o);
        region_run got = run_region(files, args);
        std::string what = "round " + std::to_string(round) + " " + ::testing::PrintToString(args);
        if (!want.error.empty()) {
            EXPECT_EQ(got.result.status, 1) << what;
            EXPECT_EQ(got.result.out, "") << what;
            EXPECT_EQ(got.result.err, "regionseries: " + want.error + "\n") << what;
            continue;
        }
        ++accepted;
        ASSERT_EQ(got.result.status, 0) << what << " " << got.result.err;
        EXPECT_TRUE(got.result.out == want.series) << what;
        EXPECT_EQ(got.report, want.report) << what;
    }
    EXPECT_GT(accepted, 30);  // most rounds build a series
}

TEST(RegionSeries, StationsOfOneSignalGiveItsAnomalyHoweverTheyOpenAndClose) {
    // Every station is one regional signal plus its own offset, without
    // noise, and reports the whole base period; they open and close at
    // other times. The region's anomaly is the signal's anomaly on every
    // day, and its value the signal plus the mean offset (-20 tenths),
    // exactly; a plain average of the stations that report jumps when one
    // opens or closes.
    auto signal = [](int y, int m, int d, int e) {
        int t = (y - 1940) * 372 + m * 31 + d;
        return static_cast<int>(120 * std::sin(t * 0.0172)) + (t * 7919 % 61) - 30 - 90 * e;
    };
    struct { const char* id; int offset; std::pair<int, int> from, to; } sites[] = {
        {"USC00000001", -50, {1940, 1}, {1990, 12}}, {"USC00000002", 0, {1945, 7}, {1985, 3}},
        {"USC00000003", 30, {1950, 1}, {1981, 6}},   {"USC00000004", 120, {1951, 1}, {1990, 12}},
        {"USC00000005", -200, {1938, 5}, {1980, 12}},
    };
    std::vector<file> files(1);
    std::map<std::string, int> offset_of;
    for (const auto& s : sites) {
        int offset = s.offset;
        auto lines = station(s.id, s.from, s.to, [&](int y, int m, int d, int e) { return signal(y, m, d, e) + offset; });
        files[0].insert(files[0].end(), lines.begin(), lines.end());
        offset_of[s.id] = s.offset;
    }
    file alone = station("USC00000000", {1938, 5}, {1990, 12}, signal);

    region_run anomaly = run_region(files, {"--anomalies", "--min-stations", "1"});
    region_run signal_anomaly = run_region({alone}, {"--anomalies", "--min-stations", "1"});
    ASSERT_EQ(anomaly.result.status, 0) << anomaly.result.err;
    EXPECT_TRUE(anomaly.result.out == signal_anomaly.result.out);

    // One station alone gives its values back, as ghcnimport converts them.
    region_run one = run_region({alone}, {"--min-stations", "1"});
    ASSERT_EQ(one.result.status, 0) << one.result.err;
    EXPECT_TRUE(one.result.out == run(program("ghcnimport"), {}, region_reference::dly_text(alone)).out);

    region_run value = run_region(files, {"--min-stations", "1"});
    ASSERT_EQ(value.result.status, 0) << value.result.err;
    std::vector<std::string> got = lines_of(value.result.out);
    ASSERT_EQ(got.size(), lines_of(anomaly.result.out).size());
    std::size_t i = 0;
    for (int y = 1938; y <= 1990; ++y)
        for (int m = y == 1938 ? 5 : 1; m <= 12; ++m)
            for (int d = 1; d <= region_reference::month_days(y, m); ++d, ++i) {
                std::string want = daily_line(y, m, d, (signal(y, m, d, 0) - 20) * 0.18 + 32,
                                              (signal(y, m, d, 1) - 20) * 0.18 + 32);
                ASSERT_EQ(got[i] + "\n", want);
            }

    // Station 5 (-200) closes after 1980-12-31: the plain average of the
    // reporting stations' TMAX rises by 45 tenths more than the signal (the
    // mean offset goes from -20 to 25), the region's value by just the
    // signal's step.
    auto plain = [&](int y, int m, int d) {
        double sum = 0;
        int n = 0;
        for (const auto& s : sites)
            if (std::make_pair(y, m) >= s.from && std::make_pair(y, m) <= s.to) sum += signal(y, m, d, 0) + s.offset, ++n;
        return sum / n;
    };
    double signal_step = signal(1981, 1, 1, 0) - signal(1980, 12, 31, 0);
    EXPECT_NEAR(plain(1981, 1, 1) - plain(1980, 12, 31), signal_step + 45, 1e-9);
    auto tmax = [&](int y, int m, int d) { return std::stod(day_line(value.result.out, y, m, d).substr(10, 11)); };
    EXPECT_NEAR(tmax(1981, 1, 1) - tmax(1980, 12, 31), signal_step * 0.18, 1e-9);
}

TEST(RegionSeries, NormalsWorkedOutByHand) {
    // The window of 1 January reaches back to 17 December (days 352-366):
    // TMAX 100 on 17-31 December 1950 and 0 on every other day of the base
    // year gives day 1 the normal 1500/31 tenths, 4838710 millionths of a
    // degree C; TMIN is 0 throughout.
    file year_end = station("USC00000001", {1950, 1}, {1951, 1}, [](int y, int m, int d, int e) {
        return e == 0 && y == 1950 && m == 12 && d >= 17 ? 100 : 0;
    });
    region_run r = run_region({year_end}, {"--base", "1950-1950", "--min-stations", "1", "--anomalies"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    struct { int y, m, d; double tmax; } cases[] = {
        {1950, 1, 1, -8.7097},    // 0 - 48.38710 tenths = -8.709678 F
        {1951, 1, 1, -8.7097},
        {1950, 12, 31, 9.2903},   // day 366: 16 December (351) to 15 January; 100 - 48.38710
        {1950, 12, 1, 0.0},       // day 336: 16 November to 16 December, all 0
        {1950, 12, 2, -0.5806},   // day 337 reaches 17 December: 0 - 100/31 = -3.225806 tenths
    };
    for (const auto& c : cases) EXPECT_EQ(day_line(r.result.out, c.y, c.m, c.d), daily_line(c.y, c.m, c.d, c.tmax, 0.0));

    // Days are numbered as in a leap year in every year: 310 on 29 February
    // 1952 (day 60) and 0 on every other day of the base year give the
    // windows of days 45 to 75 the normal 10 tenths. 28 February and
    // 1 March 1953 (days 59 and 61) lie within, 16 March (day 76) does not.
    file leap_day = station("USC00000002", {1952, 1}, {1953, 3}, [](int y, int m, int d, int e) {
        return e == 0 && y == 1952 && m == 2 && d == 29 ? 310 : 0;
    });
    region_run l = run_region({leap_day}, {"--base", "1952-1952", "--min-stations", "1", "--anomalies"});
    ASSERT_EQ(l.result.status, 0) << l.result.err;
    EXPECT_EQ(day_line(l.result.out, 1952, 2, 29), daily_line(1952, 2, 29, 54.0, 0.0));  // 300 tenths
    EXPECT_EQ(day_line(l.result.out, 1953, 2, 28), daily_line(1953, 2, 28, -1.8, 0.0));
    EXPECT_EQ(day_line(l.result.out, 1953, 3, 1), daily_line(1953, 3, 1, -1.8, 0.0));
    EXPECT_EQ(day_line(l.result.out, 1953, 3, 15), daily_line(1953, 3, 15, -1.8, 0.0));  // day 75
    EXPECT_EQ(day_line(l.result.out, 1953, 3, 16), daily_line(1953, 3, 16, 0.0, 0.0));
    EXPECT_EQ(day_line(l.result.out, 1953, 2, 29), "");
    EXPECT_EQ(lines_of(l.result.out).size(), 366u + 31 + 28 + 31);

    // A gap of 21 days in the base year leaves a window 10 values: a
    // normal; a gap of 22 leaves 9: none, and that station is left out of
    // the element, named so in the report, and changes nothing.
    auto with_gap = [](int length) {
        return [length](int y, int m, int d, int) { return y == 1950 && m == 7 && d <= length ? -9999 : 10 * d; };
    };
    file gaps = joined({station("USC00000021", {1950, 1}, {1951, 12}, with_gap(21)),
                        station("USC00000022", {1950, 1}, {1951, 12}, with_gap(22))});
    region_run g = run_region({gaps}, {"--base", "1950-1950", "--min-stations", "1"});
    ASSERT_EQ(g.result.status, 0) << g.result.err;
    std::vector<std::string> kept = report_row(g.report, "USC00000021", "TMAX");
    kept.pop_back();  // the mean normal
    EXPECT_EQ(kept, (std::vector<std::string>{"USC00000021", "TMAX", "709", "709", "yes"}));
    EXPECT_EQ(report_row(g.report, "USC00000022", "TMAX"),
              (std::vector<std::string>{"USC00000022", "TMAX", "708", "0", "no", "-"}));
    region_run g21 = run_region({station("USC00000021", {1950, 1}, {1951, 12}, with_gap(21))},
                                {"--base", "1950-1950", "--min-stations", "1"});
    EXPECT_TRUE(g.result.out == g21.result.out);
}

TEST(RegionSeries, MinStationsLoneDaysAndFlaggedValues) {
    // Four stations, every base day TMAX 100 and TMIN 0, so each normal is
    // 100 and 0 and the region's value is the mean of the reporting values.
    // 1951-01-01: all four report 110 and 10.
    // 1951-01-02: three report 120 and 20, one nothing.
    // 1951-01-03: four TMAX 130, three TMIN 30.
    // 1951-01-04: four report 140 and 40, but station 4's TMAX is 500 with
    //             a quality flag.
    file f;
    for (int s = 1; s <= 4; ++s) {
        auto lines = station("USC0000000" + std::to_string(s), {1950, 1}, {1951, 1}, [s](int y, int, int d, int e) {
            if (y == 1950) return e == 0 ? 100 : 0;
            if (d > 4 || (d == 2 && s == 4) || (d == 3 && s == 4 && e == 1)) return -9999;
            return d == 4 && s == 4 && e == 0 ? 500 : 100 + 10 * d - 100 * e;
        });
        if (s == 4) lines.end()[-2].quality[3] = 'I';  // its 1951-01 TMAX line
        f.insert(f.end(), lines.begin(), lines.end());
    }
    // Hand-worked: 110 tenths is 51.8 F, 10 is 33.8, 120 53.6, 20 35.6, 130
    // 55.4, 140 57.2, 40 39.2; with the flagged 500: (140 x 3 + 500) / 4 =
    // 230 tenths, 73.4 F.
    struct {
        std::vector<std::string> args;
        std::vector<std::string> days;  // 1 to 4 January 1951; "" for no line
    } cases[] = {
        {{"--min-stations", "3"},
         {daily_line(1951, 1, 1, 51.8, 33.8), daily_line(1951, 1, 2, 53.6, 35.6), daily_line(1951, 1, 3, 55.4, 37.4),
          daily_line(1951, 1, 4, 57.2, 39.2)}},
        {{"--min-stations", "4"},
         {daily_line(1951, 1, 1, 51.8, 33.8), "", "", ""}},
        {{"--min-stations", "4", "--keep-lone"},
         {daily_line(1951, 1, 1, 51.8, 33.8), daily_line(1951, 1, 2, none, none), daily_line(1951, 1, 3, 55.4, none),
          daily_line(1951, 1, 4, none, 39.2)}},
        {{"--min-stations", "4", "--keep-flagged"},
         {daily_line(1951, 1, 1, 51.8, 33.8), daily_line(1951, 1, 2, none, none), daily_line(1951, 1, 3, none, none),
          daily_line(1951, 1, 4, 73.4, 39.2)}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--base", "1950-1950"});
        region_run r = run_region({f}, args);
        ASSERT_EQ(r.result.status, 0) << r.result.err;
        for (int d = 1; d <= 4; ++d)
            EXPECT_EQ(day_line(r.result.out, 1951, 1, d), c.days[static_cast<std::size_t>(d - 1)])
                << ::testing::PrintToString(c.args) << " day " << d;
    }
    // The flagged value is read, used only when kept.
    region_run strict = run_region({f}, {"--base", "1950-1950", "--min-stations", "3"});
    EXPECT_EQ(report_row(strict.report, "USC00000004", "TMAX")[2], "368");  // 1950, and days 1, 3 and 4
    EXPECT_EQ(report_row(strict.report, "USC00000004", "TMAX")[3], "367");  // not day 4
}

TEST(RegionSeries, BadInputAndOptionsAreRefused) {
    file half_year = station("USC00000001", {1951, 1}, {1951, 6}, [](int, int, int d, int) { return d; });
    file four;
    for (int s = 1; s <= 4; ++s) {
        auto lines = station("USC0000000" + std::to_string(s), {1950, 1}, {1951, 12}, [](int, int, int d, int) { return d; });
        four.insert(four.end(), lines.begin(), lines.end());
    }
    std::string bad_line = region_reference::dly_text(half_year[0]).substr(0, 100) + "\n";
    struct {
        std::vector<std::string> args;
        std::string text;  // the file's text
        std::string message;
    } cases[] = {
        {{"--base", "1951"}, "", "option --base: malformed period '1951', not FIRST-LAST (1951-1980)"},
        {{"--base=1951-80"}, "", "option --base: malformed period '1951-80', not FIRST-LAST (1951-1980)"},
        {{"--base", "1951-1950"}, "", "option --base: period '1951-1950' ends before it begins"},
        {{"--base"}, "", "option --base needs a period FIRST-LAST"},
        {{"--base", "1890-1950"}, "", "base period 1890-1950 outside the data's years, 1895-1951"},
        {{"--base", "1951-1952"}, "", "base period 1951-1952 outside the data's years, 1895-1951"},
        {{"--min-stations", "0"}, "", "option --min-stations: '0' is not a positive whole number"},
        {{"--min-stations=-1"}, "", "option --min-stations: '-1' is not a positive whole number"},
        {{"--min-stations", "1.5"}, "", "option --min-stations: '1.5' is not a positive whole number"},
        {{"--min-stations", "9999999999"}, "", "option --min-stations: '9999999999' is not a positive whole number"},
        {{"--min-stations"}, "", "option --min-stations needs a number of stations"},
        {{"--anomaly"}, "", "unknown option '--anomaly' (see regionseries --help)"},
        {{"--stations"}, "", "option --stations needs a file name"},
        {{"--stations", "no/such/dir/report.txt"}, "", "cannot create no/such/dir/report.txt: No such file or directory"},
        {{"--to", "1951-02-29"}, "", "option --to: no such date '1951-02-29'"},
        {{}, bad_line, "in.dly, line 1, columns 1-100: 100 columns, not the 269 of a .dly line '" +
                           bad_line.substr(0, 80) + "...'"},
        {{}, "USC00000001,18900101,TMAX,100,,,0,\n", "no TMAX or TMIN value from 1895 on"},
        {{"--base", "1951-1951"}, region_reference::dly_text(half_year),
         "no station has a normal for TMAX: none has 10 values in every 31-day window of 1951-1951"},
        {{"--base", "1950-1950", "--min-stations", "5"}, "",
         "no day to write: on no day do 5 or more stations with a normal report both TMAX and TMIN"},
        {{"--base", "1950-1950", "--to", "1894-12-31"}, "",
         "no day to write: on no day do 3 or more stations with a normal report both TMAX and TMIN"},
    };
    for (const auto& c : cases) {
        test_support::run_options o;
        o.cwd = scratch_dir();
        write_file(o.cwd + "/in.dly", c.text.empty() ? region_reference::dly_text(four) : c.text);
        write_file(o.cwd + "/report.txt", "OLD\n");
        std::vector<std::string> args = c.args;
        if (c.args.empty() || c.args[0] != "--stations") args.push_back("--stations=report.txt");
        args.push_back("in.dly");
        if (c.args.size() == 1 && (c.args[0] == "--base" || c.args[0] == "--min-stations" || c.args[0] == "--stations"))
            args = c.args;  // the option's value is missing: the option ends the line
        run_result r = run(program("regionseries"), args, "", o);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_EQ(r.out, "") << c.message;
        EXPECT_EQ(r.err, "regionseries: " + c.message + "\n");
        EXPECT_EQ(read_file(o.cwd + "/report.txt"), "OLD\n") << c.message;
        EXPECT_EQ(test_support::list_dir(o.cwd), (std::vector<std::string>{"in.dly", "report.txt"})) << c.message;
    }
}

TEST(RegionSeries, AStationReportWithNoRoomWritesNoSeries) {
    // A file-size limit below the report's size (the report of four
    // stations is over 500 bytes, the series some 50 000): the report fails,
    // and standard output must not have been given any of the series.
    file four;
    for (int s = 1; s <= 4; ++s) {
        auto lines = station("USC0000000" + std::to_string(s), {1950, 1}, {1951, 12}, [](int, int, int d, int) { return d; });
        four.insert(four.end(), lines.begin(), lines.end());
    }
    test_support::run_options o;
    o.cwd = scratch_dir();
    o.file_size_limit = 300;
    write_file(o.cwd + "/in.dly", region_reference::dly_text(four));
    write_file(o.cwd + "/report.txt", "OLD\n");
    run_result r = run(program("regionseries"), {"--base", "1950-1950", "--stations", "report.txt", "in.dly"}, "", o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "regionseries: cannot write report.txt: File too large\n");
    EXPECT_EQ(read_file(o.cwd + "/report.txt"), "OLD\n");
    EXPECT_EQ(test_support::list_dir(o.cwd), (std::vector<std::string>{"in.dly", "report.txt"}));
}

TEST(RegionSeries, OptionsAnywhereStandardInputHelpAndVersion) {
    file f;
    for (int s = 1; s <= 3; ++s) {
        auto lines = station("USC0000000" + std::to_string(s), {1950, 1}, {1951, 2}, [s](int, int m, int d, int e) { return s * 10 + m + d - e * 50; });
        f.insert(f.end(), lines.begin(), lines.end());
    }
    std::string text = region_reference::dly_text(f);
    test_support::run_options o;
    o.cwd = scratch_dir();
    write_file(o.cwd + "/in.dly", text);
    run_result before = run(program("regionseries"), {"--base", "1950-1950", "in.dly"}, "", o);
    ASSERT_EQ(before.status, 0) << before.err;
    EXPECT_EQ(run(program("regionseries"), {"in.dly", "--base=1950-1950"}, "", o).out, before.out);
    EXPECT_EQ(run(program("regionseries"), {"--base=1950-1950"}, text).out, before.out);
    EXPECT_EQ(run(program("regionseries"), {"--base=1950-1950", "-"}, text).out, before.out);
    write_file(o.cwd + "/--anomalies", text);
    EXPECT_EQ(run(program("regionseries"), {"--base=1950-1950", "--", "--anomalies"}, "", o).out, before.out);

    run_result help = run(program("regionseries"), {"--min-stations", "2", "--help"}, "");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: regionseries [OPTIONS] [FILE...] > SERIES\n", 0), 0u);
    EXPECT_NE(help.out.find("  --base FIRST-LAST"), std::string::npos);
    EXPECT_EQ(run(program("regionseries"), {"--version"}, "").out.rfind("regionseries (window-ranks) ", 0), 0u);
}

namespace {

// The daily mean of TMAX and TMIN of a series's lines, by date, where both
// are present.
std::map<std::tuple<int, int, int>, double> daily_means(const std::string& series) {
    std::map<std::tuple<int, int, int>, double> out;
    for (const std::string& l : lines_of(series)) {
        double tmax = std::stod(l.substr(10, 11)), tmin = std::stod(l.substr(40, 11));
        if (tmax > -998 && tmin > -998)
            out[{std::stoi(l.substr(0, 4)), std::stoi(l.substr(4, 3)), std::stoi(l.substr(7, 3))}] = (tmax + tmin) / 2;
    }
    return out;
}

}  // namespace

TEST(RegionSeries, NewYorkHalvesAgree) {
    // The 50 New York stations in two halves, odd and even lines of
    // stations.tsv: their daily anomalies correlate and their annual means
    // stay close in every year 1895-2024.
    std::string dir = shared_raw + "/ny_hcn";
    if (!test_support::file_exists(dir + "/stations.tsv")) GTEST_SKIP() << "no " << dir << ": skipped";
    std::vector<std::string> half[2];
    std::vector<std::string> rows = lines_of(read_file(dir + "/stations.tsv"));
    for (std::size_t i = 1; i < rows.size(); ++i)
        half[(i - 1) % 2].push_back(dir + "/" + rows[i].substr(0, rows[i].find('\t')) + ".dly");
    ASSERT_EQ(half[0].size() + half[1].size(), 50u);
    std::map<std::tuple<int, int, int>, double> mean[2];
    for (int h = 0; h < 2; ++h) {
        std::vector<std::string> args = {"--anomalies", "--to", "2024-12-31"};
        args.insert(args.end(), half[h].begin(), half[h].end());
        run_result r = run(program("regionseries"), args, "");
        ASSERT_EQ(r.status, 0) << r.err;
        mean[h] = daily_means(r.out);
    }
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, n = 0;
    std::map<int, std::pair<double, int>> annual[2];
    for (const auto& [when, x] : mean[0]) {
        auto other = mean[1].find(when);
        if (other == mean[1].end()) continue;
        double y = other->second;
        sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y, ++n;
        for (int h = 0; h < 2; ++h) {
            auto& a = annual[h][std::get<0>(when)];
            a.first += h == 0 ? x : y;
            ++a.second;
        }
    }
    double r = (n * sxy - sx * sy) / std::sqrt((n * sxx - sx * sx) * (n * syy - sy * sy));
    int worst_year = 0;
    double worst = 0;
    for (const auto& [year, a] : annual[0]) {
        double d = std::fabs(a.first / a.second - annual[1][year].first / annual[1][year].second);
        if (d > worst) worst = d, worst_year = year;
    }
    ASSERT_EQ(annual[0].begin()->first, 1895);
    ASSERT_EQ(annual[0].rbegin()->first, 2024);
    std::printf("New York halves, 1895-2024: %.0f days, correlation %.4f, largest annual difference %.3f F in %d\n", n, r,
                worst, worst_year);
    EXPECT_GT(r, 0.95);
    EXPECT_LT(worst, 1.5);
}

TEST(RegionSeries, ShippedNewYorkFilesAndFourMoreStates) {
    // The gzipped New York files in data/ give the series of the raw files;
    // the USHCN stations of four more states, gzipped, each build a series
    // from 1895 into 2025 with every date once, in order.
    std::string raw = shared_raw + "/ny_hcn";
    if (!test_support::file_exists(raw)) GTEST_SKIP() << "no " << raw << ": skipped";
    std::vector<std::string> raw_files, shipped;
    for (const std::string& name : test_support::list_dir(raw))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dly") == 0) {
            raw_files.push_back(raw + "/" + name);
            shipped.push_back(source_dir + "/data/ny_hcn/" + name + ".gz");
        }
    ASSERT_EQ(shipped.size(), 50u);
    run_result a = run(program("regionseries"), raw_files, ""), b = run(program("regionseries"), shipped, "");
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_TRUE(a.out == b.out) << b.err;
    // The quick start's last-day report, on the series to 2020.
    shipped.insert(shipped.begin(), {"--to", "2020-12-31"});
    run_result now = run(program("nowreport"), {}, run(program("regionseries"), shipped, "").out);
    EXPECT_EQ(now.status, 0) << now.err;
    EXPECT_EQ(lines_of(now.out).size(), 19u);
    EXPECT_EQ(now.out.find("NaN"), std::string::npos);

    for (const char* state : {"GA", "MN", "TX", "WA"}) {
        std::string dir = shared_raw + "/ushcn/" + state;
        std::vector<std::string> files;
        for (const std::string& name : test_support::list_dir(dir))
            if (name.size() > 7 && name.compare(name.size() - 7, 7, ".dly.gz") == 0) files.push_back(dir + "/" + name);
        run_result r = run(program("regionseries"), files, "");
        ASSERT_EQ(r.status, 0) << state << ": " << r.err;
        std::vector<std::string> lines = lines_of(r.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front().substr(0, 4), "1895") << state;
        EXPECT_EQ(lines.back().substr(0, 4), "2025") << state;
        for (std::size_t i = 1; i < lines.size(); ++i) ASSERT_LT(lines[i - 1].substr(0, 10), lines[i].substr(0, 10));
        std::printf("%s: %zu stations, %s to %s, %zu days\n", state, files.size(), lines.front().substr(0, 10).c_str(),
                    lines.back().substr(0, 10).c_str(), lines.size());
    }
}
