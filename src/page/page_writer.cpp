/*
 * Builds the rankpage HTML page from the worked-out page_figures and the request. write_page first
 * has draw_pictures render the rank map and the drawn charts as PNG, the map on a second thread.
 * It then appends the head, header, status table, map, charts, top-ten tables and footer to one
 * string and writes that string to the stream in a single call. Pictures and the CSV download are
 * embedded as data: URLs and the style sheet is inline, since the page's Content-Security-Policy
 * allows nothing else. made_time gives the footer's time stamp.
 */
#include "page/page_writer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "core/base/failure.hpp"
#include "core/base/program.hpp"
#include "core/base/rows.hpp"
#include "core/base/text.hpp"
#include "core/reports/status_rows.hpp"
#include "core/series/window.hpp"
#include "page/html.hpp"
#include "page/wording.hpp"
#include "plot/rank_map.hpp"
#include "plot/rank_text.hpp"
#include "plot/window_chart.hpp"

namespace page {

namespace {

// Narrow screens first: every wide table scrolls inside its own box, text
// wraps anywhere a long word would push the page sideways, pictures shrink
// to the column. Printed, the page takes A4 with the tables whole.
const char* const style = R"css(
*{box-sizing:border-box}
html{-webkit-text-size-adjust:100%;text-size-adjust:100%}
body{margin:0;color:#1f1f1f;background:#fff;font:16px/1.5 "DejaVu Sans",system-ui,sans-serif}
header,main,footer{max-width:76rem;margin:0 auto;padding:0 1rem}
h1{font-size:1.7rem;line-height:1.25;margin:1.25rem 0 .4rem}
h2{font-size:1.25rem;line-height:1.3;margin:2rem 0 .6rem}
h1,h2,p,li,caption,figcaption,td,th{overflow-wrap:anywhere}
#headline{font-size:1.2rem;margin:.4rem 0 1rem}
code{font-size:.95em}
.note{color:#444}
.scroll{overflow-x:auto;max-width:100%;margin:.5rem 0}
.scroll:focus{outline:2px solid #2166ac}
table{border-collapse:collapse;font-variant-numeric:tabular-nums}
caption{text-align:left;font-weight:bold;padding:.2rem 0 .4rem;position:sticky;left:0;max-width:calc(100vw - 2rem)}
th,td{padding:.3rem .55rem;border-bottom:1px solid #d8d8d8;text-align:left;vertical-align:top;white-space:nowrap;overflow-wrap:normal}
thead th{border-bottom:2px solid #777;vertical-align:bottom;white-space:normal}
tbody th{font-weight:normal}
#status tbody th,#status thead th:first-child{position:sticky;left:0;background:#fff}
@media (max-width:40rem){table{font-size:.9rem}th,td{padding:.3rem .4rem}}
.num{text-align:right}
.warm{color:#9e1a2b}
.cold{color:#1d5b99}
.bar{display:inline-block;width:4.5rem;height:.75rem;margin-right:.4rem;border:1px solid #888;background:#f2f2f2;vertical-align:middle}
.bar div{height:100%}
figure{margin:1.5rem 0}
figure img{display:block;width:100%;max-width:60rem;height:auto;border:1px solid #ddd}
figcaption{margin-top:.4rem;max-width:60rem}
.tops{display:flex;flex-wrap:wrap;gap:0 2.5rem}
.tops .scroll{margin:0}
footer{margin-top:2.5rem;border-top:1px solid #bbb;padding-bottom:2rem;font-size:.9rem;color:#333}
footer ul{padding-left:1.2rem}
@media print{
@page{size:A4;margin:14mm}
body{font-size:9pt}
header,main,footer{max-width:none;padding:0}
.scroll{overflow:visible}
th,td{padding:.15rem .35rem}
table,figure,.tops{break-inside:avoid}
h2{break-after:avoid}
figure img{max-width:100%;border:none}
.download{display:none}
}
)css";

// The leading space is included, so calls chain straight after a tag name. The value is escaped
// but the name is not, so names must be fixed strings.
std::string attribute(std::string_view name, std::string_view value) {
    return " " + std::string(name) + "=\"" + escaped(value) + "\"";
}

std::string hex_colour(const plot::rgb& c) {
    // Each channel is clamped to 0..1, scaled to 255 and rounded: 0.5 gives 127.5, which rounds to
    // 128 and is written "80". The buffer holds "#", six hex digits and the terminator.
    auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
    return text;
}

std::string place_or_series(const page_request& r) { return r.place.empty() ? "this series" : r.place; }

// A comma goes before each digit that has a multiple of three digits after it. 1234567 has seven
// digits, so commas fall before the second and the fifth, giving "1,234,567".
std::string with_thousands(long n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// The year a ranked entry's period ends in: the year, or the next for a
// period that reaches back across 1 January.
std::int32_t record_year(const core::duration_status& row, bool highest) {
    // The last ranked entry is taken for the record high and the first for the record low; the
    // result is 0 when no year is ranked.
    if (row.ranked.empty()) return 0;
    return highest ? row.ranked.back().year_label : row.ranked.front().year_label;
}

// The PNG is written into a string through an out_stream and flushed before returning, so every
// byte is in `bytes`. The reference date goes in the notes so the map can mark the windows that
// end on it.
std::string png_of_map(const page_figures& f, const page_request& r) {
    std::string bytes;
    core::out_stream out(bytes, "the rank map");
    plot::map_notes notes;
    notes.place = r.place;
    notes.marked = f.status.reference;
    plot::draw_rank_map(f.grid, plot::image_format::png, out, notes);
    out.flush();
    return bytes;
}

std::string png_of_chart(const chart_figure& c, const page_request& r) {
    std::string bytes;
    core::out_stream out(bytes, "a window chart");
    plot::draw_window_chart(c.window, plot::image_format::png, out, r.place);
    out.flush();
    return bytes;
}

// The page's pictures as PNG: the map, then the charts drawn (empty for
// one not drawn). The map, the largest, is drawn on a thread of its own
// beside the charts.
struct pictures {
    std::string map;
    std::vector<std::string> charts;
};

// The map thread writes only p.map and map_error, and the loop below writes only p.charts, so the
// two never touch the same member. When std::thread cannot start it throws std::system_error, and
// the map is then drawn here before the charts.
pictures draw_pictures(const page_figures& f, const page_request& r) {
    pictures p;
    std::exception_ptr map_error;
    std::thread map_thread;
    try {
        map_thread = std::thread([&] {
            try {
                p.map = png_of_map(f, r);
            } catch (...) {
                map_error = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        p.map = png_of_map(f, r);  // no thread to be had: one after the other
    }
    try {
        // There is one entry per chart, in chart order, so chart_figures can index pngs by the
        // chart's position; a chart that is not drawn gets an empty string.
        for (const chart_figure& c : f.charts) p.charts.push_back(c.drawn ? png_of_chart(c, r) : std::string());
    } catch (...) {
        // A joinable std::thread destroyed without a join ends the program, so the map thread is
        // joined before a chart's error is passed on. Any error from the map is then dropped.
        if (map_thread.joinable()) map_thread.join();
        throw;
    }
    if (map_thread.joinable()) map_thread.join();
    // An error from the map, caught on its own thread, is raised here on the caller's thread once
    // that thread has finished.
    if (map_error) std::rethrow_exception(map_error);
    return p;
}

void heading(std::string& h, const page_figures& f, const page_request& r) {
    const core::date& ref = f.status.reference;
    const std::string place = r.place.empty() ? "This series" : r.place;
    // The raw place and date go in data- attributes for scripts, while the visible text says "This
    // series" when no place is named.
    h += "<header>\n<h1 id=\"title\"" + attribute("data-place", r.place) + attribute("data-date", core::iso_date(ref)) +
         ">" + escaped(place) + ", " + escaped(long_date(ref)) + "</h1>\n";
    // A headline of -1 means no row is ranked with a mean, and a fixed sentence takes the
    // headline's place.
    if (f.headline >= 0) {
        const core::duration_status& row = f.status.durations[static_cast<std::size_t>(f.headline)];
        h += "<p id=\"headline\"" + attribute("data-days", std::to_string(row.days)) +
             attribute("data-first", core::iso_date(row.start)) + attribute("data-last", core::iso_date(row.end)) +
             attribute("data-years", std::to_string(row.nyears)) + attribute("data-cold-rank", std::to_string(row.cold_rank)) +
             attribute("data-warm-rank", std::to_string(row.warm_rank)) +
             attribute("data-percentile", figure_text(row.percentile, 1)) + ">" +
             escaped(headline_sentence(row, place_or_series(r))) + "</p>\n";
    } else {
        h += "<p id=\"headline\">No period that ends on " + escaped(long_date(ref)) +
             " has a year ranked with a mean.</p>\n";
    }
    h += "<p class=\"note\">How the periods that end on " + escaped(long_date(ref)) +
         ", from one day to one year, rank against the same days of every year since 1895" +
         (r.place.empty() ? std::string(" in this series") : " in " + escaped(r.place)) + ".</p>\n</header>\n";
}

void status_table(std::string& h, const page_figures& f, const page_request& r) {
    const core::date& ref = f.status.reference;
    h += "<section aria-labelledby=\"status-heading\">\n<h2 id=\"status-heading\">The periods that end on " +
         escaped(long_date(ref)) + "</h2>\n";
    // tabindex lets a keyboard reach the scrolling box, and the sticky caption and first column
    // stay in view while a narrow screen scrolls the table sideways.
    h += "<div class=\"scroll\" role=\"region\" tabindex=\"0\" aria-labelledby=\"status-caption\">\n"
         "<table id=\"status\">\n<caption id=\"status-caption\">Each period against the same days of every year "
         "since 1895 (means in \u00b0F)</caption>\n<thead><tr><th scope=\"col\">Period</th><th scope=\"col\">First "
         "day</th><th scope=\"col\">Last day</th><th scope=\"col\" class=\"num\">Mean \u00b0F</th><th scope=\"col\" "
         "class=\"num\">Anomaly \u00b0F</th><th scope=\"col\">Rank</th><th scope=\"col\">Percentile</th><th "
         "scope=\"col\" class=\"num\">Record low \u00b0F</th><th scope=\"col\" class=\"num\">Record high "
         "\u00b0F</th></tr></thead>\n<tbody>\n";
    for (const core::duration_status& row : f.status.durations) {
        const bool ranked = has_rank(row);
        // An empty text from figure_text is treated as no figure. The low and high attributes and
        // their record years are then left out, and an empty anomaly shows as "no value".
        const std::string mean = figure_text(row.value, 2), anomaly = figure_text(row.anomaly, 2);
        const std::string low = figure_text(row.low, 2), high = figure_text(row.high, 2);
        h += "<tr" + attribute("data-days", std::to_string(row.days)) + attribute("data-first", core::iso_date(row.start)) +
             attribute("data-last", core::iso_date(row.end)) + attribute("data-years", std::to_string(std::max(row.nyears, 0)));
        if (ranked)
            h += attribute("data-cold-rank", std::to_string(row.cold_rank)) +
                 attribute("data-warm-rank", std::to_string(row.warm_rank)) +
                 attribute("data-percentile", figure_text(row.percentile, 1)) + attribute("data-mean", mean) +
                 attribute("data-anomaly", anomaly);
        if (!low.empty()) h += attribute("data-low", low) + attribute("data-low-year", std::to_string(record_year(row, false)));
        if (!high.empty())
            h += attribute("data-high", high) + attribute("data-high-year", std::to_string(record_year(row, true)));
        h += "><th scope=\"row\">" + escaped(duration_name(row.label)) + "</th><td>" + core::iso_date(row.start) +
             "</td><td>" + core::iso_date(row.end) + "</td>";
        if (ranked) {
            // The rank cell is coloured by the end its rank is nearer, and equal warm and cold
            // ranks count as warm. A positive anomaly gets an explicit "+"; zero and negative
            // anomalies are written as they come.
            const bool warm = row.warm_rank <= row.cold_rank;
            const std::string percentile = figure_text(row.percentile, 1);
            h += "<td class=\"num\">" + mean + "</td><td class=\"num\">" +
                 (anomaly.empty() ? "no value" : (row.anomaly > 0 ? "+" : "") + anomaly) + "</td><td class=\"" +
                 (warm ? "warm" : "cold") + "\">" +
                 escaped(rank_words(row)) + "</td><td><div class=\"bar\" aria-hidden=\"true\"><div style=\"width:" +
                 percentile + "%;background:" + hex_colour(plot::percentile_colour(row.percentile)) + "\"></div></div>" +
                 percentile + "</td>";
        } else {
            // An unranked row with years ranked lacks only the reference year's value, so its mean
            // cell says "no value" and its reason follows the coverage rule. With no year ranked,
            // the mean cell is empty and the rank cell says so.
            h += std::string("<td class=\"num\">") + (row.nyears > 0 ? "no value" : "") + "</td><td class=\"num\"></td><td>" +
                 (row.nyears <= 0 ? "no year ranked"
                  : r.coverage.on() ? "not ranked: too few of its days counted"
                                    : "not ranked: no day of it counted") +
                 "</td><td></td>";
        }
        h += "<td class=\"num\">" + (low.empty() ? std::string() : low + " (" + std::to_string(record_year(row, false)) + ")") +
             "</td><td class=\"num\">" +
             (high.empty() ? std::string() : high + " (" + std::to_string(record_year(row, true)) + ")") + "</td></tr>\n";
    }
    h += "</tbody>\n</table>\n</div>\n";
    // The same rows for a spreadsheet or a script, as nowreport --format csv
    // writes them, at full precision, from the same figures.
    std::string csv;
    // The CSV is written into a string and flushed before data_url encodes it, so the link carries
    // the whole file. Its file name holds the reference date, as status-YYYY-MM-DD.csv.
    core::out_stream rows(csv, "the status rows");
    core::write_status_rows(rows, core::output_format::csv, f.status);
    rows.flush();
    h += "<p class=\"download\"><a" + attribute("href", data_url("text/csv;charset=utf-8", csv)) +
         attribute("download", "status-" + core::iso_date(ref) + ".csv") +
         ">Download this table as CSV</a> (the columns of <code>nowreport --format csv</code>: every figure at full "
         "precision, an empty field where there is none).</p>\n";
    h += "</section>\n";
}

void map_figure(std::string& h, const page_figures& f, const page_request& r, const std::string& png) {
    const core::rank_grid& g = f.grid;
    long ranked = 0, warm_tenth = 0, cold_tenth = 0, warmest = 0, coldest = 0;
    // Only cells where the reference year is ranked are counted. A percentile of 90 or more counts
    // toward the warmest tenth and 10 or less toward the coldest, each bool adding 1 or 0.
    for (const core::map_cell& c : g.cells) {
        core::year_standing s = core::standing_of(c);
        if (!s.ranked) continue;
        ++ranked;
        double p = core::percentile(s);
        warm_tenth += p >= 90.0;
        cold_tenth += p <= 10.0;
        warmest += core::warmest_of_all(s);
        coldest += core::coldest_of_all(s);
    }
    const std::string year = std::to_string(g.year);
    const std::string ref = long_date(f.status.reference);
    // The alt text gives the map's counts in words for a reader who cannot see the picture, and
    // with_thousands keeps the large counts readable.
    std::string alt = "Rank map of " + year + " for " + place_or_series(r) + ": " + year +
                      "'s standing in every window of the year (start day across, duration up), coloured from blue "
                      "(cold) to red (warm) by its percentile. " + with_thousands(ranked) + " of the " +
                      with_thousands(core::table_pairs) + " windows are ranked; in " + with_thousands(warm_tenth) +
                      " of them " + year + " is in the warmest tenth and in " + with_thousands(cold_tenth) +
                      " the coldest tenth; it is the warmest of all years in " + with_thousands(warmest) +
                      " and the coldest in " + with_thousands(coldest) + ". A line marks the windows that end on " + ref + ".";
    h += "<section aria-labelledby=\"map-heading\">\n<h2 id=\"map-heading\">" + year + " in every window of the year</h2>\n";
    // The width and height attributes give the browser the picture's aspect ratio, while the
    // style's height:auto lets it shrink to the column.
    h += "<figure>\n<img" + attribute("src", data_url("image/png", png)) +
         " width=\"1600\" height=\"1200\"" + attribute("alt", alt) + ">\n<figcaption>Where " + year +
         " stands in every window of the year: start day across, duration in days up (log scale). Blue is colder "
         "and red warmer than most years, gold the warmest and cyan the coldest of all, grey not ranked (a window "
         "that ends after " + escaped(ref) + "). The line marks the windows that end on " + escaped(ref) +
         ".</figcaption>\n</figure>\n</section>\n";
}

void chart_figures(std::string& h, const page_figures& f, const page_request& r, const std::vector<std::string>& pngs) {
    h += "<section aria-labelledby=\"charts-heading\">\n<h2 id=\"charts-heading\">The last 30, 90 and 365 days in "
         "every year</h2>\n";
    for (std::size_t i = 0; i < f.charts.size(); ++i) {
        const chart_figure& c = f.charts[i];
        const core::duration_status& row = f.status.durations[c.row];
        const std::string period = "The " + std::to_string(c.days) + " days from " + long_date(row.start) + " to " +
                                   long_date(row.end);
        h += "<figure>\n";
        if (c.drawn) {
            const core::window_ranks& w = c.window;
            // These are the positions of the highest and lowest means; the alt text reads the
            // warmest and coldest years from w.years at the same index.
            std::size_t hi = static_cast<std::size_t>(std::max_element(w.means.begin(), w.means.end()) - w.means.begin());
            std::size_t lo = static_cast<std::size_t>(std::min_element(w.means.begin(), w.means.end()) - w.means.begin());
            std::string alt = "Bar chart of the mean of the same " + std::to_string(c.days) + " days in every year " +
                              std::to_string(w.first_year()) + " to " + std::to_string(w.last_year()) + " for " +
                              place_or_series(r) + ", each bar from the mean of all years, " +
                              plot::mean_text(w.average) + " \u00b0F. " + std::to_string(w.year) + " is picked out: " +
                              plot::rank_text(w.standing) + " years, " + plot::mean_text(w.standing.mean) +
                              " \u00b0F. The warmest is " + std::to_string(w.years[hi]) + ", " +
                              plot::mean_text(w.means[hi]) + " \u00b0F; the coldest " + std::to_string(w.years[lo]) +
                              ", " + plot::mean_text(w.means[lo]) + " \u00b0F.";
            h += "<img" + attribute("src", data_url("image/png", pngs[i])) + " width=\"1600\" height=\"1000\"" +
                 attribute("alt", alt) + ">\n<figcaption>" + escaped(period) + " were the " +
                 escaped(plot::rank_text(w.standing)) + " years (the dark bar" +
                 (w.year != f.status.reference.year
                      ? "; the chart names each period by the year it starts in, here " + std::to_string(w.year)
                      : std::string()) +
                 ").</figcaption>\n";
        } else {
            // A chart that is not drawn keeps its figure, holding the reason from work_out_figures
            // and the period, so the section still lists every chart period.
            h += "<p>" + escaped(c.why_not) + "</p>\n<figcaption>" + escaped(period) + "</figcaption>\n";
        }
        h += "</figure>\n";
    }
    h += "</section>\n";
}

void top_table(std::string& h, const top_ten& t, bool warm) {
    const std::string extreme = warm ? "warm" : "cold";
    h += "<div class=\"scroll\" role=\"region\" tabindex=\"0\"" +
         attribute("aria-label", std::string("Ten ") + (warm ? "warmest " : "coldest ") + std::to_string(t.days) + "-day periods") +
         ">\n<table class=\"topten\"" + attribute("data-days", std::to_string(t.days)) + attribute("data-extreme", extreme) +
         ">\n<caption>The ten " + (warm ? "warmest" : "coldest") + "</caption>\n<thead><tr><th scope=\"col\">Rank</th>"
         "<th scope=\"col\" class=\"num\">Mean \u00b0F</th><th scope=\"col\">Year</th><th scope=\"col\">Start "
         "date</th></tr></thead>\n<tbody>\n";
    for (int r = 1; r <= 10; ++r) {
        // Warm entries are read down from the end at index table_days − r, so rank 1 is the last
        // entry. Cold entries are read up from the start at index r − 1.
        const core::extreme_entry& e = warm ? t.warm[static_cast<std::size_t>(core::table_days - r)]
                                            : t.cold[static_cast<std::size_t>(r - 1)];
        // The start day of the year becomes a month and day in that entry's own year, leap or not,
        // for the start date column.
        core::month_day md = core::month_and_day(e.start_day, core::calendar_leap_year(e.year));
        h += "<tr><th scope=\"row\">" + std::to_string(r) + "</th><td class=\"num\">" + figure_text(e.mean, 2) +
             "</td><td>" + std::to_string(e.year) + "</td><td>" + core::iso_date({e.year, md.month, md.day}) +
             "</td></tr>\n";
    }
    h += "</tbody>\n</table>\n</div>\n";
}

void top_tens(std::string& h, const page_figures& f) {
    for (const top_ten& t : f.tops) {
        // read_top refuses repeated durations, so each section id, such as "top-7", is unique on
        // the page and can label its section.
        const std::string id = "top-" + std::to_string(t.days);
        // A hyphen that does not break: "90-day" stays on one line.
        const std::string days = t.days == 1 ? "single days" : std::to_string(t.days) + "\u2011day periods";
        h += "<section" + attribute("aria-labelledby", id) + ">\n<h2" + attribute("id", id) + ">The warmest and coldest " +
             days + " on record</h2>\n";
        // An unlisted duration still gets its heading, with a note in place of the two tables.
        if (!t.listed) {
            h += "<p>No list: some start days of the year have no ranked year for this duration yet.</p>\n</section>\n";
            continue;
        }
        h += "<div class=\"tops\">\n";
        top_table(h, t, true);
        top_table(h, t, false);
        h += "</div>\n</section>\n";
    }
}

// The rule for gaps the figures follow, as the footer states it: the one
// place that says what a coverage option, once the reports take one, does
// to the page.
std::string gaps_rule(const page_request& r) {
    // Without a rule, each year is ranked on whatever days it has. With one, the threshold is
    // shown as a whole-number test: at 80 % a 30-day period needs counted × 100 ≥ 2400, so at
    // least 24 counted days.
    if (!r.coverage.on())
        return "no coverage rule. A day counts when it has a TMAX value, and each year's period is ranked on the "
               "days it has, however few; a year with none is not ranked.";
    const std::string p = std::to_string(r.coverage.percent);
    return "--min-coverage " + p + ". A day counts only when both its TMAX and TMIN are present, and a year's "
           "period is ranked only when at least " + p + " % of its days count (counted \u00d7 100 \u2265 " + p +
           " \u00d7 days); the other years are left out of the ranking, its count of years, its average and its "
           "records.";
}

void footer(std::string& h, const page_figures& f, const page_request& r, const std::string& made) {
    h += "<footer>\n<h2>About these figures</h2>\n<ul>\n";
    if (!r.source.empty()) h += "<li>Data: " + escaped(r.source) + "</li>\n";
    // The record runs from the first date with a value to the reference date, so after a --date
    // cut the period shown ends on that date.
    h += "<li>Period of record: " + escaped(long_date(f.first_date)) + " to " + escaped(long_date(f.status.reference)) +
         " (the daily series, from its first day with a value).</li>\n";
    h += "<li>Gaps: " + escaped(gaps_rule(r)) + "</li>\n";
    h += "<li>How a rank is computed: for each period, the mean of the daily means ((TMAX + TMIN) / 2) over the "
         "same days is worked out for every year since 1895, and the years are ranked by it, the warmest first or "
         "the coldest first, whichever end is nearer. The percentile is 100 \u00d7 the rank from the coldest / "
         "(years + 1), so 50 is the middle and a record warm period of 131 years stands at 99.2.</li>\n";
    h += "<li>Made by rankpage of " + escaped(core::suite_name) + " " + escaped(core::suite_version) + " on " +
         escaped(made) + ".</li>\n";
    h += "</ul>\n</footer>\n";
}

}  // namespace

void write_page(core::out_stream& out, const page_figures& f, const page_request& r, const std::string& made) {
    const std::string place = r.place.empty() ? "This series" : r.place;
    // The pictures are drawn before any text, so a drawing failure is raised before a line of the
    // page is built.
    const pictures drawn = draw_pictures(f, r);
    std::string h;
    // The policy blocks every fetch except data: images and inline style, and the empty data: icon
    // link keeps the browser from asking the network for an icon.
    h += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; style-src "
         "'unsafe-inline'\">\n";
    h += "<meta name=\"generator\"" + attribute("content", std::string("rankpage (") + core::suite_name + ") " + core::suite_version) + ">\n";
    h += "<title>" + escaped(place) + ": the days to " + escaped(long_date(f.status.reference)) +
         " against every year since 1895</title>\n<link rel=\"icon\" href=\"data:,\">\n<style>" + style + "</style>\n</head>\n<body>\n";
    heading(h, f, r);
    h += "<main>\n";
    status_table(h, f, r);
    map_figure(h, f, r, drawn.map);
    chart_figures(h, f, r, drawn.charts);
    top_tens(h, f);
    h += "</main>\n";
    footer(h, f, r, made);
    h += "</body>\n</html>\n";
    out.write(h);
}

std::string made_time(const char* source_date_epoch) {
    std::time_t t = std::time(nullptr);
    // An empty SOURCE_DATE_EPOCH counts as unset. Otherwise it must be at most 15 digits, which
    // keeps std::stoll in range, and it gives a fixed time instead of now, so two runs on the same
    // data make the same page.
    if (source_date_epoch && *source_date_epoch) {
        std::string text = source_date_epoch;
        if (text.size() > 15 || !std::all_of(text.begin(), text.end(), core::is_digit))
            throw core::failure("SOURCE_DATE_EPOCH " + core::quoted(text) + " is not a whole number of seconds");
        t = static_cast<std::time_t>(std::stoll(text));
    }
    std::tm utc{};
    // gmtime_r fails for a time it cannot turn into a calendar date, and that is reported as a
    // core::failure.
    if (!gmtime_r(&t, &utc)) throw core::failure("cannot tell the time");
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &utc);
    return text;
}

}  // namespace page
