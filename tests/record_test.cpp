// Reading a whole line by a layout and writing one.
#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <string>

#include "core/base/io.hpp"
#include "core/record/layout.hpp"
#include "core/record/record.hpp"
#include "support.hpp"

using test_support::failure_text;

namespace {

// Parses the layout text and writes the listed values into one line; passing the count lets
// format_record notice too few or too many values.
std::string format(const char* layout_text, std::initializer_list<core::value> values) {
    core::layout l(layout_text);
    std::string line;
    core::format_record(line, l, values.begin(), values.size());
    return line;
}

}  // namespace

TEST(ReadRecord, ShortLineReadsAsBlanksAndLongOneIsCut) {
    // Eleven fields over 70 columns: the date takes columns 1-10, the TMAX group 11-40, and the
    // TMIN group 41-70, with TMIN's first real at columns 41-51.
    core::layout daily("(i4,2i3,2f11.4,i5,i3,2f11.4,i5,i3)");
    std::string full = test_support::daily_line(1896, 2, 29, 41.25, -3.5);
    // daily_line ends with a line feed; dropping it lets the substrings below count columns only.
    full.pop_back();
    // A line of 40 characters reads its TMIN group as zeros; characters after
    // the 70th are ignored.
    struct c {
        std::string line;
        float tmax, tmin;
    } cases[] = {
        {full, 41.25f, -3.5f},
        {full.substr(0, 40), 41.25f, 0.0f},
        {full + "trailing junk past the last field", 41.25f, -3.5f},
        {full.substr(0, 10), 0.0f, 0.0f},
    };
    for (const auto& k : cases) {
        core::line_reader src = core::line_reader::from_text(k.line, "test");
        core::record r;
        ASSERT_TRUE(core::read_record(src, daily, r)) << k.line;
        ASSERT_EQ(r.values.size(), 11u);
        EXPECT_EQ(r.integer(0), 1896);
        EXPECT_EQ(r.integer(1), 2);
        EXPECT_EQ(r.integer(2), 29);
        EXPECT_EQ(r.real(3), k.tmax) << k.line;
        // Field 7 is TMIN's real at columns 41-51. A 40-column line leaves it blank, so it reads
        // 0. A 10-column line also blanks field 3, TMAX at columns 11-21.
        EXPECT_EQ(r.real(7), k.tmin) << k.line;
        EXPECT_FALSE(core::read_record(src, daily, r));  // a text source holds one line
    }
}

TEST(ReadRecord, MalformedFieldNamesSourceLineColumnsAndText) {
    core::layout daily("(i4,2i3,2f11.4,i5,i3,2f11.4,i5,i3)");
    std::string good = test_support::daily_line(1900, 1, 1, 1.0, 2.0);
    std::string bad = test_support::daily_line(1900, 1, 2, 1.0, 2.0);
    // Offset 40 and length 11 cover columns 41-51, so the message names those columns and the
    // field's text as it stands.
    bad.replace(40, 11, "   12.x5000");
    core::line_reader src = core::line_reader::from_text(good + bad, "standard input");
    core::record r;
    ASSERT_TRUE(core::read_record(src, daily, r));
    std::string what = failure_text([&] { core::read_record(src, daily, r); });
    EXPECT_EQ(what, "standard input, line 2, columns 41-51: malformed real field '   12.x5000'");

    core::layout wide("(i12)");
    // 2147483648 fits the 12 columns but is one past the largest 32-bit int, so it is refused as
    // out of range.
    core::line_reader src2 = core::line_reader::from_text("  2147483648", "argument 1");
    what = failure_text([&] { core::read_record(src2, wide, r); });
    EXPECT_EQ(what, "argument 1, line 1, columns 1-12: malformed integer field '  2147483648' out of range");

    // The four bytes are '1', '9', a NUL and '1'; the message writes the NUL as \x00.
    core::line_reader src3 = core::line_reader::from_text(std::string("19\0001", 4), "standard input");
    what = failure_text([&] { core::read_record(src3, daily, r); });
    EXPECT_EQ(what, "standard input, line 1, columns 1-4: malformed integer field '19\\x001'");
}

TEST(WriteRecord, RightJustifiedFieldsAndNoBlanksFromAFinalSkip) {
    // The last-day status line, 73 columns.
    EXPECT_EQ(format("(a3,i3,i5,4x,a6,i9,i6,f7.1,f8.2,f8.2,2f7.2)",
                     {"Jan", 1, 1897, " 1-day", 3, 2, 50.0f, 30.0f, 3.333334f, 10.0f, 40.0f}),
              "Jan  1 1897     1-day        3     2   50.0   30.00    3.33  10.00  40.00");
    // A final skip writes nothing: 27 columns ending with the real field.
    std::string series = format("(a6,1x,2(i4,1x),f10.4,1x)", {" 1-day", 1895, 1, 12.5f});
    // Widths 6+1+4+1+4+1+10 give 27 columns; the trailing 1x adds nothing.
    EXPECT_EQ(series, " 1-day 1895    1    12.5000");
    EXPECT_EQ(series.size(), 27u);
    // Natural-width text keeps its trailing blank; the i3 follows it.
    EXPECT_EQ(format("(a,i3)", {"Top 10 Warm for Duration (Days): ", 7}), "Top 10 Warm for Duration (Days):   7");
    // 4+8 columns, the one-blank natural a, then 1x, i4, 1x, i2, 1x, i2 make 24 columns; the final
    // 1x is dropped.
    std::string entry = format("(i4,f8.2,a,1x,i4,1x,2(i2,1x))", {1, 45.5f, " ", 1936, 7, 14});
    EXPECT_EQ(entry, "   1   45.50  1936  7 14");
    // Text fields: shorter padded on the left, longer cut to the width.
    EXPECT_EQ(format("(a6,a3)", {"ab", "abcdef"}), "    ababc");
    EXPECT_EQ(format("(a)", {""}), "");
    // Overflow and NaN within a line.
    EXPECT_EQ(format("(i3,f8.2)", {1000, std::numeric_limits<float>::quiet_NaN()}), "***     NaN");
}

TEST(WriteRecord, WrongValuesAreAnInternalFailure) {
    core::layout l("(i3,f8.2)");
    std::string line;
    // One value for two fields, then three for two, then an integer where f8.2 wants a real.
    const core::value few[] = {1};
    EXPECT_NE(failure_text([&] { core::format_record(line, l, few, 1); }).find("too few"), std::string::npos);
    const core::value many[] = {1, 2.0f, 3};
    EXPECT_NE(failure_text([&] { core::format_record(line, l, many, 3); }).find("too many"), std::string::npos);
    const core::value kinds[] = {1, 2};
    EXPECT_NE(failure_text([&] { core::format_record(line, l, kinds, 2); }).find("value kind"), std::string::npos);
}
