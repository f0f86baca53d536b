// The standard durations and the window of each that ends on a day.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/series/durations.hpp"

TEST(Durations, ElevenAndEighteenWithTheirLabels) {
    struct set {
        const core::duration_set& s;
        std::vector<int> days;
        std::vector<std::string> labels;
    } sets[] = {
        {core::durations_11,
         {1, 3, 4, 7, 14, 21, 30, 90, 182, 273, 365},
         {" 1-day", " 3-day", " 4-day", "1-week", "2-week", "3-week", " 1-mon", " 3-mon", " 6-mon", " 9-mon",
          "1-year"}},
        {core::durations_18,
         {1, 3, 4, 7, 14, 21, 30, 60, 90, 121, 152, 182, 212, 243, 273, 304, 334, 365},
         {" 1-day", " 3-day", " 4-day", "1-week", "2-week", "3-week", " 1-mon", " 2-mon", " 3-mon", " 4-mon",
          " 5-mon", " 6-mon", " 7-mon", " 8-mon", " 9-mon", "10-mon", "11-mon", "1-year"}},
    };
    for (const auto& k : sets) {
        ASSERT_EQ(k.s.size, static_cast<int>(k.days.size()));
        for (int i = 0; i < k.s.size; ++i) {
            EXPECT_EQ(k.s.lengths[i], k.days[static_cast<std::size_t>(i)]) << i;
            EXPECT_EQ(k.s.duration_labels[i], k.labels[static_cast<std::size_t>(i)]) << i;
            EXPECT_EQ(k.s.duration_labels[i].size(), 6u) << i;
        }
    }
}

// The window of a duration that ends on day d starts k - 1 days before it,
// folded into the year before when it reaches back across 1 January, and
// is then labelled by the year it ends in.
TEST(Durations, WindowEndingOnADayAndTheYearItIsLabelledBy) {
    struct c {
        const core::duration_set& set;
        int i, d;
        int length, start, year_shift;
        const char* label;
    } cases[] = {
        {core::durations_11, 0, 1, 1, 1, 0, " 1-day"},
        {core::durations_11, 1, 1, 3, 364, 1, " 3-day"},      // 30 and 31 December, 1 January
        {core::durations_11, 10, 365, 365, 1, 0, "1-year"},   // the whole year
        {core::durations_11, 10, 366, 365, 2, 0, "1-year"},   // 31 December of a leap year
        {core::durations_11, 10, 364, 365, 365, 1, "1-year"}, // from the last day of the year before
        {core::durations_18, 7, 60, 60, 1, 0, " 2-mon"},
        {core::durations_18, 7, 59, 60, 365, 1, " 2-mon"},
    };
    for (const auto& k : cases) {
        core::ending_window w = core::window_ending_on(k.set, k.i, k.d);
        EXPECT_EQ(w.length, k.length) << k.i << " " << k.d;
        EXPECT_EQ(w.start, k.start) << k.i << " " << k.d;
        EXPECT_EQ(w.year_shift, k.year_shift) << k.i << " " << k.d;
        EXPECT_EQ(w.label, k.label) << k.i << " " << k.d;
    }
}
