// Command-line arguments as fixed-length texts, and the blank tests on them.
#include <gtest/gtest.h>

#include "core/base/arguments.hpp"
#include "core/base/text.hpp"

// fixed_argument(argc, argv, index, length) pads the argument with blanks or cuts it to length; an
// empty argument, the index argc and any index past it all give blanks.
TEST(Arguments, PaddedOrCutToTheirLength) {
    char p[] = "prog", a1[] = "7", a2[] = "123456", a3[] = "", a4[] = "ab cd  ";
    char* argv[] = {p, a1, a2, a3, a4, nullptr};
    EXPECT_EQ(core::fixed_argument(5, argv, 1, 5), "7    ");
    EXPECT_EQ(core::fixed_argument(5, argv, 2, 5), "12345");
    EXPECT_EQ(core::fixed_argument(5, argv, 3, 4), "    ");
    EXPECT_EQ(core::fixed_argument(5, argv, 4, 10), "ab cd     ");
    EXPECT_EQ(core::fixed_argument(5, argv, 5, 3), "   ");  // missing
    EXPECT_EQ(core::fixed_argument(5, argv, 9, 2), "  ");
    EXPECT_TRUE(core::is_blank(core::fixed_argument(5, argv, 3, 4)));
    EXPECT_TRUE(core::is_blank(""));
    EXPECT_FALSE(core::is_blank(core::fixed_argument(5, argv, 1, 5)));
    // Only trailing blanks go: the inner blank stays, and all blanks give an empty text.
    EXPECT_EQ(core::without_trailing_blanks("ab cd  "), "ab cd");
    EXPECT_EQ(core::without_trailing_blanks("   "), "");
}

