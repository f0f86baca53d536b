// The daily series store: loading the daily input, the records it refuses,
// and the next-year extension.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/base/failure.hpp"
#include "core/record/layout.hpp"
#include "core/record/number_line.hpp"
#include "core/record/record.hpp"
#include "core/series/daily_series.hpp"
#include "support.hpp"

using test_support::daily_line;
using test_support::failure_text;

namespace {

core::daily_series load(const std::string& text) {
    core::line_reader src = core::line_reader::from_text(text, "standard input");
    return core::read_daily_series(src);
}

}  // namespace

TEST(DailySeries, FiledByYearAndDayTheLaterLineStanding) {
    std::string text;
    text += daily_line(1895, 1, 1, 10.0, 2.0);
    text += daily_line(1900, 12, 31, 11.0, 3.0);   // 1900 is common: slot 365
    text += daily_line(1904, 12, 31, 12.0, 4.0);   // 1904 is leap: slot 366
    text += daily_line(1896, 3, 1, 13.0, 5.0);     // out of order
    text += daily_line(1896, 3, 1, 14.0, 6.0);     // the later line stands
    text += daily_line(1894, 12, 31, 99.0, 99.0);  // skipped, last date unchanged
    text += std::string(70, ' ') + "\n";           // year 0: skipped too
    core::daily_series s = load(text);
    EXPECT_EQ(s.tmax(1895, 1), 10.0f);
    EXPECT_EQ(s.tmin(1895, 1), 2.0f);
    EXPECT_EQ(s.tmax(1900, 365), 11.0f);
    EXPECT_EQ(s.tmax(1900, 366), core::missing);
    EXPECT_EQ(s.tmax(1904, 366), 12.0f);
    EXPECT_EQ(s.tmax(1896, 61), 14.0f);
    EXPECT_EQ(s.tmin(1896, 61), 6.0f);
    EXPECT_EQ(s.tmax(1895, 2), core::missing);
    EXPECT_EQ(s.tmin(2020, 732), core::missing);
    EXPECT_EQ(s.last_date.year, 1896);
    EXPECT_EQ(s.last_date.month, 3);
    EXPECT_EQ(s.last_date.day, 1);
    EXPECT_EQ(s.last_day_of_year, 61);
}

// Records before 1895 that come before any stored one, of year 0 and month
// 0 too, are skipped like any other, on every byte scan.
TEST(DailySeries, RecordsBeforeTheFirstStoredOneSkipped) {
    const std::string text = daily_line(0, 0, 5, 1, 1) + daily_line(0, 0, 6, 1, 1) + daily_line(1894, 3, 1, 1, 1) +
                             daily_line(1894, 3, 2, 1, 1) + daily_line(1895, 3, 1, 7, 8);
    for (int scan = 0; scan <= static_cast<int>(core::widest_byte_scan()); ++scan) {
        core::use_byte_scan(static_cast<core::byte_scan>(scan));
        const core::daily_series s = load(text);
        EXPECT_EQ(s.tmax(1895, 5), core::missing);
        EXPECT_EQ(s.tmax(1895, 6), core::missing);
        EXPECT_EQ(s.tmax(1895, 60), 7.0f);
        EXPECT_EQ(s.last_day_of_year, 60);
    }
    core::use_byte_scan(core::widest_byte_scan());
}

TEST(DailySeries, RecordsOutsideTheTablesFail) {
    struct c {
        std::string line;
        const char* message;
    } cases[] = {
        {daily_line(1990, 13, 1, 1, 1), "standard input, line 2, columns 5-7: month 13 is not 1 to 12"},
        {daily_line(1990, 0, 1, 1, 1), "standard input, line 2, columns 5-7: month 0 is not 1 to 12"},
        {daily_line(1996, 12, 32, 1, 1),
         "standard input, line 2, columns 8-10: day 32 of month 12 gives day of year 367, not 1 to 366"},
        {daily_line(1990, 1, 0, 1, 1),
         "standard input, line 2, columns 8-10: day 0 of month 1 gives day of year 0, not 1 to 366"},
        // the month of the line before, whose day of year the line's is
        // counted from
        {daily_line(1990, 1, 367, 1, 1),
         "standard input, line 2, columns 8-10: day 367 of month 1 gives day of year 367, not 1 to 366"},
        {daily_line(1990, 1, -12, 1, 1),
         "standard input, line 2, columns 8-10: day -12 of month 1 gives day of year -12, not 1 to 366"},
        {daily_line(1991, 1, 367, 1, 1),
         "standard input, line 2, columns 8-10: day 367 of month 1 gives day of year 367, not 1 to 366"},
    };
    for (const auto& k : cases) {
        std::string text = daily_line(1990, 1, 1, 1, 1) + k.line;
        EXPECT_EQ(failure_text([&] { load(text); }), k.message);
    }
    EXPECT_EQ(failure_text([&] { load(""); }), "standard input: no record of 1895 or later");
    EXPECT_EQ(failure_text([&] { load(daily_line(1894, 5, 5, 1, 1)); }), "standard input: no record of 1895 or later");
}

TEST(DailySeries, HoldsTheYearsTheInputHasAndReadsLaterOnesAsMissing) {
    core::daily_series s = load(daily_line(1895, 1, 1, 1, 1) + daily_line(2101, 3, 1, 5, 6) + daily_line(2040, 7, 1, 7, 8));
    EXPECT_EQ(s.last_year(), 2101);
    EXPECT_EQ(s.tmax(2101, 60), 5.0f);  // 2100 and 2101 are common years
    EXPECT_EQ(s.tmin(2040, 183), 8.0f);
    EXPECT_EQ(s.tmax(2102, 1), core::missing);
    EXPECT_EQ(s.tmax(9999, 732), core::missing);
    EXPECT_EQ(s.last_date.year, 2040);  // the last line, not the latest date
    // The last year a record can have.
    core::daily_series far = load(daily_line(1895, 1, 1, 1, 1) + daily_line(9999, 12, 31, 9, 9));
    EXPECT_EQ(far.last_year(), 9999);
    EXPECT_EQ(far.tmax(9999, 365), 9.0f);
    EXPECT_EQ(far.tmax(5000, 1), core::missing);
    EXPECT_EQ(far.last_day_of_year, 365);
}

TEST(DailySeries, TwentyNinthOfFebruary2100IsFiledAs1900sIs) {
    // 2100, like 1900, is a common year: 29 February has day of year 60,
    // the slot of 1 March, and the later of the two lines stands there.
    for (int y : {1900, 2100}) {
        core::daily_series s = load(daily_line(y, 2, 28, 1, 1) + daily_line(y, 2, 29, 2, 2) + daily_line(y, 3, 1, 3, 3) +
                                    daily_line(y, 12, 31, 4, 4));
        EXPECT_EQ(s.tmax(y, 59), 1.0f) << y;
        EXPECT_EQ(s.tmax(y, 60), 3.0f) << y;
        EXPECT_EQ(s.tmax(y, 365), 4.0f) << y;
        EXPECT_EQ(s.tmax(y, 366), core::missing) << y;
        core::daily_series t = load(daily_line(y, 3, 1, 3, 3) + daily_line(y, 2, 29, 2, 2));
        EXPECT_EQ(t.tmax(y, 60), 2.0f) << y;
        EXPECT_EQ(t.last_day_of_year, 60) << y;
    }
}

TEST(DailySeries, NextYearExtension) {
    std::string text;
    // Mark a few days: value = (year - 1890) * 1000 + day of year.
    auto mark = [&](int y, int m, int d, int doy) {
        int v = (y - 1890) * 1000 + doy;
        text += daily_line(y, m, d, v, -v);
    };
    mark(1896, 1, 1, 1);
    mark(1896, 12, 30, 365);
    mark(1896, 12, 31, 366);
    mark(1897, 1, 1, 1);
    mark(1897, 12, 31, 365);
    mark(1898, 1, 1, 1);
    core::daily_series s = load(text);
    core::extend_next_year(s, 1898);
    // 1895 (common): slot 366 is 1 January 1896.
    EXPECT_EQ(s.tmax(1895, 366), 6001.0f);
    EXPECT_EQ(s.tmin(1895, 366), -6001.0f);
    EXPECT_EQ(s.tmax(1895, 365 + 365), 6365.0f);  // 30 December 1896
    EXPECT_EQ(s.tmax(1895, 731), core::missing);      // 1896's day 366 is never copied
    // 1896 (leap): slot 366 is its own 31 December, slot 367 1 January 1897.
    EXPECT_EQ(s.tmax(1896, 366), 6366.0f);
    EXPECT_EQ(s.tmax(1896, 367), 7001.0f);
    EXPECT_EQ(s.tmax(1896, 731), 7365.0f);
    EXPECT_EQ(s.tmax(1896, 732), core::missing);
    // 1897 gets 1898's days; 1898, the bound year, is not extended.
    EXPECT_EQ(s.tmax(1897, 366), 8001.0f);
    EXPECT_EQ(s.tmax(1898, 366), core::missing);
    // A missing source day is copied as missing.
    EXPECT_EQ(s.tmax(1895, 367), core::missing);

    // A bound of 1895 or less copies nothing; a bound past the store stops at its end.
    core::daily_series t = load(text);
    core::extend_next_year(t, 1895);
    EXPECT_EQ(t.tmax(1895, 366), core::missing);
    core::extend_next_year(t, 5000);
    EXPECT_EQ(t.tmax(1895, 366), 6001.0f);
    EXPECT_EQ(t.tmax(2020, 366), core::missing);
}

namespace {

// A daily record line in the writer's shape with random values, then with
// none, one or two bytes changed.
std::string mutated_daily_line(std::mt19937& rng) {
    static const char changes[] = " -+./0123456789:eEdDx\t";
    char buf[128];
    auto value = [&] { return (static_cast<int>(rng() % 2000000) - 1000000) / 10000.0; };
    std::snprintf(buf, sizeof buf, "%4d%3d%3d%11.4f%11.4f%5d%3d%11.4f%11.4f%5d%3d", 1895 + static_cast<int>(rng() % 126),
                  1 + static_cast<int>(rng() % 12), 1 + static_cast<int>(rng() % 28), value(), value(),
                  static_cast<int>(rng() % 300) - 150, static_cast<int>(rng() % 20), value(), value(),
                  static_cast<int>(rng() % 300) - 150, static_cast<int>(rng() % 20));
    std::string line = buf;
    int changed = static_cast<int>(rng() % 3);
    for (int c = 0; c < changed; ++c) line[rng() % line.size()] = changes[rng() % (sizeof changes - 1)];
    return line;
}

// The series `text` loads through a buffer of `buffer` bytes, or the
// failure's message in `error`. With a one-byte buffer no line is ever held
// whole, so every line is searched for and read field by field.
core::daily_series read_with(const std::string& text, std::size_t buffer, std::string& error) {
    std::size_t at = 0;
    core::line_reader src(
        [&](char* to, std::size_t n) {
            const std::size_t k = std::min(n, text.size() - at);
            std::memcpy(to, text.data() + at, k);
            at += k;
            return k;
        },
        "standard input", buffer);
    try {
        return core::read_daily_series(src);
    } catch (const core::failure& e) {
        error = e.what();
        return core::daily_series();
    }
}

// Whether two stores hold the same years, last date and values, bit for bit.
bool same_store(const core::daily_series& a, const core::daily_series& b) {
    if (a.last_year() != b.last_year() || a.last_day_of_year != b.last_day_of_year ||
        a.last_date.year != b.last_date.year || a.last_date.month != b.last_date.month ||
        a.last_date.day != b.last_date.day)
        return false;
    for (int y = core::first_year; y <= a.last_year(); ++y)
        if (std::memcmp(a.tmax_row(y), b.tmax_row(y), sizeof(float) * (core::day_slots + 1)) != 0 ||
            std::memcmp(a.tmin_row(y), b.tmin_row(y), sizeof(float) * (core::day_slots + 1)) != 0)
            return false;
    return true;
}

}  // namespace

// The loader's own reading of a line (the fast check, the three head fields
// and the two values gathered at once) against the general record reader,
// with every byte scan this processor has: the same values, or the same
// failure, message included.
TEST(DailySeries, EachLineReadAsTheGeneralRecordReaderReadsIt) {
    static const core::layout daily_record("(i4,2i3,2f11.4,i5,i3,2f11.4,i5,i3)");
    for (int scan = 0; scan <= static_cast<int>(core::widest_byte_scan()); ++scan) {
        core::use_byte_scan(static_cast<core::byte_scan>(scan));
        std::mt19937 rng(5);
        int refused = 0;
        for (int round = 0; round < 1500; ++round) {
            const std::string line = mutated_daily_line(rng);
            core::line_reader general = core::line_reader::from_text(line, "standard input");
            core::record r;
            std::string want_error;
            try {
                core::read_record(general, daily_record, r);
            } catch (const core::failure& e) {
                want_error = e.what();
            }
            std::string got_error;
            try {
                core::daily_series s = load(line);
                ASSERT_TRUE(want_error.empty()) << "scan " << scan << ": " << line;
                ASSERT_EQ(s.last_date.year, r.integer(0)) << line;
                ASSERT_EQ(s.last_date.month, r.integer(1)) << line;
                ASSERT_EQ(s.last_date.day, r.integer(2)) << line;
                const float tmax = s.tmax(s.last_date.year, s.last_day_of_year);
                const float tmin = s.tmin(s.last_date.year, s.last_day_of_year);
                const float want_tmax = r.real(3), want_tmin = r.real(7);
                ASSERT_EQ(std::memcmp(&tmax, &want_tmax, 4), 0) << "scan " << scan << ": " << line;
                ASSERT_EQ(std::memcmp(&tmin, &want_tmin, 4), 0) << "scan " << scan << ": " << line;
            } catch (const core::failure& e) {
                got_error = e.what();
                // A line the general reader takes may still hold a date
                // outside the store, which the loader refuses on its own.
                if (want_error.empty()) continue;
                ASSERT_EQ(got_error, want_error) << "scan " << scan << ": " << line;
                ++refused;
            }
        }
        EXPECT_GT(refused, 100);
    }
    core::use_byte_scan(core::widest_byte_scan());
}

// Whole inputs read with buffers where most lines are checked in place
// (the line and its line feed already held) against the same inputs read
// through a one-byte buffer, where every line goes through the line-end
// search and the field-by-field check: the same store, bit for bit, or the
// same failure, line number included. Lines in the writer's shape, some
// changed by a byte or two (which the general rules refuse or accept), some
// cut short, with a carriage return or a stray line feed, at buffer sizes
// that put line ends on and next to refills.
TEST(DailySeries, LinesCheckedInPlaceLoadAsLinesSearchedFor) {
    for (int scan = 0; scan <= static_cast<int>(core::widest_byte_scan()); ++scan) {
        core::use_byte_scan(static_cast<core::byte_scan>(scan));
        std::mt19937 rng(71);
        int failed = 0;
        for (int round = 0; round < 60; ++round) {
            std::string text;
            const int lines = 1 + static_cast<int>(rng() % 80);
            for (int n = 0; n < lines; ++n) {
                std::string line = rng() % 8 == 0 ? mutated_daily_line(rng) : daily_line(1895 + static_cast<int>(rng() % 3), 1 + static_cast<int>(rng() % 12), 1 + static_cast<int>(rng() % 28), static_cast<double>(rng() % 2000) / 10.0 - 100.0, static_cast<double>(rng() % 2000) / 10.0 - 100.0);
                const int odd = static_cast<int>(rng() % 40);
                if (odd == 0) line.resize(rng() % line.size());
                if (odd == 1) line += '\r';
                if (odd == 2) line[rng() % line.size()] = '\n';
                if (odd == 3) line.back() = '\r';
                text += line;
                if (n + 1 < lines || rng() % 2) text += '\n';
            }
            std::string want_error;
            const core::daily_series want = read_with(text, 1, want_error);
            failed += !want_error.empty();
            for (std::size_t buffer : {std::size_t{64}, std::size_t{71}, std::size_t{72}, std::size_t{143}, std::size_t{1000}, std::size_t{128} << 10}) {
                std::string got_error;
                const core::daily_series got = read_with(text, buffer, got_error);
                ASSERT_EQ(got_error, want_error) << "scan " << scan << ", buffer " << buffer << ":\n" << text;
                if (!want_error.empty()) continue;
                ASSERT_TRUE(same_store(got, want)) << "scan " << scan << ", buffer " << buffer << ":\n" << text;
            }
        }
        EXPECT_GT(failed, 5);
        EXPECT_LT(failed, 55);
    }
    core::use_byte_scan(core::widest_byte_scan());
}

// Long inputs, where lines are checked and gathered a run at a time, against
// the same inputs read line by line through a one-byte buffer: the same store
// or the same failure. Values of every shape the writer gives (negative, a
// negative zero, leading zeros, four digits before the point, and some too
// large for single precision division), consecutive days across year ends,
// then one line of the input broken in each column in turn: each byte class
// where another is due, a sign not after a blank, a carriage return before
// the line feed, a line one byte short or long.
TEST(DailySeries, RunsOfLinesLoadAsLinesSearchedFor) {
    std::mt19937 rng(20);
    std::string text;
    int year = 1895, month = 12, day = 20;
    for (int n = 0; n < 150; ++n) {
        const int kind = static_cast<int>(rng() % 12);
        const double value = (static_cast<int>(rng() % 32000001) - 16000000) / 10000.0;
        // values too large for the division of singles only in the third
        // run: the first two are taken whole
        const double tmax = n == 130 ? 1677.7217 : n == 140 ? -9999.9999 : kind == 0 ? -0.0 : kind == 1 ? 1677.7215 : value;
        std::string line = daily_line(year, month, day, tmax, value / 3);
        if (kind == 4) line.replace(10, 11, "000012.3450");  // leading zeros
        if (kind == 5) line.replace(40, 11, "   -00.0001");
        text += line;
        if (++day > (month == 2 ? 28 : 31)) {
            day = 1;
            if (++month > 12) month = 1, ++year;
        }
    }
    struct change {
        const char* what;
        char byte;  // 0: the edits below
    } changes[] = {{"blank", ' '}, {"minus", '-'}, {"point", '.'},   {"digit", '7'}, {"zero", '0'},
                   {"plus", '+'},  {"letter", 'x'}, {"high byte", static_cast<char>(0xc3)}, {"nul", '\0'}};
    std::vector<std::pair<std::string, std::string>> inputs{{"as written", text}};
    const std::size_t line_size = 71;
    for (std::size_t col = 0; col < line_size; ++col) {
        const std::size_t at = line_size * (3 + (col * 7) % 140) + col;
        for (const change& c : changes) {
            std::string t = text;
            t[at] = c.byte;
            inputs.emplace_back(std::string(c.what) + " in column " + std::to_string(col + 1), t);
        }
        std::string shorter = text, longer = text;
        shorter.erase(at, 1);
        longer.insert(at, 1, '5');
        inputs.emplace_back("a byte less from column " + std::to_string(col + 1), shorter);
        inputs.emplace_back("a byte more in column " + std::to_string(col + 1), longer);
    }
    std::string cr = text;
    cr.insert(line_size * 90 + 70, 1, '\r');
    inputs.emplace_back("carriage return", cr);
    for (int scan = 0; scan <= static_cast<int>(core::widest_byte_scan()); ++scan) {
        core::use_byte_scan(static_cast<core::byte_scan>(scan));
        int failed = 0;
        for (const auto& [what, input] : inputs) {
            std::string want_error, got_error;
            const core::daily_series want = read_with(input, 1, want_error);
            const core::daily_series got = read_with(input, 128 << 10, got_error);
            failed += !want_error.empty();
            ASSERT_EQ(got_error, want_error) << "scan " << scan << ": " << what;
            if (want_error.empty()) {
                ASSERT_TRUE(same_store(got, want)) << "scan " << scan << ": " << what;
            }
        }
        EXPECT_GT(failed, 300);
    }
    core::use_byte_scan(core::widest_byte_scan());
}

// Every day of a leap year and a common one, each month's days written
// forwards and then backwards, with a skipped record of 1894 between: each
// value filed at the day of year the calendar gives its date.
TEST(DailySeries, DaysOfAMonthFiledAtTheirDayOfYear) {
    std::string text;
    for (int year : {1896, 1897})
        for (int month = 1; month <= 12; ++month) {
            const int days = core::days_in_month(year, month);
            for (int day = 1; day <= days; ++day) text += daily_line(year, month, day, 100 * month + day, -day);
            text += daily_line(1894, month, 1, 0, 0);
            for (int day = days; day >= 1; --day) text += daily_line(year, month, day, 1000 * month + day, day);
        }
    const core::daily_series s = load(text);
    for (int year : {1896, 1897})
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= core::days_in_month(year, month); ++day) {
                const int d = static_cast<int>(core::day_of_year(year, month, day));
                ASSERT_EQ(s.tmax(year, d), static_cast<float>(1000 * month + day)) << year << "-" << month << "-" << day;
                ASSERT_EQ(s.tmin(year, d), static_cast<float>(day));
            }
    EXPECT_EQ(s.last_date.year, 1897);
    EXPECT_EQ(s.last_date.month, 12);
    EXPECT_EQ(s.last_date.day, 1);
    EXPECT_EQ(s.last_day_of_year, 335);
}
