// Rows of named columns for other programs to read, beside the fixed-column
// text the programs write for eyes: CSV (RFC 4180: a header row, fields
// separated by commas, quoted where they hold a comma, a quote or a line
// end, lines ended by LF) or JSON (one array of objects, one per row, keys
// in column order, numbers as JSON numbers, a final line feed). Rows are
// written as they come, so memory does not grow with them.
//
// A real is written as the shortest decimal text that reads back as
// exactly the same value at its own precision (single precision for a
// float: 71.3, not 71.30000305 or 71.30), with ".0" added to a whole
// number so that every reader takes the column for reals. A figure without
// a value is an empty CSV field and JSON's null.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/io.hpp"
#include "core/base/options.hpp"

namespace core {

// What a program writes: its text (the default), CSV or JSON.
enum class output_format { text, csv, json };

// The option "--format FORMAT" (text, csv or json), read into `format`.
value_option format_option(output_format& format);
// Its lines in a program's --help.
inline constexpr char format_help[] =
    "  --format FORMAT  text (the default), csv or json: the same figures as\n"
    "          rows for other programs, reals at full precision\n";
// ".csv" or ".json"; "" for text.
const char* format_extension(output_format format);
// The machine format an output name's extension asks for (".csv" or
// ".json"), or text for any other name.
output_format format_of_name(std::string_view name);
// Refuses, naming argument `index`, an output of rows that is a directory
// or a name its file system cannot hold, before any input is read.
void check_rows_output(const std::string& output, int index);

// Shortest text that reads back as `v` (see above); "" for a NaN or an
// infinity, which have no value.
std::string real_text(float v);
std::string real_text(double v);

class row_writer {
public:
    // Writes the CSV header or JSON's opening bracket. `columns` names the
    // columns separated by commas ("date,duration,days"); `format` must be
    // csv or json.
    row_writer(out_stream& out, output_format format, std::string_view columns);

    row_writer& integer(std::int64_t v);
    // A NaN or an infinity is no value.
    row_writer& real(float v);
    row_writer& real(double v);
    row_writer& text(std::string_view v);
    // YYYY-MM-DD.
    row_writer& date(std::int32_t year, std::int32_t month, std::int32_t day);
    row_writer& none();
    // Ends a row, which must have had one field for each column.
    void end_row();
    // Ends the output: JSON's closing bracket and line feed.
    void finish();

private:
    void start_field();
    void number(std::string_view digits);

    out_stream& out_;
    output_format format_;
    std::vector<std::string> keys_;  // JSON: the quoted key and a colon
    std::size_t field_ = 0;
    bool any_row_ = false;
};

}  // namespace core
