#include "core/series/window.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "core/base/failure.hpp"

#include "core/base/cpu.hpp"

// Eight years in one AVX2 register or sixteen in one AVX-512 register,
// chosen at run time (GCC and Clang on x86-64).
#if defined(WINDOW_RANKS_X86_64)
#include <immintrin.h>
#endif

// Sums and means must round to single precision after every operation.
static_assert(FLT_EVAL_METHOD == 0, "float arithmetic must not carry excess precision");

namespace core {

window_sum sum_window(const daily_series& s, int y, int j, int k, day_rule rule, day_order order) {
    const float* hi = s.tmax_row(y);
    const float* lo = s.tmin_row(y);
    const float* tested = rule.counted_by == day_rule::test::tmin ? lo : hi;
    const bool both = rule.counted_by == day_rule::test::both;
    float sum = 0.0f;
    std::int32_t count = 0;
    int first = j, last = j + k - 1;
    for (int i = 0; i < k; ++i) {
        int d = order == day_order::ascending ? first + i : last - i;
        if (!(tested[d] > present_above)) continue;
        if (both && !(lo[d] > present_above)) continue;
        switch (rule.adds) {
        case day_rule::term::mean_of_both: {
            float both = hi[d] + lo[d];
            float half = 0.5f * both;
            sum = sum + half;
            break;
        }
        case day_rule::term::tmax:
            sum = sum + hi[d];
            break;
        case day_rule::term::tmin:
            sum = sum + lo[d];
            break;
        case day_rule::term::nothing:
            break;
        }
        ++count;
    }
    return {sum, count};
}

namespace {

void check_window(int j, int k, int e) {
    if (e > last_record_year || j < 1 || k < 1 || j + k - 1 > day_slots)
        throw failure("internal: window (" + std::to_string(j) + ", " + std::to_string(k) + ") of year " +
                      std::to_string(e) + " lies outside the series");
}

window_lanes widest() {
    if (cpu_has_avx512f()) return window_lanes::avx512;
    if (cpu_has_avx2()) return window_lanes::avx2;
    return window_lanes::plain;
}

window_lanes& lanes_in_use() {
    static window_lanes lanes = widest();
    return lanes;
}

// The window means are taken for a chunk of years at a time: the days the
// windows cover, laid out for 32 years (two AVX-512 registers, four AVX2),
// stay small enough to be cheap to hold (a fresh page costs a fault) while
// each window still adds two or four registers of sums side by side.
constexpr int chunk_years = 32;

// What the window means add, for day slots `first` to `last` of a chunk of
// years, laid out slot by slot with the years side by side: each day's half
// of TMAX + TMIN, and for each slot how many days up to it count (TMAX
// present).
class window_days {
public:
    window_days(int first, int last)
        : first_(first),
          half_(static_cast<std::size_t>(last - first + 1) * chunk_years),
          counted_(static_cast<std::size_t>(last - first + 2) * chunk_years) {}  // slot first - 1's row of 0 first
    int first() const { return first_; }
    int last() const { return first_ + static_cast<int>(half_.size() / chunk_years) - 1; }
    // Lays out the years from y.
    void lay_out(const daily_series& s, int y);
    // Slot d's row of halves, and of counted days (slot first - 1's is all 0).
    const float* halves(int d) const { return half_.data() + row(d); }
    const std::int32_t* counted(int d) const { return counted_.data() + row(d + 1); }

private:
    std::size_t row(int d) const { return static_cast<std::size_t>(d - first_) * chunk_years; }
    int first_;
    std::vector<float> half_;
    std::vector<std::int32_t> counted_;
};

// One year's lane of the rows, `half` and `counted` pointing at slot
// `first`'s rows, as the vector builders below fill eight or sixteen at a
// time: the half of TMAX + TMIN of each day, and how many days up to it
// count.
void fill_lane(const daily_series& s, int y, int first, int last, std::size_t width, float* half,
               std::int32_t* counted) {
    const float* hi = s.tmax_row(y);
    const float* lo = s.tmin_row(y);
    std::int32_t count = 0;
    for (int d = first; d <= last; ++d) {
        const std::size_t at = static_cast<std::size_t>(d - first) * width;
        const float both = hi[d] + lo[d];
        half[at] = 0.5f * both;
        count += hi[d] > present_above ? 1 : 0;
        counted[at] = count;
    }
}

// The means of window (j, k) for the `years` lanes from `lane` on, written
// to mean[0 .. years - 1]: each lane adds its counted days from the first
// up, one at a time, as sum_window does with rule_mean; the lanes side by
// side do not wait on one another.
void plain_means(const window_days& days, int j, int k, int lane, int years, float* mean) {
    constexpr int lanes = 16;
    for (int l0 = 0; l0 < years; l0 += lanes) {
        const int n = years - l0 < lanes ? years - l0 : lanes;
        const std::size_t at = static_cast<std::size_t>(lane + l0);
        float sum[lanes];
        for (int l = 0; l < n; ++l) sum[l] = 0.0f;
        for (int d = j; d < j + k; ++d) {
            const float* half = days.halves(d) + at;
            const std::int32_t* now = days.counted(d) + at;
            const std::int32_t* before = days.counted(d - 1) + at;
            for (int l = 0; l < n; ++l) sum[l] = now[l] != before[l] ? sum[l] + half[l] : sum[l];
        }
        const std::int32_t* end = days.counted(j + k - 1) + at;
        const std::int32_t* start = days.counted(j - 1) + at;
        for (int l = 0; l < n; ++l) mean[l0 + l] = sum[l] / static_cast<float>(end[l] - start[l]);
    }
}

}  // namespace

#if defined(WINDOW_RANKS_X86_64)
namespace {

// The rows of sixteen years, the first `held` of them held in the store one
// after another, their rows at `hi` and `lo` a stride apart: each slot's
// day of the sixteen years in one gather, the same operations as fill_lane
// (a year not held reads as missing, as its row would).
__attribute__((target("avx512f"))) void fill_sixteen_avx512(const float* hi, const float* lo, int held, int first,
                                                            int last, std::size_t width, float* half,
                                                            std::int32_t* counted) {
    const int stride = static_cast<int>(daily_series::row_stride);
    const __m512i rows = _mm512_mullo_epi32(
        _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), _mm512_set1_epi32(stride));
    const __mmask16 in_store = static_cast<__mmask16>((1u << held) - 1);
    const __m512 none = _mm512_set1_ps(missing);
    const __m512 above = _mm512_set1_ps(present_above), one_half = _mm512_set1_ps(0.5f);
    const __m512i one = _mm512_set1_epi32(1);
    __m512i count = _mm512_setzero_si512();
    for (int d = first; d <= last; ++d) {
        const std::size_t at = static_cast<std::size_t>(d - first) * width;
        const __m512 h = _mm512_mask_i32gather_ps(none, in_store, rows, hi + d, 4);
        const __m512 l = _mm512_mask_i32gather_ps(none, in_store, rows, lo + d, 4);
        _mm512_storeu_ps(half + at, _mm512_mul_ps(one_half, _mm512_add_ps(h, l)));
        count = _mm512_mask_add_epi32(count, _mm512_cmp_ps_mask(h, above, _CMP_GT_OQ), count, one);
        _mm512_storeu_si512(counted + at, count);
    }
}

// The same for eight years with AVX2.
__attribute__((target("avx2"))) void fill_eight_avx2(const float* hi, const float* lo, int held, int first, int last,
                                                     std::size_t width, float* half, std::int32_t* counted) {
    const int stride = static_cast<int>(daily_series::row_stride);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i rows = _mm256_mullo_epi32(lane, _mm256_set1_epi32(stride));
    const __m256 in_store = _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(held), lane));
    const __m256 none = _mm256_set1_ps(missing);
    const __m256 above = _mm256_set1_ps(present_above), one_half = _mm256_set1_ps(0.5f);
    __m256i count = _mm256_setzero_si256();
    for (int d = first; d <= last; ++d) {
        const std::size_t at = static_cast<std::size_t>(d - first) * width;
        const __m256 h = _mm256_mask_i32gather_ps(none, hi + d, rows, in_store, 4);
        const __m256 l = _mm256_mask_i32gather_ps(none, lo + d, rows, in_store, 4);
        _mm256_storeu_ps(half + at, _mm256_mul_ps(one_half, _mm256_add_ps(h, l)));
        // A counted lane compares to all ones, -1.
        count = _mm256_sub_epi32(count, _mm256_castps_si256(_mm256_cmp_ps(h, above, _CMP_GT_OQ)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(counted + at), count);
    }
}

// The means of window (j, k) for `n` registers of sixteen lanes from `lane`
// on, as plain_means gives them: a day counts in a lane where its count of
// counted days has grown, and only then is its half added (no fused
// multiply-add: the halves are added as they are). The n registers' sums
// do not wait on one another.
template <int n>
__attribute__((target("avx512f"))) void means_avx512(const window_days& days, int j, int k, int lane, float* mean) {
    const std::size_t at = static_cast<std::size_t>(lane);
    __m512 sum[n];
    __m512i start[n], before[n];
    for (int r = 0; r < n; ++r) {
        sum[r] = _mm512_setzero_ps();
        start[r] = before[r] = _mm512_loadu_si512(days.counted(j - 1) + at + 16 * r);
    }
    for (int d = j; d < j + k; ++d) {
        const float* half = days.halves(d) + at;
        const std::int32_t* counted = days.counted(d) + at;
        for (int r = 0; r < n; ++r) {
            const __m512i now = _mm512_loadu_si512(counted + 16 * r);
            const __mmask16 grown = _mm512_cmpneq_epi32_mask(now, before[r]);
            sum[r] = _mm512_mask_add_ps(sum[r], grown, sum[r], _mm512_loadu_ps(half + 16 * r));
            before[r] = now;
        }
    }
    // The unmasked conversion leaves GCC 12 warning about its undefined source.
    const __mmask16 all = 0xffff;
    for (int r = 0; r < n; ++r) {
        const __m512 count = _mm512_maskz_cvtepi32_ps(all, _mm512_sub_epi32(before[r], start[r]));
        _mm512_storeu_ps(mean + 16 * r, _mm512_div_ps(sum[r], count));
    }
}

// The same with AVX2, eight lanes a register.
template <int n>
__attribute__((target("avx2"))) void means_avx2(const window_days& days, int j, int k, int lane, float* mean) {
    const std::size_t at = static_cast<std::size_t>(lane);
    __m256 sum[n];
    __m256i start[n], before[n];
    for (int r = 0; r < n; ++r) {
        sum[r] = _mm256_setzero_ps();
        start[r] = before[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(days.counted(j - 1) + at + 8 * r));
    }
    for (int d = j; d < j + k; ++d) {
        const float* half = days.halves(d) + at;
        const std::int32_t* counted = days.counted(d) + at;
        for (int r = 0; r < n; ++r) {
            const __m256i now = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(counted + 8 * r));
            const __m256 same = _mm256_castsi256_ps(_mm256_cmpeq_epi32(now, before[r]));
            sum[r] = _mm256_blendv_ps(_mm256_add_ps(sum[r], _mm256_loadu_ps(half + 8 * r)), sum[r], same);
            before[r] = now;
        }
    }
    for (int r = 0; r < n; ++r) {
        const __m256 count = _mm256_cvtepi32_ps(_mm256_sub_epi32(before[r], start[r]));
        _mm256_storeu_ps(mean + 8 * r, _mm256_div_ps(sum[r], count));
    }
}

}  // namespace
#endif

window_lanes widest_window_lanes() { return widest(); }

void use_window_lanes(window_lanes lanes) {
    if (static_cast<int>(lanes) <= static_cast<int>(widest())) lanes_in_use() = lanes;
}

namespace {

void window_days::lay_out(const daily_series& s, int y0) {
    const int first = first_, last = this->last();
    const std::size_t width = chunk_years;
    float* half = half_.data();
    std::int32_t* counted = counted_.data() + width;
    int y = y0;
    // The years held in the store, out of `n` from y.
    const auto held = [&](int n) { return std::max(0, std::min(n, s.last_year() - y + 1)); };
#if defined(WINDOW_RANKS_X86_64)
    const window_lanes lanes = lanes_in_use();
    if (lanes == window_lanes::avx512)
        for (; y < y0 + chunk_years; y += 16) {
            const std::size_t lane = static_cast<std::size_t>(y - y0);
            fill_sixteen_avx512(s.tmax_row(y), s.tmin_row(y), held(16), first, last, width, half + lane, counted + lane);
        }
    if (lanes == window_lanes::avx2)
        for (; y < y0 + chunk_years; y += 8) {
            const std::size_t lane = static_cast<std::size_t>(y - y0);
            fill_eight_avx2(s.tmax_row(y), s.tmin_row(y), held(8), first, last, width, half + lane, counted + lane);
        }
#endif
    for (; y < y0 + chunk_years; ++y) {
        const std::size_t lane = static_cast<std::size_t>(y - y0);
        fill_lane(s, y, first, last, width, half + lane, counted + lane);
    }
}

// The means of window (j, k) for the chunk of years laid out, to mean[0 ..
// chunk_years - 1].
void chunk_means(const window_days& days, int j, int k, float* mean) {
#if defined(WINDOW_RANKS_X86_64)
    const window_lanes lanes = lanes_in_use();
    if (lanes == window_lanes::avx512) return means_avx512<chunk_years / 16>(days, j, k, 0, mean);
    if (lanes == window_lanes::avx2) return means_avx2<chunk_years / 8>(days, j, k, 0, mean);
#endif
    plain_means(days, j, k, 0, chunk_years, mean);
}

}  // namespace

void window_means(const daily_series& s, const std::vector<window_to_average>& windows, std::vector<ranked_window>& out) {
    out.resize(windows.size());
    int first = day_slots, last = 1, e_last = first_year - 1;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const window_to_average& w = windows[i];
        check_window(w.start, w.length, w.end_year);
        first = std::min(first, w.start);
        last = std::max(last, w.start + w.length - 1);
        e_last = std::max(e_last, w.end_year);
        out[i].nyears = w.end_year - (first_year - 1);
        out[i].mean.resize(static_cast<std::size_t>(out[i].filled()));
        out[i].year.resize(static_cast<std::size_t>(out[i].filled()));
        for (int y = first_year; y <= w.end_year; ++y) out[i].year[static_cast<std::size_t>(y - first_year)] = y;
    }
    if (e_last < first_year) return;
    window_days days(first, last);
    float mean[chunk_years];
    for (int y0 = first_year; y0 <= e_last; y0 += chunk_years) {
        days.lay_out(s, y0);
        for (std::size_t i = 0; i < windows.size(); ++i) {
            const window_to_average& w = windows[i];
            if (w.end_year < y0) continue;
            chunk_means(days, w.start, w.length, mean);
            const int n = std::min(chunk_years, w.end_year - y0 + 1);
            std::copy_n(mean, n, out[i].mean.begin() + (y0 - first_year));
        }
    }
}

void window_means(const daily_series& s, int j, int k, int e, ranked_window& out) {
    std::vector<ranked_window> one(1);
    std::swap(one[0], out);
    window_means(s, {window_to_average{j, k, e}}, one);
    std::swap(one[0], out);
}

void window_means(const daily_series& s, int j, int k, int e, ranked_window& out, const coverage_rule& coverage) {
    if (!coverage.on()) return window_means(s, j, k, e, out);
    check_window(j, k, e);
    out.mean.clear();
    out.year.clear();
    for (int y = first_year; y <= e; ++y) {
        window_sum w = sum_window(s, y, j, k, every_value_present(rule_mean), day_order::ascending);
        if (!coverage.counts(w.count, k)) continue;
        out.mean.push_back(w.sum / static_cast<float>(w.count));
        out.year.push_back(y);
    }
    out.nyears = static_cast<int>(out.year.size());
}

namespace {

// A mean's place among floats as an unsigned key: the key grows with the
// mean, and -0 and +0, equal means, have the same key.
std::uint32_t order_key(float mean) {
    std::uint32_t bits = 0;
    if (mean != 0.0f) std::memcpy(&bits, &mean, sizeof bits);
    return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

// Puts the smaller of two keys first, without a branch.
inline void order_pair(std::uint64_t& a, std::uint64_t& b) {
    const std::uint64_t low = a < b ? a : b, high = a < b ? b : a;
    a = low;
    b = high;
}

// Sorts eight keys with a network of 19 comparisons, whose steps do not
// depend on the keys.
inline void sort_eight(std::uint64_t* k) {
    static constexpr unsigned char network[19][2] = {{0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6},
                                                     {3, 7}, {0, 1}, {2, 3}, {4, 5}, {6, 7}, {2, 4}, {3, 5},
                                                     {1, 4}, {3, 6}, {1, 2}, {3, 4}, {5, 6}};
    for (const auto& p : network) order_pair(k[p[0]], k[p[1]]);
}

// Sorts n distinct keys ascending, less than UINT64_MAX each. `keys` has
// room for n rounded up to eight and `spare` as much again: runs of eight,
// sorted by the network (the last filled up with UINT64_MAX, which stays
// at its end), are merged in turn into runs twice as long, each step
// taking the smaller head without a branch that could be mispredicted.
// Returns where the sorted keys lie (`keys` or `spare`).
std::uint64_t* merge_sort(std::uint64_t* keys, std::uint64_t* spare, std::size_t n) {
    for (std::size_t i = n; i % 8 != 0; ++i) keys[i] = UINT64_MAX;
    for (std::size_t i = 0; i < n; i += 8) sort_eight(keys + i);
    for (std::size_t run = 8; run < n; run *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * run) {
            const std::size_t mid = std::min(lo + run, n), hi = std::min(lo + 2 * run, n);
            std::size_t a = lo, b = mid, o = lo;
            while (a < mid && b < hi) {
                const std::uint64_t x = keys[a], y = keys[b];
                const std::size_t second = y < x;
                spare[o++] = second ? y : x;
                a += second ^ 1;
                b += second;
            }
            while (a < mid) spare[o++] = keys[a++];
            while (b < hi) spare[o++] = keys[b++];
        }
        std::swap(keys, spare);
    }
    return keys;
}

#if defined(WINDOW_RANKS_X86_64)
// Sorts n distinct keys, less than UINT64_MAX each, to `sorted` by counting
// for each key the keys below it, its place in the order: eight keys a
// register, four registers side by side, against each key in turn. No step
// waits on a comparison, so for the short lists of a report this beats the
// merges' chains of loads. `keys` has room for n rounded up to 32.
__attribute__((target("avx512f"))) void count_sort_avx512(std::uint64_t* keys, std::size_t n,
                                                          std::uint64_t* sorted) {
    for (std::size_t i = n; i % 32 != 0; ++i) keys[i] = UINT64_MAX;  // below no key
    const __m512i one = _mm512_set1_epi64(1);
    for (std::size_t v = 0; v < n; v += 32) {
        __m512i key[4], below[4];
        for (int r = 0; r < 4; ++r) {
            key[r] = _mm512_loadu_si512(keys + v + 8 * r);
            below[r] = _mm512_setzero_si512();
        }
        for (std::size_t j = 0; j < n; ++j) {
            const __m512i other = _mm512_set1_epi64(static_cast<long long>(keys[j]));
            for (int r = 0; r < 4; ++r)
                below[r] = _mm512_mask_add_epi64(below[r], _mm512_cmplt_epu64_mask(other, key[r]), below[r], one);
        }
        std::uint64_t place[32];
        for (int r = 0; r < 4; ++r) _mm512_storeu_si512(place + 8 * r, below[r]);
        for (std::size_t i = v; i < n && i < v + 32; ++i) sorted[place[i - v]] = keys[i];
    }
}
#endif

// Sorts n distinct keys ascending, less than UINT64_MAX each; `keys` and
// `spare` have room for n rounded up to 32. Returns where the sorted keys
// lie (`keys` or `spare`).
std::uint64_t* sort_keys(std::uint64_t* keys, std::uint64_t* spare, std::size_t n) {
#if defined(WINDOW_RANKS_X86_64)
    // n x n comparisons: for a report's lists, not for thousands of years.
    if (lanes_in_use() == window_lanes::avx512 && n <= 256) {
        count_sort_avx512(keys, n, spare);
        return spare;
    }
#endif
    return merge_sort(keys, spare, n);
}

}  // namespace

void rank_window(ranked_window& w) {
    // Each stretch between NaN entries is sorted on its own: a key of the
    // mean's order and, below it, the position, so that equal means keep
    // their order, as the exchange sort leaves them.
    const std::size_t n = static_cast<std::size_t>(w.filled());
    const std::size_t room = (n + 31) / 32 * 32;
    std::vector<std::uint64_t> keys(2 * room);
    std::vector<float> mean(n);
    std::vector<std::int32_t> year(n);
    std::size_t begin = 0;
    while (begin < n) {
        std::size_t end = begin;
        while (end < n && !std::isnan(w.mean[end])) ++end;
        const std::size_t length = end - begin;
        for (std::size_t i = 0; i < length; ++i)
            keys[i] = static_cast<std::uint64_t>(order_key(w.mean[begin + i])) << 32 | i;
        const std::uint64_t* sorted = sort_keys(keys.data(), keys.data() + room, length);
        for (std::size_t i = 0; i < length; ++i) {
            const std::size_t from = begin + static_cast<std::uint32_t>(sorted[i]);
            mean[i] = w.mean[from];
            year[i] = w.year[from];
        }
        std::copy_n(mean.begin(), length, w.mean.begin() + static_cast<std::ptrdiff_t>(begin));
        std::copy_n(year.begin(), length, w.year.begin() + static_cast<std::ptrdiff_t>(begin));
        begin = end + 1;  // past the NaN, which stays in place
    }
}

window_status window_status_of(const ranked_window& w, int e) {
    window_status st;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    int n = w.filled();
    if (n == 0) {
        st.value = st.average = st.anomaly = st.percentile = st.low = st.high = nan;
        return st;
    }
    float acc = 0.0f;
    st.value = nan;
    for (int p = 1; p <= n; ++p) {
        acc = acc + w.mean[static_cast<std::size_t>(p - 1)];
        if (w.year[static_cast<std::size_t>(p - 1)] == e) {
            st.has_year = true;
            st.cold_rank = p;
            st.value = w.mean[static_cast<std::size_t>(p - 1)];
        }
    }
    st.ranked = true;
    st.average = acc / static_cast<float>(n);
    st.anomaly = st.value - st.average;
    if (st.has_year) {
        st.warm_rank = n - st.cold_rank + 1;
        st.percentile = percentile<float>(st.cold_rank, n);
    } else {
        st.percentile = nan;
    }
    st.low = w.mean[0];
    st.high = w.mean[static_cast<std::size_t>(n - 1)];
    return st;
}

}  // namespace core
