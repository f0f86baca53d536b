// rankmap and rankchart: the colours the map gives windows whose ranks are
// known by construction, the chart's rank text, the three formats, and
// every input the programs must refuse.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/base/failure.hpp"
#include "core/base/io.hpp"
#include "core/table/standing.hpp"
#include "plot/rank_map.hpp"
#include "plot/rank_text.hpp"
#include "plot/window_chart.hpp"
#include "support.hpp"

using namespace test_support;

namespace {

// One cell of a generated table: positions 1 to n.
struct cell {
    std::vector<float> means;
    std::vector<int> years;
};

// A line of a table of `positions` positions: `text`, then the filler of
// a means line or of a years line up to its width.
std::string padded(std::string text, bool means, int positions = 140) {
    while (text.size() < 15 + 10 * static_cast<std::size_t>(positions)) text += means ? "   -999.00" : "      -999";
    return text;
}

// A complete table in file order, cells from `make`, of `positions`
// positions.
std::string table_text(const std::function<cell(int, int)>& make, int positions = 140) {
    std::string t;
    t.reserve(266450u * (16u + 10u * static_cast<std::size_t>(positions)));
    char buf[32];
    for (int j = 1; j <= 365; ++j)
        for (int k = 1; k <= 365; ++k) {
            cell c = make(j, k);
            int n = static_cast<int>(c.years.size());
            std::snprintf(buf, sizeof buf, "%5d%5d%5d", j, k, n);
            std::string line = buf;
            for (float m : c.means) {
                std::snprintf(buf, sizeof buf, "%10.2f", static_cast<double>(m));
                line += buf;
            }
            t += padded(line, true, positions) + '\n';
            std::snprintf(buf, sizeof buf, "%5d%5d%5d", j, k, n);
            line = buf;
            for (int y : c.years) {
                std::snprintf(buf, sizeof buf, "%10d", y);
                line += buf;
            }
            t += padded(line, false, positions) + '\n';
        }
    return t;
}

// The n years up to `year`, means 10, 20, ... in position order, `year`
// at position p and the others in chronological order around it.
cell ranked_at(int year, int p, int n) {
    cell c;
    int other = year - n + 1;
    for (int q = 1; q <= n; ++q) {
        c.means.push_back(10.0f * static_cast<float>(q));
        c.years.push_back(q == p ? year : other++);
    }
    return c;
}

// The n years before `year`: a window whose count stops before it.
cell before(int year, int n) {
    cell c;
    for (int q = 1; q <= n; ++q) {
        c.means.push_back(10.0f * static_cast<float>(q));
        c.years.push_back(year - n - 1 + q);
    }
    return c;
}

// The map's table, for the year 2000. By start day: 1-60 the warmest of 3,
// 61-120 the coldest of 3, 121-180 the middle of 3 (percentile 50), 181-240
// 8th of 9 (80), 241-300 2nd of 9 (20), 301-330 listed without a mean,
// 331-365 not listed; and wherever the window runs past day 365, not
// listed either (the table ends before it could be ranked).
constexpr int map_year = 2000;

cell map_cell(int j, int k) {
    if (j + k - 1 > 365 || j > 330) return before(map_year, 3);
    if (j <= 60) return ranked_at(map_year, 3, 3);
    if (j <= 120) return ranked_at(map_year, 1, 3);
    if (j <= 180) return ranked_at(map_year, 2, 3);
    if (j <= 240) return ranked_at(map_year, 8, 9);
    if (j <= 300) return ranked_at(map_year, 2, 9);
    cell c = ranked_at(map_year, 3, 3);
    c.means[2] = -999.0f;
    return c;
}

std::uint32_t rgb_of(const plot::rgb& c) {
    auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(v * 255.0)); };
    return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

std::uint32_t expected_map_pixel(int j, int k) {
    if (j + k - 1 > 365 || j > 300) return rgb_of(plot::not_ranked_colour);
    if (j <= 60) return rgb_of(plot::warmest_colour);
    if (j <= 120) return rgb_of(plot::coldest_colour);
    if (j <= 180) return 0xf7f7f7;  // the neutral middle of the scale
    if (j <= 240) return 0xd6604d;  // the scale's stop at 80
    return 0x4393c3;                // and at 20
}

// The chart's table: the window (152, 92) holds 1895 to 2016, 2016 at
// position 120 of 122 (the 3rd warmest); the window (1, 1) has 1990
// without a mean; every other window ranks no year.
cell chart_cell(int j, int k) {
    if (j == 152 && k == 92) return ranked_at(2016, 120, 122);
    if (j == 1 && k == 1) {
        cell c = ranked_at(2016, 122, 122);
        c.means[1990 - 1895] = -999.0f;
        return c;
    }
    return {};
}

const std::string& stored(const std::string& name, const std::function<std::string()>& make) {
    static std::map<std::string, std::string> paths;
    auto it = paths.find(name);
    if (it != paths.end()) return it->second;
    std::string path = scratch_dir() + "/" + name;
    write_file(path, make());
    return paths[name] = path;
}
const std::string& map_table() { return stored("map_table.txt", [] { return table_text(map_cell); }); }
const std::string& chart_table() { return stored("chart_table.txt", [] { return table_text(chart_cell); }); }

// A table of a record to 2101, 207 positions: in window (j, k) 2101 stands
// at position 1 + (j * 7 + k) % 207, so the map runs through the whole
// scale; the window chart (152, 92) has it 8th warmest.
cell wide_cell(int j, int k) {
    if (j == 152 && k == 92) return ranked_at(2101, 200, 207);
    return ranked_at(2101, 1 + (j * 7 + k) % 207, 207);
}
const std::string& wide_table() { return stored("wide_table.txt", [] { return table_text(wide_cell, 207); }); }

struct image {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

image read_png(const std::string& path) {
    image im;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(s);
        im.width = cairo_image_surface_get_width(s);
        im.height = cairo_image_surface_get_height(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x)
                im.pixels.push_back(reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xffffff);
    }
    cairo_surface_destroy(s);
    return im;
}

run_result draw(const std::string& prog, const std::vector<std::string>& args, const std::string& table,
                const std::string& dir) {
    run_options o;
    o.cwd = dir;
    o.input_file = table;
    return run(program(prog), args, "", o);
}

}  // namespace

TEST(RankMap, EveryPixelShowsTheColourOfItsWindowsRank) {
    std::string dir = scratch_dir();
    run_result r = draw("rankmap", {"2000", "map.png"}, map_table(), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    image im = read_png(dir + "/map.png");
    const plot::map_layout& l = plot::rank_map_layout;
    ASSERT_EQ(im.width, l.width);
    ASSERT_EQ(im.height, l.height);
    int wrong = 0;
    for (int y = l.plot_y; y < l.plot_y + l.plot_h; ++y)
        for (int x = l.plot_x; x < l.plot_x + l.plot_w; ++x) {
            int j = 0, k = 0;
            ASSERT_TRUE(l.window_at(x, y, j, k));
            if (im.at(x, y) != expected_map_pixel(j, k) && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " (start day " << j << ", duration " << k << ") is "
                              << std::hex << im.at(x, y) << ", not " << expected_map_pixel(j, k);
        }
    EXPECT_EQ(wrong, 0);
}

TEST(RankMap, PlotCornersAndBands) {
    const plot::map_layout& l = plot::rank_map_layout;
    int bottom = l.plot_y + l.plot_h - 1, right = l.plot_x + l.plot_w - 1;
    struct corner {
        int x, y, j, k;
    } corners[] = {
        {l.plot_x, bottom, 1, 1},         // start day 1, one day: bottom left
        {l.plot_x + 2, bottom, 1, 1},     // three pixels a start day
        {l.plot_x + 3, bottom, 2, 1},
        {right, l.plot_y, 365, 365},      // the whole year: top right
    };
    for (const corner& c : corners) {
        int j = 0, k = 0;
        ASSERT_TRUE(l.window_at(c.x, c.y, j, k));
        EXPECT_EQ(j, c.j) << c.x << "," << c.y;
        EXPECT_EQ(k, c.k) << c.x << "," << c.y;
    }
    int j, k;
    EXPECT_FALSE(l.window_at(l.plot_x - 1, bottom, j, k));
    EXPECT_FALSE(l.window_at(l.plot_x, bottom + 1, j, k));
    // Log axis: duration k's band is ln k to ln(k + 1) of ln 366, so one day
    // takes ln 2 / ln 366 of the height, and 8 days begin ln 8 / ln 366 up;
    // a pixel row shows the band that holds its top edge.
    double day = l.plot_h * std::log(2.0) / std::log(366.0);
    EXPECT_NEAR(l.duration_middle(1), l.plot_y + l.plot_h - day / 2, 1e-9);
    int eight = l.plot_y + l.plot_h - static_cast<int>(std::ceil(l.plot_h * std::log(8.0) / std::log(366.0)));
    ASSERT_TRUE(l.window_at(l.plot_x, eight, j, k));
    EXPECT_EQ(k, 8);
    ASSERT_TRUE(l.window_at(l.plot_x, eight + 1, j, k));
    EXPECT_EQ(k, 7);
}

TEST(RankMap, ScaleStopsAndColoursOfTheirOwn) {
    EXPECT_EQ(rgb_of(plot::percentile_colour(0)), 0x053061u);    // deep blue
    EXPECT_EQ(rgb_of(plot::percentile_colour(50)), 0xf7f7f7u);   // neutral
    EXPECT_EQ(rgb_of(plot::percentile_colour(100)), 0x67001fu);  // deep red
    EXPECT_EQ(rgb_of(plot::percentile_colour(-5)), 0x053061u);
    // Records and windows without a rank must not be taken for a percentile.
    for (const plot::rgb* own : {&plot::warmest_colour, &plot::coldest_colour, &plot::not_ranked_colour}) {
        for (double p = 0; p <= 100; p += 0.5) {
            plot::rgb c = plot::percentile_colour(p);
            double d = std::abs(c.r - own->r) + std::abs(c.g - own->g) + std::abs(c.b - own->b);
            EXPECT_GT(d, 0.3) << "percentile " << p;
        }
    }
    EXPECT_NE(rgb_of(plot::warmest_colour), rgb_of(plot::coldest_colour));
}

TEST(RankText, OrdinalsAndTheNearerEnd) {
    const std::pair<int, const char*> ordinals[] = {
        {1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},     {11, "11th"},   {12, "12th"},   {13, "13th"},
        {21, "21st"}, {22, "22nd"}, {23, "23rd"}, {101, "101st"}, {111, "111th"}, {112, "112th"}, {122, "122nd"},
    };
    for (const auto& o : ordinals) EXPECT_EQ(plot::ordinal(o.first), o.second);

    auto text = [](int cold_rank, int count) {
        core::year_standing s;
        s.ranked = true;
        s.cold_rank = cold_rank;
        s.count = count;
        return plot::rank_text(s);
    };
    EXPECT_EQ(text(120, 122), "3rd warmest of 122");
    EXPECT_EQ(text(122, 122), "warmest of 122");
    EXPECT_EQ(text(1, 122), "coldest of 122");
    EXPECT_EQ(text(5, 122), "5th coldest of 122");
    EXPECT_EQ(text(62, 122), "61st warmest of 122");  // the middle: the warm end
    EXPECT_EQ(text(61, 122), "61st coldest of 122");
    EXPECT_EQ(text(2, 3), "2nd warmest of 3");
}

TEST(RankChart, WrittenRankOfAGeneratedWindow) {
    core::line_reader source = core::line_reader::from_text(table_text(chart_cell), "standard input");
    core::window_ranks w = core::read_window_ranks(source, 152, 92, 2016);
    ASSERT_EQ(w.years.size(), 122u);
    EXPECT_EQ(w.first_year(), 1895);
    EXPECT_EQ(w.last_year(), 2016);
    // Means 10 to 1220 by position, 2016 at 120: the mean of them all is 615.
    EXPECT_DOUBLE_EQ(w.average, 615.0);
    EXPECT_EQ(plot::highlight_lines(w), (std::vector<std::string>{"2016: 3rd warmest of 122", "mean 1200.00 \u00b0F"}));
    EXPECT_EQ(plot::chart_title(w), "The 92 days from 1 Jun to 31 Aug (start day 152): every year's mean, 1895\u20132016");
    EXPECT_EQ(plot::chart_title(w, "New York State"),
              "New York State: the 92 days from 1 Jun to 31 Aug (start day 152): every year's mean, 1895\u20132016");

    std::string dir = scratch_dir();
    run_result r = draw("rankchart", {"152", "92", "2016", "chart.png"}, chart_table(), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    image im = read_png(dir + "/chart.png");
    EXPECT_EQ(im.width, plot::window_chart_layout.width);
    EXPECT_EQ(im.height, plot::window_chart_layout.height);
}

// A table of a record to 2101 (207 positions, 2,085 columns a line): the
// map of 2101 shows every window's rank, the chart its window; the years
// axis of a long record takes fewer ticks.
TEST(Pictures, ATableOfARecordTo2101) {
    const std::string table = wide_table();
    {
        int fd = ::open(table.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        core::line_reader source(fd, "standard input");
        core::window_ranks w = core::read_window_ranks(source, 152, 92, 2101);
        ::close(fd);
        ASSERT_EQ(w.years.size(), 207u);
        EXPECT_EQ(w.last_year(), 2101);
        EXPECT_EQ(plot::highlight_lines(w)[0], "2101: 8th warmest of 207");
    }
    std::string dir = scratch_dir();
    run_result r = draw("rankmap", {"2101", "map.png"}, table, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    image im = read_png(dir + "/map.png");
    const plot::map_layout& l = plot::rank_map_layout;
    ASSERT_EQ(im.width, l.width);
    int wrong = 0;
    for (int y = l.plot_y; y < l.plot_y + l.plot_h; y += 7)
        for (int x = l.plot_x; x < l.plot_x + l.plot_w; x += 2) {
            int j = 0, k = 0;
            ASSERT_TRUE(l.window_at(x, y, j, k));
            int p = j == 152 && k == 92 ? 200 : 1 + (j * 7 + k) % 207;
            std::uint32_t want = p == 207 ? rgb_of(plot::warmest_colour)
                                 : p == 1 ? rgb_of(plot::coldest_colour)
                                          : rgb_of(plot::percentile_colour(100.0 * p / 208));
            if (im.at(x, y) != want && ++wrong <= 5)
                ADD_FAILURE() << "start day " << j << ", duration " << k << ": " << std::hex << im.at(x, y);
        }
    EXPECT_EQ(wrong, 0);
    r = draw("rankchart", {"152", "92", "2101", "chart.png"}, table, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_png(dir + "/chart.png").width, plot::window_chart_layout.width);
    // Ticks every 10 years up to 140 years, then 20, 50, 100, ...
    EXPECT_EQ(plot::year_step(122), 10);
    EXPECT_EQ(plot::year_step(131), 10);
    EXPECT_EQ(plot::year_step(150), 20);
    EXPECT_EQ(plot::year_step(207), 20);
    EXPECT_EQ(plot::year_step(400), 50);
    EXPECT_EQ(plot::year_step(8105), 1000);
}

// Axes worked by hand: means 70 to 80 padded by 8% each way, a step of 2;
// one mean of 77.85 widened to 0.1 and padded, a step of 0.02; equal means
// of 3.0E14 widened to a thousandth of their magnitude (3E11) and padded
// (2.99826E14 to 3.00174E14), a step of 5E10, labelled in units of 1E14.
// Then any finite means: a few ticks, all different, with short labels.
TEST(RankChart, MeanAxisOfOrdinaryAndOfHugeMeans) {
    struct worked {
        double lowest, highest;
        std::vector<std::string> labels;
        int power;
    } examples[] = {
        {70, 80, {"70", "72", "74", "76", "78", "80"}, 0},
        {77.85, 77.85, {"77.80", "77.82", "77.84", "77.86", "77.88", "77.90"}, 0},
        {3.0e14, 3.0e14, {"2.9985", "2.9990", "2.9995", "3.0000", "3.0005", "3.0010", "3.0015"}, 14},
    };
    for (const worked& e : examples) {
        plot::mean_axis a = plot::axis_of_means(e.lowest, e.highest);
        EXPECT_EQ(a.labels, e.labels) << e.lowest;
        EXPECT_EQ(a.power, e.power) << e.lowest;
    }
    const double most = std::numeric_limits<float>::max();
    const std::pair<double, double> ranges[] = {
        {1.0e15, 1.0e15}, {281474976710656.0, 562949953421312.0}, {most, most}, {-most, most}, {-most, -most},
        {0, 0}, {1.0e-30, 1.0e-30}, {-99999.99, -99999.99}, {100000, 100000}, {9999999.99, 9999999.99},
        {-1.0e7, 77.85}, {-999999.99, 9999999.99},
    };
    for (const auto& [lo, hi] : ranges) {
        plot::mean_axis a = plot::axis_of_means(lo, hi);
        std::string what = std::to_string(lo) + " to " + std::to_string(hi);
        ASSERT_TRUE(std::isfinite(a.bottom) && std::isfinite(a.top) && a.bottom < a.top) << what;
        EXPECT_LE(a.bottom, lo) << what;
        EXPECT_GE(a.top, hi) << what;
        ASSERT_GE(a.ticks.size(), 3u) << what;
        ASSERT_LE(a.ticks.size(), 10u) << what;
        ASSERT_EQ(a.labels.size(), a.ticks.size()) << what;
        for (std::size_t i = 0; i < a.ticks.size(); ++i) {
            EXPECT_TRUE(a.ticks[i] >= a.bottom && a.ticks[i] <= a.top) << what;
            EXPECT_LE(a.labels[i].size(), 10u) << what << ": " << a.labels[i];
            if (i > 0) {
                EXPECT_LT(a.ticks[i - 1], a.ticks[i]) << what;
                EXPECT_NE(a.labels[i - 1], a.labels[i]) << what;
            }
        }
    }
}

TEST(RankChart, MeansFromTenMillionOnAreWrittenWithAPowerOfTen) {
    EXPECT_EQ(plot::mean_text(77.85), "77.85");
    EXPECT_EQ(plot::mean_text(-999999.99), "-999999.99");
    EXPECT_EQ(plot::mean_text(1.0e7), "1.000000\u00d710\u2077");
    EXPECT_EQ(plot::mean_text(3.0e14), "3.000000\u00d710\u00b9\u2074");
    EXPECT_EQ(plot::mean_text(-3.4028234663852886e38), "-3.402823\u00d710\u00b3\u2078");
}

namespace {

// A complete table whose windows rank no year but (100, 7), which ranks
// the years from 1895 on with the means written as the given 10-column
// texts (any the reader takes, such as "    3.0E14").
std::string table_of_one_window(const std::vector<std::string>& means) {
    std::string t;
    t.reserve(266450u * 1416u);
    char buf[32];
    for (int j = 1; j <= 365; ++j)
        for (int k = 1; k <= 365; ++k) {
            const bool the_window = j == 100 && k == 7;
            std::snprintf(buf, sizeof buf, "%5d%5d%5d", j, k, the_window ? static_cast<int>(means.size()) : 0);
            const std::string head = buf;
            if (!the_window) {
                t += padded(head, true) + "\n" + padded(head, false) + "\n";
                continue;
            }
            std::string line = head;
            for (const std::string& m : means) line += m;
            t += padded(line, true) + "\n";
            line = head;
            for (std::size_t p = 0; p < means.size(); ++p) {
                std::snprintf(buf, sizeof buf, "%10d", 1895 + static_cast<int>(p));
                line += buf;
            }
            t += padded(line, false) + "\n";
        }
    return t;
}

}  // namespace

// Means as large as the table reader takes, all equal or at both ends of
// single precision: the chart's tick loop once spun for ever on equal means
// of 3.0E14 (a step too small to change them; the SVG grew without bound)
// and drew an empty plot of NaN coordinates from 1.0E15 on. Every format now
// ends with a picture of a bounded size whose axis has its grid lines, and
// the map of the same table ends too.
TEST(Pictures, HugeMeansDrawAWholePictureAndEnd) {
    std::vector<std::string> both_ends;
    for (int p = 0; p < 121; ++p) both_ends.push_back(p % 2 ? "    3.4E38" : "   -3.4E38");
    struct example {
        std::string name;
        std::vector<std::string> means;
    } examples[] = {
        {"equal 3.0E14", std::vector<std::string>(121, "    3.0E14")},
        {"equal 1.0E15", std::vector<std::string>(121, "    1.0E15")},
        {"equal 3.4E38", std::vector<std::string>(121, "    3.4E38")},
        {"both ends of single precision", both_ends},
    };
    const plot::chart_layout& l = plot::window_chart_layout;
    for (const example& e : examples) {
        std::string table = scratch_dir() + "/table";
        write_file(table, table_of_one_window(e.means));
        std::string dir = scratch_dir();
        run_options o;
        o.cwd = dir;
        o.input_file = table;
        o.hang_limit = 120;
        for (const char* name : {"chart.png", "chart.svg", "chart.pdf"}) {
            run_result r = run(program("rankchart"), {"100", "7", "2000", name}, "", o);
            ASSERT_EQ(r.status, 0) << e.name << ", " << name << ": " << r.err;
            EXPECT_EQ(r.err, "") << e.name;
            std::string bytes = read_file(dir + "/" + name);
            EXPECT_LT(bytes.size(), 2u << 20) << e.name << ", " << name;
            EXPECT_EQ(bytes.find("nan"), std::string::npos) << e.name << ", " << name;
        }
        // The grid lines of the ticks: rows of the plot with a light grey
        // pixel (the line's grey, or its blend with the white plot).
        image im = read_png(dir + "/chart.png");
        ASSERT_EQ(im.width, l.width) << e.name;
        int grid_rows = 0;
        for (int y = l.plot_y + 2; y < l.plot_y + l.plot_h - 2; ++y) {
            bool grey = false;
            for (int x = l.plot_x + 2; x < l.plot_x + l.plot_w - 2 && !grey; ++x) {
                std::uint32_t p = im.at(x, y), r = p >> 16, g = (p >> 8) & 0xff, b = p & 0xff;
                grey = r == g && g == b && r >= 0xe3 && r < 0xff;
            }
            grid_rows += grey;
        }
        EXPECT_GE(grid_rows, 3) << e.name;
        run_result r = run(program("rankmap"), {"2000", "map.png"}, "", o);
        EXPECT_EQ(r.status, 0) << e.name << ": " << r.err;
    }
}

TEST(Pictures, EachFormatIsWhatItsExtensionSays) {
    struct example {
        std::string prog;
        std::vector<std::string> args;
        const std::string& table;
        std::string head;
    } examples[] = {
        {"rankmap", {"2000", "map.png"}, map_table(), "\x89PNG\r\n\x1a\n"},
        {"rankmap", {"2000", "map.svg"}, map_table(), "<?xml"},
        {"rankmap", {"2000", "map.pdf"}, map_table(), "%PDF-"},
        {"rankchart", {"152", "92", "2016", "chart.svg"}, chart_table(), "<?xml"},
        {"rankchart", {"152", "92", "2016", "chart.pdf"}, chart_table(), "%PDF-"},
    };
    for (const example& e : examples) {
        std::string dir = scratch_dir();
        run_result r = draw(e.prog, e.args, e.table, dir);
        ASSERT_EQ(r.status, 0) << e.args.back() << ": " << r.err;
        std::string bytes = read_file(dir + "/" + e.args.back());
        EXPECT_EQ(bytes.substr(0, e.head.size()), e.head) << e.args.back();
        if (e.head == "<?xml") {
            EXPECT_NE(bytes.find("<svg"), std::string::npos);
        }
        EXPECT_EQ(list_dir(dir), std::vector<std::string>{e.args.back()}) << "a temporary file left beside it";
    }
}

TEST(Pictures, BlankArgumentsWriteTheUsageLineAndHelpAnswers) {
    const std::string map_usage = " <YEAR> <OUTPUT.png|.svg|.pdf> < Input File (REGION_ranks_all.txt)\n";
    const std::string chart_usage =
        " <START_DAY> <DURATION_#DAYS> <YEAR> <OUTPUT.png|.svg|.pdf> < Input File (REGION_ranks_all.txt)\n";
    struct example {
        std::string prog;
        std::vector<std::string> args;
        std::string out;
    } examples[] = {
        {"rankmap", {}, map_usage},
        {"rankmap", {"2000"}, map_usage},
        {"rankmap", {" ", "map.png"}, map_usage},
        {"rankchart", {"152", "92", "2016"}, chart_usage},
        {"rankchart", {"152", "", "2016", "c.png"}, chart_usage},
    };
    for (const example& e : examples) {
        run_result r = run(program(e.prog), e.args, "not a table\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, e.out);
        EXPECT_EQ(r.err, "");
    }
    for (const char* prog : {"rankmap", "rankchart"}) {
        run_result r = run(program(prog), {"--help"}, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind(std::string("Usage: ") + prog + " ", 0), 0u) << r.out;
    }
}

TEST(Pictures, BadInputFailsWithOneLineAndLeavesAnEarlierPicture) {
    const std::string map_text = read_file(map_table());
    const std::string chart_text = read_file(chart_table());
    // Line n (from 1) of a table.
    auto line_of = [](const std::string& t, int n) {
        std::size_t at = 0;
        for (int i = 1; i < n; ++i) at = t.find('\n', at) + 1;
        return t.substr(at, t.find('\n', at) - at);
    };
    // The first n lines of a table.
    auto first_lines = [](const std::string& t, int n) {
        std::size_t at = 0;
        for (int i = 0; i < n; ++i) at = t.find('\n', at) + 1;
        return t.substr(0, at);
    };
    // The table with line n (from 1) replaced.
    auto replace_line = [](const std::string& t, int n, const std::string& line) {
        std::size_t at = 0;
        for (int i = 1; i < n; ++i) at = t.find('\n', at) + 1;
        return t.substr(0, at) + line + t.substr(t.find('\n', at));
    };
    const std::string fonts_conf = scratch_dir() + "/fonts.conf";
    write_file(fonts_conf, "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
    // Line of the years line of window (152, 92) and of the means line of (152, 93).
    const int chart_years_line = 2 * (365 * 151 + 91) + 2;

    struct example {
        std::string prog;
        std::vector<std::string> args;
        std::function<std::string()> input;  // the table (empty for a run refused before reading)
        std::string err;
        std::vector<std::pair<std::string, std::string>> env = {};
    } examples[] = {
        {"rankmap", {"1894", "out.png"}, nullptr, "argument 1: year 1894 outside 1895 to 9999"},
        {"rankmap", {"20x0", "out.png"}, nullptr, "argument 1, columns 1-4: malformed integer field '20x0'"},
        {"rankmap", {"2000", "out.gif"}, nullptr,
         "argument 2: output 'out.gif' does not end in .png, .svg, .pdf, .csv or .json, which name its format"},
        {"rankmap", {"2000", "out"}, nullptr, "argument 2: output 'out' does not end in .png, .svg, .pdf, .csv or .json, which name its format"},
        {"rankmap", {"2000", "missing/out.png"}, nullptr, "cannot create missing/out.png: No such file or directory"},
        {"rankmap", {"2000", "adir.png"}, nullptr, "argument 2: output 'adir.png' is a directory"},
        {"rankmap", {"2000", std::string(252, 'm') + ".svg"}, nullptr,
         "argument 2: output '" + std::string(80, 'm') +
             "...' has a part of 256 characters, more than the 255 a file name may have"},
        {"rankmap", {"2000", "out.png"}, nullptr, "no font found; install fonts-dejavu-core", {{"FONTCONFIG_FILE", fonts_conf}}},
        {"rankmap", {"2000", "out.png"}, [&] { return first_lines(map_text, 1000); },
         "standard input: the table ends early, after 1000 lines (a complete table has 266450)"},
        {"rankmap", {"2000", "out.png"},
         [&] { return replace_line(map_text, 3, "    1    2    3     1x.00" + line_of(map_text, 3).substr(25)); },
         "standard input, line 3, columns 16-25: malformed real field '     1x.00'"},
        {"rankmap", {"2000", "out.png"},
         [&] { return replace_line(map_text, 4, padded("    1    3    3      1998      1999      2000", false)); },
         "standard input, line 4: the years line names the cell of start day 1, duration 3 with a count of 3, the "
         "means line before it the cell of start day 1, duration 2 with a count of 3"},
        {"rankmap", {"2000", "out.png"},
         [&] {
             return replace_line(replace_line(map_text, 3, padded("    1    1    0", true)), 4,
                                 padded("    1    1    0", false));
         },
         "standard input: the table has no line pair for the cell of start day 1, duration 2"},
        {"rankmap", {"2000", "out.png"}, [&] { return replace_line(map_text, 1, padded("    1    1  141", true)); },
         "standard input, line 1, columns 11-15: a count of 141 ranked years, more than the table's 140 positions"},
        {"rankmap", {"2000", "out.png"},
         [&] { return replace_line(map_text, 2, padded("    1    1    3      1998      1799      2000", false)); },
         "standard input, line 2: position 2 of the cell of start day 1, duration 1 holds the year 1799, outside 1895 "
         "to 2034"},
        {"rankmap", {"2010", "out.png"}, [&] { return map_text; },
         "standard input: year 2010 is ranked in no window of the table (its years run 1895 to 2000)"},

        {"rankchart", {"0", "92", "2016", "out.png"}, nullptr, "argument 1: start day 0 outside 1 to 365"},
        {"rankchart", {"152", "366", "2016", "out.png"}, nullptr, "argument 2: duration 366 outside 1 to 365"},
        {"rankchart", {"152", "92", "1894", "out.png"}, nullptr, "argument 3: year 1894 outside 1895 to 9999"},
        {"rankchart", {"152", "92", "2016", "out.jpg"}, nullptr,
         "argument 4: output 'out.jpg' does not end in .png, .svg, .pdf, .csv or .json, which name its format"},
        {"rankchart", {"152", "92", "2016", "missing/out.svg"}, nullptr, "cannot create missing/out.svg: No such file or directory"},
        {"rankchart", {"152", "92", "2016", "sub/" + std::string(300, 'c') + ".png"}, nullptr,
         "argument 4: output 'sub/" + std::string(76, 'c') +
             "...' has a part of 304 characters, more than the 255 a file name may have"},
        {"rankchart", {"152", "92", "2016", "out.png"}, [&] { return first_lines(chart_text, 266449); },
         "standard input: the table ends early, after 266449 lines (a complete table has 266450)"},
        {"rankchart", {"152", "92", "2017", "out.png"}, [&] { return chart_text; },
         "standard input: year 2017 is not ranked in the window of start day 152, duration 92 (its years run 1895 to "
         "2016)"},
        {"rankchart", {"1", "1", "1990", "out.png"}, [&] { return chart_text; },
         "standard input: year 1990 has no mean in the window of start day 1, duration 1 (no day of it was counted)"},
        {"rankchart", {"152", "92", "2016", "out.png"},
         [&] { return replace_line(chart_text, chart_years_line, padded("  152   93    0", false)); },
         "standard input: the table has no years line for the window of start day 152, duration 92"},
    };
    const std::string earlier = "an earlier picture\n";
    for (const example& e : examples) {
        std::string dir = scratch_dir();
        const std::string& target = e.args.back();
        ::mkdir((dir + "/adir.png").c_str(), 0755);
        bool has_dir = target.find('/') == std::string::npos && target.size() <= 255;
        if (has_dir && target != "adir.png") write_file(dir + "/" + target, earlier);
        std::vector<std::string> before = list_dir(dir);
        std::string input = scratch_dir() + "/table";
        write_file(input, e.input ? e.input() : std::string());
        run_options o;
        o.cwd = dir;
        o.input_file = input;
        o.env = e.env;
        run_result r = run(program(e.prog), e.args, "", o);
        std::string what = e.prog + " " + e.args[0] + " ... " + target;
        EXPECT_EQ(r.status, 1) << what;
        EXPECT_EQ(r.out, "") << what;
        EXPECT_EQ(r.err, e.prog + ": " + e.err + "\n") << what;
        if (has_dir && target != "adir.png") {
            EXPECT_EQ(read_file(dir + "/" + target), earlier) << what;
        }
        EXPECT_EQ(list_dir(dir), before) << what << ": a file made or left";
    }
}

TEST(Pictures, AFailedWriteFailsTheRunInEveryFormat) {
    // The write fails inside cairo's output callback; the failure must come
    // out as the run's message, with the earlier picture kept.
    for (const char* name : {"map.png", "map.svg", "map.pdf"}) {
        std::string dir = scratch_dir();
        write_file(dir + "/" + name, "an earlier picture\n");
        run_options o;
        o.cwd = dir;
        o.input_file = map_table();
        o.file_size_limit = 10000;
        run_result r = run(program("rankmap"), {"2000", name}, "", o);
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.err, std::string("rankmap: cannot write ") + name + ": File too large\n");
        EXPECT_EQ(read_file(dir + "/" + name), "an earlier picture\n");
        EXPECT_EQ(list_dir(dir), std::vector<std::string>{name});
    }
}

// A place name in the title: as it is when it fits, cut between characters
// with an ellipsis when even half the size would not, so a name of any
// length stays within the picture; and the programs take it, hostile or
// long, as an option before their arguments.
TEST(Pictures, APlaceNameInTheTitle) {
    const plot::font_caches caches;
    std::string dir = scratch_dir();
    std::string out_bytes;
    core::out_stream out(out_bytes, "a picture");
    plot::canvas c(plot::image_format::png, 100, 100, out);
    EXPECT_EQ(c.fitting_text("New York State", 32, 700, true), "New York State");
    std::string long_name;
    for (int i = 0; i < 2000; ++i) long_name += "R\u00e9gion";
    std::string cut = c.fitting_text(long_name, 32, 700, true);
    ASSERT_GT(cut.size(), 10u);
    EXPECT_LT(cut.size(), 400u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "\u2026");
    EXPECT_EQ(long_name.compare(0, cut.size() - 3, cut, 0, cut.size() - 3), 0);  // a start of the name, whole characters
    EXPECT_LE(c.text_width(cut, 16, true), 700);

    for (const std::string& name : {std::string("<img src=x onerror=alert(1)>"), long_name}) {
        run_result r = draw("rankmap", {"--name", name, "2000", "map.png"}, map_table(), dir);
        EXPECT_EQ(r.status, 0) << r.err;
        r = draw("rankchart", {"--name=" + name, "152", "92", "2016", "chart.svg"}, chart_table(), dir);
        EXPECT_EQ(r.status, 0) << r.err;
    }
    run_result r = draw("rankmap", {"--name", "a\xff", "2000", "map.png"}, map_table(), dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "rankmap: option --name: 'a\\xff' is not UTF-8 at byte 2\n");
    // Without --name, the title as before: the same picture as with an
    // empty name.
    draw("rankmap", {"2000", "a.png"}, map_table(), dir);
    draw("rankmap", {"--name", "", "2000", "b.png"}, map_table(), dir);
    EXPECT_TRUE(read_file(dir + "/a.png") == read_file(dir + "/b.png"));
}

// The windows that end on a marked date lie on a dark line through the
// middles of their cells; without a mark the same cells keep their colour.
TEST(RankMap, TheWindowsEndingOnTheMarkedDateAreMarked) {
    const plot::font_caches caches;
    std::string dir = scratch_dir();
    core::rank_grid grid;
    {
        int fd = ::open(map_table().c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        core::line_reader source(fd, "standard input");
        grid = core::read_rank_grid(source, 2000);
        ::close(fd);
    }
    for (bool marked : {true, false}) {
        std::string bytes;
        core::out_stream out(bytes, "the map");
        plot::map_notes notes;
        if (marked) notes.marked = {2000, 4, 30};  // day 121 of leap 2000
        plot::draw_rank_map(grid, plot::image_format::png, out, notes);
        out.flush();
        write_file(dir + "/map.png", bytes);
        image im = read_png(dir + "/map.png");
        const plot::map_layout& l = plot::rank_map_layout;
        for (int k : {3, 7, 30, 90}) {  // within the line, not at its ends
            int j = 121 - k + 1;
            int x = static_cast<int>(l.start_day_left(j) + 1.5), y = static_cast<int>(l.duration_middle(k));
            std::uint32_t p = im.at(x, y);
            bool dark = (p >> 16) < 0x60 && ((p >> 8) & 0xff) < 0x60 && (p & 0xff) < 0x60;
            EXPECT_EQ(dark, marked) << "window (" << j << ", " << k << "): " << std::hex << p;
        }
    }
}
