/*
 * Merges each handed-on line into its month of the record, claiming each day for the lowest source
 * number that reports it and keeping both elements of a day from that one source.
 */
#include "ghcn/joined_record.hpp"

namespace ghcn {

void joined_record::add(const month_values& v) {
    // A line without any value adds no month.
    bool any = false;
    for (int d = v.first_day - 1; d < v.last_day && !any; ++d) any = v.state[d] != absent;
    if (!any) return;
    std::int32_t key = month_key(v.year, v.month);
    // A month's TMAX and TMIN lines mostly follow one another.
    if (last_ == months_.end() || last_->first != key) {
        auto [at, added] = months_.try_emplace(key);
        // Only a newly added month is reset to no source and absent; an existing month keeps what
        // earlier lines gave.
        if (added) {
            month& m = at->second;
            for (int d = 0; d < 31; ++d) {
                m.source[d] = no_source;
                m.state[0][d] = m.state[1][d] = absent;
                m.tenths[0][d] = m.tenths[1][d] = 0;
            }
        }
        last_ = at;
    }
    month& m = last_->second;
    const int e = v.element;
    for (int d = v.first_day - 1; d < v.last_day; ++d) {
        if (v.state[d] == absent) continue;
        std::uint32_t& from = m.source[d];
        if (v.source < from) {
            from = v.source;
            // Example: source 1 gave a day's TMAX, then source 0 gives its TMIN. The day moves to
            // source 0, and source 1's TMAX is cleared.
            m.state[0][d] = m.state[1][d] = absent;
        }
        if (v.source == from) {
            m.tenths[e][d] = v.tenths[d];
            m.state[e][d] = v.state[d];
        }
    }
}

}  // namespace ghcn
