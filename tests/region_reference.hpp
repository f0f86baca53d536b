// A deliberately simple second implementation of regionseries, written
// straight from its manual page: station values in ordinary maps keyed by
// date, every normal found by looking at every base-period value and its
// distance around the year, every day's sums by plain loops over the
// stations, and the roundings done by quotient and remainder. The tests and
// the fuzz target compare the program's bytes with it. Also the .dly text
// of station lines, so both can write the files they read.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace region_reference {

// One .dly line: a station's values of one element (0 TMAX, 1 TMIN) on the
// days of a month, -9999 for none, with their quality flags (' ' for none).
struct line {
    std::string id;
    int year, month, element;
    std::array<int, 31> value;
    std::array<char, 31> quality;
};
using file = std::vector<line>;

struct options {
    int base_first = 1951, base_last = 1980;
    int min_stations = 3;
    bool keep_flagged = false, keep_lone = false, anomalies = false;
    int to_year = 9999, to_month = 12, to_day = 31;
};

struct result {
    std::string error;   // the failure's message, or empty
    std::string series;  // the daily series
    std::string report;  // the station report
};

inline bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
inline int month_days(int y, int m) {
    static const int days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : days[m];
}
// Day number as in a leap year, 1 March is 61 in every year.
inline int day_number(int m, int d) {
    static const int before[13] = {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
    return before[m] + d;
}

inline std::string dly_text(const line& l) {
    char head[32];
    std::snprintf(head, sizeof head, "%s%04d%02d%s", l.id.c_str(), l.year, l.month, l.element == 0 ? "TMAX" : "TMIN");
    std::string s = head;
    for (int d = 0; d < 31; ++d) {
        char slot[16];
        std::snprintf(slot, sizeof slot, "%5d %c ", l.value[d], l.quality[d]);
        s += slot;
    }
    return s + "\n";
}

inline std::string dly_text(const file& f) {
    std::string s;
    for (const line& l : f) s += dly_text(l);
    return s;
}

// n / d rounded to the nearest whole number, halves away from zero (d > 0).
inline __int128 rounded(__int128 n, __int128 d) {
    __int128 q = n / d, r = n % d;  // q toward zero, r with n's sign
    if (r < 0) r = -r;
    if (2 * r >= d) q += n < 0 ? -1 : 1;
    return q;
}

// Ten-thousandths as the daily line writes them.
inline std::string value_text(long long h) {
    char s[32];
    std::snprintf(s, sizeof s, "%11.4f", static_cast<double>(h) / 10000.0);
    return s;
}

using date = std::tuple<int, int, int>;
struct reading {
    int tenths;
    bool flagged;
};
struct day_values {
    std::optional<reading> v[2];
};

inline result build(const std::vector<file>& files, const options& o) {
    // The stations in the order of their first line, and each one's days
    // from 1895 on, from the first file that gives the day a value.
    std::vector<std::string> ids;
    std::map<std::string, std::map<date, day_values>> joined;
    for (std::size_t f = 0; f < files.size(); ++f) {
        std::map<std::string, std::map<date, day_values>> here;
        for (const line& l : files[f]) {
            bool known = false;
            for (const std::string& id : ids) known = known || id == l.id;
            if (!known) ids.push_back(l.id);
            if (l.year < 1895) continue;
            for (int d = 1; d <= 31; ++d)
                if (l.value[d - 1] != -9999)
                    here[l.id][{l.year, l.month, d}].v[l.element] = reading{l.value[d - 1], l.quality[d - 1] != ' '};
        }
        for (const auto& [id, days] : here)
            for (const auto& [when, values] : days)
                if (!joined[id].count(when)) joined[id][when] = values;
    }

    result r;
    int last_year = 0;
    date first_date{9999, 12, 31}, last_date{0, 0, 0};
    for (const auto& [id, days] : joined)
        for (const auto& [when, values] : days) {
            last_year = std::max(last_year, std::get<0>(when));
            first_date = std::min(first_date, when);
            last_date = std::max(last_date, when);
        }
    if (last_year == 0) {
        r.error = "no TMAX or TMIN value from 1895 on";
        return r;
    }
    if (o.base_first < 1895 || o.base_last > last_year) {
        r.error = "base period " + std::to_string(o.base_first) + "-" + std::to_string(o.base_last) +
                  " outside the data's years, 1895-" + std::to_string(last_year);
        return r;
    }
    auto kept = [&](const std::optional<reading>& x) { return x && (!x->flagged || o.keep_flagged); };

    // Normals: for each station and element, by day number; none when a
    // window holds fewer than 10 values.
    std::map<std::string, std::vector<long long>> normal[2];
    for (int e = 0; e < 2; ++e) {
        for (const std::string& id : ids) {
            std::vector<std::pair<int, long long>> base;  // day number, value
            for (const auto& [when, values] : joined[id]) {
                int y = std::get<0>(when);
                if (y >= o.base_first && y <= o.base_last && kept(values.v[e]))
                    base.emplace_back(day_number(std::get<1>(when), std::get<2>(when)), values.v[e]->tenths);
            }
            std::vector<long long> n(367, 0);
            bool enough = true;
            for (int day = 1; day <= 366; ++day) {
                long long sum = 0, count = 0;
                for (const auto& [at, value] : base) {
                    int distance = std::abs(at - day);
                    if (std::min(distance, 366 - distance) <= 15) sum += value, ++count;
                }
                if (count < 10) enough = false;
                if (enough) n[day] = static_cast<long long>(rounded(static_cast<__int128>(sum) * 100000, count));
            }
            if (enough) normal[e][id] = n;
        }
        if (normal[e].empty()) {
            r.error = std::string("no station has a normal for ") + (e == 0 ? "TMAX" : "TMIN") +
                      ": none has 10 values in every 31-day window of " + std::to_string(o.base_first) + "-" +
                      std::to_string(o.base_last);
            return r;
        }
    }

    // Every day of the data, to the last date written.
    date to{o.to_year, o.to_month, o.to_day};
    struct day_out {
        date when;
        bool written[2];
        long long value[2];
    };
    std::vector<day_out> days;
    std::map<std::string, long long> used[2];
    for (int y = std::get<0>(first_date); y <= std::get<0>(last_date); ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= month_days(y, m); ++d) {
                date when{y, m, d};
                if (when < first_date || when > last_date || when > to) continue;
                day_out out{when, {false, false}, {-9990000, -9990000}};
                __int128 anomaly_sum[2] = {0, 0}, normal_sum[2] = {0, 0}, k[2] = {0, 0}, stations[2] = {0, 0};
                for (int e = 0; e < 2; ++e) {
                    for (const auto& [id, n] : normal[e]) {
                        ++stations[e];
                        normal_sum[e] += n[day_number(m, d)];
                        auto at = joined[id].find(when);
                        if (at != joined[id].end() && kept(at->second.v[e])) {
                            ++k[e];
                            anomaly_sum[e] += static_cast<long long>(at->second.v[e]->tenths) * 100000 - n[day_number(m, d)];
                        }
                    }
                    out.written[e] = k[e] >= o.min_stations;
                }
                if (!o.keep_lone && out.written[0] != out.written[1]) out.written[0] = out.written[1] = false;
                for (int e = 0; e < 2; ++e) {
                    if (!out.written[e]) continue;
                    if (o.anomalies)
                        out.value[e] = static_cast<long long>(rounded(anomaly_sum[e] * 18, 1000 * k[e]));
                    else
                        out.value[e] = static_cast<long long>(rounded(
                                           (anomaly_sum[e] * stations[e] + normal_sum[e] * k[e]) * 18,
                                           1000 * k[e] * stations[e])) +
                                       320000;
                    for (const auto& [id, n] : normal[e]) {
                        auto at = joined[id].find(when);
                        if (at != joined[id].end() && kept(at->second.v[e])) ++used[e][id];
                    }
                }
                days.push_back(out);
            }
    std::size_t first = 0, last = days.size();
    while (first < days.size() && !days[first].written[0] && !days[first].written[1]) ++first;
    while (last > first && !days[last - 1].written[0] && !days[last - 1].written[1]) --last;
    if (first == last) {
        r.error = "no day to write: on no day do " + std::to_string(o.min_stations) +
                  " or more stations with a normal report " +
                  (o.keep_lone ? "TMAX or TMIN" : "both TMAX and TMIN");
        return r;
    }
    for (std::size_t i = first; i < last; ++i) {
        char head[16];
        std::snprintf(head, sizeof head, "%4d%3d%3d", std::get<0>(days[i].when), std::get<1>(days[i].when),
                      std::get<2>(days[i].when));
        r.series += head + value_text(days[i].value[0]) + "     0.0000    0  0" + value_text(days[i].value[1]) +
                    "     0.0000    0  0\n";
    }

    r.report = "station     element  days_read  days_used  normal  mean_normal_F\n";
    for (const std::string& id : ids)
        for (int e = 0; e < 2; ++e) {
            long long read = 0;
            for (const auto& [when, values] : joined[id]) read += values.v[e].has_value();
            std::string mean = "-";
            if (normal[e].count(id)) {
                long long sum = 0;
                for (int day = 1; day <= 366; ++day) sum += normal[e][id][day];
                char text[32];
                std::snprintf(text, sizeof text, "%.2f",
                              static_cast<double>(rounded(static_cast<__int128>(sum) * 18, 366 * 100000LL) + 3200) / 100);
                mean = text;
            }
            char row[160];
            std::snprintf(row, sizeof row, "%-11s %-7s %10lld %10lld  %-6s %13s\n", id.c_str(), e == 0 ? "TMAX" : "TMIN",
                          read, used[e].count(id) ? used[e][id] : 0LL, normal[e].count(id) ? "yes" : "no",
                          mean.c_str());
            r.report += row;
        }
    return r;
}

}  // namespace region_reference
