// Fuzz target: a text given to rankpage as --name or --source, through the
// check that refuses what a page cannot show and the escaping that puts it
// in the page, and any bytes through the base64 of the page's pictures.
//
// Input: the bytes of the text.
// Checked: the text is refused exactly when a second, table-driven reading
// of UTF-8 (the well-formed byte sequences, lead byte by lead byte) finds
// it malformed or finds a control character, and at the same byte; an
// accepted text escapes to one with no raw '<', '>', '"' or '\'', where
// every '&' starts one of the five references, and which reads back as the
// text; the base64 of any bytes has the right length and alphabet and
// decodes back to them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/base/text.hpp"
#include "page/html.hpp"

namespace {

// Where the first fault is, 1-based, and 0 for none; `control` says which.
struct fault {
    std::size_t at = 0;
    bool control = false;
};

// The well-formed UTF-8 sequences as a table of lead bytes and the range
// the second byte may take; later bytes are 80..BF.
fault first_fault(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned c = s[i];
        std::size_t length = 0;
        unsigned low = 0x80, high = 0xbf;
        if (c <= 0x7f) length = 1;
        else if (c >= 0xc2 && c <= 0xdf) length = 2;
        else if (c == 0xe0) length = 3, low = 0xa0;
        else if (c >= 0xe1 && c <= 0xec) length = 3;
        else if (c == 0xed) length = 3, high = 0x9f;
        else if (c >= 0xee && c <= 0xef) length = 3;
        else if (c == 0xf0) length = 4, low = 0x90;
        else if (c >= 0xf1 && c <= 0xf3) length = 4;
        else if (c == 0xf4) length = 4, high = 0x8f;
        if (length == 0 || i + length > n) return {i + 1, false};
        if (length > 1 && (s[i + 1] < low || s[i + 1] > high)) return {i + 1, false};
        for (std::size_t k = 2; k < length; ++k)
            if (s[i + k] < 0x80 || s[i + k] > 0xbf) return {i + 1, false};
        // C0 and DEL are single bytes; C1 is C2 80 to C2 9F.
        if (c < 0x20 || c == 0x7f || (c == 0xc2 && s[i + 1] <= 0x9f)) return {i + 1, true};
        i += length;
    }
    return {};
}

std::string unescaped(const std::string& html) {
    static const std::pair<std::string_view, char> references[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
    std::string out;
    for (std::size_t i = 0; i < html.size();) {
        const char c = html[i];
        if (c == '<' || c == '>' || c == '"' || c == '\'') std::abort();
        if (c != '&') {
            out.push_back(c);
            ++i;
            continue;
        }
        bool known = false;
        for (const auto& [name, meaning] : references) {
            if (html.compare(i, name.size(), name) == 0) {
                out.push_back(meaning);
                i += name.size();
                known = true;
                break;
            }
        }
        if (!known) std::abort();  // a raw '&'
    }
    return out;
}

std::string from_base64(const std::string& text) {
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (text.size() % 4 != 0) std::abort();
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t v = 0;
        int pads = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (c == '=') {
                // Padding only at the end, in the last one or two places.
                if (i + 4 != text.size() || k < 2) std::abort();
                ++pads;
                v <<= 6;
                continue;
            }
            if (pads > 0) std::abort();
            const std::size_t d = digits.find(c);
            if (d == std::string::npos) std::abort();
            v = v << 6 | static_cast<std::uint32_t>(d);
        }
        out.push_back(static_cast<char>(v >> 16));
        if (pads < 2) out.push_back(static_cast<char>(v >> 8 & 0xff));
        if (pads < 1) out.push_back(static_cast<char>(v & 0xff));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::string problem = core::shown_text_problem(text);
    const fault expected = first_fault(text);
    if (expected.at == 0) {
        if (!problem.empty()) std::abort();
        if (unescaped(page::escaped(text)) != text) std::abort();
    } else {
        const std::string want = (expected.control ? "holds a control character at byte " : "is not UTF-8 at byte ") +
                                 std::to_string(expected.at);
        if (problem != want) std::abort();
    }

    const std::string encoded = page::base64(text);
    if (encoded.size() != (size + 2) / 3 * 4) std::abort();
    if (from_base64(encoded) != text) std::abort();
    return 0;
}
