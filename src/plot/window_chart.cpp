#include "plot/window_chart.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/series/calendar.hpp"

namespace plot {

namespace {

const rgb ink = hex_colour(0x222222);
const rgb soft_ink = hex_colour(0x555555);
const rgb grid_line = hex_colour(0xe3e3e3);
const rgb warm_bar = hex_colour(0xf4a582), cold_bar = hex_colour(0x92c5de);
const rgb warm_highlight = hex_colour(0xb2182b), cold_highlight = hex_colour(0x2166ac);

// The unit of every mean: the daily series holds degrees Fahrenheit.
const char* const degrees = " \u00b0F";

// "1 Jun": a day of the year as a date of a common year.
std::string date_text(int day_of_year) {
    core::month_day md = core::month_and_day(day_of_year, false);
    return std::to_string(md.day) + " " + std::string(core::month_name(md.month));
}

// A step of 1, 2 or 5 times a power of ten giving about `ticks` steps over
// `span`.
double nice_step(double span, int ticks) {
    double raw = span / ticks;
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= raw) return m * power;
    return 10 * power;
}

// Means from this magnitude on do not fit a field of the table, nor the
// chart's margin, as plain numbers: they are written in units of a power of
// ten.
constexpr double largest_plain = 1.0e7;

// "×10¹⁴": the factor of a power of ten, as the chart writes it.
std::string times_ten_to(int power) {
    static const char* const superscript[] = {"\u2070", "\u00b9", "\u00b2", "\u00b3", "\u2074",
                                              "\u2075", "\u2076", "\u2077", "\u2078", "\u2079"};
    std::string text = "\u00d710";
    if (power < 0) text += "\u207b";
    for (char d : std::to_string(std::abs(power))) text += superscript[d - '0'];
    return text;
}

// The power of ten of |v| (v not 0), as printed: 9.9999999e13 rounds up.
int power_of_ten(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", decimals, v);
    const char* e = std::strchr(buf, 'e');
    return e ? std::atoi(e + 1) : 0;
}

}  // namespace

int year_step(int years) {
    int step = 10;
    for (int power = 10; years / step > 14; power *= 10)
        for (int m : {2, 5, 10})
            if (years / step > 14) step = m * power;
    return step;
}

const chart_layout window_chart_layout{};

std::string mean_text(double m) {
    char buf[64];
    if (std::abs(m) >= largest_plain) {
        // The seven digits single precision holds.
        int power = power_of_ten(m, 6);
        std::snprintf(buf, sizeof buf, "%.6f", m / std::pow(10.0, power));
        return buf + times_ten_to(power);
    }
    std::snprintf(buf, sizeof buf, "%.2f", m);
    return buf;
}

mean_axis axis_of_means(double lowest, double highest) {
    double lo = lowest, hi = highest;
    // Large equal means get an axis a thousandth of their magnitude wide:
    // steps of 0.01 would make long labels, and far enough out be lost in
    // the rounding of numbers that large.
    const double magnitude = std::max(std::abs(lo), std::abs(hi));
    const double least = magnitude >= 1.0e5 ? magnitude * 1e-3 : 0.1;
    if (hi - lo < least) {
        lo -= least / 2;
        hi += least / 2;
    }
    double pad = (hi - lo) * 0.08;
    lo -= pad;
    hi += pad;
    mean_axis axis;
    axis.bottom = lo;
    axis.top = hi;
    // Each tick is counted from the first, not added up, so however small
    // the step is against the means, the ticks are few and all differ.
    const double step = nice_step(hi - lo, 8);
    const double first = std::ceil(lo / step) * step;
    const int count = static_cast<int>(std::floor((hi - first) / step + 1e-9)) + 1;
    double largest = 0;
    for (int i = 0; i < count; ++i) {
        double v = first + i * step;
        if (v > hi) break;
        axis.ticks.push_back(std::abs(v) < step / 1000 ? 0.0 : v);
        largest = std::max(largest, std::abs(v));
    }
    // Every tick is a whole multiple of the step's power of ten, so digits
    // down to that power tell them apart.
    const int step_power = static_cast<int>(std::floor(std::log10(step) + 1e-9));
    double unit = 1;
    int decimals = std::max(0, -step_power);
    if (largest >= largest_plain) {
        axis.power = power_of_ten(largest, 0);
        unit = std::pow(10.0, axis.power);
        decimals = std::max(0, axis.power - step_power);
    }
    char buf[64];
    for (double v : axis.ticks) {
        std::snprintf(buf, sizeof buf, "%.*f", decimals, v / unit);
        axis.labels.push_back(buf);
    }
    return axis;
}

std::string chart_title(const window_ranks& w, const std::string& place) {
    int last = w.start_day + w.duration - 1;
    const std::string the = place.empty() ? "The " : place + ": the ";
    std::string days;
    if (w.duration == 1) {
        days = the + "day " + date_text(w.start_day);
    } else {
        days = the + std::to_string(w.duration) + " days from " + date_text(w.start_day) + " to " +
               date_text(last > core::table_days ? last - core::table_days : last);
    }
    return days + " (start day " + std::to_string(w.start_day) + "): every year's mean, " +
           std::to_string(w.first_year()) + "\u2013" + std::to_string(w.last_year());
}

std::vector<std::string> highlight_lines(const window_ranks& w) {
    return {std::to_string(w.year) + ": " + rank_text(w.standing), "mean " + mean_text(w.standing.mean) + degrees};
}

void draw_window_chart(const window_ranks& w, image_format format, core::out_stream& out, const std::string& place) {
    const chart_layout& l = window_chart_layout;
    canvas c(format, l.width, l.height, out);
    const double bottom = l.plot_y + l.plot_h, right = l.plot_x + l.plot_w;

    const double title_width = l.width - l.plot_x - 40;
    const std::string title = chart_title(w, place.empty() ? place : c.fitting_text(place, 30, title_width / 2, true));
    c.text(l.plot_x, 50, title, c.fitting_size(title, 30, title_width, true), ink, align::start, valign::baseline, true);
    c.text(l.plot_x, 88,
           std::to_string(w.year) + " (dark bar): " + rank_text(w.standing) + " years, mean " +
               mean_text(w.standing.mean) + degrees + ". Each bar runs from the mean of all years, " +
               mean_text(w.average) + degrees + " (dashed line).",
           19, soft_ink);

    // Scales: years across, one slot each; means up, with room around them.
    const int first = w.first_year(), last = w.last_year();
    const double slot = static_cast<double>(l.plot_w) / (last - first + 1);
    auto year_x = [&](int y) { return l.plot_x + (y - first + 0.5) * slot; };
    const mean_axis axis =
        axis_of_means(std::min(*std::min_element(w.means.begin(), w.means.end()), static_cast<float>(w.average)),
                      std::max(*std::max_element(w.means.begin(), w.means.end()), static_cast<float>(w.average)));
    const double lo = axis.bottom, hi = axis.top;
    auto mean_y = [&](double m) { return bottom - (m - lo) / (hi - lo) * l.plot_h; };

    // The mean axis with its grid; labels too wide for the room between the
    // axis and its title are made smaller, all alike.
    double label_size = 18;
    for (const std::string& t : axis.labels) label_size = std::min(label_size, c.fitting_size(t, 18, l.plot_x - 64));
    for (std::size_t i = 0; i < axis.ticks.size(); ++i) {
        double y = mean_y(axis.ticks[i]);
        c.line(l.plot_x, y, right, y, grid_line, 1);
        c.line(l.plot_x - 8, y, l.plot_x, y, ink, 1.5);
        c.text(l.plot_x - 14, y, axis.labels[i], label_size, ink, align::end, valign::middle);
    }
    c.text_upwards(l.plot_x - 90, l.plot_y + l.plot_h / 2.0,
                   "mean of the window's days (" + (axis.power ? times_ten_to(axis.power) + " " : std::string()) +
                       "\u00b0F)",
                   20,
                   ink);

    // The bars, the chart's year last so nothing covers it.
    const double base = mean_y(w.average);
    const double bar_w = std::max(1.0, slot * 0.75);
    double year_end = base;
    for (std::size_t i = 0; i < w.years.size(); ++i) {
        bool warm = w.means[i] >= w.average;
        double y = mean_y(w.means[i]);
        if (w.years[i] == w.year) {
            year_end = y;
            continue;
        }
        c.fill_rect(year_x(w.years[i]) - bar_w / 2, std::min(y, base), bar_w, std::max(std::abs(y - base), 1.0),
                    warm ? warm_bar : cold_bar);
    }
    bool year_warm = w.standing.mean >= w.average;
    double yx = year_x(w.year);
    c.fill_rect(yx - bar_w / 2, std::min(year_end, base), bar_w, std::max(std::abs(year_end - base), 1.0),
                year_warm ? warm_highlight : cold_highlight);

    // The mean of all years, named in the margin at its end.
    cairo_t* cr = c.cr();
    const double dash[] = {10, 6};
    cairo_set_dash(cr, dash, 2, 0);
    c.line(l.plot_x, base, right, base, ink, 2);
    cairo_set_dash(cr, nullptr, 0, 0);
    c.text(right + 10, base - 4, "all years", 17, ink);
    const std::string average = mean_text(w.average) + degrees;
    c.text(right + 10, base + 18, average, c.fitting_size(average, 17, l.width - right - 14), ink);

    // The years axis: a labelled tick every 10 years, or every 20, 50, 100,
    // ... years for a record long enough that more would crowd the axis.
    c.stroke_rect(l.plot_x - 0.5, l.plot_y - 0.5, l.plot_w + 1, l.plot_h + 1, ink, 1);
    const int step = year_step(last - first + 1);
    for (int y = (first + step - 1) / step * step; y <= last; y += step) {
        double x = year_x(y);
        c.line(x, bottom, x, bottom + 10, ink, 1.5);
        c.text(x, bottom + 16, std::to_string(y), 18, ink, align::middle, valign::top);
    }
    c.text(l.plot_x + l.plot_w / 2.0, bottom + 72, "year (the year the window starts in)", 20, ink, align::middle);

    // The chart's year: its rank and mean in a box above the plot, over its
    // own slot, with a pointer down to its bar.
    std::vector<std::string> lines = highlight_lines(w);
    double box_w = std::max(c.text_width(lines[0], 20, true), c.text_width(lines[1], 18)) + 20, box_h = 58;
    double bx = std::clamp(yx - box_w / 2, static_cast<double>(l.plot_x), right - box_w);
    double by = l.plot_y - box_h - 18;
    double tip = std::min(year_end, base) - 3;
    c.line(yx, by + box_h, yx, tip - 8, ink, 1.5);
    cairo_move_to(cr, yx - 6, tip - 10);
    cairo_line_to(cr, yx + 6, tip - 10);
    cairo_line_to(cr, yx, tip);
    cairo_close_path(cr);
    cairo_fill(cr);
    c.fill_rect(bx, by, box_w, box_h, {1, 1, 1});
    c.stroke_rect(bx, by, box_w, box_h, ink, 1.5);
    c.text(bx + 10, by + 8, lines[0], 20, year_warm ? warm_highlight : cold_highlight, align::start, valign::top,
           true);
    c.text(bx + 10, by + 35, lines[1], 18, ink, align::start, valign::top);

    c.text(l.plot_x, l.height - 20,
           "Dates as in a common year: in a leap year a start day after 28 Feb falls a day earlier.", 16, soft_ink);
    c.finish();
}

}  // namespace plot
