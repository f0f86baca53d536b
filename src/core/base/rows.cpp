/*
 * Writes rows of named columns as CSV or JSON. format_option, format_extension and format_of_name
 * pick the format, and row_writer streams the rows. The constructor splits the column list and
 * writes the header or '['. Each field call goes through start_field, which counts fields against
 * the columns and writes the separator and, for JSON, the key. end_row checks the count and closes
 * the row, and finish closes the JSON array, so the calls run as fields, end_row, and finish last.
 */
#include "core/base/rows.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>

#include "core/base/failure.hpp"

namespace core {

namespace {

constexpr const char format_needs[] = "text, csv or json";

bool ends_with(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// to_chars with no format gives the shortest text that reads back to v at its type's precision.
// When that text has no '.' or 'e' the value is whole, so 3.0 gives "3".
template <typename real>
std::string shortest(real v) {
    if (!std::isfinite(v)) return "";
    char buf[64];
    std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
    std::string text(buf, r.ptr);
    if (text.find_first_of(".e") != std::string::npos) return text;
    // A whole number: with ".0", or in the shortest scientific form where
    // that is shorter still (9.028231e+10, not 90282311680.0).
    text += ".0";
    // The scientific form is taken only when strictly shorter: "9.028231e+10" (12 characters)
    // beats "90282311680.0" (13).
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    return static_cast<std::size_t>(r.ptr - buf) < text.size() ? std::string(buf, r.ptr) : text;
}

// A JSON string: quotes, backslashes and control characters escaped.
std::string json_string(std::string_view v) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char ch : v) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// A CSV field: quoted, quotes doubled, when it holds a comma, a quote or a
// line end.
std::string csv_field(std::string_view v) {
    if (v.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(v);
    std::string out = "\"";
    for (char c : v) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

value_option format_option(output_format& format) {
    return {"--format", format_needs, [&format](const std::string& text) {
                if (text == "text")
                    format = output_format::text;
                else if (text == "csv")
                    format = output_format::csv;
                else if (text == "json")
                    format = output_format::json;
                else
                    throw failure(std::string("option --format takes ") + format_needs + ", not " + quoted(text));
            }};
}

const char* format_extension(output_format format) {
    switch (format) {
    case output_format::csv:
        return ".csv";
    case output_format::json:
        return ".json";
    case output_format::text:
        break;
    }
    return "";
}

output_format format_of_name(std::string_view name) {
    if (ends_with(name, ".csv")) return output_format::csv;
    if (ends_with(name, ".json")) return output_format::json;
    return output_format::text;
}

void check_rows_output(const std::string& output, int index) {
    std::string argument = "argument " + std::to_string(index) + ": output " + quoted(output);
    struct stat st;
    // A stat that fails leaves the check to output_name_problem; only an existing directory is
    // refused here.
    if (::stat(output.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) throw failure(argument + " is a directory");
    std::string problem = output_name_problem(output);
    if (!problem.empty()) throw failure(argument + " " + problem);
}

std::string real_text(float v) { return shortest(v); }
std::string real_text(double v) { return shortest(v); }

row_writer::row_writer(out_stream& out, output_format format, std::string_view column_list)
    : out_(out), format_(format) {
    if (format == output_format::text) throw failure("internal: rows written as text");
    std::vector<std::string_view> columns;
    // Splits at each comma, and the last piece runs to the end, so "a,,b" gives "a", an empty name
    // and "b"; a list with no commas is one column.
    for (std::size_t at = 0;;) {
        std::size_t comma = column_list.find(',', at);
        columns.push_back(column_list.substr(at, comma == std::string_view::npos ? comma : comma - at));
        if (comma == std::string_view::npos) break;
        at = comma + 1;
    }
    for (std::string_view c : columns) keys_.push_back(json_string(c) + ":");
    if (format_ == output_format::csv) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) out_.put(',');
            out_.write(csv_field(columns[i]));
        }
        out_.put('\n');
    } else {
        out_.put('[');
    }
}

void row_writer::start_field() {
    // field_ counts the current row's fields; going past the columns throws an internal failure
    // rather than writing a malformed row.
    if (field_ >= keys_.size()) throw failure("internal: more fields than columns in a row");
    if (format_ == output_format::csv) {
        if (field_ > 0) out_.put(',');
    } else {
        // The first field of a JSON row opens its object, after a comma once a row has ended, so
        // the output reads '[', '\n{...}', ',\n{...}'.
        if (field_ == 0) {
            out_.write(any_row_ ? ",\n{" : "\n{");
        } else {
            out_.put(',');
        }
        out_.write(keys_[field_]);
    }
    ++field_;
}

void row_writer::number(std::string_view digits) {
    start_field();
    // Empty digits come from none() and from shortest on a NaN or an infinity.
    if (digits.empty()) {
        if (format_ == output_format::json) out_.write("null");
    } else {
        out_.write(digits);
    }
}

row_writer& row_writer::integer(std::int64_t v) {
    number(std::to_string(v));
    return *this;
}

row_writer& row_writer::real(float v) {
    number(shortest(v));
    return *this;
}

row_writer& row_writer::real(double v) {
    number(shortest(v));
    return *this;
}

row_writer& row_writer::text(std::string_view v) {
    start_field();
    out_.write(format_ == output_format::csv ? csv_field(v) : json_string(v));
    return *this;
}

row_writer& row_writer::date(std::int32_t year, std::int32_t month, std::int32_t day) {
    char buf[32];
    // A negative year is written with its sign before the zero padding: year -45 gives
    // "-045-03-15".
    if (year < 0)
        std::snprintf(buf, sizeof buf, "-%04d-%02d-%02d", -year, month, day);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
    return text(buf);
}

row_writer& row_writer::none() {
    number("");
    return *this;
}

void row_writer::end_row() {
    if (field_ != keys_.size()) throw failure("internal: a row of " + std::to_string(field_) + " fields for " +
                                              std::to_string(keys_.size()) + " columns");
    out_.write(format_ == output_format::csv ? "\n" : "}");
    // Resetting field_ starts the next row, and any_row_ decides the comma before its brace and
    // the closing text in finish.
    field_ = 0;
    any_row_ = true;
}

void row_writer::finish() {
    // With no rows the JSON output is "[]\n"; otherwise the last row's brace is followed by
    // "\n]\n".
    if (format_ == output_format::json) out_.write(any_row_ ? "\n]\n" : "]\n");
}

}  // namespace core
