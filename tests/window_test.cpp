// Windows of the year: where a window starts, the end year, window means,
// the ranking and the summary figures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/base/failure.hpp"
#include "core/series/daily_series.hpp"
#include "core/series/window.hpp"
#include "support.hpp"

using test_support::daily_line;

namespace {

const float a_nan = std::numeric_limits<float>::quiet_NaN();

std::uint32_t bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

core::daily_series load(const std::string& text) {
    core::line_reader src = core::line_reader::from_text(text, "standard input");
    return core::read_daily_series(src);
}

// The exchange sort as written: nyears passes over the whole list, with an
// exchange only when the earlier mean is strictly greater.
void exchange_sort(std::vector<float>& mean, std::vector<std::int32_t>& year) {
    std::size_t n = mean.size();
    for (std::size_t pass = 0; pass < n; ++pass) {
        for (std::size_t i = 0; i + 1 < n; ++i) {
            if (mean[i] > mean[i + 1]) {
                std::swap(mean[i], mean[i + 1]);
                std::swap(year[i], year[i + 1]);
            }
        }
    }
}

}  // namespace

TEST(WindowStart, EndDayLessTheLengthFoldedInto365Days) {
    struct c {
        int e, k, j;
    } cases[] = {
        {1, 1, 1}, {1, 3, 364}, {1, 365, 2}, {366, 1, 366}, {366, 365, 2}, {100, 100, 1},
        {100, 101, 365}, {200, 365, 201}, {15, 30, 351}, {365, 365, 1},
    };
    for (const auto& k : cases) EXPECT_EQ(core::window_start(k.e, k.k), k.j) << k.e << " " << k.k;
}

TEST(EndYear, YearsBackWhenTheWindowEndsAfterTheReferenceDay) {
    const int r = 2000;
    struct c {
        int j, k, d, e;
    } cases[] = {
        {91, 10, 100, r},       // ends on D
        {91, 11, 100, r - 1},   // would end after D
        {200, 10, 100, r - 1},  // starts after D
        {300, 200, 100, r - 2}, // starts after D and ends past D + 365
        {300, 166, 100, r - 1}, // ends on D + 365 exactly
        {300, 167, 100, r - 2},
        {1, 1, 1, r},
        {364, 3, 1, r - 1},
        {366, 1, 366, r},
    };
    for (const auto& k : cases) EXPECT_EQ(core::end_year(k.j, k.k, r, k.d), k.e) << k.j << " " << k.k << " " << k.d;
    // For windows that end on the reference day: the reference year when
    // the window fits in its days so far, else the year before.
    for (int l = 1; l <= 366; ++l) {
        for (int k : {1, 3, 4, 7, 14, 21, 30, 60, 90, 121, 152, 182, 212, 243, 273, 304, 334, 365}) {
            int j = core::window_start(l, k);
            EXPECT_EQ(core::end_year(j, k, r, l), k <= l ? r : r - 1) << l << " " << k;
        }
    }
}

// With each set of instructions this processor has (AVX-512 counts the
// keys below each key in lists up to 256 long and merges in longer ones).
TEST(RankWindow, MatchesTheExchangeSortOnEveryPath) {
    for (int lanes = 0; lanes <= static_cast<int>(core::widest_window_lanes()); ++lanes) {
        core::use_window_lanes(static_cast<core::window_lanes>(lanes));
        std::mt19937 gen(99);
        for (int trial = 0; trial < 3000; ++trial) {
            int n = static_cast<int>(gen() % 301);  // lists longer than 140 years too
            int kinds = 1 + static_cast<int>(gen() % 12);  // few distinct values: many ties
            core::ranked_window w;
            w.nyears = n;
            w.mean.resize(static_cast<std::size_t>(n));
            w.year.resize(static_cast<std::size_t>(n));
            std::vector<float> mean;
            std::vector<std::int32_t> year;
            for (int p = 0; p < n; ++p) {
                int pick = static_cast<int>(gen() % static_cast<unsigned>(kinds + 2));
                float m;
                if (pick == kinds) m = a_nan;
                else if (pick == kinds + 1) m = (gen() & 1) ? 0.0f : -0.0f;
                else m = static_cast<float>(pick) * 1.25f - 3.0f;
                if (trial % 3 == 0) m = static_cast<float>(static_cast<int>(gen() % 2000) - 1000) / 7.0f;
                if (gen() % 50 == 0) m = (gen() & 1) ? std::numeric_limits<float>::infinity()
                                                     : -std::numeric_limits<float>::infinity();
                w.mean[static_cast<std::size_t>(p)] = m;
                w.year[static_cast<std::size_t>(p)] = 1895 + p;
                mean.push_back(m);
                year.push_back(1895 + p);
            }
            exchange_sort(mean, year);
            core::rank_window(w);
            for (int p = 0; p < n; ++p) {
                ASSERT_EQ(bits(w.mean[static_cast<std::size_t>(p)]), bits(mean[static_cast<std::size_t>(p)]))
                    << lanes << " trial " << trial << " position " << p;
                ASSERT_EQ(w.year[static_cast<std::size_t>(p)], year[static_cast<std::size_t>(p)])
                    << lanes << " trial " << trial << " position " << p;
            }
        }
    }
    core::use_window_lanes(core::widest_window_lanes());
}

TEST(RankWindow, NanStaysInPlaceAndSplitsTheList) {
    core::ranked_window w;
    const float in[] = {5, 3, a_nan, 2, 1, 2};
    w.nyears = 6;
    w.mean.resize(6);
    w.year.resize(6);
    for (int p = 0; p < 6; ++p) {
        w.mean[static_cast<std::size_t>(p)] = in[p];
        w.year[static_cast<std::size_t>(p)] = 1895 + p;
    }
    core::rank_window(w);
    const int years[] = {1896, 1895, 1897, 1899, 1898, 1900};
    for (int p = 0; p < 6; ++p) EXPECT_EQ(w.year[static_cast<std::size_t>(p)], years[p]) << p;
    EXPECT_TRUE(std::isnan(w.mean[2]));
}

namespace {

core::ranked_window window_of(const std::vector<float>& means) {
    core::ranked_window w;
    w.nyears = static_cast<int>(means.size());
    w.mean.resize(means.size());
    w.year.resize(means.size());
    for (std::size_t p = 0; p < means.size(); ++p) {
        w.mean[p] = means[p];
        w.year[p] = 1895 + static_cast<int>(p);
    }
    return w;
}

}  // namespace

TEST(WindowStatus, RanksPercentileAnomalyLowAndHigh) {
    // 125 years, year E at position 63: percentile 63 * 100 / 126 = 50.0.
    std::vector<float> m;
    for (int p = 0; p < 125; ++p) m.push_back(static_cast<float>(p));
    core::ranked_window w = window_of(m);
    w.year[62] = 2019;  // put E at position 63
    w.year[124] = 1957;
    core::window_status st = core::window_status_of(w, 2019);
    EXPECT_TRUE(st.ranked);
    EXPECT_EQ(st.cold_rank, 63);
    EXPECT_EQ(st.warm_rank, 63);
    EXPECT_EQ(st.percentile, 50.0f);
    EXPECT_EQ(st.value, 62.0f);
    EXPECT_EQ(st.average, 62.0f);  // (0 + ... + 124) / 125
    EXPECT_EQ(st.anomaly, 0.0f);
    EXPECT_EQ(st.low, 0.0f);
    EXPECT_EQ(st.high, 124.0f);

    // All means equal: chronological order, E last, cold rank nyears, warm 1.
    core::ranked_window eq = window_of(std::vector<float>(10, 41.5f));
    core::rank_window(eq);
    core::window_status s2 = core::window_status_of(eq, 1904);
    EXPECT_EQ(s2.cold_rank, 10);
    EXPECT_EQ(s2.warm_rank, 1);
    EXPECT_EQ(s2.percentile, 1000.0f / 11.0f);
    EXPECT_EQ(s2.anomaly, 0.0f);

    // E without a counted day: NaN value, anomaly, average and high.
    core::ranked_window wn = window_of({3.0f, 1.0f, a_nan});
    core::rank_window(wn);
    core::window_status s3 = core::window_status_of(wn, 1897);
    EXPECT_EQ(s3.cold_rank, 3);
    EXPECT_EQ(s3.percentile, 75.0f);
    EXPECT_TRUE(std::isnan(s3.value));
    EXPECT_TRUE(std::isnan(s3.anomaly));
    EXPECT_TRUE(std::isnan(s3.high));
    EXPECT_EQ(s3.low, 1.0f);

    // The average is accumulated from the lowest mean up, in single
    // precision: eight 1.0 before 1e8 add up to 100000008; 1e8 first would
    // absorb each of them.
    core::ranked_window wa = window_of({1e8f, 1, 1, 1, 1, 1, 1, 1, 1});
    core::rank_window(wa);
    core::window_status s4 = core::window_status_of(wa, 1895);
    EXPECT_EQ(s4.average, 100000008.0f / 9.0f);
    EXPECT_NE(s4.average, 1e8f / 9.0f);
    EXPECT_EQ(s4.cold_rank, 9);

    // No ranked year.
    core::ranked_window none;
    none.nyears = 0;
    core::window_status s5 = core::window_status_of(none, 1894);
    EXPECT_FALSE(s5.ranked);
    EXPECT_EQ(s5.cold_rank, 0);
    EXPECT_TRUE(std::isnan(s5.percentile) && std::isnan(s5.value) && std::isnan(s5.low) && std::isnan(s5.high));
}

namespace {

std::string counting_fixture() {
    std::string text;
    // 1895: the half-sums of days 1-3 are 49990, -49990 and 0.001.
    text += daily_line(1895, 1, 1, 49990, 49990);
    text += daily_line(1895, 1, 2, 10, -99990);
    text += daily_line(1895, 1, 3, 0.001, 0.001);
    // 1896: a TMIN of -999.0 is counted; a TMAX of exactly -998.0 is not.
    text += daily_line(1896, 1, 1, 10.0, -999.0);
    text += daily_line(1896, 1, 2, -998.0, 50.0);
    text += daily_line(1896, 1, 3, 20.0, 20.0);
    // 1897: nothing in days 1-3, so 0/0.
    text += daily_line(1897, 1, 4, 20.0, 20.0);
    return text;
}

}  // namespace

TEST(WindowMeans, CountingAndSummation) {
    core::daily_series s = load(counting_fixture());
    core::extend_next_year(s, 1897);
    core::ranked_window w;
    core::window_means(s, 1, 3, 1897, w);
    EXPECT_EQ(w.nyears, 3);
    // Ascending: (49990 + -49990) + 0.001 = 0.001, over 3 days.
    EXPECT_EQ(w.mean[0], 0.001f / 3.0f);
    // (0.5 * (10 + -999)) + 20 = -474.5, over 2 days.
    EXPECT_EQ(w.mean[1], -474.5f / 2.0f);
    EXPECT_TRUE(std::isnan(w.mean[2]));
    EXPECT_EQ(w.year[0], 1895);
    EXPECT_EQ(w.year[2], 1897);
    // From the last day down, 0.001 + -49990 rounds to -49990, so the sum is 0.
    core::window_sum down = core::sum_window(s, 1895, 1, 3, core::rule_mean, core::day_order::descending);
    EXPECT_EQ(down.sum, 0.0f);
    EXPECT_EQ(down.count, 3);
    core::window_means(s, 1, 3, 1894, w);
    EXPECT_EQ(w.nyears, 0);
}

// Under a coverage rule, the same fixture: a day counts only with both
// values present (1895's day 2, whose TMIN of -99990 is no value, and
// 1896's day 1, with its TMIN missing, no longer count), and only the years
// whose counted days reach the share are listed.
TEST(WindowMeans, UnderACoverageRuleOnlyTheYearsThatCount) {
    core::daily_series s = load(counting_fixture());
    core::extend_next_year(s, 1897);
    core::ranked_window w;
    // 1895: 2 of 3 days; 1896: 1 of 3 (33 %); 1897: none.
    const float mean_1895 = (49990.0f + 0.001f) / 2.0f;
    core::window_means(s, 1, 3, 1897, w, core::coverage_rule{34});
    EXPECT_EQ(w.nyears, 1);
    ASSERT_EQ(w.year, std::vector<std::int32_t>{1895});
    EXPECT_EQ(w.mean[0], mean_1895);
    core::window_means(s, 1, 3, 1897, w, core::coverage_rule{33});
    ASSERT_EQ(w.year, (std::vector<std::int32_t>{1895, 1896}));
    EXPECT_EQ(w.mean[1], 20.0f);
    // Off: as without a rule.
    core::window_means(s, 1, 3, 1897, w, core::coverage_rule{});
    EXPECT_EQ(w.nyears, 3);
    EXPECT_EQ(w.mean[1], -474.5f / 2.0f);

    // The reference year left out: ranks 0, NaN value, anomaly and
    // percentile; the average, low and high of the years that count.
    core::window_means(s, 1, 3, 1897, w, core::coverage_rule{33});
    core::rank_window(w);
    core::window_status st = core::window_status_of(w, 1897);
    EXPECT_TRUE(st.ranked);
    EXPECT_FALSE(st.has_year);
    EXPECT_EQ(st.cold_rank, 0);
    EXPECT_EQ(st.warm_rank, 0);
    EXPECT_TRUE(std::isnan(st.value) && std::isnan(st.anomaly) && std::isnan(st.percentile));
    EXPECT_EQ(st.low, 20.0f);
    EXPECT_EQ(st.high, mean_1895);
    EXPECT_EQ(st.average, (20.0f + mean_1895) / 2.0f);
}

// The rule of each report under a coverage rule: a day counts only when
// every value the rule adds is present.
TEST(WindowMeans, EveryValuePresentRuleOfEachReport) {
    using t = core::day_rule::test;
    EXPECT_EQ(core::every_value_present(core::rule_mean).counted_by, t::both);
    EXPECT_EQ(core::every_value_present(core::rule_tmax).counted_by, t::tmax);
    EXPECT_EQ(core::every_value_present(core::rule_tmin_by_tmin).counted_by, t::tmin);
    EXPECT_EQ(core::every_value_present(core::rule_tmin_by_tmax).counted_by, t::tmin);
    core::daily_series s = load(daily_line(1895, 1, 1, 10.0, -999.0) + daily_line(1895, 1, 2, -999.0, 4.0) +
                                daily_line(1895, 1, 3, 20.0, 6.0));
    struct row {
        core::day_rule rule;
        float sum;
        int count;
    } rows[] = {
        {core::every_value_present(core::rule_mean), 13.0f, 1},
        {core::every_value_present(core::rule_tmax), 30.0f, 2},
        {core::every_value_present(core::rule_tmin_by_tmax), 10.0f, 2},
    };
    for (const row& r : rows) {
        core::window_sum w = core::sum_window(s, 1895, 1, 3, r.rule, core::day_order::ascending);
        EXPECT_EQ(w.sum, r.sum);
        EXPECT_EQ(w.count, r.count);
    }
}

namespace {

// A generated series of 1895 to `last`: values of wide magnitude, so the
// order of the additions shows in the bits, and about one TMAX and one TMIN
// in ten missing.
core::daily_series wide_series(int last, unsigned seed) {
    std::mt19937 rng(seed);
    core::daily_series s;
    for (int y = core::first_year; y <= last; ++y)
        for (int d = 1; d <= 366; ++d) {
            const bool gone = rng() % 10 == 0;
            const float scale = rng() % 4 == 0 ? 50000.0f : 60.0f;
            s.tmax(y, d) = gone ? core::missing : scale * (static_cast<float>(rng() % 20001) / 10000.0f - 1.0f);
            s.tmin(y, d) = rng() % 10 == 0 ? core::missing : scale * (static_cast<float>(rng() % 20001) / 10000.0f - 1.0f);
        }
    core::extend_next_year(s, last);
    return s;
}

// The window mean written plainly: each year's counted days (TMAX present)
// added one at a time from the first up, half the sum of both values each,
// in single precision.
float plain_mean(const core::daily_series& s, int y, int j, int k) {
    float sum = 0.0f;
    int count = 0;
    for (int d = j; d < j + k; ++d) {
        const float hi = s.tmax_row(y)[d], lo = s.tmin_row(y)[d];
        if (!(hi > core::present_above)) continue;
        const float both = hi + lo;
        const float half = 0.5f * both;
        sum = sum + half;
        ++count;
    }
    return sum / static_cast<float>(count);
}

void expect_plain_means(const core::daily_series& s, const core::ranked_window& w, int j, int k, int e,
                        const std::string& path) {
    ASSERT_EQ(w.nyears, e - 1894);
    ASSERT_EQ(w.mean.size(), static_cast<std::size_t>(w.filled()));
    for (int y = core::first_year; y <= e; ++y) {
        const std::size_t i = static_cast<std::size_t>(y - core::first_year);
        ASSERT_EQ(bits(w.mean[i]), bits(plain_mean(s, y, j, k)))
            << path << ": window (" << j << ", " << k << ") year " << y;
        ASSERT_EQ(w.year[i], y);
    }
}

const char* const lane_names[] = {"plain", "avx2", "avx512"};

}  // namespace

// Window means of many years with each set of instructions this processor
// has (plain code, eight years a register, sixteen), against the rule
// written plainly: missing days, year counts that are no multiple of eight
// or sixteen, a store whose last year ends a register part way, years past
// the last one held (which read as missing), windows that cross the year
// end.
TEST(WindowMeans, ManyYearsAsTheRuleWrittenPlainlyOnEveryPath) {
    for (const int last : {2020, 1903}) {
        const core::daily_series s = wide_series(last, static_cast<unsigned>(last));
        struct tcase {
            int j, k, e;
        };
        for (int lanes = 0; lanes <= static_cast<int>(core::widest_window_lanes()); ++lanes) {
            core::use_window_lanes(static_cast<core::window_lanes>(lanes));
            for (const tcase c : {tcase{1, 1, last}, tcase{300, 365, last - 1}, tcase{60, 30, 1902},
                                  tcase{5, 7, 1899}, tcase{1, 365, last + 3}, tcase{200, 532, 1913},
                                  tcase{366, 366, last + 20}, tcase{10, 3, 1894}}) {
                core::ranked_window w;
                core::window_means(s, c.j, c.k, c.e, w);
                expect_plain_means(s, w, c.j, c.k, c.e, lane_names[lanes]);
            }
        }
    }
    core::use_window_lanes(core::widest_window_lanes());
}

// A report takes the means of all its windows at once, a chunk of years
// at a time: the windows of every duration ending on a few days of the
// year, some crossing the year end, with end years before, at, and past
// the last year held (chunks cut part way), give the means of the rule on
// each path.
TEST(WindowMeans, ManyWindowsAtOnceOnEveryPath) {
    const int last = 2001;
    const core::daily_series s = wide_series(last, 7);
    for (int lanes = 0; lanes <= static_cast<int>(core::widest_window_lanes()); ++lanes) {
        core::use_window_lanes(static_cast<core::window_lanes>(lanes));
        for (const int d : {1, 59, 200, 366}) {
            std::vector<core::window_to_average> windows;
            for (const int k : {1, 3, 7, 30, 90, 182, 243, 365}) {
                const int j = core::window_start(d, k);
                for (const int e : {core::end_year(j, k, last, d), last + 40, 1896, 1894})
                    windows.push_back({j, k, e});
            }
            std::vector<core::ranked_window> means;
            core::window_means(s, windows, means);
            ASSERT_EQ(means.size(), windows.size());
            for (std::size_t i = 0; i < windows.size(); ++i)
                expect_plain_means(s, means[i], windows[i].start, windows[i].length, windows[i].end_year,
                                   lane_names[lanes]);
        }
    }
    core::use_window_lanes(core::widest_window_lanes());
    // A window outside the slots, or an end year past the last record, is
    // a fault of the caller.
    std::vector<core::ranked_window> means;
    EXPECT_THROW(core::window_means(s, {core::window_to_average{1, 7, last}, core::window_to_average{400, 334, last}}, means),
                 core::failure);
    EXPECT_THROW(core::window_means(s, {core::window_to_average{1, 7, 10000}}, means), core::failure);
}
