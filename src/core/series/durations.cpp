/*
 * Holds two fixed tables of durations in days with their labels, and finds the window of one
 * duration that ends on a given day of the year. The window's start comes from window_start, and
 * the start is compared with the end day to choose the year shift.
 */
#include "core/series/durations.hpp"

#include "core/series/window.hpp"

namespace core {

namespace {

const std::int32_t lengths_11[] = {1, 3, 4, 7, 14, 21, 30, 90, 182, 273, 365};
const std::string_view labels_11[] = {" 1-day", " 3-day", " 4-day", "1-week", "2-week", "3-week",
                                      " 1-mon", " 3-mon", " 6-mon", " 9-mon", "1-year"};
const std::int32_t lengths_18[] = {1, 3, 4, 7, 14, 21, 30, 60, 90, 121, 152, 182, 212, 243, 273, 304, 334, 365};
const std::string_view labels_18[] = {" 1-day", " 3-day", " 4-day", "1-week", "2-week", "3-week",
                                      " 1-mon", " 2-mon", " 3-mon", " 4-mon", " 5-mon", " 6-mon",
                                      " 7-mon", " 8-mon", " 9-mon", "10-mon", "11-mon", "1-year"};

}  // namespace

const duration_set durations_11 = {lengths_11, labels_11, 11};
const duration_set durations_18 = {lengths_18, labels_18, 18};


ending_window window_ending_on(const duration_set& set, int i, int d) {
    const std::int32_t k = set.lengths[i];
    const int j = window_start(d, k);
    // A start later than the end day means the window began in the previous year, so year_shift is
    // 1.
    return {k, set.duration_labels[i], j, j > d ? 1 : 0};
}

}  // namespace core
