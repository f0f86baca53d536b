// Times the ranking part of a status report, each window's means and their
// ranking as nowreport takes them for the last date of a daily series, with
// each set of instructions the window means can use on the machine at hand
// (plain code, AVX2, AVX-512), and prints the median of RUNS runs of each,
// so the paths compare in one run. The series is read once from standard
// input, before timing.
//
//   window_paths [RUNS] < SERIES
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/base/io.hpp"
#include "core/reports/status_figures.hpp"
#include "core/series/window.hpp"

namespace {

double median_us(const core::daily_series& series, int runs) {
    std::vector<double> us;
    std::size_t lines = 0;
    for (int r = 0; r < runs; ++r) {
        core::daily_series s = series;
        const auto t0 = std::chrono::steady_clock::now();
        const core::status_figures f = core::last_day_status(s, core::coverage_rule{});
        const auto t1 = std::chrono::steady_clock::now();
        lines += f.durations.size();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    if (lines == 0) std::fputs("window_paths: no window ranked\n", stderr);
    std::sort(us.begin(), us.end());
    return us[us.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 201;
    try {
        core::line_reader input(0, "standard input");
        const core::daily_series series = core::read_daily_series(input);
        const struct {
            core::window_lanes lanes;
            const char* name;
        } paths[] = {{core::window_lanes::plain, "plain"}, {core::window_lanes::avx2, "avx2"},
                     {core::window_lanes::avx512, "avx512"}};
        for (const auto& p : paths) {
            if (static_cast<int>(p.lanes) > static_cast<int>(core::widest_window_lanes())) break;
            core::use_window_lanes(p.lanes);
            std::printf("%-8s %8.1f us\n", p.name, median_us(series, runs));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "window_paths: %s\n", e.what());
        return 1;
    }
    return 0;
}
