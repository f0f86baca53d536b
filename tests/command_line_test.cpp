// Numbers read from command-line arguments as one fixed-column field.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/base/arguments.hpp"
#include "core/base/failure.hpp"
#include "core/record/command_line.hpp"
#include "core/record/layout.hpp"
#include "support.hpp"

using test_support::failure_text;

TEST(ArgumentNumber, ReadThroughOneFieldLayouts) {
    core::layout i5("(i5)"), i4("(i4)"), i2("(i2)");
    struct c {
        const char* arg;
        const core::layout& l;
        std::size_t length;
        std::int32_t value;
    } cases[] = {
        {"7", i5, 5, 7}, {"365", i5, 5, 365}, {"123456", i5, 5, 12345}, {"-3", i5, 5, -3},
        {"2016", i4, 4, 2016}, {"1 2", i2, 2, 1}, {" 3", i2, 2, 3}, {"", i2, 2, 0},
    };
    for (const auto& k : cases) {
        char p[] = "prog";
        std::string a = k.arg;
        char* argv[] = {p, &a[0], nullptr};
        std::string text = core::fixed_argument(2, argv, 1, k.length);
        EXPECT_EQ(core::read_argument_number(text, k.l, 1), k.value) << "'" << k.arg << "'";
    }
    std::string what = failure_text([&] { core::read_argument_number("abc  ", i5, 1); });
    EXPECT_EQ(what, "argument 1, columns 1-5: malformed integer field 'abc  '");
    // An argument is one field text: a line feed in it is malformed, not a line end.
    what = failure_text([&] { core::read_argument_number("1\n2", core::layout("(i4)"), 2); });
    EXPECT_EQ(what, "argument 2, columns 1-4: malformed integer field '1\\x0a2'");
}

// An argument was read through the line splitter, so a line feed or a
// final carriage return in it ended the number instead of being refused.
TEST(ArgumentNumber, ControlCharactersAreMalformed) {
    const core::layout i4("(i4)");
    const std::string refused[] = {"\n", "1\n99", "12\r", "\r\n", "7\n"};
    for (const std::string& text : refused) {
        try {
            core::read_argument_number(text, i4, 2);
            ADD_FAILURE() << "read " << core::quoted(text);
        } catch (const core::failure& e) {
            EXPECT_NE(std::string(e.what()).find("argument 2, columns 1-4: malformed integer field"),
                      std::string::npos)
                << e.what();
        }
    }
    EXPECT_EQ(core::read_argument_number("12  ", i4, 1), 12);
    EXPECT_EQ(core::read_argument_number("", i4, 1), 0);
    EXPECT_EQ(core::read_argument_number("1998\n", i4, 1), 1998);  // beyond the field: ignored
    EXPECT_EQ(core::read_argument_number("123456", core::layout("(i5)"), 1), 12345);
}
