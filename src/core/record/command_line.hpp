// The command line as the programs read it: the usage line a program writes
// instead of running when a required argument is blank, and numbers read
// from arguments as one fixed-column field ("(i4)", "(i5)"), by the field
// rules of the input.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "core/record/layout.hpp"

namespace core {

// Writes `usage` as a plain line on standard output and ends the run (exit
// status 0) when any of the `required` argument texts is blank.
void check_usage(std::initializer_list<std::string_view> required, std::string_view usage);

// Reads an integer from an argument's text with a one-field layout such as
// "(i4)"; a malformed number is a `failure` naming the argument.
std::int32_t read_argument_number(std::string_view text, const layout& format, int index);
// The same, and a number outside `low` to `high` is a failure
// "argument INDEX: WHAT N outside LOW to HIGH".
std::int32_t read_argument_in_range(std::string_view text, const layout& format, int index, const char* what,
                                    std::int32_t low, std::int32_t high);

}  // namespace core
