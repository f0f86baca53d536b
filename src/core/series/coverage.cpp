#include "core/series/coverage.hpp"

#include "core/base/failure.hpp"
#include "core/base/text.hpp"

namespace core {

namespace {

constexpr const char coverage_needs[] = "a whole number of percent from 1 to 100";

}  // namespace

int read_coverage_percent(const std::string& text) {
    // At most three digits after any leading zeros, so the value cannot
    // overflow whatever the text's length.
    bool digits = !text.empty();
    int value = 0, significant = 0;
    for (char c : text) {
        if (!is_digit(c)) {
            digits = false;
            break;
        }
        if (value > 0 || c != '0') ++significant;
        if (significant <= 3) value = value * 10 + (c - '0');
    }
    if (!digits || significant > 3 || value < 1 || value > 100)
        throw failure(std::string("option ") + min_coverage_name + " takes " + coverage_needs + ", not " + quoted(text));
    return value;
}

value_option min_coverage_option(coverage_rule& rule) {
    return {min_coverage_name, coverage_needs, [&rule](const std::string& text) { rule.percent = read_coverage_percent(text); }};
}

}  // namespace core
