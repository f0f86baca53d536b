// The standard durations the status reports rank, and the window of each
// that ends on a reference day.
#pragma once

#include <cstdint>
#include <string_view>

namespace core {

// A set of standard durations: `lengths` in days and their six-character
// `duration_labels`, in report order.
struct duration_set {
    const std::int32_t* lengths;
    const std::string_view* duration_labels;
    int size;
};
extern const duration_set durations_11;  // the dated and period-of-record reports
extern const duration_set durations_18;  // the last-day report

// The window of duration `i` of a set that ends on day of year `d`.
struct ending_window {
    std::int32_t length;
    std::string_view label;
    int start;  // window_start(d, length)
    // 1 for a window that reaches back across 1 January (its start day is
    // after `d`), which a report labels by the year in which it ends.
    int year_shift;
};
ending_window window_ending_on(const duration_set& set, int i, int d);

}  // namespace core
