// Calendar tables, the two leap rules and days of the year.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/series/calendar.hpp"

TEST(Calendar, DaysBeforeEachMonthAndMonthNames) {
    const int common[] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int before = 0, before_leap = 0;
    for (int m = 1; m <= 12; ++m) {
        EXPECT_EQ(core::dyear[static_cast<std::size_t>(m)], before) << m;
        EXPECT_EQ(core::dyearl[static_cast<std::size_t>(m)], before_leap) << m;
        before += common[m];
        before_leap += common[m] + (m == 2 ? 1 : 0);
    }
    EXPECT_EQ(core::month.size(), 36u);
    EXPECT_EQ(core::month_name(1), "Jan");
    EXPECT_EQ(core::month_name(2), "Feb");
    EXPECT_EQ(core::month_name(9), "Sep");
    EXPECT_EQ(core::month_name(12), "Dec");
}

TEST(Calendar, BothLeapRulesAreGregorian) {
    struct c {
        int year;
        bool leap;
    } cases[] = {
        {1900, false}, {2000, true}, {1896, true}, {2016, true}, {2100, false}, {2200, false}, {2400, true},
        {1800, false}, {1895, false}, {2019, false}, {1600, true}, {2020, true}, {2104, true}, {9999, false},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(core::loader_leap_year(k.year), k.leap) << k.year;
        EXPECT_EQ(core::calendar_leap_year(k.year), k.leap) << k.year;
    }
}

TEST(Calendar, DayOfYearByTheLoaderRuleUnchecked) {
    struct c {
        int year, month, day;
        long long doy;
    } cases[] = {
        {2000, 3, 1, 61},  {1900, 3, 1, 60},    {2016, 12, 31, 366}, {1900, 12, 31, 365}, {1904, 12, 31, 366},
        {1896, 2, 29, 60}, {1895, 1, 1, 1},     {1895, 2, 30, 61},   // the day is not checked against the month
        {1895, 1, 0, 0},   {1896, 12, 32, 367}, {1895, 2, -5, 26},
        // 2100 is a common year: 29 February is filed as 1 March, as in 1900.
        {2100, 2, 28, 59}, {2100, 3, 1, 60},    {2100, 2, 29, 60},   {1900, 2, 29, 60},   {2100, 12, 31, 365},
        {2104, 12, 31, 366}, {2400, 3, 1, 61},
    };
    for (const auto& k : cases) EXPECT_EQ(core::day_of_year(k.year, k.month, k.day), k.doy) << k.year << "-" << k.month << "-" << k.day;
}

TEST(Calendar, MonthAndDayOfADayOfTheYear) {
    struct c {
        int n;
        bool leap;
        int month, day;
    } cases[] = {
        {1, false, 1, 1},    {1, true, 1, 1},     {59, false, 2, 28},  {59, true, 2, 28},   {60, false, 3, 1},
        {60, true, 2, 29},   {365, false, 12, 31}, {365, true, 12, 30}, {366, true, 12, 31}, {32, false, 2, 1},
    };
    for (const auto& k : cases) {
        core::month_day md = core::month_and_day(k.n, k.leap);
        EXPECT_EQ(md.month, k.month) << k.n << " " << k.leap;
        EXPECT_EQ(md.day, k.day) << k.n << " " << k.leap;
    }
    // Every day of both kinds of year goes back to itself.
    for (bool leap : {false, true}) {
        for (int n = 1; n <= (leap ? 366 : 365); ++n) {
            core::month_day md = core::month_and_day(n, leap);
            EXPECT_EQ(core::day_of_year(leap ? 1896 : 1895, md.month, md.day), n) << n << " " << leap;
            EXPECT_GE(md.day, 1);
        }
    }
}

// Day slot n of year y is the date n - 1 days after 1 January of y: slot
// 366 of a common year is the next 1 January, slot 60 of a leap year 29
// February, and the slots past a year's end run on into the next.
TEST(Calendar, DateOfADaySlot) {
    struct row {
        int year, slot;
        core::date want;
    } rows[] = {
        {2015, 1, {2015, 1, 1}},      {2015, 365, {2015, 12, 31}}, {2015, 366, {2016, 1, 1}},
        {2016, 60, {2016, 2, 29}},    {2015, 60, {2015, 3, 1}},    {2016, 366, {2016, 12, 31}},
        {2016, 370, {2017, 1, 4}},    {2016, 364, {2016, 12, 29}}, {1900, 60, {1900, 3, 1}},
        {2000, 60, {2000, 2, 29}},    {2100, 366, {2101, 1, 1}},   {2015, 729, {2016, 12, 29}},
        {2015, 731, {2016, 12, 31}},  {1894, 365, {1894, 12, 31}}, {9999, 366, {10000, 1, 1}},
    };
    for (const row& r : rows) {
        core::date d = core::date_of_slot(r.year, r.slot);
        EXPECT_EQ(d.year * 10000 + d.month * 100 + d.day, r.want.year * 10000 + r.want.month * 100 + r.want.day)
            << r.year << " slot " << r.slot;
    }
}
