// Where a year stands among a cell's ranked years.
#include <gtest/gtest.h>

#include <vector>

#include "core/table/standing.hpp"

TEST(Standing, CountedAmongTheYearsWithAMean) {
    struct example {
        const char* what;
        std::vector<float> means;
        std::vector<int> years;
        int year;
        bool ranked;
        int cold_rank, count;
    } examples[] = {
        {"sorted: the position", {1, 2, 3, 4}, {1903, 1901, 1904, 1902}, 1904, true, 3, 4},
        // Not ranked: the count is still the window's years with a mean.
        {"not listed", {1, 2}, {1901, 1902}, 1903, false, 0, 2},
        {"listed without a mean", {1, -999, 3}, {1901, 1902, 1903}, 1902, false, 0, 2},
        // A year without a mean stays at its chronological place, so the
        // positions after it are not ranks: 1897 at position 3 is the coldest
        // of the three years with a mean, 1898 the warmest.
        {"after an entry without a mean", {20, -999, 10, 30}, {1895, 1896, 1897, 1898}, 1897, true, 1, 3},
        {"last after an entry without a mean", {20, -999, 10, 30}, {1895, 1896, 1897, 1898}, 1898, true, 3, 3},
        // Equal means keep the table's order.
        {"equal means, earlier", {5, 5}, {1901, 1902}, 1901, true, 1, 2},
        {"equal means, later", {5, 5}, {1901, 1902}, 1902, true, 2, 2},
        {"no ranked years", {}, {}, 1901, false, 0, 0},
    };
    for (const example& e : examples) {
        core::year_standing s =
            core::standing_in(e.means.data(), e.years.data(), static_cast<int>(e.years.size()), e.year);
        EXPECT_EQ(s.ranked, e.ranked) << e.what;
        EXPECT_EQ(s.count, e.count) << e.what;
        if (!e.ranked) continue;
        EXPECT_EQ(s.cold_rank, e.cold_rank) << e.what;
    }
    core::year_standing one = core::standing_in(std::vector<float>{7}.data(), std::vector<int>{1901}.data(), 1, 1901);
    EXPECT_FALSE(core::warmest_of_all(one));  // a single year is no record
    EXPECT_FALSE(core::coldest_of_all(one));
    EXPECT_DOUBLE_EQ(core::percentile(one), 50.0);
}
