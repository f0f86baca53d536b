// The page's words for its figures: durations, dates, figures rounded as
// the text reports round them, and the headline sentence.
#pragma once

#include <string>
#include <string_view>

#include "core/reports/status_figures.hpp"
#include "core/series/calendar.hpp"

namespace page {

// "1 day", "3 days", "1 week", "2 weeks", "1 month", "3 months", "1 year":
// a duration label of the status reports (" 3-mon") in words.
std::string duration_name(std::string_view label);

// "2 March 2025".
std::string long_date(const core::date& d);

// A figure rounded to `decimals` decimals as the reports' fixed-column
// fields round it, without their padding (and never as asterisks); empty
// for a NaN.
std::string figure_text(float value, int decimals);

// "3rd warmest of 131" or "12th coldest of 131", from the nearer end, the
// warm end on a tie, as the window chart writes a rank.
std::string rank_words(const core::duration_status& row);

// The headline: "The 90 days to 28 February 2025 were the 3rd warmest of
// 131 years." (a single day: "2 March 2025 was ..."), `place` named when
// there is one.
std::string headline_sentence(const core::duration_status& row, const std::string& place);

}  // namespace page
