/*
 * Turns a duration's status figures into the page's words: duration labels, long dates, rounded
 * figures, rank phrases and the headline sentence. headline_sentence combines long_date with
 * rank_words, which reuses the chart's rank text.
 */
#include "page/wording.hpp"

#include "core/record/fields.hpp"
#include "core/table/standing.hpp"
#include "plot/rank_text.hpp"

namespace page {

namespace {

const char* const month_names[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

}  // namespace

// " 3-mon" loses its leading spaces, splits at the dash into "3" and "mon", maps "mon" to "month"
// and adds "s" because the number is not "1": "3 months". A label without a dash has an empty
// unit.
std::string duration_name(std::string_view label) {
    std::size_t start = label.find_first_not_of(' ');
    std::string_view text = label.substr(start == std::string_view::npos ? label.size() : start);
    std::size_t dash = text.find('-');
    std::string_view number = text.substr(0, dash), unit = dash == std::string_view::npos ? "" : text.substr(dash + 1);
    std::string word = unit == "mon" ? "month" : std::string(unit);
    return std::string(number) + " " + word + (number == "1" ? "" : "s");
}

std::string long_date(const core::date& d) {
    // A month outside 1 to 12 is written as "?".
    const char* month = d.month >= 1 && d.month <= 12 ? month_names[d.month - 1] : "?";
    return std::to_string(d.day) + " " + month + " " + std::to_string(d.year);
}

std::string figure_text(float value, int decimals) {
    // Only NaN is unequal to itself.
    if (value != value) return {};
    // A field wide enough for any single-precision value, rounded by the
    // same writer as the reports' fields.
    char field[64];
    core::write_real_field(field, 60, decimals, value);
    // The 60 columns are right-aligned, so the leading padding is cut below.
    std::string text(field, 60);
    return text.substr(text.find_first_not_of(' '));
}

std::string rank_words(const core::duration_status& row) {
    core::year_standing s;
    // rank_text reads only these three fields of the standing.
    s.ranked = true;
    s.cold_rank = row.cold_rank;
    s.count = row.nyears;
    return plot::rank_text(s);
}

std::string headline_sentence(const core::duration_status& row, const std::string& place) {
    // A single day takes the singular verb and drops "The N days to".
    std::string period = row.days == 1 ? long_date(row.end) + " was"
                                       : "The " + std::to_string(row.days) + " days to " + long_date(row.end) + " were";
    std::string words = rank_words(row);
    // "warmest of 131" stands alone as "the warmest of 131 years".
    std::string sentence = period + " the " + words + " years";
    if (!place.empty()) sentence += " in " + place;
    return sentence + ".";
}

}  // namespace page
