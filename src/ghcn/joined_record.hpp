// One station record joined from the values of several sources: each day
// comes from the source with the lowest number that reports a TMAX or a
// TMIN for it (a value with a quality flag counts as reported), and both of
// the day's values come from that source. Only months for which some source
// reports a value are kept, so the record costs what the lines read hold, however
// far apart their years lie.
#pragma once

#include <cstdint>
#include <map>

#include "ghcn/station_file.hpp"

namespace ghcn {

class joined_record {
public:
    static constexpr std::uint32_t no_source = 0xffffffffu;
    struct month {
        std::int32_t tenths[2][31];  // by element, then day - 1
        std::uint8_t state[2][31];   // absent, reported or flagged
        std::uint32_t source[31];    // the day's source, or no_source
    };

    joined_record() = default;
    // A moved record forgets the month it last added to: an iterator into
    // another map.
    joined_record(joined_record&& other) noexcept : months_(std::move(other.months_)) {}
    joined_record& operator=(joined_record&& other) noexcept {
        months_ = std::move(other.months_);
        last_ = months_.end();
        return *this;
    }
    joined_record(const joined_record&) = delete;
    joined_record& operator=(const joined_record&) = delete;

    void add(const month_values& v);

    // The months, by year x 12 + month - 1.
    const std::map<std::int32_t, month>& months() const { return months_; }

private:
    std::map<std::int32_t, month> months_;
    std::map<std::int32_t, month>::iterator last_ = months_.end();
};

constexpr std::int32_t month_key(std::int32_t year, std::int32_t month) { return year * 12 + month - 1; }

// Whether a value of this state is used: reported, or flagged and kept.
constexpr bool kept(std::uint8_t state, bool keep_flagged) {
    return state == reported || (state == flagged && keep_flagged);
}

}  // namespace ghcn
