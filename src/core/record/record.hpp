// Fixed-column records: reading a line by a layout, writing one, plain
// lines, and the missing value every file of the suite uses.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/io.hpp"
#include "core/record/layout.hpp"

namespace core {

// The missing value: -999.0 in a real field, -999 in an integer field.
constexpr float missing = -999.0f;
constexpr std::int32_t missing_integer = -999;

// One value of a line: an integer, a real or a text.
struct value {
    value(std::int32_t i) : kind(field_kind::integer), integer(i) {}
    value(float r) : kind(field_kind::real), real(r) {}
    value(std::string_view t) : kind(field_kind::text), text(t) {}
    value(const char* t) : kind(field_kind::text), text(t) {}
    value(const std::string& t) : kind(field_kind::text), text(t) {}

    field_kind kind;
    std::int32_t integer = 0;
    float real = 0.0f;
    std::string_view text;
};

// The values of one line read, in layout order (skips take none).
struct record {
    std::vector<value> values;
    std::int32_t integer(std::size_t i) const { return values[i].integer; }
    float real(std::size_t i) const { return values[i].real; }
};

// Reads the next line of `source` by `format` into `out`; false at end of
// input. A malformed field is a `failure` naming the source, the line, the
// columns and the field's text.
bool read_record(line_reader& source, const layout& format, record& out);

// Reads one field of a line already taken, with the same diagnostics; for
// readers that need only some fields of a line.
std::int32_t read_integer_at(const line_reader& source, std::string_view line, const field& f);
float read_real_at(const line_reader& source, std::string_view line, const field& f);
// The text of field `f` of `line`, with the missing columns of a short line
// left out (they read as blanks).
std::string_view field_text(std::string_view line, const field& f);

// Writes one line by `format`; the number and kinds of `values` must match
// its fields.
void write_record(out_stream& dest, const layout& format, std::initializer_list<value> values);
void write_record(out_stream& dest, const layout& format, const std::vector<value>& values);
// Formats the same line into `line`, without the line feed.
void format_record(std::string& line, const layout& format, const value* values, std::size_t count);

// One blank, the text and a line feed.
void write_plain_line(out_stream& dest, std::string_view text);

}  // namespace core
