/*
 * Reads and writes fixed-column lines by the field list of a layout. read_record takes one line
 * from the reader, cut to the layout's read width, and turns each field into a value in layout
 * order. Integer and real fields go through the field readers, and a malformed one is thrown as a
 * failure naming its columns and text. format_record walks the same fields the other way, cutting
 * or padding each value to its width. The write_record overloads format into a reused buffer, add
 * the line feed and send the line to the stream.
 */
#include "core/record/record.hpp"

#include "core/base/failure.hpp"
#include "core/record/fields.hpp"

namespace core {

namespace {

// Columns are counted from 1, so a field at column 5 of width 3 is reported as columns 5 to 7.
// Only an out-of-range error adds " out of range"; any other error gives only "malformed". Any
// kind other than integer is named "real".
[[noreturn]] void bad_field(const line_reader& source, const field& f, std::string_view line,
                            field_error e) {
    std::string kind = f.kind == field_kind::integer ? "integer" : "real";
    std::string why = e == field_error::out_of_range ? " out of range" : "";
    throw failure(source.where(static_cast<std::size_t>(f.column), static_cast<std::size_t>(f.column + f.width - 1)) +
                  ": malformed " + kind + " field " + quoted(field_text(line, f)) + why);
}

}  // namespace

std::string_view field_text(std::string_view line, const field& f) {
    // A column of 1 is offset 0 in the line.
    std::size_t start = static_cast<std::size_t>(f.column - 1);
    // A line that ends before the field starts gives an empty text. substr clips a field that runs
    // past the end: column 8 of width 5 on a 10-character line gives 3 characters.
    if (start >= line.size()) return {};
    // The result is a view into `line`, not a copy, and so is every text value that read_record
    // stores from it.
    return line.substr(start, static_cast<std::size_t>(f.width));
}

std::int32_t read_integer_at(const line_reader& source, std::string_view line, const field& f) {
    std::int32_t v = 0;
    field_error e = read_integer_field(field_text(line, f), v);
    if (e != field_error::none) bad_field(source, f, line, e);
    return v;
}

float read_real_at(const line_reader& source, std::string_view line, const field& f) {
    float v = 0.0f;
    field_error e = read_real_field(field_text(line, f), f.decimals, v);
    if (e != field_error::none) bad_field(source, f, line, e);
    return v;
}

bool read_record(line_reader& source, const layout& format, record& out) {
    std::string_view line;
    // At end of input `out` is left as it was.
    if (!source.next(line, static_cast<std::size_t>(format.read_width()))) return false;
    // Cleared so that `out` holds only this line's values when it is reused across lines.
    out.values.clear();
    for (const field& f : format.fields()) {
        switch (f.kind) {
        case field_kind::integer:
            out.values.emplace_back(read_integer_at(source, line, f));
            break;
        case field_kind::real:
            out.values.emplace_back(read_real_at(source, line, f));
            break;
        case field_kind::text:
            out.values.emplace_back(field_text(line, f));
            break;
        case field_kind::natural_text:
            // An empty placeholder keeps one value per non-skip field, so the indexes passed to
            // record::integer and record::real stay aligned with the layout.
            out.values.emplace_back(std::string_view());
            break;
        case field_kind::skip:
            break;
        }
    }
    return true;
}

void format_record(std::string& line, const layout& format, const value* values, std::size_t count) {
    line.clear();
    std::size_t v = 0;
    std::size_t pending = 0;  // blanks of skips, written only before a further field
    for (const field& f : format.fields()) {
        if (f.kind == field_kind::skip) {
            // Skip widths only add up. Trailing skips are never written, so "(i3,2x)" gives a
            // 3-character line.
            pending += static_cast<std::size_t>(f.width);
            continue;
        }
        if (v >= count) throw failure("internal: too few values for layout " + format.text());
        const value& x = values[v++];
        // The blanks of the skips before this field go in just ahead of it.
        line.append(pending, ' ');
        pending = 0;
        std::size_t at = line.size();
        switch (f.kind) {
        case field_kind::integer:
            if (x.kind != field_kind::integer) throw failure("internal: value kind for " + format.text());
            // The line is grown to the field's width first, and the writer fills those characters
            // in place.
            line.resize(at + static_cast<std::size_t>(f.width));
            write_integer_field(&line[at], f.width, x.integer);
            break;
        case field_kind::real:
            if (x.kind != field_kind::real) throw failure("internal: value kind for " + format.text());
            line.resize(at + static_cast<std::size_t>(f.width));
            write_real_field(&line[at], f.width, f.decimals, x.real);
            break;
        case field_kind::text:
            if (x.kind != field_kind::text) throw failure("internal: value kind for " + format.text());
            // A longer text is cut to its first `width` characters. A shorter one is
            // right-aligned: "AB" in width 5 becomes three blanks and then "AB".
            if (x.text.size() >= static_cast<std::size_t>(f.width)) {
                line.append(x.text.substr(0, static_cast<std::size_t>(f.width)));
            } else {
                line.append(static_cast<std::size_t>(f.width) - x.text.size(), ' ');
                line.append(x.text);
            }
            break;
        case field_kind::natural_text:
            if (x.kind != field_kind::text) throw failure("internal: value kind for " + format.text());
            // Written at its own length, with no padding or cut.
            line.append(x.text);
            break;
        case field_kind::skip:
            break;
        }
    }
    // Each value must be taken by a field, so leftover values are a failure just as missing ones
    // are.
    if (v != count) throw failure("internal: too many values for layout " + format.text());
}

void write_record(out_stream& dest, const layout& format, std::initializer_list<value> values) {
    // One buffer per thread for this overload is reused across calls. format_record clears it
    // before each line.
    static thread_local std::string line;
    format_record(line, format, values.begin(), values.size());
    line.push_back('\n');
    dest.write(line);
}

void write_record(out_stream& dest, const layout& format, const std::vector<value>& values) {
    static thread_local std::string line;
    format_record(line, format, values.data(), values.size());
    line.push_back('\n');
    dest.write(line);
}

void write_plain_line(out_stream& dest, std::string_view text) {
    // Each plain line starts with one blank.
    dest.put(' ');
    dest.write(text);
    dest.put('\n');
}

}  // namespace core
