// Small tests of texts that every layer asks: a digit, a blank text, the
// text without its trailing blanks, whether a text can be shown to people.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace core {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// All blanks, or empty.
constexpr bool is_blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

constexpr std::string_view without_trailing_blanks(std::string_view text) {
    std::size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// Why a text given to be shown to people (a place name on a page or a
// picture) cannot be, or an empty text: bytes that are not UTF-8 (overlong
// forms, surrogates and code points past U+10FFFF included), or a control
// character (C0, DEL or C1), which no page or picture could show. The
// text reads on from the text's own name: "is not UTF-8 at byte 4".
inline std::string shown_text_problem(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        std::size_t length = c < 0x80 ? 1 : (c & 0xe0) == 0xc0 ? 2 : (c & 0xf0) == 0xe0 ? 3 : (c & 0xf8) == 0xf0 ? 4 : 0;
        std::uint32_t code = length == 1 ? c : length == 2 ? c & 0x1fu : length == 3 ? c & 0x0fu : c & 0x07u;
        bool ok = length != 0 && i + length <= n;
        for (std::size_t k = 1; ok && k < length; ++k) {
            ok = (s[i + k] & 0xc0) == 0x80;
            code = code << 6 | (s[i + k] & 0x3fu);
        }
        static const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!ok || code < least[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return "is not UTF-8 at byte " + std::to_string(i + 1);
        if (code < 0x20 || (code >= 0x7f && code <= 0x9f))
            return "holds a control character at byte " + std::to_string(i + 1);
        i += length;
    }
    return {};
}

}  // namespace core
