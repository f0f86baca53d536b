/*
 * Builds one-line diagnostic texts: input shown quoted and escaped, and failed system calls with
 * errno's reason.
 */
#include "core/base/failure.hpp"

#include <cerrno>
#include <cstring>

namespace core {

std::string quoted(std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "'";
    std::size_t shown = 0;
    for (char ch : text) {
        // From the 81st byte on, the rest is replaced by "...".
        if (++shown > 80) {
            out += "...";
            break;
        }
        unsigned char c = static_cast<unsigned char>(ch);
        // Backslash and quote are escaped as well, so the quoting stays unambiguous; a tab (0x09)
        // becomes \x09.
        if (c >= 0x20 && c < 0x7f && c != '\\' && c != '\'') {
            out.push_back(ch);
        } else {
            out += "\\x";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    out += "'";
    return out;
}

std::string system_error(const std::string& what, const std::string& name) {
    return what + " " + name + ": " + std::strerror(errno);
}

}  // namespace core
