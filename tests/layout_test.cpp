// The layout notation: expanding a layout into its fields, and refusing a
// malformed one.
#include <gtest/gtest.h>

#include <string>

#include "core/record/layout.hpp"
#include "support.hpp"

using test_support::failure_text;

namespace {

// The expanded fields of a layout, written back in the notation, one item
// per field, with the column each field starts at.
std::string expanded(const core::layout& l) {
    // Fields go out in order, with a space only between items, so each expected string below must
    // match the exact spacing.
    std::string s;
    for (const core::field& f : l.fields()) {
        if (!s.empty()) s += ' ';
        switch (f.kind) {
        case core::field_kind::integer:
            s += "i" + std::to_string(f.width);
            break;
        case core::field_kind::real:
            s += "f" + std::to_string(f.width) + "." + std::to_string(f.decimals);
            break;
        case core::field_kind::text:
            s += "a" + std::to_string(f.width);
            break;
        // Natural text is written with no width, and in the cases below it takes no columns, so
        // "(a,i3)" puts i3 at column 1 as well.
        case core::field_kind::natural_text:
            s += "a";
            break;
        case core::field_kind::skip:
            s += std::to_string(f.width) + "x";
            break;
        }
        // The start column lets each case check positions as well as kinds: "(i4,2i3)" gives i4@1
        // i3@5 i3@8.
        s += "@" + std::to_string(f.column);
    }
    return s;
}

}  // namespace

// Each case gives the layout text, its expanded fields, how many fields yield a value and the read
// width; skips add width but no values, so "(12x)" gives 0 values and width 12.
TEST(Layout, ExpandsEveryLayoutOfTheSystem) {
    struct c {
        const char* text;
        const char* fields;
        int values, read_width;
    } cases[] = {
        {"(i4)", "i4@1", 1, 4},
        {"(I2)", "i2@1", 1, 2},
        {"(i5)", "i5@1", 1, 5},
        {"(i4,2i3,2f11.4,i5,i3,2f11.4,i5,i3)",
         "i4@1 i3@5 i3@8 f11.4@11 f11.4@22 i5@33 i3@38 f11.4@41 f11.4@52 i5@63 i3@68", 11, 70},
        {"(a3,i3,i5,4x,a6,i9,i6,f7.1,f8.2,f8.2,2f7.2)",
         "a3@1 i3@4 i5@7 4x@12 a6@16 i9@22 i6@31 f7.1@37 f8.2@44 f8.2@52 f7.2@60 f7.2@67", 11, 73},
        {"(a3,i3,i5,4x,a6,i9,2i7,2(f8.2))", "a3@1 i3@4 i5@7 4x@12 a6@16 i9@22 i7@31 i7@38 f8.2@45 f8.2@53", 9, 60},
        {"(a6,1x,2(i4,1x),f10.4,1x)", "a6@1 1x@7 i4@8 1x@12 i4@13 1x@17 f10.4@18 1x@28", 4, 28},
        {"(a,i3)", "a@1 i3@1", 2, 3},
        {"(i4,f8.2,a,1x,i4,1x,2(i2,1x))", "i4@1 f8.2@5 a@13 1x@13 i4@14 1x@18 i2@19 1x@21 i2@22 1x@24", 6, 24},
        {"(a,i5,i5,i5)", "a@1 i5@1 i5@6 i5@11", 4, 15},
        // Both cases, nested groups, repeat counts on groups and skips.
        {"(A3,F7.1,2X,I2)", "a3@1 f7.1@4 2x@11 i2@13", 3, 14},
        {"(2(i1,2(a2)),x)", "i1@1 a2@2 a2@4 i1@6 a2@7 a2@9 1x@11", 6, 11},
        {"(f5.0)", "f5.0@1", 1, 5},
        {"(12x)", "12x@1", 0, 12},
    };
    for (const auto& k : cases) {
        core::layout l(k.text);
        // Streaming the layout text into each failure names the case that broke.
        EXPECT_EQ(expanded(l), k.fields) << k.text;
        EXPECT_EQ(l.value_count(), k.values) << k.text;
        EXPECT_EQ(l.read_width(), k.read_width) << k.text;
    }
    // 3i5 fills columns 1 to 15, so the 140 f10.2 fields start at 16, and the last starts at 16 +
    // 139 * 10 = 1406 and ends at 1415.
    core::layout big("(3i5,140f10.2)");
    EXPECT_EQ(big.value_count(), 143);
    EXPECT_EQ(big.read_width(), 1415);
    EXPECT_EQ(big.fields().back().column, 1406);
    // Integer fields of the same width give the same count and read width.
    core::layout years("(3i5,140i10)");
    EXPECT_EQ(years.value_count(), 143);
    EXPECT_EQ(years.read_width(), 1415);
}

// Each text must fail: unbalanced or stray parentheses and commas, zero or missing widths, stray
// spaces, unknown letters and oversized repeat counts.
TEST(Layout, MalformedLayoutsFail) {
    for (const char* text : {"", "i4", "(i4", "i4)", "()", "(i4,)", "(,i4)", "(i)", "(i0)", "(f8)", "(f8.)",
                             "(f.2)", "(0i3)", "(0x)", "(i4 ,i3)", "(i4) ", "(q4)", "(2)", "(i4,(i3)", "(i4))",
                             "((i4)", "(a-3)", "(i999999999)", "(99999(99999i5))", "(2(50001i5))"}) {
        // The construction runs in a lambda handed to failure_text, and the text it returns must
        // contain "malformed layout".
        std::string what = failure_text([&] { core::layout l(text); });
        EXPECT_NE(what.find("malformed layout"), std::string::npos) << "'" << text << "': " << what;
    }
}
