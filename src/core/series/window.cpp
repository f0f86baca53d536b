#include "core/series/window.hpp"

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "core/base/failure.hpp"

// Eight years in one AVX2 register, chosen at run time (GCC and Clang on
// x86-64).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define WINDOW_RANKS_AVX2 1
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

}  // namespace

#if defined(WINDOW_RANKS_AVX2)
namespace {

// The window means of eight years held one after another, whose rows start
// at `hi` and `lo`, in one register: each lane takes its year's day d from
// the row eight strides apart and adds it in its own sum, the same
// operations in the same order as the scalar lanes below (no fused
// multiply-add: the target is AVX2 alone).
__attribute__((target("avx2"))) void eight_means_avx2(const float* hi, const float* lo, int j, int k, float* mean) {
    const int stride = static_cast<int>(daily_series::row_stride);
    const __m256i rows = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(stride));
    const __m256 above = _mm256_set1_ps(present_above), one_half = _mm256_set1_ps(0.5f);
    __m256 sum = _mm256_setzero_ps();
    __m256i count = _mm256_setzero_si256();
    for (int d = j; d < j + k; ++d) {
        const __m256 h = _mm256_i32gather_ps(hi + d, rows, 4);
        const __m256 l = _mm256_i32gather_ps(lo + d, rows, 4);
        const __m256 half = _mm256_mul_ps(one_half, _mm256_add_ps(h, l));
        const __m256 counted = _mm256_cmp_ps(h, above, _CMP_GT_OQ);
        sum = _mm256_blendv_ps(sum, _mm256_add_ps(sum, half), counted);
        count = _mm256_sub_epi32(count, _mm256_castps_si256(counted));  // a counted lane is -1
    }
    _mm256_storeu_ps(mean, _mm256_div_ps(sum, _mm256_cvtepi32_ps(count)));
}

bool avx2_available() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

}  // namespace
#endif

void window_means(const daily_series& s, int j, int k, int e, ranked_window& out) {
    check_window(j, k, e);
    out.nyears = e - (first_year - 1);
    out.mean.resize(static_cast<std::size_t>(out.filled()));
    out.year.resize(static_cast<std::size_t>(out.filled()));
    int y = first_year;
#if defined(WINDOW_RANKS_AVX2)
    // Only years the store holds lie a stride apart.
    if (avx2_available())
        for (; y + 7 <= e && y + 7 <= s.last_year(); y += 8) {
            eight_means_avx2(s.tmax_row(y), s.tmin_row(y), j, k, &out.mean[static_cast<std::size_t>(y - first_year)]);
            for (int l = 0; l < 8; ++l) out.year[static_cast<std::size_t>(y + l - first_year)] = y + l;
        }
#endif
    // Eight years side by side: each year's days are still added one at a
    // time from the first up in its own sum, as sum_window adds them with
    // rule_mean, but the eight sums do not wait on one another.
    constexpr int lanes = 8;
    for (; y + lanes - 1 <= e; y += lanes) {
        const float* hi[lanes];
        const float* lo[lanes];
        float sum[lanes];
        std::int32_t count[lanes];
        for (int l = 0; l < lanes; ++l) {
            hi[l] = s.tmax_row(y + l);
            lo[l] = s.tmin_row(y + l);
            sum[l] = 0.0f;
            count[l] = 0;
        }
        for (int d = j; d < j + k; ++d)
            for (int l = 0; l < lanes; ++l) {
                const float both = hi[l][d] + lo[l][d];
                const float half = 0.5f * both;
                const bool counted = hi[l][d] > present_above;
                sum[l] = counted ? sum[l] + half : sum[l];
                count[l] += counted ? 1 : 0;
            }
        for (int l = 0; l < lanes; ++l) {
            out.mean[static_cast<std::size_t>(y + l - first_year)] = sum[l] / static_cast<float>(count[l]);
            out.year[static_cast<std::size_t>(y + l - first_year)] = y + l;
        }
    }
    for (; y <= e; ++y) {
        window_sum w = sum_window(s, y, j, k, rule_mean, day_order::ascending);
        out.mean[static_cast<std::size_t>(y - first_year)] = w.sum / static_cast<float>(w.count);
        out.year[static_cast<std::size_t>(y - first_year)] = y;
    }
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

void rank_window(ranked_window& w) {
    // An insertion sort on each stretch between NaN entries is stable and so
    // gives the exchange sort's order with far fewer steps.
    int n = w.filled();
    int begin = 0;
    while (begin < n) {
        int end = begin;
        while (end < n && !std::isnan(w.mean[static_cast<std::size_t>(end)])) ++end;
        for (int i = begin + 1; i < end; ++i) {
            float m = w.mean[static_cast<std::size_t>(i)];
            std::int32_t y = w.year[static_cast<std::size_t>(i)];
            int p = i;
            while (p > begin && w.mean[static_cast<std::size_t>(p - 1)] > m) {
                w.mean[static_cast<std::size_t>(p)] = w.mean[static_cast<std::size_t>(p - 1)];
                w.year[static_cast<std::size_t>(p)] = w.year[static_cast<std::size_t>(p - 1)];
                --p;
            }
            w.mean[static_cast<std::size_t>(p)] = m;
            w.year[static_cast<std::size_t>(p)] = y;
        }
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
