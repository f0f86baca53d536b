// A year's standing in words, as the window chart writes it.
#pragma once

#include <string>

#include "core/table/standing.hpp"

namespace plot {

// 1st, 2nd, 3rd, 4th, ..., 11th, 12th, 13th, ..., 21st, 22nd, ...
std::string ordinal(int n);
// "3rd warmest of 122", "warmest of 122", "5th coldest of 122": from the
// nearer end, the warm end when the year stands in the middle.
std::string rank_text(const core::year_standing& s);

}  // namespace plot
