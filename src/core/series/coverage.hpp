// The coverage rule (--min-coverage PERCENT), off unless asked for: a day
// counts only when every value it adds is present, and a year's window
// counts only when its counted days are at least PERCENT of the window's
// days, counted x 100 >= PERCENT x days in exact integer arithmetic. A year
// whose window counts has the mean of its counted days, whatever its sign;
// a year whose window does not count is left out of the ranking altogether.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/options.hpp"

namespace core {

struct coverage_rule {
    int percent = 0;  // 1 to 100; 0 when the rule is off

    bool on() const { return percent > 0; }
    // Whether a window of `days` days with `counted` counted days counts.
    bool counts(std::int32_t counted, std::int32_t days) const {
        return static_cast<std::int64_t>(counted) * 100 >= static_cast<std::int64_t>(percent) * days;
    }
    // The fewest counted days with which a window of `days` days counts.
    std::int32_t fewest_counted(std::int32_t days) const {
        return static_cast<std::int32_t>((static_cast<std::int64_t>(percent) * days + 99) / 100);
    }
};

// The option's name, as messages give it.
constexpr const char min_coverage_name[] = "--min-coverage";

// PERCENT: a whole number from 1 to 100, in decimal digits alone; anything
// else is a failure naming the option and the text.
int read_coverage_percent(const std::string& text);

// The option's lines in a program's --help.
inline constexpr char min_coverage_help[] =
    "  --min-coverage PERCENT  rank only the years whose period has at least\n"
    "          PERCENT (1 to 100) of its days counted, a day counting only with\n"
    "          every value it adds present; the others are left out\n";

// The option for read_leading_options, read into `rule`.
value_option min_coverage_option(coverage_rule& rule);

}  // namespace core
