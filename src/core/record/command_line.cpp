#include "core/record/command_line.hpp"

#include <string>

#include "core/base/failure.hpp"
#include "core/base/io.hpp"
#include "core/base/program.hpp"
#include "core/base/text.hpp"
#include "core/record/record.hpp"

namespace core {

void check_usage(std::initializer_list<std::string_view> required, std::string_view usage) {
    for (std::string_view text : required) {
        if (is_blank(text)) {
            write_plain_line(standard_output(), usage);
            end_run();
        }
    }
}

std::int32_t read_argument_number(std::string_view text, const layout& format, int index) {
    // The argument is one line whatever it holds: a line feed inside it is
    // just another character of the field, so it cannot cut the number short.
    if (format.value_count() != 1 || format.fields()[0].kind != field_kind::integer)
        throw failure("internal: argument layout " + format.text());
    line_reader source = line_reader::from_text("", "argument " + std::to_string(index));
    return read_integer_at(source, text, format.fields()[0]);
}

std::int32_t read_argument_in_range(std::string_view text, const layout& format, int index, const char* what,
                                    std::int32_t low, std::int32_t high) {
    std::int32_t v = read_argument_number(text, format, index);
    if (v < low || v > high)
        throw failure("argument " + std::to_string(index) + ": " + what + " " + std::to_string(v) + " outside " +
                      std::to_string(low) + " to " + std::to_string(high));
    return v;
}

}  // namespace core
