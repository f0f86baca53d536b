// The page's unit: escaping and data: URLs, the words for durations, dates
// and figures, which row the headline states, and the time a page says it
// was made.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/base/failure.hpp"
#include "core/base/text.hpp"
#include "page/figures.hpp"
#include "page/html.hpp"
#include "page/page_writer.hpp"
#include "page/wording.hpp"
#include "support.hpp"

// A string that looks like a tag has both angle brackets replaced, so the page shows it as text.
// The quote, apostrophe and ampersand each get their own entity, and an existing entity is escaped
// again rather than passed through. Bytes outside ASCII are left as they are.
TEST(Html, EscapedTextNeverReadsAsMarkup) {
    EXPECT_EQ(page::escaped("<img src=x onerror=alert(1)>"), "&lt;img src=x onerror=alert(1)&gt;");
    EXPECT_EQ(page::escaped("\"Tom's\" & co"), "&quot;Tom&#39;s&quot; &amp; co");
    EXPECT_EQ(page::escaped("&amp;"), "&amp;amp;");  // escaped once more, shown as written
    EXPECT_EQ(page::escaped("Québec \u00b0F"), "Québec \u00b0F");
    EXPECT_EQ(page::escaped(""), "");
}

TEST(Html, Base64AsRfc4648Gives) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    // Each input length modulo 3 gives a different padding case: 0 gives no "=", 1 gives "==", 2
    // gives "=". The next check uses bytes with a zero in the middle, built with an explicit
    // length so the string is not cut at the zero.
    for (const auto& [bytes, text] : vectors) EXPECT_EQ(page::base64(bytes), text);
    EXPECT_EQ(page::base64(std::string("\xff\x00\xfe", 3)), "/wD+");
    EXPECT_EQ(page::data_url("image/png", "foo"), "data:image/png;base64,Zm9v");
}

TEST(Wording, DurationsDatesAndFigures) {
    const std::pair<const char*, const char*> names[] = {
        {" 1-day", "1 day"},     {" 3-day", "3 days"},      {"1-week", "1 week"}, {"3-week", "3 weeks"},
        {" 1-mon", "1 month"},   {"11-mon", "11 months"},   {"1-year", "1 year"},
    };
    // The labels are padded to six characters, so the leading space must be ignored. A count of 1
    // takes the singular noun and any other count takes the plural.
    for (const auto& [label, name] : names) EXPECT_EQ(page::duration_name(label), name);
    EXPECT_EQ(page::long_date({2025, 2, 28}), "28 February 2025");
    EXPECT_EQ(page::long_date({1895, 12, 1}), "1 December 1895");
    // Rounded from the stored value as the reports' fields round it: 12.345
    // is 12.3450002 in single precision.
    EXPECT_EQ(page::figure_text(12.345f, 2), "12.35");
    // The rounded text keeps the minus sign of a negative value even when every shown digit is
    // zero.
    EXPECT_EQ(page::figure_text(-0.001f, 2), "-0.00");
    EXPECT_EQ(page::figure_text(87.05f, 1), "87.1");  // 87.0500030...
    EXPECT_EQ(page::figure_text(0.25f, 1), "0.3");    // a tie, away from zero
    EXPECT_EQ(page::figure_text(123456789.0f, 2), "123456792.00");  // no asterisks
    // A missing value (NaN) gives empty text, not a number.
    EXPECT_EQ(page::figure_text(NAN, 2), "");
}

namespace {

// Builds a ranked row from the cold rank alone. The warm rank is its complement, so 3 of 131 cold
// is 129 warm. The percentile is cold_rank*100/(nyears+1). When nyears is 0 there is no percentile
// (NaN) and has_rank is false. The label and end date are the same for every row, so only days,
// ranks and value tell rows apart.
core::duration_status row(int days, int nyears, int cold_rank, float value = 50.0f) {
    core::duration_status r{};
    r.days = days;
    r.label = " 1-day";
    r.nyears = nyears;
    r.cold_rank = cold_rank;
    r.warm_rank = nyears - cold_rank + 1;
    r.percentile = nyears > 0 ? static_cast<float>(cold_rank) * 100.0f / static_cast<float>(nyears + 1) : NAN;
    r.value = value;
    r.has_rank = nyears > 0;
    r.end = {2025, 2, 28};
    return r;
}

}  // namespace

TEST(Headline, TheRowFurthestFromTheMiddleTheWarmSideOnATie) {
    struct example {
        const char* what;
        std::vector<core::duration_status> rows;
        int want;
    } examples[] = {
        {"furthest", {row(1, 131, 60), row(3, 131, 5), row(7, 131, 120)}, 1},
        // 2 of 131 (1.5) and 130 of 131 (98.5) lie as far from 50: the warm one.
        {"a tie, the warm side", {row(1, 131, 2), row(3, 131, 130)}, 1},
        {"a tie on one side, the shorter", {row(1, 131, 130), row(3, 131, 130)}, 0},
        {"not ranked, or without a value, never", {row(1, 0, 0), row(3, 131, 131, NAN), row(7, 131, 70)}, 2},
        {"none", {row(1, 0, 0), row(3, 131, 1, NAN)}, -1},
    };
    // Worked through the first example: with 132 as divisor, cold ranks 60, 5 and 120 give
    // percentiles 45.5, 3.8 and 90.9. These lie 4.5, 46.2 and 40.9 from 50, so index 1 wins. An
    // index of -1 means no row qualifies.
    for (const example& e : examples) {
        core::status_figures f;
        f.durations = e.rows;
        EXPECT_EQ(page::headline_row(f), e.want) << e.what;
    }
    // Cold rank 129 of 131 is warm rank 3, so the sentence says "3rd warmest". A window of 90 days
    // is phrased as the days up to the end date.
    EXPECT_EQ(page::headline_sentence(row(90, 131, 129), "New York State"),
              "The 90 days to 28 February 2025 were the 3rd warmest of 131 years in New York State.");
    // A one-day window is named by its date alone. Rank 1 is written "coldest" with no ordinal.
    EXPECT_EQ(page::headline_sentence(row(1, 131, 1), "this series"),
              "28 February 2025 was the coldest of 131 years in this series.");
    EXPECT_EQ(page::headline_sentence(row(7, 131, 12), "X"), "The 7 days to 28 February 2025 were the 12th coldest of 131 years in X.");
}

TEST(MadeTime, NowOrTheTimeOfSourceDateEpoch) {
    // Non-empty text is read as whole seconds since the epoch and written as a UTC minute.
    EXPECT_EQ(page::made_time("0"), "1970-01-01 00:00 UTC");
    EXPECT_EQ(page::made_time("1765000000"), "2025-12-06 05:46 UTC");
    // Empty text means the current time, which cannot be fixed in advance, so only the length of
    // the result is checked.
    EXPECT_EQ(page::made_time("").size(), std::string("2026-12-12 15:40 UTC").size());
    EXPECT_EQ(test_support::failure_text([] { page::made_time("-1"); }),
              "SOURCE_DATE_EPOCH '-1' is not a whole number of seconds");
}

TEST(ShownText, UnicodeYesControlsAndBrokenBytesNo) {
    const std::pair<std::string, std::string> examples[] = {
        {"New York State", ""},
        {"Qu\u00e9bec \u2013 \U0001F321", ""},
        {"", ""},
        {"a\x7f", "holds a control character at byte 2"},
        {"\u0085", "holds a control character at byte 1"},  // C1 next line
        {"ab\xe2\x82", "is not UTF-8 at byte 3"},             // cut short
        {"\xf4\x90\x80\x80", "is not UTF-8 at byte 1"},       // past U+10FFFF
        {"\xe0\x80\xaf", "is not UTF-8 at byte 1"},           // overlong
        {"\x80", "is not UTF-8 at byte 1"},
    };
    // An empty problem means the text may be shown. Positions in the messages count bytes from 1.
    for (const auto& [text, problem] : examples) EXPECT_EQ(core::shown_text_problem(text), problem) << text;
}
