/*
 * Turns a year's standing into words: an English ordinal for a rank, and a phrase giving the rank
 * from the nearer end of the ranking, with the count of years.
 */
#include "plot/rank_text.hpp"

namespace plot {

std::string ordinal(int n) {
    const char* suffix = "th";
    // 11 to 13 keep "th" after any hundreds: 112 gives 112 % 100 = 12, so "112th".
    if (n % 100 < 11 || n % 100 > 13) {
        if (n % 10 == 1) suffix = "st";
        if (n % 10 == 2) suffix = "nd";
        if (n % 10 == 3) suffix = "rd";
    }
    return std::to_string(n) + suffix;
}

std::string rank_text(const core::year_standing& s) {
    int warm = s.warm_rank(), cold = s.cold_rank;
    // A tie, such as warm 5 and cold 5, reads "5th warmest".
    bool warm_end = warm <= cold;
    int r = warm_end ? warm : cold;
    std::string place = r == 1 ? std::string() : ordinal(r) + " ";
    return place + (warm_end ? "warmest" : "coldest") + " of " + std::to_string(s.count);
}

}  // namespace plot
