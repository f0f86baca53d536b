// Deliberately simple second implementations of the dated and the
// period-of-record status reports, written straight from their rules (a
// plain bubble sort, plain loops, direct formatting), for comparing the
// programs' files byte for byte on generated inputs. Also a small generator
// of daily series with gaps and missing values.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support.hpp"

namespace reference {

inline bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
inline int day_of_year(int y, int m, int d) {
    static const int dy[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    static const int dyl[13] = {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
    return (leap(y) ? dyl : dy)[m] + d;
}

const int lengths[11] = {1, 3, 4, 7, 14, 21, 30, 90, 182, 273, 365};
const char* const labels[11] = {" 1-day", " 3-day", " 4-day", "1-week", "2-week", "3-week",
                                " 1-mon", " 3-mon", " 6-mon", " 9-mon", "1-year"};
const char* const months = "JanFebMarAprMayJunJulAugSepOctNovDec";
// The eighteen durations of the last-day report.
const int lengths18[18] = {1, 3, 4, 7, 14, 21, 30, 60, 90, 121, 152, 182, 212, 243, 273, 304, 334, 365};
const char* const labels18[18] = {" 1-day", " 3-day", " 4-day", "1-week", "2-week", "3-week", " 1-mon", " 2-mon", " 3-mon",
                                  " 4-mon", " 5-mon", " 6-mon", " 7-mon", " 8-mon", " 9-mon", "10-mon", "11-mon", "1-year"};

// The years 1895 to 9999, each a row of 733 slots made when first written;
// a row never written reads as missing.
struct series {
    std::vector<std::vector<float>> tmax_rows = std::vector<std::vector<float>>(8105),
                                    tmin_rows = std::vector<std::vector<float>>(8105);
    int ly = 0, lm = 0, ln = 0;
    float tmax(int y, int d) const { return read(tmax_rows, y, d); }
    float tmin(int y, int d) const { return read(tmin_rows, y, d); }
    void set(int y, int d, float tx, float tn) {
        write(tmax_rows, y, d) = tx;
        write(tmin_rows, y, d) = tn;
    }
    static float read(const std::vector<std::vector<float>>& rows, int y, int d) {
        const auto& row = rows[static_cast<std::size_t>(y - 1895)];
        return row.empty() ? -999.0f : row[static_cast<std::size_t>(d)];
    }
    static float& write(std::vector<std::vector<float>>& rows, int y, int d) {
        auto& row = rows[static_cast<std::size_t>(y - 1895)];
        if (row.empty()) row.assign(733, -999.0f);
        return row[static_cast<std::size_t>(d)];
    }
};

// Loads lines written by daily_line (fixed columns, values with a point).
inline std::unique_ptr<series> load(const std::string& text) {
    auto s = std::make_unique<series>();
    for (const std::string& line : test_support::lines_of(text)) {
        int y = std::atoi(line.substr(0, 4).c_str());
        int m = std::atoi(line.substr(4, 3).c_str());
        int d = std::atoi(line.substr(7, 3).c_str());
        float tx = std::strtof(line.substr(10, 11).c_str(), nullptr);
        float tn = std::strtof(line.substr(40, 11).c_str(), nullptr);
        if (y < 1895) continue;
        int n = day_of_year(y, m, d);
        s->set(y, n, tx, tn);
        s->ly = y;
        s->lm = m;
        s->ln = d;
    }
    return s;
}

inline void extend(series& s, int bound) {
    for (int y = 1895; y <= bound - 1 && y < 9999; ++y) {
        if (s.tmax_rows[static_cast<std::size_t>(y + 1 - 1895)].empty()) continue;  // copies of missing days
        int n = leap(y) ? 366 : 365;
        for (int j = 1; j <= 365; ++j) s.set(y, n + j, s.tmax(y + 1, j), s.tmin(y + 1, j));
    }
}

inline std::string fmt_int(int w, long long v) {
    std::string t = std::to_string(v);
    if (static_cast<int>(t.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(static_cast<std::size_t>(w) - t.size(), ' ') + t;
}

// Rounds the exact value (v * 10^d is exact in double for these widths),
// a tie away from zero.
inline std::string fmt_real(int w, int d, float v) {
    std::string t;
    if (std::isnan(v)) {
        t = "NaN";
    } else {
        double scaled = static_cast<double>(v) * std::pow(10.0, d);
        long long r = std::llround(std::fabs(scaled));
        std::string digits = std::to_string(r);
        while (static_cast<int>(digits.size()) <= d) digits = "0" + digits;
        t = digits.substr(0, digits.size() - static_cast<std::size_t>(d)) + "." +
            digits.substr(digits.size() - static_cast<std::size_t>(d));
        if (std::signbit(v)) t = "-" + t;
    }
    if (static_cast<int>(t.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(static_cast<std::size_t>(w) - t.size(), ' ') + t;
}

inline std::string rank_line(int month, int day, int year, int i, int n, int cold, int warm, float value,
                             float anomaly) {
    return std::string(months + 3 * (month - 1), 3) + fmt_int(3, day) + fmt_int(5, year) + "    " + labels[i] +
           fmt_int(9, n) + fmt_int(7, cold) + fmt_int(7, warm) + fmt_real(8, 2, value) + fmt_real(8, 2, anomaly) +
           "\n";
}

inline std::string series_line(int i, int warm, int year, float v) {
    return std::string(labels[i]) + " " + fmt_int(4, warm) + " " + fmt_int(4, year) + " " + fmt_real(10, 4, v) +
           "\n";
}

const char* const header = "       Date  Duration   #years  CRank  WRank   Value Anomaly\n";

struct files {
    std::string ranks, ts;
};

inline int start_day(int e, int k) {
    int j = e - k + 1;
    if (j <= 0) j = j + 365;
    return j;
}

inline int end_year(int j, int k, int r, int d) {
    if (d < j) {
        if (d + 365 < j + k - 1) return r - 2;
        return r - 1;
    }
    if (d < j + k - 1) return r - 1;
    return r;
}

inline void bubble(std::vector<float>& v, std::vector<int>& tag) {
    int n = static_cast<int>(v.size());
    for (int pass = 0; pass < n; ++pass)
        for (int i = 0; i + 1 < n; ++i)
            if (v[static_cast<std::size_t>(i)] > v[static_cast<std::size_t>(i + 1)]) {
                std::swap(v[static_cast<std::size_t>(i)], v[static_cast<std::size_t>(i + 1)]);
                std::swap(tag[static_cast<std::size_t>(i)], tag[static_cast<std::size_t>(i + 1)]);
            }
}

// Whether a window of k days with nsum counted days counts under
// --min-coverage percent (0: no rule, every year counts).
inline bool window_counts(int percent, int nsum, int k) { return percent == 0 || nsum * 100 >= percent * k; }

// The daily means of window (j, k) for the years 1895 to e, days added
// from the first up, a year without a counted day 0/0; with `percent`, a
// day counts only with both values present and only the years whose
// window counts are listed. Gives the number of years ranked.
inline int ascending_means(const series& s, int j, int k, int e, int percent, std::vector<float>& mean,
                           std::vector<int>& tag) {
    for (int yr = 1895; yr <= e; ++yr) {
        float sum = 0.0f;
        int nsum = 0;
        for (int slot = j; slot <= j + k - 1; ++slot) {
            bool counts = s.tmax(yr, slot) > -998.0f;
            if (percent > 0) counts = counts && s.tmin(yr, slot) > -998.0f;
            if (counts) {
                float both = s.tmax(yr, slot) + s.tmin(yr, slot);
                float half = 0.5f * both;
                sum = sum + half;
                nsum = nsum + 1;
            }
        }
        if (!window_counts(percent, nsum, k)) continue;
        mean.push_back(sum / static_cast<float>(nsum));
        tag.push_back(yr);
    }
    return percent > 0 ? static_cast<int>(mean.size()) : e - 1894;
}

// The dated report for the request (y, m, n); with `percent`, as with
// --min-coverage: a day counts only with both values present, and only the
// years whose window counts are ranked.
inline files datereport(const series& loaded, int y, int m, int n, int percent = 0) {
    auto s = std::make_unique<series>(loaded);
    extend(*s, y);
    int d = day_of_year(y, m, n);
    files out;
    out.ranks = header;
    for (int i = 0; i < 11; ++i) {
        int k = lengths[i];
        int j = start_day(d, k);
        int e = end_year(j, k, y, d);
        std::vector<float> mean;
        std::vector<int> tag;
        int count = ascending_means(*s, j, k, e, percent, mean, tag);
        bubble(mean, tag);
        float acc = 0.0f;
        int cold = 0;
        float value = NAN;
        for (int p = 1; p <= count; ++p) {
            acc = acc + mean[static_cast<std::size_t>(p - 1)];
            if (tag[static_cast<std::size_t>(p - 1)] == e) {
                cold = p;
                value = mean[static_cast<std::size_t>(p - 1)];
            }
            out.ts += series_line(i, count - p + 1, tag[static_cast<std::size_t>(p - 1)] + (j > d ? 1 : 0),
                                  mean[static_cast<std::size_t>(p - 1)]);
        }
        if (count <= 0 || cold == 0) {  // no year ranked, or not the requested one
            out.ranks += rank_line(m, n, y, i, count < 0 ? 0 : count, 0, 0, NAN, NAN);
            continue;
        }
        float average = acc / static_cast<float>(count);
        float anomaly = value - average;
        out.ranks += rank_line(m, n, y, i, count, cold, count - cold + 1, value, anomaly);
    }
    return out;
}

// The rows of the element table.
enum class rule { span, high, low, elem_tavg, elem_tmin, elem_tmax, elem_other };

// The period-of-record report for the request (y, m, n) with one row of the
// table; with `percent`, as with --min-coverage: a day counts only when the
// values it adds are present, only the years whose window counts are
// ranked, and each has the mean of its counted days whatever its sign.
inline files period_of_record(const series& loaded, int y, int m, int n, rule r, int percent = 0) {
    auto s = std::make_unique<series>(loaded);
    if (s->ly <= y && s->lm <= m && s->ln <= n) {
        y = s->ly;
        m = s->lm;
        n = s->ln;
    }
    int d = day_of_year(y, m, n);
    extend(*s, s->ly);
    files out;
    out.ranks = header;
    for (int i = 0; i < 11; ++i) {
        int k = lengths[i];
        int j = start_day(d, k);
        int e = end_year(j, k, s->ly, d);
        int c = end_year(j, k, y, d);
        std::vector<float> v;
        std::vector<int> tag;
        for (int yr = 1895; yr <= e; ++yr) {
            float sum = 0.0f;
            int nsum = 0;
            for (int slot = j + k - 1; slot >= j; --slot) {
                float tx = s->tmax(yr, slot);
                float tn = s->tmin(yr, slot);
                bool counts = r == rule::low ? tn > -998.0f : tx > -998.0f;
                if (percent > 0) {
                    bool mean = r == rule::span || r == rule::elem_tavg;
                    bool high = r == rule::high || r == rule::elem_tmax;
                    counts = mean ? tx > -998.0f && tn > -998.0f : high ? tx > -998.0f : tn > -998.0f;
                }
                if (!counts) continue;
                if (r == rule::span || r == rule::elem_tavg) {
                    float both = tx + tn;
                    float half = 0.5f * both;
                    sum = sum + half;
                } else if (r == rule::high || r == rule::elem_tmax) {
                    sum = sum + tx;
                } else if (r == rule::low || r == rule::elem_tmin) {
                    sum = sum + tn;
                }
                nsum = nsum + 1;
            }
            if (!window_counts(percent, nsum, k)) continue;
            if (sum > 0.0f || percent > 0)
                v.push_back(sum / static_cast<float>(nsum));
            else
                v.push_back(sum);
            tag.push_back(yr);
        }
        int count = percent > 0 ? static_cast<int>(v.size()) : e - 1894;
        bubble(v, tag);
        float value = -9999.0f;
        int cold = -9999, warm = -9999;
        float total = 0.0f;
        for (int p = 1; p <= count; ++p) {
            float vp = v[static_cast<std::size_t>(p - 1)];
            int yp = tag[static_cast<std::size_t>(p - 1)];
            float shown = -999.0f;
            if (vp >= 0.0f || percent > 0) {
                total = total + vp;
                shown = vp;
            }
            if (yp == c && (vp > 0.0f || percent > 0)) {
                cold = p;
                warm = count - p + 1;
                value = vp;
            }
            out.ts += series_line(i, count - p + 1, j > d ? yp + 1 : yp, shown);
        }
        float anomaly;
        if (value == -9999.0f) {
            anomaly = -9999.0f;
        } else {
            float average = total / static_cast<float>(count);
            anomaly = value - average;
        }
        out.ranks += rank_line(m, n, y, i, count < 0 ? 0 : count, cold, warm, value, anomaly);
    }
    return out;
}

inline files datereport(const std::string& input, int y, int m, int n, int percent = 0) {
    return datereport(*load(input), y, m, n, percent);
}
inline files period_of_record(const std::string& input, int y, int m, int n, rule r, int percent = 0) {
    return period_of_record(*load(input), y, m, n, r, percent);
}

// The last-day report (nowreport's table), with `percent` as datereport's.
inline std::string nowreport(const series& loaded, int percent = 0) {
    auto s = std::make_unique<series>(loaded);
    const int ly = s->ly, lm = s->lm, ld = s->ln;
    extend(*s, ly);
    const int l = day_of_year(ly, lm, ld);
    std::string out = "    Date        Duration #years Rank  %tile AvgTemp Anomaly   Low   High\n";
    for (int i = 0; i < 18; ++i) {
        int k = lengths18[i];
        int j = start_day(l, k);
        int e = end_year(j, k, ly, l);
        std::vector<float> mean;
        std::vector<int> tag;
        int count = ascending_means(*s, j, k, e, percent, mean, tag);
        bubble(mean, tag);
        float acc = 0.0f, value = NAN, percentile = NAN;
        int cold = 0;
        for (int p = 1; p <= count; ++p) {
            acc = acc + mean[static_cast<std::size_t>(p - 1)];
            if (tag[static_cast<std::size_t>(p - 1)] == e) {
                cold = p;
                value = mean[static_cast<std::size_t>(p - 1)];
            }
        }
        if (cold > 0) {
            float scaled = static_cast<float>(cold) * 100.0f;
            percentile = scaled / static_cast<float>(count + 1);
        }
        float average = acc / static_cast<float>(count);
        float low = count > 0 ? mean.front() : NAN, high = count > 0 ? mean.back() : NAN;
        out += std::string(months + 3 * (lm - 1), 3) + fmt_int(3, ld) + fmt_int(5, ly) + "    " + labels18[i] +
               fmt_int(9, count) + fmt_int(6, cold) + fmt_real(7, 1, percentile) + fmt_real(8, 2, value) +
               fmt_real(8, 2, value - average) + fmt_real(7, 2, low) + fmt_real(7, 2, high) + "\n";
    }
    return out;
}

// A daily series of whole hundredths from (y0, 1 Jan) to (y1, m1, d1), with
// some days absent, some TMAX or TMIN values missing and some values below
// zero, from a fixed seed.
inline std::string generated(int y0, int y1, int m1, int d1, unsigned seed) {
    static const int mdays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    std::uint64_t st = seed;
    auto next = [&st]() {
        st = st * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>(st >> 33);
    };
    std::string text;
    for (int y = y0; y <= y1; ++y)
        for (int m = 1; m <= 12; ++m) {
            int len = mdays[m - 1] + (m == 2 && (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 1 : 0);
            for (int d = 1; d <= len; ++d) {
                if (y == y1 && (m > m1 || (m == m1 && d > d1))) return text;
                unsigned r = next() % 1000;
                if (r < 3) continue;  // absent day
                double season = 30.0 * std::sin((m * 30 + d) * 0.0172) + 10.0;
                double tx = std::round((season + (next() % 2000) / 100.0 - 5.0) * 100.0) / 100.0;
                double tn = std::round((tx - 15.0 + (next() % 1000) / 100.0) * 100.0) / 100.0;
                if (r < 8) tx = -999.0;
                else if (r < 14) tn = -999.0;
                text += test_support::daily_line(y, m, d, tx, tn);
            }
        }
    return text;
}

// A daily series of what the coverage rule is for, from (y0, 1 Jan) to (y1,
// m1, d1), from a fixed seed: runs of absent days, of missing values and of
// lone TMAX or lone TMIN values from a day to three months, some whole
// years absent, lone values scattered anywhere, and some years colder than
// 0 F. Values in whole hundredths.
inline std::string gappy(int y0, int y1, int m1, int d1, unsigned seed) {
    static const int mdays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    std::uint64_t st = seed * 2654435761u + 1;
    auto next = [&st](unsigned n) {
        st = st * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>(st >> 33) % n;
    };
    enum kind { absent, both_missing, lone_tmax, lone_tmin };
    std::string text;
    for (int y = y0; y <= y1; ++y) {
        if (y > y0 && next(20) == 0) continue;  // a whole year absent
        const double offset = next(5) == 0 ? -55.0 : 0.0;  // a year below 0 F
        int gap_start[3], gap_end[3], gap_kind[3];
        for (int g = 0; g < 3; ++g) {
            gap_start[g] = 1 + static_cast<int>(next(366));
            gap_end[g] = gap_start[g] + static_cast<int>(next(4) == 0 ? next(90) : next(12));
            gap_kind[g] = static_cast<int>(next(4));
        }
        int doy = 0;
        for (int m = 1; m <= 12; ++m) {
            int len = mdays[m - 1] + (m == 2 && (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 1 : 0);
            for (int d = 1; d <= len; ++d) {
                ++doy;
                if (y == y1 && (m > m1 || (m == m1 && d > d1))) return text;
                int k = -1;
                for (int g = 0; g < 3; ++g)
                    if (doy >= gap_start[g] && doy <= gap_end[g]) k = gap_kind[g];
                unsigned r = next(100);
                if (k < 0 && r < 4) k = static_cast<int>(r);  // scattered
                if (k == absent) continue;
                double season = 30.0 * std::sin(doy * 0.0172 - 1.3) + 45.0 + offset;
                double tx = std::round((season + next(2000) / 100.0 - 5.0) * 100.0) / 100.0;
                double tn = std::round((tx - 18.0 + next(1000) / 100.0) * 100.0) / 100.0;
                if (k == both_missing) tx = tn = -999.0;
                if (k == lone_tmax) tn = -999.0;
                if (k == lone_tmin) tx = -999.0;
                text += test_support::daily_line(y, m, d, tx, tn);
            }
        }
    }
    return text;
}

}  // namespace reference
