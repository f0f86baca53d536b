// The window chart: one window's mean in every ranked year, a bar per year
// from the mean of all years to the year's own mean (warm colours above,
// cold below), the chart's year picked out with its rank and mean written
// beside it, and the mean of all years as a dashed line.
#pragma once

#include <string>
#include <vector>

#include "core/base/io.hpp"
#include "core/table/standing.hpp"
#include "plot/canvas.hpp"
#include "plot/rank_text.hpp"

namespace plot {

// What the chart draws, from the table layer.
using core::window_ranks;

struct chart_layout {
    int width = 1600, height = 1000;
    int plot_x = 130, plot_y = 190, plot_w = 1330, plot_h = 660;
};
extern const chart_layout window_chart_layout;

// The title: the place, when there is one, which days the window covers,
// and the years ranked.
std::string chart_title(const window_ranks& w, const std::string& place = "");
// The lines written beside the chart's year: "2012: 3rd warmest of 122"
// and "mean 77.85 °F".
std::vector<std::string> highlight_lines(const window_ranks& w);
// A mean as the chart writes it: with two decimals, or, from 10,000,000 in
// magnitude on, with the seven digits single precision holds, times a power
// of ten ("3.000000×10¹⁴").
std::string mean_text(double m);

// The mean axis of a chart whose means run from `lowest` to `highest` (any
// finite values): the means at the bottom and the top of the plot, and
// the ticks between them, at most ten, a step of 1, 2 or 5 times a power of
// ten apart, with their labels. The axis spans at least 0.1, and for means
// from 100,000 on at least a thousandth of their magnitude, so that the
// ticks of equal means differ however large they are and their labels stay
// short; ticks from 10,000,000 on are labelled in units of the power of ten
// `power` (0: as they are).
struct mean_axis {
    double bottom = 0, top = 0;
    std::vector<double> ticks;
    std::vector<std::string> labels;
    int power = 0;
};
mean_axis axis_of_means(double lowest, double highest);

// The years between the labelled ticks of the years axis for a window of
// `years` years: 10 (as for 1895 to 2025), or 20, 50, 100, ... so that
// there are at most 15.
int year_step(int years);

// Draws the chart of `w` and writes it to `out`; `place` names where its
// data come from in the title (empty: the title names the days alone).
void draw_window_chart(const window_ranks& w, image_format format, core::out_stream& out,
                       const std::string& place = "");

}  // namespace plot
