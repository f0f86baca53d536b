// rankpage end to end: its figures against the programs that compute each
// of them on the same series (nowreport, fulltable with topten and
// rankchart), the page of a date against the page of the series cut there,
// hostile texts, every refused request, and tidy's verdict.
#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>
#include <regex>
#include <string>
#include <vector>

#include "core/series/calendar.hpp"
#include "core/series/window.hpp"
#include "support.hpp"

using namespace test_support;

namespace {

// The tests' own fixed time, so two pages can be compared byte for byte.
const std::pair<std::string, std::string> fixed_time = {"SOURCE_DATE_EPOCH", "1765000000"};

const std::string& generated_series(const std::string& to, const std::string& missing) {
    static std::map<std::string, std::string> made;
    auto it = made.find(to + missing);
    if (it != made.end()) return it->second;
    run_result r = run(program("make_series"), {"--to", to, "--missing-tmax", missing, "--seed", "26"}, "");
    EXPECT_EQ(r.status, 0);
    std::string path = scratch_dir() + "/series.daily";
    write_file(path, r.out);
    return made[to + missing] = path;
}

// The series to 2 March 2025 with 2 % of TMAX values missing: years
// without a counted day in the shortest windows split their ranking.
const std::string& gappy_series() { return generated_series("2025-03-02", "0.02"); }

run_result rankpage(const std::vector<std::string>& args, const std::string& series, const std::string& dir) {
    run_options o;
    o.cwd = dir;
    o.input_file = series;
    o.env = {fixed_time};
    return run(program("rankpage"), args, "", o);
}

// The attributes of an element's start tag, from its text.
std::map<std::string, std::string> attributes(const std::string& tag) {
    std::map<std::string, std::string> a;
    static const std::regex attr("([a-z-]+)=\"([^\"]*)\"");
    for (std::sregex_iterator it(tag.begin(), tag.end(), attr), end; it != end; ++it) a[(*it)[1]] = (*it)[2];
    return a;
}

// The start tags of the status table's body rows.
std::vector<std::map<std::string, std::string>> status_rows(const std::string& page) {
    std::vector<std::map<std::string, std::string>> rows;
    std::size_t body = page.find("<table id=\"status\">");
    std::size_t end = page.find("</tbody>", body);
    static const std::regex row("<tr( data-[^>]*)>");
    std::string table = page.substr(body, end - body);
    for (std::sregex_iterator it(table.begin(), table.end(), row), e; it != e; ++it) rows.push_back(attributes((*it)[1]));
    return rows;
}

// The fields of a fixed-column line between columns a and b (from 1),
// without blanks.
std::string columns(const std::string& line, std::size_t a, std::size_t b) {
    std::string t = line.substr(a - 1, b - a + 1);
    return t.substr(t.find_first_not_of(' '));
}

// The ten rows of the top-ten table of `days` and `extreme`, written back
// in topten's layout: rank, mean, "  | Start Date:", year, month, day.
std::string topten_lines(const std::string& page, int days, const std::string& extreme) {
    std::string head = "<table class=\"topten\" data-days=\"" + std::to_string(days) + "\" data-extreme=\"" + extreme + "\">";
    std::size_t at = page.find(head);
    if (at == std::string::npos) return "(no table " + head + ")";
    std::string table = page.substr(at, page.find("</table>", at) - at);
    static const std::regex row(
        "<tr><th scope=\"row\">([0-9]+)</th><td class=\"num\">([-0-9.]+)</td><td>([0-9]+)</td><td>([0-9]+)-([0-9]+)-([0-9]+)</td></tr>");
    std::string lines;
    char buf[80];
    for (std::sregex_iterator it(table.begin(), table.end(), row), e; it != e; ++it) {
        const std::smatch& m = *it;
        std::snprintf(buf, sizeof buf, "%4d%8s  | Start Date: %4d %2d %2d\n", std::stoi(m[1]), m[2].str().c_str(),
                      std::stoi(m[3]), std::stoi(m[5]), std::stoi(m[6]));
        lines += buf;
    }
    return lines;
}

// The PNG bytes of the page's images whose alternative text starts with
// `alt`, in page order.
// The bytes of a base64 text.
std::string decoded(const std::string& b64) {
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned v = 0;
    int n = 0;
    for (char c : b64) {
        if (c == '=') break;
        v = v << 6 | static_cast<unsigned>(digits.find(c));
        if ((n += 6) >= 8) bytes.push_back(static_cast<char>((v >> (n -= 8)) & 0xff));
    }
    return bytes;
}

std::vector<std::string> images(const std::string& page, const std::string& alt) {
    std::vector<std::string> found;
    const std::string src = "<img src=\"data:image/png;base64,";
    for (std::size_t at = page.find(src); at != std::string::npos; at = page.find(src, at + 1)) {
        std::size_t start = at + src.size(), end = page.find('"', start);
        std::size_t tag_end = page.find('>', end);
        std::size_t alt_at = page.find(" alt=\"", end);
        if (alt_at > tag_end || page.compare(alt_at + 6, alt.size(), alt) != 0) continue;
        found.push_back(decoded(page.substr(start, end - start)));
    }
    return found;
}

void expect_figures_of_the_programs(const std::vector<std::string>& rule);

}  // namespace

// One series to 2 March 2025 with gaps through every program that computes
// a part of the page, without a coverage rule and with --min-coverage 90
// (given to rankpage, nowreport and fulltable alike): the eighteen rows
// against nowreport's lines field by field; the top-ten tables, written
// back in topten's layout, against topten on fulltable's table, byte for
// byte; the three charts against rankchart's pictures of the same windows
// of that table, byte for byte; and the footer names the rule.
TEST(RankPage, FiguresEqualThoseOfThePrograms) {
    for (const std::vector<std::string>& rule : {std::vector<std::string>{}, {"--min-coverage", "90"}}) {
        SCOPED_TRACE(rule.empty() ? "no coverage rule" : "--min-coverage 90");
        expect_figures_of_the_programs(rule);
    }
}

namespace {

void expect_figures_of_the_programs(const std::vector<std::string>& rule) {
    const std::string series = gappy_series();
    const std::string dir = scratch_dir();
    auto with_rule = [&](std::vector<std::string> args) {
        args.insert(args.begin(), rule.begin(), rule.end());
        return args;
    };
    run_result r = rankpage(with_rule({"--name", "Gap County", "page.html"}), series, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const std::string page = read_file(dir + "/page.html");
    EXPECT_LT(page.size(), 1500000u);

    run_options o;
    o.input_file = series;
    run_result now = run(program("nowreport"), rule, "", o);
    ASSERT_EQ(now.status, 0);
    std::vector<std::string> lines = lines_of(now.out);
    ASSERT_EQ(lines.size(), 19u);
    std::vector<std::map<std::string, std::string>> rows = status_rows(page);
    ASSERT_EQ(rows.size(), 18u);
    const int lengths[] = {1, 3, 4, 7, 14, 21, 30, 60, 90, 121, 152, 182, 212, 243, 273, 304, 334, 365};
    int not_ranked = 0;
    for (std::size_t i = 0; i < 18; ++i) {
        const std::string& line = lines[i + 1];
        std::map<std::string, std::string>& row = rows[i];
        SCOPED_TRACE(line);
        EXPECT_EQ(row["data-days"], std::to_string(lengths[i]));
        EXPECT_EQ(row["data-years"], columns(line, 22, 30));
        // A figure without a value (NaN) is an empty attribute, and a
        // reference year that is not ranked (rank 0 under the rule) has no
        // rank attributes.
        auto value = [&](std::size_t a, std::size_t b) {
            std::string t = columns(line, a, b);
            return t == "NaN" ? std::string() : t;
        };
        if (columns(line, 31, 36) == "0") {
            ++not_ranked;
            EXPECT_EQ(row.count("data-cold-rank"), 0u);
        } else {
            EXPECT_EQ(row["data-cold-rank"], columns(line, 31, 36));
            EXPECT_EQ(std::stoi(row["data-warm-rank"]), std::stoi(columns(line, 22, 30)) - std::stoi(columns(line, 31, 36)) + 1);
            EXPECT_EQ(row["data-percentile"], columns(line, 37, 43));
            EXPECT_EQ(row["data-mean"], columns(line, 44, 51));
            EXPECT_EQ(row["data-anomaly"], value(52, 59));
        }
        EXPECT_EQ(row["data-low"], value(60, 66));
        EXPECT_EQ(row["data-high"], value(67, 73));
        EXPECT_EQ(row["data-last"], i < 8 ? "2025-03-02" : "2025-03-01");  // 2024 is a leap year
    }
    EXPECT_EQ(not_ranked, 0);  // the series' last days are whole
    EXPECT_NE(page.find(rule.empty() ? "<li>Gaps: no coverage rule." : "<li>Gaps: --min-coverage 90. A day counts"),
              std::string::npos);

    const std::string tables = scratch_dir();
    run_options ft;
    ft.input_file = series;
    ft.env = {{"RANKS_ALL_DIR", tables}};
    ASSERT_EQ(run(program("fulltable"), with_rule({"GC"}), "", ft).status, 0);
    const std::string table = tables + "/GC_ranks_all.txt";
    run_options from_table;
    from_table.input_file = table;
    from_table.cwd = dir;
    for (int days : {7, 30, 90}) {
        run_result top = run(program("topten"), {std::to_string(days)}, "", from_table);
        ASSERT_EQ(top.status, 0) << top.err;
        char title[64];
        std::snprintf(title, sizeof title, "Top 10 %%s for Duration (Days): %3d\n", days);
        char warm[64], cold[64];
        std::snprintf(warm, sizeof warm, title, "Warm");
        std::snprintf(cold, sizeof cold, title, "Cold");
        EXPECT_EQ(warm + topten_lines(page, days, "warm") + " \n" + cold + topten_lines(page, days, "cold"), top.out)
            << days << " days";
    }

    // The windows that end on 2 March 2025 (day 61): 30 days from day 32 of
    // 2025; 90 and 365 days from days 337 and 62 of 2024.
    std::vector<std::string> charts = images(page, "Bar chart");
    ASSERT_EQ(charts.size(), 3u);
    const std::vector<std::vector<std::string>> windows = {{"32", "30", "2025"}, {"337", "90", "2024"}, {"62", "365", "2024"}};
    for (std::size_t c = 0; c < 3; ++c) {
        std::vector<std::string> args = {"--name", "Gap County"};
        args.insert(args.end(), windows[c].begin(), windows[c].end());
        args.push_back("chart.png");
        run_result chart = run(program("rankchart"), args, "", from_table);
        ASSERT_EQ(chart.status, 0) << chart.err;
        EXPECT_TRUE(charts[c] == read_file(dir + "/chart.png")) << "chart of " << windows[c][1] << " days";
    }
    EXPECT_EQ(images(page, "Rank map of 2025 for Gap County").size(), 1u);

    // The download link holds nowreport's CSV of the same run.
    run_result csv = run(program("nowreport"), with_rule({"--format", "csv"}), "", o);
    ASSERT_EQ(csv.status, 0);
    const std::string link = "<a href=\"data:text/csv;charset=utf-8;base64,";
    std::size_t at = page.find(link);
    ASSERT_NE(at, std::string::npos);
    at += link.size();
    EXPECT_EQ(decoded(page.substr(at, page.find('"', at) - at)), csv.out);
    EXPECT_NE(page.find("\" download=\"status-2025-03-02.csv\">"), std::string::npos);
}

}  // namespace

// A date within the series gives the page of the series cut after it, byte
// for byte: a mid-year date, 29 February, and the first day of a year.
TEST(RankPage, ADateGivesThePageOfTheSeriesCutThere) {
    const std::string series = gappy_series();
    const std::string text = read_file(series);
    for (const std::string date : {"1990-07-15", "2024-02-29", "2001-01-01"}) {
        SCOPED_TRACE(date);
        core::date d;
        ASSERT_EQ(core::read_iso_date(date, d), "");
        std::string cut;
        for (const std::string& line : lines_of(text)) {
            int y = std::stoi(line.substr(0, 4)), m = std::stoi(line.substr(4, 3)), dd = std::stoi(line.substr(7, 3));
            if (y < d.year || (y == d.year && (m < d.month || (m == d.month && dd <= d.day)))) cut += line + "\n";
        }
        const std::string cut_file = scratch_dir() + "/cut.daily";
        write_file(cut_file, cut);
        const std::string dir = scratch_dir();
        run_result dated = rankpage({"--date", date, "--top", "1,365", "dated.html"}, series, dir);
        run_result whole = rankpage({"--top", "1,365", "cut.html"}, cut_file, dir);
        ASSERT_EQ(dated.status, 0) << dated.err;
        ASSERT_EQ(whole.status, 0) << whole.err;
        const std::string page = read_file(dir + "/dated.html");
        EXPECT_TRUE(page == read_file(dir + "/cut.html"));
        EXPECT_NE(page.find("data-date=\"" + date + "\""), std::string::npos);
    }
}

// Markup, quotes and a very long name show as text; bytes that are not
// UTF-8 and control characters are refused.
TEST(RankPage, HostileTextsShowAsTextOrAreRefused) {
    const std::string series = generated_series("1900-06-30", "0");
    const std::string markup = "<img src=x onerror=alert(1)>";
    const std::string quotes = "\"Tom's\" & <b>data</b>";
    const std::string dir = scratch_dir();
    run_result r = rankpage({"--name", markup, "--source", quotes, "page.html"}, series, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string page = read_file(dir + "/page.html");
    EXPECT_EQ(page.find("<img src=x"), std::string::npos);
    EXPECT_EQ(page.find("<b>data"), std::string::npos);
    EXPECT_NE(page.find("&lt;img src=x onerror=alert(1)&gt;, 30 June 1900</h1>"), std::string::npos);
    EXPECT_NE(page.find("data-place=\"&lt;img src=x onerror=alert(1)&gt;\""), std::string::npos);
    EXPECT_NE(page.find("<li>Data: &quot;Tom&#39;s&quot; &amp; &lt;b&gt;data&lt;/b&gt;</li>"), std::string::npos);

    std::string long_name;
    for (int i = 0; i < 1000; ++i) long_name += "Région\u00e9 ";  // 10,000 bytes of two-byte letters and blanks
    long_name.resize(10000);
    while ((static_cast<unsigned char>(long_name.back()) & 0xc0) == 0xc0) long_name.pop_back();
    r = rankpage({"--name", long_name, "long.html"}, series, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read_file(dir + "/long.html").find("<h1 id=\"title\" data-place=\"" + long_name + "\""), std::string::npos);

    struct refused {
        std::vector<std::string> args;
        std::string err;
    } examples[] = {
        {{"--name", "New\xffYork", "x.html"}, "option --name: 'New\\xffYork' is not UTF-8 at byte 4"},
        {{"--name", "\xc0\xaf", "x.html"}, "option --name: '\\xc0\\xaf' is not UTF-8 at byte 1"},  // an overlong '/'
        {{"--name", "\xed\xa0\x80", "x.html"}, "option --name: '\\xed\\xa0\\x80' is not UTF-8 at byte 1"},  // a surrogate
        {{"--source", "a\tb", "x.html"}, "option --source: 'a\\x09b' holds a control character at byte 2"},
        {{"--source", "a\nb", "x.html"}, "option --source: 'a\\x0ab' holds a control character at byte 2"},
    };
    for (const refused& e : examples) {
        run_result f = rankpage(e.args, series, dir);
        EXPECT_EQ(f.status, 1) << e.err;
        EXPECT_EQ(f.err, "rankpage: " + e.err + "\n");
    }
    EXPECT_FALSE(file_exists(dir + "/x.html"));
}

// Every request the program refuses: one line, status 1, nothing made, an
// earlier page kept.
TEST(RankPage, BadRequestsFailWithOneLineAndKeepAnEarlierPage) {
    const std::string series = generated_series("1900-06-30", "0");
    struct example {
        std::vector<std::string> args;
        std::string err;
    } examples[] = {
        {{"--names", "X", "page.html"}, "unknown option '--names' (see rankpage --help)"},
        {{"--name"}, "option --name needs a place name"},
        {{}, "no output page named (see rankpage --help)"},
        {{"page.html", "more.html"}, "one output page only, not also 'more.html' (see rankpage --help)"},
        {{"--top", "0", "page.html"}, "option --top: '0': a duration of 0 days, outside 1 to 365"},
        {{"--top", "7,366", "page.html"}, "option --top: '7,366': a duration of 366 days, outside 1 to 365"},
        {{"--top", "7,,30", "page.html"}, "option --top: '7,,30' is not durations in days apart by commas, such as 7,30,90"},
        {{"--top=7,x", "page.html"}, "option --top: '7,x' is not durations in days apart by commas, such as 7,30,90"},
        {{"--top", "7,30,7", "page.html"}, "option --top: '7,30,7' names 7 days twice"},
        {{"--top", "1,2,3,4,5,6,7,8,9,10,11", "page.html"}, "option --top: '1,2,3,4,5,6,7,8,9,10,11' names 11 durations, more than 10"},
        {{"--date", "2025-2-3", "page.html"}, "option --date: malformed date '2025-2-3', not YYYY-MM-DD"},
        {{"--date", "1900-02-29", "page.html"}, "option --date: no such date '1900-02-29'"},
        {{"--date", "1900-07-01", "page.html"}, "option --date: 1900-07-01 lies outside the series, 1895-01-01 to 1900-06-30"},
        {{"--date", "1894-12-31", "page.html"}, "option --date: 1894-12-31 lies outside the series, 1895-01-01 to 1900-06-30"},
        {{"page.htm"}, "output 'page.htm' does not end in .html"},
        {{"adir.html"}, "output 'adir.html' is a directory"},
        {{"missing/page.html"}, "cannot create missing/page.html: No such file or directory"},
        {{std::string(252, 'p') + ".html"},
         "output '" + std::string(80, 'p') + "...' has a part of 257 characters, more than the 255 a file name may have"},
    };
    for (const example& e : examples) {
        const std::string dir = scratch_dir();
        ::mkdir((dir + "/adir.html").c_str(), 0755);
        write_file(dir + "/page.html", "an earlier page\n");
        std::vector<std::string> before = list_dir(dir);
        run_result r = rankpage(e.args, series, dir);
        EXPECT_EQ(r.status, 1) << e.err;
        EXPECT_EQ(r.out, "") << e.err;
        EXPECT_EQ(r.err, "rankpage: " + e.err + "\n");
        EXPECT_EQ(read_file(dir + "/page.html"), "an earlier page\n") << e.err;
        EXPECT_EQ(list_dir(dir), before) << e.err << ": a file made or left";
    }
    // A series the daily reader refuses fails the same way.
    const std::string dir = scratch_dir();
    run_options o;
    o.cwd = dir;
    run_result r = run(program("rankpage"), {"page.html"}, "1895  1 1x\n", o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("rankpage: standard input, line 1", 0), 0u) << r.err;
    EXPECT_EQ(list_dir(dir), std::vector<std::string>{});
}

// The page says which rule for gaps its figures follow.
TEST(RankPage, TheFooterNamesTheRuleForGaps) {
    const std::string dir = scratch_dir();
    ASSERT_EQ(rankpage({"page.html"}, gappy_series(), dir).status, 0);
    const std::string page = read_file(dir + "/page.html");
    EXPECT_NE(page.find("<li>Gaps: no coverage rule."), std::string::npos);
    EXPECT_NE(page.find("This series, 2 March 2025</h1>"), std::string::npos);
    EXPECT_NE(page.find(" in this series.</p>"), std::string::npos);
    EXPECT_NE(page.find("on 2025-12-06 05:46 UTC.</li>"), std::string::npos);  // SOURCE_DATE_EPOCH
}

// tidy, the HTML checker, reports no error (warnings neither) on pages of a
// long record with a name and of a short one without.
TEST(RankPage, TidyFindsNoError) {
    if (!file_exists("/usr/bin/tidy")) GTEST_SKIP() << "tidy is not installed (Debian tidy): the page is not checked";
    const std::string dir = scratch_dir();
    ASSERT_EQ(rankpage({"--name", "Gap <County>", "--source", "made by make_series", "a.html"}, gappy_series(), dir).status, 0);
    ASSERT_EQ(rankpage({"b.html"}, generated_series("1895-03-01", "0"), dir).status, 0);
    for (const char* name : {"a.html", "b.html"}) {
        run_result t = run("/usr/bin/tidy", {"-q", "-e", dir + "/" + name}, "");
        EXPECT_EQ(t.status, 0) << name << ":\n" << t.err;
        EXPECT_EQ(t.out + t.err, "") << name;
    }
}

// A reference day without a TMAX value has no mean: nowreport still prints
// it at the last position (a NaN never moves), which would read as "the
// warmest"; the page says it is not ranked and leaves it out of the
// headline, while the longer periods, which have days, are ranked as ever.
TEST(RankPage, AReferenceDayWithoutAValueIsNotRankedTheWarmest) {
    std::string text = read_file(generated_series("1930-06-30", "0"));
    text = text.substr(0, text.rfind('\n', text.size() - 2) + 1) + daily_line(1930, 6, 30, -999.0, 50.0);
    const std::string series = scratch_dir() + "/series.daily";
    write_file(series, text);
    run_options o;
    o.input_file = series;
    const std::string now = lines_of(run(program("nowreport"), {}, "", o).out)[1];
    EXPECT_EQ(now.substr(21, 22), "       36    36   97.3");  // the last of 36, NaN
    const std::string dir = scratch_dir();
    ASSERT_EQ(rankpage({"page.html"}, series, dir).status, 0);
    const std::string page = read_file(dir + "/page.html");
    std::vector<std::map<std::string, std::string>> rows = status_rows(page);
    ASSERT_EQ(rows.size(), 18u);
    EXPECT_EQ(rows[0].count("data-cold-rank"), 0u);
    EXPECT_NE(page.find("<td>not ranked: no day of it counted</td>"), std::string::npos);
    EXPECT_EQ(rows[1].count("data-cold-rank"), 1u);
    EXPECT_EQ(attributes(page.substr(page.find("<p id=\"headline\""), 300))["data-days"] == "1", false);

    // Under a coverage rule the day does not count: nowreport gives rank 0
    // and the page says why.
    run_result now90 = run(program("nowreport"), {"--min-coverage", "90"}, "", o);
    EXPECT_EQ(lines_of(now90.out)[1].substr(21, 15), "       35     0");
    ASSERT_EQ(rankpage({"--min-coverage", "90", "page90.html"}, series, dir).status, 0);
    const std::string page90 = read_file(dir + "/page90.html");
    EXPECT_EQ(status_rows(page90)[0].count("data-cold-rank"), 0u);
    EXPECT_NE(page90.find("<td>not ranked: too few of its days counted</td>"), std::string::npos);
}
