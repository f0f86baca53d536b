// --min-coverage through every program that ranks a daily series: small
// hand-checked series (a year with one day in a month, coverage at the
// threshold and one day short, a whole missing year, a place colder than
// 0 F, lone TMAX and TMIN values), every report against the simple second
// implementation of tests/status_reference.hpp on generated gappy series,
// and the three real examples of the README.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "status_reference.hpp"
#include "support.hpp"

using namespace test_support;

namespace {

const std::string shared_data = std::string(SUITE_SOURCE_DIR) + "/../shared/data";

int month_length(int y, int m) {
    static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && reference::leap(y) ? 29 : d[m - 1];
}

// Every day of year y with TMAX = TMIN = v, but the days of year in
// `absent`, which have no line.
std::string year_of(int y, double v, const std::set<int>& absent = {}) {
    std::string s;
    int doy = 0;
    for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= month_length(y, m); ++d)
            if (!absent.count(++doy)) s += daily_line(y, m, d, v, v);
    return s;
}

// A run of one program in a scratch directory, with the files it wrote.
struct outcome {
    run_result r;
    std::string ranks, ts;
};

outcome run_in_scratch(const std::string& prog, const std::vector<std::string>& args, const std::string& input,
                       const std::string& ranks_name = "", const std::string& ts_name = "") {
    std::string dir = scratch_dir();
    outcome o;
    run_options options;
    options.cwd = dir;
    o.r = run(program(prog), args, input, options);
    if (!ranks_name.empty() && file_exists(dir + "/" + ranks_name)) o.ranks = read_file(dir + "/" + ranks_name);
    if (!ts_name.empty() && file_exists(dir + "/" + ts_name)) o.ts = read_file(dir + "/" + ts_name);
    return o;
}

std::string line_of(const std::string& text, std::size_t i) {
    std::vector<std::string> lines = lines_of(text);
    return i < lines.size() ? lines[i] : "(no line " + std::to_string(i) + ")";
}

std::vector<std::string> block(const std::string& ts, const std::string& label) {
    std::vector<std::string> out;
    for (const std::string& l : lines_of(ts))
        if (l.compare(0, 6, label) == 0) out.push_back(l);
    return out;
}

// The options and then the arguments.
std::vector<std::string> with(std::vector<std::string> options, const std::vector<std::string>& args) {
    options.insert(options.end(), args.begin(), args.end());
    return options;
}

// The period-of-record reports, one row per per-day rule.
struct period_report {
    std::string prog, element;  // element for elemreport only
    reference::rule rule;
    std::string stem;
    std::vector<std::string> args(const std::string& y, const std::string& m, const std::string& d) const {
        std::vector<std::string> a{y, m, d};
        if (!element.empty()) a.push_back(element);
        a.push_back("RG");
        return a;
    }
};
const std::vector<period_report> period_reports = {
    {"spanreport", "", reference::rule::span, "RG"},
    {"highreport", "", reference::rule::high, "RG"},
    {"lowreport", "", reference::rule::low, "RG"},
    {"elemreport", "TAVG", reference::rule::elem_tavg, "RG_TAVG"},
    {"elemreport", "TMIN", reference::rule::elem_tmin, "RG_TMIN"},
    {"elemreport", "TMAX", reference::rule::elem_tmax, "RG_TMAX"},
};

outcome run_period(const period_report& p, const std::vector<std::string>& options, const std::string& input,
                   const std::string& y, const std::string& m, const std::string& d) {
    return run_in_scratch(p.prog, with(options, p.args(y, m, d)), input, p.stem + "_ranks", p.stem + "_ts");
}

// The last line of a ranks-all table built with `options` into a scratch
// table directory, and the two lines of cell (j, k).
std::vector<std::string> table_cell(const std::vector<std::string>& options, const std::string& input, int j, int k) {
    std::string dir = scratch_dir();
    run_options o;
    o.env = {{"RANKS_ALL_DIR", dir}};
    run_result r = run(program("fulltable"), with(options, {"RG"}), input, o);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string table = read_file(dir + "/RG_ranks_all.txt");
    std::size_t at = static_cast<std::size_t>(2 * (365 * (j - 1) + (k - 1))) * 1416;
    if (table.size() < at + 2 * 1416) return {};
    return {table.substr(at, 1415), table.substr(at + 1416, 1415)};
}

// A means line or years line of 140 positions: the three header fields,
// the given fields and the filler.
std::string table_line(const std::string& head, const std::vector<std::string>& fields, bool means) {
    std::string line = head;
    for (const std::string& f : fields) line += f;
    for (std::size_t p = fields.size(); p < 140; ++p) line += means ? "   -999.00" : "      -999";
    return line;
}

// 1895 every day 30; 1896 absent; 1897 every day 10 but 25 to 28 January;
// 1898 every day 20 but 25 to 27 January; 1899 only 20 February, 50. The
// 30-day window to 20 February (days 22 to 51) holds 30 days of 1895, none
// of 1896, 26 of 1897 (86.7 %), 27 of 1898 (exactly 90 %) and one of 1899.
std::string gappy_month() {
    return year_of(1895, 30.0) + year_of(1897, 10.0, {25, 26, 27, 28}) + year_of(1898, 20.0, {25, 26, 27}) +
           daily_line(1899, 2, 20, 50.0, 50.0);
}

}  // namespace

// Without the option the single day of 1899 ranks its month the warmest of
// five (and 1896's NaN splits the ranking, so the low is 1895's 30); with
// it 1899 is left out and says so in its own fields, while the other years'
// low and high stand. 27 of 30 days count at 90 %, 26 do not; at 86 % they
// do (2,600 >= 2,580), at 87 % not (2,600 < 2,610).
TEST(MinCoverage, OneDayInAMonthRanksWarmestWithoutTheOptionAndIsLeftOutWithIt) {
    const std::string input = gappy_month();
    struct row {
        std::vector<std::string> options;
        std::string one_month;
    } rows[] = {
        {{}, "Feb 20 1899     1-mon        5     5   83.3   50.00     NaN  30.00  50.00"},
        {{"--min-coverage", "90"}, "Feb 20 1899     1-mon        2     0    NaN     NaN     NaN  20.00  30.00"},
        {{"--min-coverage=87"}, "Feb 20 1899     1-mon        2     0    NaN     NaN     NaN  20.00  30.00"},
        {{"--min-coverage", "86"}, "Feb 20 1899     1-mon        3     0    NaN     NaN     NaN  10.00  30.00"},
        {{"--min-coverage", "3"}, "Feb 20 1899     1-mon        4     4   80.0   50.00   22.50  10.00  50.00"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.options.empty() ? "without" : r.options[0]);
        outcome o = run_in_scratch("nowreport", r.options, input);
        ASSERT_EQ(o.r.status, 0) << o.r.err;
        EXPECT_EQ(line_of(o.r.out, 7), r.one_month);
    }

    outcome span = run_in_scratch("spanreport", {"1899", "2", "20", "RG"}, input, "RG_ranks", "RG_ts");
    outcome span90 = run_in_scratch("spanreport", {"--min-coverage", "90", "1899", "2", "20", "RG"}, input, "RG_ranks",
                                    "RG_ts");
    ASSERT_EQ(span.r.status, 0) << span.r.err;
    ASSERT_EQ(span90.r.status, 0) << span90.r.err;
    // 1896 has the value 0 (no counted day): 0, 10, 20, 30, 50, total 110.
    EXPECT_EQ(line_of(span.ranks, 7), "Feb 20 1899     1-mon        5      5      1   50.00   28.00");
    EXPECT_EQ(line_of(span90.ranks, 7), "Feb 20 1899     1-mon        2  -9999  -9999-9999.00-9999.00");
    EXPECT_EQ(block(span90.ts, " 1-mon"),
              (std::vector<std::string>{" 1-mon    2 1898    20.0000", " 1-mon    1 1895    30.0000"}));

    std::string dir = scratch_dir();
    run_options in_dir;
    in_dir.cwd = dir;
    run_result dated = run(program("datereport"), {"--min-coverage", "90", "1899", "2", "20", "RG"}, input, in_dir);
    ASSERT_EQ(dated.status, 0) << dated.err;
    std::vector<std::string> files = list_dir(dir);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(line_of(read_file(dir + "/" + files[0]), 7), "Feb 20 1899     1-mon        2      0      0     NaN     NaN");
    EXPECT_EQ(block(read_file(dir + "/" + files[1]), " 1-mon"),
              (std::vector<std::string>{" 1-mon    2 1898    20.0000", " 1-mon    1 1895    30.0000"}));

    // The table's cell of the same window: two years, in rank order.
    EXPECT_EQ(table_cell({"--min-coverage", "90"}, input, 22, 30),
              (std::vector<std::string>{table_line("   22   30    2", {"     20.00", "     30.00"}, true),
                                        table_line("   22   30    2", {"      1898", "      1895"}, false)}));
    EXPECT_EQ(table_cell({}, input, 22, 30),
              (std::vector<std::string>{
                  table_line("   22   30    5", {"     30.00", "   -999.00", "     10.00", "     20.00", "     50.00"}, true),
                  table_line("   22   30    5", {"      1895", "      1896", "      1897", "      1898", "      1899"},
                             false)}));
}

// 1896, absent, splits today's ranking of 20 February: 1895's 30 stays at
// position 1 above 10 and 20. With the option the four years with a value
// rank together: 10, 20, 30, 50.
TEST(MinCoverage, AWholeMissingYearNoLongerSplitsTheRanking) {
    const std::string input = gappy_month();
    EXPECT_EQ(line_of(run_in_scratch("nowreport", {}, input).r.out, 1),
              "Feb 20 1899     1-day        5     5   83.3   50.00     NaN  30.00  50.00");
    EXPECT_EQ(line_of(run_in_scratch("nowreport", {"--min-coverage", "90"}, input).r.out, 1),
              "Feb 20 1899     1-day        4     4   80.0   50.00   22.50  10.00  50.00");
    EXPECT_EQ(table_cell({"--min-coverage", "100"}, input, 51, 1)[1],
              table_line("   51    1    4", {"      1897", "      1898", "      1895", "      1899"}, false));
}

// Every day of 1895 is -10, of 1896 -20, of 1897 -5 (TMAX = TMIN). Today
// the period-of-record reports write every value as missing and rank no
// year; with the option they rank 1897 warmest of three, -5 against an
// average of -35 / 3.
TEST(MinCoverage, PlacesColderThanZeroAreRankedByEveryPeriodOfRecordReport) {
    const std::string input = year_of(1895, -10.0) + year_of(1896, -20.0) + year_of(1897, -5.0);
    for (const period_report& p : period_reports) {
        SCOPED_TRACE(p.prog + " " + p.element);
        outcome today = run_period(p, {}, input, "1897", "12", "31");
        outcome ranked = run_period(p, {"--min-coverage", "100"}, input, "1897", "12", "31");
        ASSERT_EQ(ranked.r.status, 0) << ranked.r.err;
        std::vector<std::string> t = lines_of(today.ranks), c = lines_of(ranked.ranks);
        ASSERT_EQ(t.size(), 12u);
        ASSERT_EQ(c.size(), 12u);
        for (std::size_t i = 1; i < 12; ++i) {
            const std::string label = t[i].substr(15, 6);
            EXPECT_EQ(t[i], "Dec 31 1897    " + label + "        3  -9999  -9999-9999.00-9999.00");
            EXPECT_EQ(c[i], "Dec 31 1897    " + label + "        3      3      1   -5.00    6.67");
        }
        // Today the undivided sums order the years, all shown as missing.
        EXPECT_EQ(block(today.ts, "1-year"),
                  (std::vector<std::string>{"1-year    3 1896  -999.0000", "1-year    2 1895  -999.0000",
                                            "1-year    1 1897  -999.0000"}));
        EXPECT_EQ(block(ranked.ts, "1-year"),
                  (std::vector<std::string>{"1-year    3 1896   -20.0000", "1-year    2 1895   -10.0000",
                                            "1-year    1 1897    -5.0000"}));
    }
}

// TMAX 20 and TMIN 10 every day of 1895 to 1897, but 30 December 1897 has
// only its TMIN (4) and 31 December only its TMAX (30). At 50 %: the daily
// mean counts neither day, so 1897 is left out of the 1-day and 3-day
// windows (1 of 3 days); TMAX counts 31 December (30) and 29 December, 2 of
// 3 (25); TMIN counts 30 and 29 December, 2 of 3 (7), but not 31 December.
TEST(MinCoverage, LoneValuesCountOnlyWhereTheirValueIsAdded) {
    std::string input = year_of(1895, 0.0) + year_of(1896, 0.0) + year_of(1897, 0.0);
    std::string fixed;
    for (const std::string& l : lines_of(input)) {
        int y = std::stoi(l.substr(0, 4)), m = std::stoi(l.substr(4, 3)), d = std::stoi(l.substr(7, 3));
        double tx = 20.0, tn = 10.0;
        if (y == 1897 && m == 12 && d == 30) tx = -999.0, tn = 4.0;
        if (y == 1897 && m == 12 && d == 31) tx = 30.0, tn = -999.0;
        fixed += daily_line(y, m, d, tx, tn);
    }
    const std::vector<std::string> option = {"--min-coverage", "50"};
    const std::string not_ranked = "        2  -9999  -9999-9999.00-9999.00";
    struct row {
        std::string prog, element, one_day, three_day;
    } rows[] = {
        {"spanreport", "", not_ranked, not_ranked},
        {"elemreport", "TAVG", not_ranked, not_ranked},
        {"highreport", "", "        3      3      1   30.00    6.67", "        3      3      1   25.00    3.33"},
        {"elemreport", "TMAX", "        3      3      1   30.00    6.67", "        3      3      1   25.00    3.33"},
        {"lowreport", "", not_ranked, "        3      1      3    7.00   -2.00"},
        {"elemreport", "TMIN", not_ranked, "        3      1      3    7.00   -2.00"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.prog + " " + r.element);
        period_report p{r.prog, r.element, reference::rule::span, r.element.empty() ? "RG" : "RG_" + r.element};
        outcome o = run_period(p, option, fixed, "1897", "12", "31");
        ASSERT_EQ(o.r.status, 0) << o.r.err;
        EXPECT_EQ(line_of(o.ranks, 1), "Dec 31 1897     1-day" + r.one_day);
        EXPECT_EQ(line_of(o.ranks, 2), "Dec 31 1897     3-day" + r.three_day);
    }
    outcome now = run_in_scratch("nowreport", option, fixed);
    EXPECT_EQ(line_of(now.r.out, 1), "Dec 31 1897     1-day        2     0    NaN     NaN     NaN  15.00  15.00");
    EXPECT_EQ(line_of(now.r.out, 2), "Dec 31 1897     3-day        2     0    NaN     NaN     NaN  15.00  15.00");
    // Without the option the mean of 31 December is (30 - 999) / 2.
    EXPECT_EQ(line_of(run_in_scratch("nowreport", {}, fixed).r.out, 1),
              "Dec 31 1897     1-day        3     1   25.0 -484.50 -333.00-484.50  15.00");
    EXPECT_EQ(table_cell(option, fixed, 365, 1)[1], table_line("  365    1    2", {"      1895", "      1896"}, false));
}

// Every report, with and without the option, against the simple second
// implementation, byte for byte, on series with gaps of every length,
// absent years, lone values and years below 0 F.
TEST(MinCoverage, EveryReportMatchesTheSimpleRulesOnGappySeries) {
    struct series_case {
        int y1, m1, d1;
        unsigned seed;
        std::vector<std::vector<int>> requests;  // year, month, day
    } cases[] = {
        {1950, 9, 20, 3, {{1950, 9, 20}, {1945, 1, 5}, {1949, 12, 31}, {1896, 2, 29}}},
        {1931, 2, 28, 8, {{1931, 2, 28}, {1930, 3, 1}, {1932, 7, 4}}},
    };
    for (const series_case& c : cases) {
        const std::string input = reference::gappy(1895, c.y1, c.m1, c.d1, c.seed);
        const auto loaded = reference::load(input);
        for (int percent : {0, 1, 50, 90, 100}) {
            SCOPED_TRACE("seed " + std::to_string(c.seed) + ", percent " + std::to_string(percent));
            std::vector<std::string> option;
            if (percent > 0) option = {"--min-coverage", std::to_string(percent)};
            outcome now = run_in_scratch("nowreport", option, input);
            ASSERT_EQ(now.r.status, 0) << now.r.err;
            EXPECT_EQ(now.r.out, reference::nowreport(*loaded, percent));
            for (const std::vector<int>& q : c.requests) {
                const std::string y = std::to_string(q[0]), m = std::to_string(q[1]), d = std::to_string(q[2]);
                SCOPED_TRACE(y + "-" + m + "-" + d);
                std::string dir = scratch_dir();
                run_options in_dir;
                in_dir.cwd = dir;
                run_result dated = run(program("datereport"), with(option, {y, m, d, "RG"}), input, in_dir);
                ASSERT_EQ(dated.status, 0) << dated.err;
                std::vector<std::string> files = list_dir(dir);
                ASSERT_EQ(files.size(), 2u);
                reference::files want = reference::datereport(*loaded, q[0], q[1], q[2], percent);
                EXPECT_EQ(read_file(dir + "/" + files[0]), want.ranks);
                EXPECT_EQ(read_file(dir + "/" + files[1]), want.ts);
                for (const period_report& p : period_reports) {
                    SCOPED_TRACE(p.prog + " " + p.element);
                    outcome o = run_period(p, option, input, y, m, d);
                    ASSERT_EQ(o.r.status, 0) << o.r.err;
                    reference::files ref = reference::period_of_record(*loaded, q[0], q[1], q[2], p.rule, percent);
                    EXPECT_EQ(o.ranks, ref.ranks);
                    EXPECT_EQ(o.ts, ref.ts);
                }
            }
        }
    }
}

// With the option an element that adds nothing has nothing to rank:
// refused before any input is read, no file made. Without it, as ever.
TEST(MinCoverage, ElemreportRefusesAnUnknownElementWithTheOption) {
    for (const char* element : {"tmax", "TMEAN", " "}) {
        SCOPED_TRACE(element);
        std::string dir = scratch_dir();
        run_options o;
        o.cwd = dir;
        o.input_file = dir;  // a directory: reading it would fail otherwise
        run_result r = run(program("elemreport"), {"--min-coverage", "90", "2000", "1", "1", element, "RG"}, "", o);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        std::string shown = std::string(element) == " " ? "" : element;
        EXPECT_EQ(r.err, "elemreport: argument 4: element '" + shown +
                             "' is not TAVG, TMIN or TMAX, so --min-coverage has nothing to rank\n");
        EXPECT_TRUE(list_dir(dir).empty());
    }
    outcome without = run_in_scratch("elemreport", {"1897", "12", "31", "tmax", "RG"}, year_of(1897, 5.0), "RG_tmax_ranks");
    EXPECT_EQ(without.r.status, 0) << without.r.err;
    EXPECT_EQ(line_of(without.ranks, 1), "Dec 31 1897     1-day        3  -9999  -9999-9999.00-9999.00");
}

// The three real examples of the README, each with and without
// --min-coverage 90, checked in full against the simple second
// implementation, and the figures the README quotes (worked out apart
// from both, from the daily files).
TEST(MinCoverage, TheRealExamplesOfTheReadme) {
    const std::string ny = shared_data + "/raw/ny_hcn/";
    if (!file_exists(ny + "USC00304555.dly") || !file_exists(shared_data + "/santa_cruz_ca.daily"))
        GTEST_SKIP() << "no " << shared_data << ": skipped";
    struct example {
        std::string station, one_label, without, with90;
        int with90_years;
    } stations[] = {
        // Lake Placid reports nothing from October 2014 to November 2017: its
        // 6 months to 20 February 2015 hold 39 days of late 2014.
        {"USC00304555", " 6-mon", "Feb 20 2015     6-mon      130    130      1   47.38   27.14",
         "Feb 20 2015     6-mon       79  -9999  -9999-9999.00-9999.00", 79},
        // Watertown, complete: the 30 days average -4.52 F, the coldest of
        // the 124 years whose month counts.
        {"USC00309000", " 1-mon", "Feb 20 2015     1-mon      131  -9999  -9999-9999.00-9999.00",
         "Feb 20 2015     1-mon      124      1    124   -4.52  -14.07", 124},
    };
    for (const example& e : stations) {
        SCOPED_TRACE(e.station);
        run_result imported = run(program("ghcnimport"), {ny + e.station + ".dly"}, "");
        ASSERT_EQ(imported.status, 0) << imported.err;
        const auto loaded = reference::load(imported.out);
        const period_report low{"lowreport", "", reference::rule::low, "RG"};
        outcome without = run_period(low, {}, imported.out, "2015", "2", "20");
        outcome with90 = run_period(low, {"--min-coverage", "90"}, imported.out, "2015", "2", "20");
        reference::files want = reference::period_of_record(*loaded, 2015, 2, 20, reference::rule::low, 90);
        EXPECT_EQ(with90.ranks, want.ranks);
        EXPECT_EQ(with90.ts, want.ts);
        EXPECT_EQ(without.ranks, reference::period_of_record(*loaded, 2015, 2, 20, reference::rule::low).ranks);
        std::size_t i = e.one_label == " 6-mon" ? 9 : 7;
        EXPECT_EQ(line_of(without.ranks, i), e.without);
        EXPECT_EQ(line_of(with90.ranks, i), e.with90);
        EXPECT_EQ(block(with90.ts, e.one_label).size(), static_cast<std::size_t>(e.with90_years));
    }

    // Santa Cruz keeps its lone values: the lowest 1-day and 1-week means
    // on record half a -999.0.
    const std::string santa_cruz = read_file(shared_data + "/santa_cruz_ca.daily");
    const auto loaded = reference::load(santa_cruz);
    run_result without = run(program("nowreport"), {}, santa_cruz);
    run_result with90 = run(program("nowreport"), {"--min-coverage", "90"}, santa_cruz);
    EXPECT_EQ(with90.out, reference::nowreport(*loaded, 90));
    EXPECT_EQ(line_of(without.out, 1).substr(59), "-464.96  76.55");
    EXPECT_EQ(line_of(without.out, 4).substr(59), "-231.37  77.06");
    EXPECT_EQ(line_of(with90.out, 1).substr(59), "  50.00  76.55");
    EXPECT_EQ(line_of(with90.out, 4).substr(59), "  55.08  77.06");
}
