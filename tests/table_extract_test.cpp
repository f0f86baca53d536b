// The table ranked in memory against the same table formatted and read back
// through the table reader: every cell's means as a reader takes them, the
// year's standing in every window (the rank map), whole windows (the
// charts) and the cells of a duration (the top ten).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "core/base/failure.hpp"
#include "core/record/fields.hpp"
#include "core/series/daily_series.hpp"
#include "core/table/ranks_all_table.hpp"
#include "core/table/table_extract.hpp"
#include "core/table/table_reader.hpp"
#include "support.hpp"

using namespace test_support;

namespace {

std::uint32_t bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// The general route: the field as the builder writes it, read back as
// every table reader reads it.
bool general_table_mean(float mean, float& out) {
    char field[10];
    if (!core::format_f10_2(field, mean)) return false;
    return core::read_real_field(std::string_view(field, 10), 2, out) == core::field_error::none;
}

}  // namespace

TEST(TableMean, TheShortRouteReadsBackWhatTheFieldHolds) {
    std::vector<float> values = {0.0f, -0.0f, 0.125f, -0.125f, 1.005f, 2.675f, 0.005f, -0.005f, -0.004f,
                                 77.845f, -999.0f, -999.004f, -998.995f, 999999.99f, -999999.9f, 1.0e6f,
                                 -1.0e6f, 9999999.0f, 1.0e7f, -1.0e7f, 3.4e38f, INFINITY, -INFINITY, NAN};
    std::mt19937 rng(26);
    // Temperatures, hundredths and half hundredths near them, and any bit
    // pattern at all.
    std::uniform_real_distribution<float> temperature(-200.0f, 200.0f);
    std::uniform_int_distribution<int> hundredths(-2000000, 2000000);
    for (int i = 0; i < 200000; ++i) {
        values.push_back(temperature(rng));
        float h = static_cast<float>(hundredths(rng)) / 100.0f + 0.005f;
        values.push_back(h);
        values.push_back(std::nextafter(h, 0.0f));
        values.push_back(std::nextafter(h, 1.0e9f));
        std::uint32_t b = static_cast<std::uint32_t>(rng());
        float any;
        std::memcpy(&any, &b, sizeof any);
        values.push_back(any);
    }
    int wrong = 0;
    for (float v : values) {
        float fast = 0, slow = 0;
        bool fast_fits = core::table_mean(v, fast), slow_fits = general_table_mean(v, slow);
        if ((fast_fits != slow_fits || (fast_fits && bits(fast) != bits(slow))) && ++wrong <= 5)
            ADD_FAILURE() << "mean " << v << " (bits " << std::hex << bits(v) << "): " << fast_fits << " " << fast
                          << " against " << slow_fits << " " << slow;
    }
    EXPECT_EQ(wrong, 0);
}

namespace {

// A daily input from 1895 to 20 July 1910: random values on a grid of half
// hundredths (so means fall on rounding ties), missing TMAX days, 1898 a
// copy of 1897 (equal means), 1901 without TMAX from day 40 to 120 (years
// without a mean split the ranking), 1903 with means of exactly -999.0
// from day 200 to 210 (a table reader takes them for "no mean"), 1905
// below zero (means rounding to -0.00).
std::string extract_input() {
    std::mt19937 rng(2026);
    std::uniform_int_distribution<int> steps(0, 8000);
    std::uniform_int_distribution<int> pct(0, 99);
    std::string text;
    for (int y = 1895; y <= 1910; ++y) {
        const int days = core::days_in_year(y);
        for (int doy = 1; doy <= days; ++doy) {
            core::date d = core::date_of_slot(y, doy);
            if (y == 1910 && (d.month > 7 || (d.month == 7 && d.day > 20))) break;
            std::mt19937 day_rng(static_cast<unsigned>((y == 1898 ? 1897 : y) * 1000 + doy));
            double tmax = 30.0 + steps(day_rng) * 0.005, tmin = tmax - 15.0 - steps(day_rng) * 0.001;
            if (y == 1905) tmax -= 60.0, tmin -= 60.0;
            if (pct(rng) < 3) tmax = -999.0;
            if (y == 1901 && doy >= 40 && doy <= 120) tmax = -999.0;
            if (y == 1903 && doy >= 200 && doy <= 210) tmax = -997.5, tmin = -1000.5;
            text += daily_line(d.year, d.month, d.day, tmax, tmin);
        }
    }
    return text;
}

struct cell {
    int nyears = 0;
    std::vector<float> mean;
    std::vector<std::int32_t> year;
};

// Every cell of the table, as the table reader hands its lines on.
struct cell_keeper : core::table_cell_visitor {
    std::vector<cell> cells = std::vector<cell>(core::table_pairs);
    int positions = 0;
    cell& at(const core::table_line_cell& c) {
        return cells[static_cast<std::size_t>((c.start_day - 1) * 365 + c.duration - 1)];
    }
    void start(int p) override { positions = p; }
    bool wants(const core::table_line_cell&) override { return true; }
    void take_means(const core::table_line_cell& c, const float* m) override {
        at(c).nyears = c.nyears;
        at(c).mean.assign(m, m + std::max(c.nyears, 0));
    }
    void take_years(const core::table_line_cell& c, const std::int32_t* y) override {
        at(c).year.assign(y, y + std::max(c.nyears, 0));
    }
};

// The table fulltable would write for `s`, formatted a start day at a
// time as the reader asks for bytes, and read back.
cell_keeper read_back(const core::daily_series& s, const core::coverage_rule& coverage) {
    core::ranks_all_builder builder(s, coverage);
    std::string block(core::start_day_bytes(builder.positions()), '\0');
    int next_day = 1;
    std::size_t at = block.size();
    core::line_reader source(
        [&](char* to, std::size_t n) -> std::size_t {
            if (at == block.size()) {
                if (next_day > 365) return 0;
                builder.format_start_day(next_day++, block.data());
                at = 0;
            }
            std::size_t m = std::min(n, block.size() - at);
            std::memcpy(to, block.data() + at, m);
            at += m;
            return m;
        },
        "the table");
    cell_keeper keeper;
    core::read_table_cells(source, keeper, nullptr);
    EXPECT_EQ(source.line_number(), core::table_lines);
    return keeper;
}

void expect_extract_equals_table(const core::daily_series& s, const core::coverage_rule& coverage);

}  // namespace

TEST(TableExtract, EqualsTheTableReadBack) {
    const core::daily_series s = extended_series(extract_input());
    for (int percent : {0, 90}) {
        SCOPED_TRACE(percent ? "--min-coverage 90" : "no coverage rule");
        core::coverage_rule coverage;
        coverage.percent = percent;
        expect_extract_equals_table(s, coverage);
    }
}

namespace {

void expect_extract_equals_table(const core::daily_series& s, const core::coverage_rule& coverage) {
    const cell_keeper table = read_back(s, coverage);

    // Every cell, in memory on two threads, with its means as read back.
    std::vector<cell> memory(core::table_pairs);
    core::rank_every_window(
        s, 2,
        [&](const core::ranked_cell& c) {
            cell& m = memory[static_cast<std::size_t>((c.start_day - 1) * 365 + c.duration - 1)];
            m.nyears = c.nyears;
            m.mean.resize(static_cast<std::size_t>(c.filled));
            for (int p = 0; p < c.filled; ++p)
                ASSERT_TRUE(core::table_mean(c.mean[p], m.mean[static_cast<std::size_t>(p)]));
            m.year.assign(c.year, c.year + c.filled);
        },
        coverage);
    int wrong = 0;
    for (std::size_t i = 0; i < memory.size(); ++i) {
        const cell &a = memory[i], &b = table.cells[i];
        bool same = a.nyears == b.nyears && a.year == b.year && a.mean.size() == b.mean.size();
        for (std::size_t p = 0; same && p < a.mean.size(); ++p) same = bits(a.mean[p]) == bits(b.mean[p]);
        if (!same && ++wrong <= 5) ADD_FAILURE() << "cell of start day " << i / 365 + 1 << ", duration " << i % 365 + 1;
    }
    EXPECT_EQ(wrong, 0);

    // The extract: each year's standing against the reader's, whole windows
    // and duration cells, for a year with windows without a mean (1901), one
    // with means of -999.0 (1903) and the last.
    for (int year : {1901, 1903, 1910}) {
        SCOPED_TRACE(year);
        core::table_request request;
        request.year = year;
        request.windows = {{40, 30}, {200, 5}, {1, 365}, {172, 30}};
        request.durations = {1, 7, 365};
        core::table_extract x = core::extract_table(s, request, 2, coverage);
        EXPECT_EQ(x.positions, 140);
        EXPECT_EQ(x.grid.last_year, 1910);
        int wrong_cells = 0, ranked = 0;
        for (int j = 1; j <= 365; ++j)
            for (int k = 1; k <= 365; ++k) {
                const cell& c = table.cells[static_cast<std::size_t>((j - 1) * 365 + k - 1)];
                core::map_cell want = core::map_cell_of(
                    core::standing_in(c.mean.data(), c.year.data(), static_cast<int>(c.year.size()), year));
                const core::map_cell& got = x.grid.at(j, k);
                ranked += got.cold_rank > 0;
                if ((got.cold_rank != want.cold_rank || got.count != want.count) && ++wrong_cells <= 5)
                    ADD_FAILURE() << "start day " << j << ", duration " << k << ": rank " << got.cold_rank << " of "
                                  << got.count << ", the table's " << want.cold_rank << " of " << want.count;
            }
        EXPECT_EQ(wrong_cells, 0);
        EXPECT_GT(ranked, coverage.on() ? 5000 : 10000);
        for (std::size_t w = 0; w < request.windows.size(); ++w) {
            const auto [j, k] = request.windows[w];
            const cell& c = table.cells[static_cast<std::size_t>((j - 1) * 365 + k - 1)];
            EXPECT_EQ(x.windows[w].nyears, c.nyears);
            EXPECT_EQ(x.windows[w].year, c.year);
            EXPECT_EQ(x.windows[w].mean, c.mean);
        }
        for (std::size_t d = 0; d < request.durations.size(); ++d) {
            const core::duration_cells& cells = x.durations[d];
            for (int j = 1; j <= 365; ++j) {
                const cell& c = table.cells[static_cast<std::size_t>((j - 1) * 365 + request.durations[d] - 1)];
                ASSERT_EQ(cells.nyears[static_cast<std::size_t>(j)], c.nyears);
                for (int p = 1; p <= 140; ++p) {
                    bool filled = p <= static_cast<int>(c.year.size());
                    EXPECT_EQ(cells.mean(j, p), filled ? c.mean[static_cast<std::size_t>(p - 1)] : -999.0f);
                    EXPECT_EQ(cells.year(j, p), filled ? c.year[static_cast<std::size_t>(p - 1)] : -999);
                }
            }
        }
    }
}

}  // namespace

TEST(TableExtract, AMeanNoFieldCouldHoldFailsLikeTheTable) {
    // Day 3's TMAX of 3.0E7 (a field the daily reader takes) gives its one
    // day a mean of 15,000,010, too wide for f10.2.
    std::string text;
    for (int d = 1; d <= 31; ++d) {
        std::string line = daily_line(1895, 1, d, 40.0, 20.0);
        if (d == 3) line.replace(10, 11, "      3.0E7");
        text += line;
    }
    core::daily_series s = extended_series(text);
    core::table_request request;
    request.year = 1895;
    EXPECT_EQ(failure_text([&] { core::extract_table(s, request, 1); }),
              "a mean of the series does not fit the 10 columns of a table's field, as topten and the pictures need: "
              "'**********' at start day 3, duration 1, position 1 (year 1895)");
}
