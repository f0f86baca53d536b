// Small tests of texts that every layer asks: a digit, a blank text, the
// text without its trailing blanks.
#pragma once

#include <string_view>

namespace core {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// All blanks, or empty.
constexpr bool is_blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

constexpr std::string_view without_trailing_blanks(std::string_view text) {
    std::size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

}  // namespace core
