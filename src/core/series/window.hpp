// Windows of the year and their ranking: where a window starts, the last
// year it can be ranked for, the per-year means, the sort and the summary
// figures a status report reads off the ranked list.
#pragma once

#include <cstdint>
#include <vector>

#include "core/series/coverage.hpp"
#include "core/series/daily_series.hpp"

namespace core {

// The start day of the window of `k` days that ends on day of year `e`;
// the fold is always 365 days.
constexpr int window_start(int e, int k) {
    int j = e - k + 1;
    return j <= 0 ? j + 365 : j;
}

// The last year whose window (j, k) is ranked, for reference year r and
// reference day of year d.
constexpr int end_year(int j, int k, int r, int d) {
    if (d < j) return d + 365 < j + k - 1 ? r - 2 : r - 1;
    return d < j + k - 1 ? r - 1 : r;
}

// A window's per-year values and, after `rank_window`, its ranked list:
// position p (1 to nyears) at index p - 1, one for each year from 1895 to
// the end year.
struct ranked_window {
    // end year - 1894 (0 or less when no year is ranked); under a coverage
    // rule, the years whose window counts, the only ones in the list
    int nyears = 0;
    std::vector<float> mean;
    std::vector<std::int32_t> year;
    // Number of positions that hold a year.
    int filled() const { return nyears < 0 ? 0 : nyears; }
};

// Which daily value decides that a day counts, and what a counted day adds.
struct day_rule {
    enum class test { tmax, tmin, both } counted_by;
    enum class term { mean_of_both, tmax, tmin, nothing } adds;
};
constexpr day_rule rule_mean{day_rule::test::tmax, day_rule::term::mean_of_both};
constexpr day_rule rule_tmax{day_rule::test::tmax, day_rule::term::tmax};
constexpr day_rule rule_tmin_by_tmin{day_rule::test::tmin, day_rule::term::tmin};
constexpr day_rule rule_tmin_by_tmax{day_rule::test::tmax, day_rule::term::tmin};
constexpr day_rule rule_nothing{day_rule::test::tmax, day_rule::term::nothing};

// The rule under a coverage rule: a day counts only when every value it
// adds is present (both for the daily mean). A rule that adds nothing has
// no such value: it stays as it is.
constexpr day_rule every_value_present(day_rule r) {
    switch (r.adds) {
    case day_rule::term::mean_of_both:
        return {day_rule::test::both, r.adds};
    case day_rule::term::tmax:
        return {day_rule::test::tmax, r.adds};
    case day_rule::term::tmin:
        return {day_rule::test::tmin, r.adds};
    case day_rule::term::nothing:
        break;
    }
    return r;
}

enum class day_order { ascending, descending };

// The sum and count of the counted days of window (j, k) in year y, added
// one day at a time in single precision, in the given order.
struct window_sum {
    float sum;
    std::int32_t count;
};
window_sum sum_window(const daily_series& s, int y, int j, int k, day_rule rule, day_order order);

// The mean of the daily mean over window (j, k) for years 1895 to e, days
// added from the first up; a year without a counted day gets 0/0, a NaN
// (as every year after the series' last one does). The list is in
// chronological order with the year tags.
void window_means(const daily_series& s, int j, int k, int e, ranked_window& out);
// The same under a coverage rule when it is on: a day counts only when
// both its values are present, and the list holds only the years whose
// window counts, each with the mean of its counted days (never a NaN), in
// chronological order; nyears is how many.
void window_means(const daily_series& s, int j, int k, int e, ranked_window& out, const coverage_rule& coverage);

// Many windows of one series at once, each with its end year: out[i] gets
// the means of windows[i], as the first window_means gives them, at less
// cost than taking them one at a time.
struct window_to_average {
    int start, length, end_year;
};
void window_means(const daily_series& s, const std::vector<window_to_average>& windows, std::vector<ranked_window>& out);

// The instructions of the window means and of rank_window: plain code, or
// where the processor has them, eight years a register (AVX2) or sixteen
// (AVX-512). The widest available is used unless a test asks for a
// narrower one, to compare them.
enum class window_lanes { plain, avx2, avx512 };
window_lanes widest_window_lanes();
// For the means and rankings that follow; one wider than the processor has
// is ignored.
void use_window_lanes(window_lanes lanes);

// Sorts the positions by mean, ascending, carrying the years, exactly as an
// exchange sort that swaps only when the earlier mean is greater: equal
// means keep their order and a NaN stays where it is, with the stretches
// before and after it each sorted on their own.
void rank_window(ranked_window& w);

// Where cold rank `cold_rank` stands among `count` ranked years, in
// percent: 100 x rank / (count + 1), each step rounded to `real` (single
// precision in the reports, double in the pictures). The coldest of 122 is
// 0.8, the warmest 99.2.
template <typename real>
constexpr real percentile(std::int32_t cold_rank, std::int32_t count) {
    real scaled = static_cast<real>(cold_rank) * static_cast<real>(100);
    return scaled / static_cast<real>(count + 1);
}

struct window_status {
    bool ranked = false;  // false when no year is ranked (nyears of 0 or less)
    bool has_year = false;  // year e is among the ranked years
    std::int32_t cold_rank = 0, warm_rank = 0;
    float value, average, anomaly, percentile, low, high;
};

// The figures of year e in a ranked list. With no ranked year the ranks are
// 0 and every real figure is a NaN. When e is not among the ranked years
// (left out by a coverage rule) its ranks are 0 and its value, anomaly and
// percentile NaN, while the average, low and high are those of the others.
window_status window_status_of(const ranked_window& w, int e);

}  // namespace core
