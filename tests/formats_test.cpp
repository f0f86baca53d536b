// --format csv and json through every program that takes it, and the data
// behind the pictures of rankmap and rankchart: the rows read back (by a
// small reader here, and by pandas and jq where they are installed) and
// held against the text of the same run, figure by figure, rounded as the
// text rounds; the start and end of each period on the calendar's edge
// cases; full precision on values that are not two-decimal numbers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "status_reference.hpp"
#include "support.hpp"

using namespace test_support;

namespace {

// ---- reading rows back ----

using field = std::optional<std::string>;  // nullopt: an empty CSV field, JSON's null

struct rows {
    std::vector<std::string> header;
    std::vector<std::vector<field>> data;
};

// RFC 4180, LF line ends.
rows read_csv(const std::string& text) {
    std::vector<std::vector<field>> lines(1);
    std::string cell;
    bool quoted = false, was_quoted = false;
    auto end_cell = [&] {
        lines.back().push_back(cell.empty() && !was_quoted ? field() : field(cell));
        cell.clear();
        was_quoted = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c != '"') {
                cell += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = was_quoted = true;
        } else if (c == ',') {
            end_cell();
        } else if (c == '\n') {
            end_cell();
            lines.emplace_back();
        } else if (c == '\r') {
            throw std::runtime_error("a carriage return in CSV");
        } else {
            cell += c;
        }
    }
    if (!lines.back().empty() || !cell.empty()) throw std::runtime_error("CSV without a final line feed");
    lines.pop_back();
    rows r;
    if (lines.empty()) throw std::runtime_error("CSV without a header");
    for (const field& h : lines[0]) r.header.push_back(h.value_or(""));
    r.data.assign(lines.begin() + 1, lines.end());
    for (const auto& l : r.data)
        if (l.size() != r.header.size()) throw std::runtime_error("a CSV row of another width");
    return r;
}

// The JSON the programs write: one array of flat objects whose values are
// strings, numbers or null; every object with the keys of the first, in
// the same order. Numbers keep their text.
rows read_json(const std::string& text) {
    std::size_t i = 0;
    auto ws = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\t' || text[i] == '\r')) ++i;
    };
    auto expect = [&](char c) {
        ws();
        if (i >= text.size() || text[i] != c) throw std::runtime_error(std::string("JSON: expected ") + c);
        ++i;
    };
    auto string = [&] {
        expect('"');
        std::string s;
        while (i < text.size() && text[i] != '"') {
            if (text[i] == '\\') {
                char e = text.at(++i);
                if (e == 'u') {
                    s += static_cast<char>(std::stoi(text.substr(i + 1, 4), nullptr, 16));
                    i += 4;
                } else {
                    s += e == 'n' ? '\n' : e;
                }
            } else {
                s += text[i];
            }
            ++i;
        }
        expect('"');
        return s;
    };
    rows r;
    expect('[');
    ws();
    if (text.at(i) == ']') {
        ++i;
    } else {
        for (;;) {
            expect('{');
            std::vector<std::string> keys;
            std::vector<field> values;
            for (;;) {
                keys.push_back(string());
                expect(':');
                ws();
                if (text.compare(i, 4, "null") == 0) {
                    values.emplace_back();
                    i += 4;
                } else if (text[i] == '"') {
                    values.emplace_back(string());
                } else {
                    std::size_t end = text.find_first_not_of("-+.0123456789eE", i);
                    if (end == i) throw std::runtime_error("JSON: a value that is not a string, number or null");
                    values.emplace_back(text.substr(i, end - i));
                    i = end;
                }
                ws();
                if (text.at(i) == '}') break;
                expect(',');
            }
            ++i;
            if (r.data.empty()) r.header = keys;
            if (keys != r.header) throw std::runtime_error("JSON: an object with other keys");
            r.data.push_back(values);
            ws();
            if (text.at(i) == ']') break;
            expect(',');
        }
        ++i;
    }
    if (text.substr(i) != "\n") throw std::runtime_error("JSON: not one array and a final line feed");
    return r;
}

// The CSV and the JSON of one run hold the same rows; the CSV's.
rows same_rows(const std::string& csv_text, const std::string& json_text, const std::vector<std::string>& columns) {
    rows csv = read_csv(csv_text), json = read_json(json_text);
    EXPECT_EQ(csv.header, columns);
    if (!json.data.empty()) {
        EXPECT_EQ(json.header, columns);
    }
    EXPECT_EQ(csv.data, json.data);
    return csv;
}

// ---- the text's fields ----

std::string cols(const std::string& line, int first, int last) {
    return first - 1 < static_cast<int>(line.size()) ? line.substr(static_cast<std::size_t>(first - 1),
                                                                   static_cast<std::size_t>(last - first + 1))
                                                      : std::string();
}

std::string trimmed(const std::string& s) {
    std::size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// "Feb 20 2015" as 2015-02-20.
std::string iso_date(const std::string& text) {
    int m = static_cast<int>(std::string(reference::months).find(text.substr(0, 3)) / 3 + 1);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", std::stoi(text.substr(7, 4)), m, std::stoi(text.substr(3, 3)));
    return buf;
}

// An integer field: no value where the text shows a rank of 0 (no year
// ranked) or the sentinel -9999.
void expect_integer(const field& got, const std::string& text, bool rank, const std::string& where) {
    std::string t = trimmed(text);
    if (t == "-9999" || (rank && t == "0"))
        EXPECT_FALSE(got.has_value()) << where << ": " << t;
    else
        EXPECT_EQ(got.value_or("(none)"), t) << where;
}

// A real field of width w and d decimals: no value where the text shows
// NaN, a sentinel or the missing value of a series file or a table; else the row's value, read as a float and rounded as
// the text rounds it, is the text's field.
void expect_real(const field& got, const std::string& text, int w, int d, const std::string& where) {
    std::string t = trimmed(text);
    if (t == "NaN" || t == "-9999.00" || t == "-999.0000" || t == "-999.00") {
        EXPECT_FALSE(got.has_value()) << where << ": " << t;
        return;
    }
    ASSERT_TRUE(got.has_value()) << where << ": " << t;
    EXPECT_EQ(reference::fmt_real(w, d, std::strtof(got->c_str(), nullptr)), text) << where << ": " << *got;
    EXPECT_NE(got->find_first_of(".e"), std::string::npos) << where << ": " << *got;  // a real, to every reader
}

// Days from 1 January 1970 of a date YYYY-MM-DD.
long days_of(const std::string& iso) {
    long y = std::stol(iso.substr(0, 4)), m = std::stol(iso.substr(5, 2)), d = std::stol(iso.substr(8, 2));
    y -= m <= 2;
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400, doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

// A period of `days` days ending on the reference date's day slot: it ends
// on the date itself, or on the day before when it reaches back into a
// leap year (day slots count 366 in it, and the window's start day folds
// by 365).
void expect_period(const field& start, const field& end, int days, const std::string& date, const std::string& where) {
    ASSERT_TRUE(start && end) << where;
    const int y = std::stoi(date.substr(0, 4));
    const int d = reference::day_of_year(y, std::stoi(date.substr(5, 2)), std::stoi(date.substr(8, 2)));
    const long want_end = days_of(date) - (days > d && reference::leap(y - 1) ? 1 : 0);
    EXPECT_EQ(days_of(*end), want_end) << where << ": " << *end;
    EXPECT_EQ(days_of(*end) - days_of(*start) + 1, days) << where << ": " << *start;
}

int days_of_label(const std::string& label) {
    for (int i = 0; i < 18; ++i)
        if (trimmed(reference::labels18[i]) == label) return reference::lengths18[i];
    return -1;
}

const std::vector<std::string> now_columns = {"date", "duration", "days", "start", "end", "years", "cold_rank",
                                              "warm_rank", "percentile", "value", "anomaly", "low", "high"};
const std::vector<std::string> rank_columns = {"date", "duration", "days",      "start", "end",
                                               "years", "cold_rank", "warm_rank", "value", "anomaly"};
const std::vector<std::string> series_columns = {"duration", "days", "warm_rank", "year", "value"};

// The columns a row of nowreport and of a rank file begin with (date,
// duration, days, start, end, years) against the line of the text.
void expect_duration_head(const std::string& l, const std::vector<field>& f, const std::string& where) {
    EXPECT_EQ(f[0].value_or(""), iso_date(cols(l, 1, 11))) << where;
    EXPECT_EQ(f[1].value_or(""), trimmed(cols(l, 16, 21))) << where;
    EXPECT_EQ(f[2].value_or(""), std::to_string(days_of_label(trimmed(cols(l, 16, 21))))) << where;
    expect_period(f[3], f[4], std::stoi(*f[2]), *f[0], where);
    expect_integer(f[5], cols(l, 22, 30), false, where);
}

// nowreport's text against its rows.
void expect_now_rows(const std::string& text, const rows& r) {
    std::vector<std::string> lines = lines_of(text);
    ASSERT_EQ(r.data.size() + 1, lines.size());
    for (std::size_t i = 0; i < r.data.size(); ++i) {
        const std::string& l = lines[i + 1];
        const std::vector<field>& f = r.data[i];
        std::string where = "line " + std::to_string(i + 2);
        expect_duration_head(l, f, where);
        expect_integer(f[6], cols(l, 31, 36), true, where);
        EXPECT_EQ(f[6].has_value(), f[7].has_value()) << where;
        if (f[6] && f[7]) {
            EXPECT_EQ(std::stoi(*f[6]) + std::stoi(*f[7]), std::stoi(*f[5]) + 1) << where;
        }
        expect_real(f[8], cols(l, 37, 43), 7, 1, where);
        expect_real(f[9], cols(l, 44, 51), 8, 2, where);
        expect_real(f[10], cols(l, 52, 59), 8, 2, where);
        expect_real(f[11], cols(l, 60, 66), 7, 2, where);
        expect_real(f[12], cols(l, 67, 73), 7, 2, where);
    }
}

// A rank file's text against its rows.
void expect_rank_rows(const std::string& text, const rows& r) {
    std::vector<std::string> lines = lines_of(text);
    ASSERT_EQ(r.data.size() + 1, lines.size());
    for (std::size_t i = 0; i < r.data.size(); ++i) {
        const std::string& l = lines[i + 1];
        const std::vector<field>& f = r.data[i];
        std::string where = "rank line " + std::to_string(i + 2);
        expect_duration_head(l, f, where);
        expect_integer(f[6], cols(l, 31, 37), true, where);
        expect_integer(f[7], cols(l, 38, 44), true, where);
        expect_real(f[8], cols(l, 45, 52), 8, 2, where);
        expect_real(f[9], cols(l, 53, 60), 8, 2, where);
    }
}

// A series file's text against its rows.
void expect_series_rows(const std::string& text, const rows& r) {
    std::vector<std::string> lines = lines_of(text);
    ASSERT_EQ(r.data.size(), lines.size());
    for (std::size_t i = 0; i < r.data.size(); ++i) {
        const std::string& l = lines[i];
        const std::vector<field>& f = r.data[i];
        std::string where = "series line " + std::to_string(i + 1);
        EXPECT_EQ(f[0].value_or(""), trimmed(cols(l, 1, 6))) << where;
        EXPECT_EQ(f[1].value_or(""), std::to_string(days_of_label(trimmed(cols(l, 1, 6))))) << where;
        expect_integer(f[2], cols(l, 8, 11), false, where);
        expect_integer(f[3], cols(l, 13, 16), false, where);
        expect_real(f[4], cols(l, 18, 27), 10, 4, where);
    }
}

// The files a report wrote in a scratch directory, by name.
std::map<std::string, std::string> run_files(const std::string& prog, const std::vector<std::string>& args,
                                             const std::string& input) {
    std::string dir = scratch_dir();
    run_options o;
    o.cwd = dir;
    run_result r = run(program(prog), args, input, o);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    std::map<std::string, std::string> files;
    for (const std::string& name : list_dir(dir)) files[name] = read_file(dir + "/" + name);
    return files;
}

std::vector<std::string> with(std::vector<std::string> options, const std::vector<std::string>& args) {
    options.insert(options.end(), args.begin(), args.end());
    return options;
}

// A gappy series from 1895 to 1 March 2017, for the requests of the edge
// cases: across 1 January (5 January 2015), back into a leap year (5
// January 2017), day slot 366 of a common year (1 January 2016) and 29
// February 2016.
const std::string& gappy_to_2017() {
    static const std::string input = reference::gappy(1895, 2017, 3, 1, 11);
    return input;
}

}  // namespace

TEST(Formats, NowreportRowsHoldTheFiguresOfItsText) {
    const std::string& input = gappy_to_2017();
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--min-coverage", "90"}}) {
        SCOPED_TRACE(options.empty() ? "without --min-coverage" : "with --min-coverage 90");
        run_result text = run(program("nowreport"), options, input);
        run_result csv = run(program("nowreport"), with(options, {"--format", "csv"}), input);
        run_result json = run(program("nowreport"), with(options, {"--format=json"}), input);
        ASSERT_EQ(csv.status, 0) << csv.err;
        ASSERT_EQ(json.status, 0) << json.err;
        EXPECT_EQ(run(program("nowreport"), with(options, {"--format", "text"}), input).out, text.out);
        expect_now_rows(text.out, same_rows(csv.out, json.out, now_columns));
    }
}

// The rank and series files of datereport and the period-of-record
// reports, named with .csv or .json in place of .txt (datereport) or after
// the name (the others), against the text files of the same run.
TEST(Formats, RankAndSeriesFileRowsHoldTheFiguresOfTheirText) {
    const std::string& input = gappy_to_2017();
    struct report {
        std::string prog;
        std::vector<std::string> args;
        std::string ranks, ts;  // the text files' names, "D" for today's date
    } reports[] = {
        {"datereport", {"RG"}, "RG_ranks_D.txt", "RG_ts_D.txt"},
        {"spanreport", {"RG"}, "RG_ranks", "RG_ts"},
        {"highreport", {"RG"}, "RG_ranks", "RG_ts"},
        {"lowreport", {"RG"}, "RG_ranks", "RG_ts"},
        {"elemreport", {"TMIN", "RG"}, "RG_TMIN_ranks", "RG_TMIN_ts"},
    };
    const std::vector<std::vector<std::string>> dates = {
        {"2015", "1", "5"}, {"2017", "1", "5"}, {"2016", "1", "1"}, {"2016", "2", "29"}, {"1990", "7", "4"}};
    for (const report& p : reports)
        for (const std::vector<std::string>& date : dates)
            for (const std::vector<std::string>& options :
                 {std::vector<std::string>{}, {"--min-coverage", "90"}}) {
                SCOPED_TRACE(p.prog + " " + date[0] + "-" + date[1] + "-" + date[2] +
                             (options.empty() ? "" : " --min-coverage 90"));
                std::vector<std::string> args = date;
                args.insert(args.end(), p.args.begin(), p.args.end());
                auto text = run_files(p.prog, with(options, args), input);
                auto csv = run_files(p.prog, with(options, with({"--format", "csv"}, args)), input);
                auto json = run_files(p.prog, with(options, with({"--format", "json"}, args)), input);
                ASSERT_EQ(text.size(), 2u);
                ASSERT_EQ(csv.size(), 2u);
                ASSERT_EQ(json.size(), 2u);
                // The names: today's date for "D", and the format's extension in
                // place of .txt or after the name.
                const std::string first = text.begin()->first;
                const std::string today = first.size() > 17 ? first.substr(9, 8) : "";
                auto named = [&](std::string n, const std::string& ext) {
                    if (n.find("_D.txt") == std::string::npos) return n + ext;
                    n.replace(n.find("_D.txt"), 6, "_" + today + (ext.empty() ? ".txt" : ext));
                    return n;
                };
                ASSERT_TRUE(text.count(named(p.ranks, "")) && text.count(named(p.ts, "")));
                ASSERT_TRUE(csv.count(named(p.ranks, ".csv")) && csv.count(named(p.ts, ".csv")));
                ASSERT_TRUE(json.count(named(p.ranks, ".json")) && json.count(named(p.ts, ".json")));
                expect_rank_rows(text[named(p.ranks, "")], same_rows(csv[named(p.ranks, ".csv")],
                                                                     json[named(p.ranks, ".json")], rank_columns));
                expect_series_rows(text[named(p.ts, "")], same_rows(csv[named(p.ts, ".csv")],
                                                                    json[named(p.ts, ".json")], series_columns));
            }
}

// The first and last day of each period, by hand: 7 days to 5 January 2015
// cross 1 January; 7 days to 5 January 2017 are day slots 364 to 370 of
// 2016, a leap year, so they end on 4 January; the 3 days to 1 January
// 2016 take in slot 366 of 2015, its next 1 January; 29 February 2016 is
// day 60; a 29 February of a common year is reported as the day of 1 March.
TEST(Formats, StartAndEndOnTheCalendarsEdges) {
    const std::string& input = gappy_to_2017();
    struct row {
        std::vector<std::string> date;
        std::size_t line;  // the duration's row
        std::string reported, start, end;
    } rows_by_hand[] = {
        {{"2015", "1", "5"}, 3, "2015-01-05", "2014-12-30", "2015-01-05"},
        {{"2017", "1", "5"}, 3, "2017-01-05", "2016-12-29", "2017-01-04"},
        {{"2017", "1", "5"}, 10, "2017-01-05", "2016-01-06", "2017-01-04"},
        {{"2016", "1", "1"}, 1, "2016-01-01", "2015-12-30", "2016-01-01"},
        {{"2016", "2", "29"}, 0, "2016-02-29", "2016-02-29", "2016-02-29"},
        {{"2016", "2", "29"}, 6, "2016-02-29", "2016-01-31", "2016-02-29"},
        {{"2015", "2", "29"}, 0, "2015-03-01", "2015-03-01", "2015-03-01"},
        {{"2016", "12", "31"}, 0, "2016-12-31", "2016-12-31", "2016-12-31"},
    };
    for (const row& r : rows_by_hand) {
        SCOPED_TRACE(r.date[0] + "-" + r.date[1] + "-" + r.date[2] + " line " + std::to_string(r.line));
        for (const char* prog : {"datereport", "spanreport"}) {
            auto files = run_files(prog, {"--format", "csv", r.date[0], r.date[1], r.date[2], "RG"}, input);
            ASSERT_EQ(files.size(), 2u);
            rows got = read_csv(files.begin()->second);
            ASSERT_GT(got.data.size(), r.line);
            EXPECT_EQ(got.data[r.line][0].value_or(""), r.reported) << prog;
            EXPECT_EQ(got.data[r.line][3].value_or(""), r.start) << prog;
            EXPECT_EQ(got.data[r.line][4].value_or(""), r.end) << prog;
        }
    }
    // nowreport on a series whose last day is 5 January 2017.
    std::string to_5_january = reference::gappy(1895, 2017, 1, 5, 2) + daily_line(2017, 1, 5, 30.0, 20.0);
    rows now = read_csv(run(program("nowreport"), {"--format", "csv"}, to_5_january).out);
    EXPECT_EQ(now.data[3][3].value_or(""), "2016-12-29");
    EXPECT_EQ(now.data[3][4].value_or(""), "2017-01-04");
    EXPECT_EQ(now.data[0][3].value_or(""), "2017-01-05");
}

// Means that are not two-decimal numbers: each CSV value reads back as
// exactly the float the simple rules compute, where the text rounds it.
// 1895 to 1897 have TMAX = TMIN = 10.01, 10.02 and 10.04 on 1 to 3 January
// in turn; 1898 has 71.3 on each.
TEST(Formats, ValuesAtFullPrecision) {
    std::string input;
    const double v[4] = {10.01, 10.02, 10.04, 71.3};
    for (int y = 1895; y <= 1898; ++y)
        for (int d = 1; d <= 3; ++d) {
            double x = y == 1898 ? v[3] : v[d - 1] + (y - 1895);
            input += daily_line(y, 1, d, x, x);
        }
    rows now = read_csv(run(program("nowreport"), {"--format", "csv"}, input).out);
    // The 3-day window of 1898, from the first day up: 71.3 three times.
    float sum = 0.0f;
    for (int d = 0; d < 3; ++d) sum = sum + 0.5f * (71.3f + 71.3f);
    EXPECT_EQ(std::strtof(now.data[1][9]->c_str(), nullptr), sum / 3.0f);
    EXPECT_EQ(*now.data[0][9], "71.3");
    // Its low is 1895's: (10.01 + 10.02 + 10.04) / 3 in single precision.
    float low = 0.0f;
    for (int d = 0; d < 3; ++d) low = low + 0.5f * (static_cast<float>(v[d]) + static_cast<float>(v[d]));
    low = low / 3.0f;
    EXPECT_EQ(std::strtof(now.data[1][11]->c_str(), nullptr), low) << *now.data[1][11];
    EXPECT_NE(*now.data[1][11], "10.02");  // the text's rounding

    // spanreport adds from the last day down: 1896's 3 days, 11.04 first.
    auto files = run_files("spanreport", {"--format", "json", "1898", "1", "3", "RG"}, input);
    rows series = read_json(files["RG_ts.json"]);
    float down = 0.0f;
    for (int d = 2; d >= 0; --d) down = down + 0.5f * (static_cast<float>(v[d] + 1) + static_cast<float>(v[d] + 1));
    bool found = false;
    for (const auto& r : series.data)
        if (*r[0] == "3-day" && *r[3] == "1896") {
            found = true;
            EXPECT_EQ(std::strtof(r[4]->c_str(), nullptr), down / 3.0f) << *r[4];
        }
    EXPECT_TRUE(found);
}

namespace {

// A ranks-all table of a gappy series (years without a mean included),
// built once for the tests of topten, rankmap and rankchart.
const std::string& gappy_table() {
    static std::string path;
    if (path.empty()) {
        std::string dir = scratch_dir();
        run_options o;
        o.env = {{"RANKS_ALL_DIR", dir}};
        run_result r = run(program("fulltable"), {"GP"}, reference::gappy(1895, 1960, 8, 10, 5), o);
        EXPECT_EQ(r.status, 0) << r.err;
        path = dir + "/GP_ranks_all.txt";
    }
    return path;
}

run_result on_table(const std::string& prog, const std::vector<std::string>& args) {
    return run(program(prog), args, "", {"", gappy_table(), "", -1});
}

}  // namespace

TEST(Formats, ToptenRowsHoldTheFiguresOfItsText) {
    for (const char* d : {"1", "7", "365"}) {
        SCOPED_TRACE(d);
        run_result text = on_table("topten", {d});
        run_result csv = on_table("topten", {"--format", "csv", d});
        run_result json = on_table("topten", {"--format", "json", d});
        ASSERT_EQ(csv.status, 0) << csv.err;
        EXPECT_EQ(on_table("topten", {"--format=text", d}).out, text.out);
        rows r = same_rows(csv.out, json.out, {"extreme", "rank", "days", "value", "year", "start", "start_day"});
        std::vector<std::string> lines = lines_of(text.out);
        ASSERT_EQ(lines.size(), 23u);
        ASSERT_EQ(r.data.size(), 20u);
        for (std::size_t i = 0; i < 20; ++i) {
            const std::string& l = lines[i < 10 ? i + 1 : i + 3];
            const std::vector<field>& f = r.data[i];
            std::string where = "row " + std::to_string(i + 1);
            EXPECT_EQ(*f[0], i < 10 ? "warm" : "cold") << where;
            EXPECT_EQ(*f[1], trimmed(cols(l, 1, 4))) << where;
            EXPECT_EQ(*f[2], d) << where;
            expect_real(f[3], cols(l, 5, 12), 8, 2, where);
            EXPECT_EQ(*f[4], trimmed(cols(l, 29, 32))) << where;
            const std::string& start = *f[5];
            EXPECT_EQ(start.substr(0, 4), *f[4]) << where;
            EXPECT_EQ(std::stoi(start.substr(5, 2)), std::stoi(cols(l, 34, 35))) << where;
            EXPECT_EQ(std::stoi(start.substr(8, 2)), std::stoi(cols(l, 37, 38))) << where;
            EXPECT_EQ(std::stoi(*f[6]), reference::day_of_year(std::stoi(*f[4]), std::stoi(start.substr(5, 2)),
                                                               std::stoi(start.substr(8, 2))))
                << where;
        }
    }
    EXPECT_EQ(on_table("topten-trace", {"--format", "text", "7"}).out, on_table("topten-trace", {"7"}).out);
}

// rankmap's rows: every window of the table in the table's order, with the
// year's ranks and percentile where it is ranked; rankchart's rows: one
// window's ranked years, coldest first. The two agree on every window
// looked at, and the percentile is the map's: rank x 100 / (years + 1).
TEST(Formats, RankmapAndRankchartRowsAreTheDataBehindThePictures) {
    std::string dir = scratch_dir();
    for (const char* ext : {".csv", ".json"}) {
        run_result r = on_table("rankmap", {"1930", dir + "/map" + ext});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    rows map = same_rows(read_file(dir + "/map.csv"), read_file(dir + "/map.json"),
                         {"start_day", "days", "years", "cold_rank", "warm_rank", "percentile"});
    ASSERT_EQ(map.data.size(), 133225u);
    int unranked = 0;
    for (std::size_t i = 0; i < map.data.size(); ++i) {
        const std::vector<field>& f = map.data[i];
        ASSERT_EQ(std::stoul(*f[0]), i / 365 + 1);
        ASSERT_EQ(std::stoul(*f[1]), i % 365 + 1);
        if (!f[3]) {
            ++unranked;
            EXPECT_FALSE(f[4] || f[5]);
            continue;
        }
        int years = std::stoi(*f[2]), cold = std::stoi(*f[3]);
        EXPECT_EQ(cold + std::stoi(*f[4]), years + 1);
        EXPECT_EQ(std::strtod(f[5]->c_str(), nullptr), cold * 100.0 / (years + 1));
    }
    EXPECT_GT(unranked, 0);  // 1930's days are missing here and there

    for (auto [j, k] : std::vector<std::pair<int, int>>{{1, 1}, {100, 30}, {365, 365}, {200, 7}}) {
        SCOPED_TRACE(std::to_string(j) + "," + std::to_string(k));
        const std::vector<field>& cell = map.data[static_cast<std::size_t>((j - 1) * 365 + k - 1)];
        if (!cell[3]) continue;
        for (const char* ext : {".csv", ".json"})
            ASSERT_EQ(on_table("rankchart", {std::to_string(j), std::to_string(k), "1930", dir + "/chart" + ext}).status, 0);
        rows chart = same_rows(read_file(dir + "/chart.csv"), read_file(dir + "/chart.json"),
                               {"year", "value", "cold_rank", "warm_rank"});
        ASSERT_EQ(std::to_string(chart.data.size()), *cell[2]);
        float previous = -1e30f;
        for (std::size_t p = 0; p < chart.data.size(); ++p) {
            const std::vector<field>& f = chart.data[p];
            EXPECT_EQ(*f[2], std::to_string(p + 1));
            EXPECT_EQ(*f[3], std::to_string(chart.data.size() - p));
            float v = std::strtof(f[1]->c_str(), nullptr);
            EXPECT_LE(previous, v);
            previous = v;
            if (*f[0] == "1930") {
                EXPECT_EQ(*f[2], *cell[3]);
            }
        }
    }
}

// --format refused, with one line and status 1, before any input is read
// (standard input is a directory) or any file made.
TEST(Formats, UnknownFormatsAreRefusedBeforeAnyInputIsRead) {
    struct row {
        std::string prog;
        std::vector<std::string> args;
        std::string message;
    } rows_of_refusals[] = {
        {"nowreport", {"--format", "xml"}, "option --format takes text, csv or json, not 'xml'"},
        {"datereport", {"--format=CSV", "2000", "1", "1", "RG"}, "option --format takes text, csv or json, not 'CSV'"},
        {"spanreport", {"--format", "", "2000", "1", "1", "RG"}, "option --format takes text, csv or json, not ''"},
        {"highreport", {"--format"}, "option --format needs text, csv or json"},
        {"lowreport", {"--format", "tsv", "2000", "1", "1", "RG"}, "option --format takes text, csv or json, not 'tsv'"},
        {"elemreport", {"--format", "yaml", "2000", "1", "1", "TMIN", "RG"},
         "option --format takes text, csv or json, not 'yaml'"},
        {"topten", {"--format", "html", "7"}, "option --format takes text, csv or json, not 'html'"},
        {"topten-trace", {"--format", "csv", "7"},
         "option --format: topten-trace writes its reading trace as text, so it takes no other format"},
        {"topten-trace", {"--format=json", "7"},
         "option --format: topten-trace writes its reading trace as text, so it takes no other format"},
        {"fulltable", {"--format", "csv", "RG"}, "unknown option '--format' (see fulltable --help)"},
    };
    for (const row& r : rows_of_refusals) {
        SCOPED_TRACE(r.prog + " " + r.args[0]);
        std::string dir = scratch_dir();
        run_options o;
        o.cwd = dir;
        o.input_file = scratch_dir();
        o.env = {{"RANKS_ALL_DIR", dir}};
        run_result got = run(program(r.prog), r.args, "", o);
        EXPECT_EQ(got.status, 1);
        EXPECT_EQ(got.out, "");
        EXPECT_EQ(got.err, r.prog + ": " + r.message + "\n");
        EXPECT_TRUE(list_dir(dir).empty());
    }
}

// A real client: pandas (python3-pandas) reads every CSV and JSON file with
// read_csv and read_json; integer columns come out as integers (as floats
// with NaN where some rows have no value, or as integers again with
// pandas's "Int64"), real columns as floats, dates as dates, and the two
// frames of one run are equal. jq reads every JSON file as an array of
// objects.
TEST(Formats, PandasAndJqReadEveryFile) {
    std::string python;
    for (const char* candidate : {"python3", "/usr/bin/python3"})
        if (python.empty() && run("/bin/sh", {"-c", std::string(candidate) + " -c 'import pandas'"}, "").status == 0)
            python = candidate;
    bool jq = run("/bin/sh", {"-c", "jq --version"}, "").status == 0;
    if (python.empty() && !jq) GTEST_SKIP() << "neither pandas (python3-pandas) nor jq is installed: skipped";

    const std::string dir = scratch_dir();
    const std::string& input = gappy_to_2017();
    run_options in_dir;
    in_dir.cwd = dir;
    for (const char* format : {"csv", "json"}) {
        const std::string f = format;
        write_file(dir + "/now." + f, run(program("nowreport"), {"--format", f}, input).out);
        write_file(dir + "/now90." + f, run(program("nowreport"), {"--min-coverage", "90", "--format", f}, input).out);
        EXPECT_EQ(run(program("datereport"), {"--format", f, "2017", "1", "5", "DR"}, input, in_dir).status, 0);
        EXPECT_EQ(run(program("spanreport"), {"--format", f, "2015", "1", "5", "SP"}, input, in_dir).status, 0);
        EXPECT_EQ(run(program("lowreport"), {"--min-coverage", "90", "--format", f, "2016", "2", "29", "LO"}, input,
                      in_dir).status,
                  0);
        write_file(dir + "/top." + f, on_table("topten", {"--format", f, "7"}).out);
        EXPECT_EQ(on_table("rankmap", {"1930", dir + "/map." + f}).status, 0);
        EXPECT_EQ(on_table("rankchart", {"100", "30", "1930", dir + "/chart." + f}).status, 0);
    }
    // datereport's names carry today's date; the pairs are found by stem.
    std::vector<std::string> files = list_dir(dir);
    ASSERT_EQ(files.size(), 22u);

    if (jq) {
        for (const std::string& f : files) {
            if (f.size() < 5 || f.substr(f.size() - 5) != ".json") continue;
            run_result r = run("/bin/sh", {"-c", "jq -e 'type == \"array\" and all(.[]; type == \"object\")' \"$0\"",
                                           dir + "/" + f},
                               "");
            EXPECT_EQ(r.status, 0) << f << ": " << r.err;
        }
    } else {
        std::printf("[  SKIPPED ] jq is not installed: the JSON files were not read with jq\n");
    }
    if (python.empty()) GTEST_SKIP() << "pandas (python3-pandas) is not installed: the files were not read with pandas";

    const std::string script = dir + "/check.py";
    write_file(script, R"PY(
import glob, os, sys
import pandas as pd
dates = {"date", "start", "end"}
ints = {"days", "years", "cold_rank", "warm_rank", "year", "rank", "start_day"}
reals = {"percentile", "value", "anomaly", "low", "high"}
texts = {"duration", "extreme"}
checked = 0
for csv in sorted(glob.glob(os.path.join(sys.argv[1], "*.csv"))):
    name = os.path.basename(csv)
    with open(csv) as f:
        columns = f.readline().strip().split(",")
    parse = [c for c in columns if c in dates]
    c = pd.read_csv(csv, parse_dates=parse)
    j = pd.read_json(csv[:-4] + ".json", convert_dates=parse, dtype=False)
    for col in columns:
        t = str(c[col].dtype)
        if col in dates:
            ok = t.startswith("datetime64")
        elif col in ints:
            ok = t == "int64" or (t == "float64" and c[col].isna().any() and (c[col].dropna() % 1 == 0).all())
        elif col in reals:
            ok = t == "float64"
        else:
            ok = col in texts and t == "object"
        if not ok:
            sys.exit("%s: column %s is %s" % (name, col, t))
    pd.testing.assert_frame_equal(c, j, check_dtype=True)
    hinted = pd.read_csv(csv, parse_dates=parse, dtype={col: "Int64" for col in columns if col in ints})
    for col in columns:
        if col in ints and str(hinted[col].dtype) != "Int64":
            sys.exit("%s: column %s read as %s with Int64" % (name, col, hinted[col].dtype))
    checked += 1
print(checked)
)PY");
    // Through the shell, which finds a bare "python3" on PATH as the probe above did.
    run_result r = run("/bin/sh", {"-c", python + " \"$0\" \"$1\"", script, dir}, "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "11\n") << r.err;
}
