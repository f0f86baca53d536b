// The extremes list of the top-ten report and its exchange sort.
#include <gtest/gtest.h>

#include <cmath>

#include "core/table/extremes.hpp"

TEST(Extremes, SortKeepsTiesInOrderAndNaNInPlace) {
    core::extremes_list list;
    for (int j = 1; j <= 365; ++j) list[static_cast<std::size_t>(j - 1)] = {static_cast<float>(400 - j), 1900, j};
    list[9].mean = NAN;   // start day 10 stays 10th
    list[0].mean = 5.0f;
    list[300].mean = 5.0f;
    core::sort_extremes(list);
    // Start days 1..9 form one stretch, 11..365 the other; each sorted alone.
    EXPECT_TRUE(std::isnan(list[9].mean));
    EXPECT_EQ(list[9].start_day, 10);
    EXPECT_EQ(list[0].start_day, 1);  // 5.0 is the lowest of the first stretch
    EXPECT_EQ(list[8].start_day, 2);
    EXPECT_EQ(list[10].start_day, 301);  // 5.0, lowest of the second stretch
    EXPECT_EQ(list[11].start_day, 365);
    EXPECT_EQ(list[364].start_day, 11);
}
