// What any HTML printer needs: text made safe for an element or a quoted
// attribute, and bytes made a data: URL, so a page loads nothing from
// anywhere else.
#pragma once

#include <string>
#include <string_view>

namespace page {

// The text with &, <, >, " and ' written as character references: shows as
// itself in an element's content and in an attribute quoted with either
// quote mark, and never as markup.
std::string escaped(std::string_view text);

// The bytes in base64 (RFC 4648, with padding, no line breaks).
std::string base64(std::string_view bytes);

// A data: URL of the bytes, of media type `type` ("image/png").
std::string data_url(std::string_view type, std::string_view bytes);

}  // namespace page
