#include "core/table/ranks_all_table.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "core/base/failure.hpp"
#include "core/record/fields.hpp"

namespace core {

namespace {

constexpr int header_length = table_head_columns;
constexpr int field_width = table_field_columns;

// "00" to "99", two characters each.
struct two_digit_table {
    char text[200];
    constexpr two_digit_table() : text() {
        for (int i = 0; i < 100; ++i) {
            text[2 * i] = static_cast<char>('0' + i / 10);
            text[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
    }
};
constexpr two_digit_table two_digits;

// The first eight columns of an f10.2 field whose integer part is below
// 1,000: blanks, the minus sign of a negative value, the integer digits
// and the point ("    12.", "   -12.", "     0."), by sign and integer part.
struct small_field_heads {
    char text[2][1000][8];
    constexpr small_field_heads() : text() {
        for (int negative = 0; negative < 2; ++negative)
            for (int ip = 0; ip < 1000; ++ip) {
                char* t = text[negative][ip];
                for (int c = 0; c < 7; ++c) t[c] = ' ';
                t[7] = '.';
                int c = 6, v = ip;
                do {
                    t[c--] = static_cast<char>('0' + v % 10);
                    v /= 10;
                } while (v);
                if (negative) t[c] = '-';
            }
    }
};
constexpr small_field_heads small_heads;

// The filler of every position of the widest line: "   -999.00" or
// "      -999".
struct filler_line {
    std::string means, years;
    filler_line() {
        for (int p = 0; p < most_table_positions; ++p) {
            means += "   -999.00";
            years += "      -999";
        }
    }
};
const filler_line& filler() {
    static const filler_line f;
    return f;
}

void format_header(char* out, int j, int k, int nyears) {
    write_integer_field(out, 5, j);
    write_integer_field(out + 5, 5, k);
    write_integer_field(out + 10, 5, nyears);
}

int positions_filled(int nyears, int positions) {
    if (nyears < 0) return 0;
    return nyears > positions ? positions : nyears;
}

}  // namespace

std::string ranks_all_name(std::string_view directory, std::string_view region) {
    std::string name;
    name.reserve(directory.size() + region.size() + 14);
    name.append(directory).append(region).append(table_name_suffix);
    if (name.size() > table_name_field) name.resize(table_name_field);
    std::string::size_type end = name.find_last_not_of(' ');
    name.resize(end == std::string::npos ? 0 : end + 1);
    return name;
}

namespace {

// The body of format_f10_2, inlined into the means-line loop: with the
// hardening flags the compiler would otherwise call it for every field,
// which costs the builder a sixth of its time.
[[gnu::always_inline]] inline bool f10_2(char* out, float value) {
    float a = std::fabs(value);
    bool negative = std::signbit(value);
    // Below these bounds the field always fits (at most 7 integer digits, or
    // 6 and a minus sign); beyond them, and for NaN and infinities, the
    // general writer decides, asterisks included.
    if (!(negative ? a < 1.0e6f : a < 1.0e7f)) {
        write_real_field(out, field_width, 2, value);
        return std::isfinite(value) && out[0] != '*';
    }
    // a × 100 is exact in double (24 + 7 bits) and so is adding 0.5, so the
    // truncation rounds the exact value to hundredths, a tie away from zero.
    std::uint64_t r = static_cast<std::uint64_t>(static_cast<double>(a) * 100.0 + 0.5);
    std::uint32_t ip = static_cast<std::uint32_t>(r / 100);
    std::uint32_t fp = static_cast<std::uint32_t>(r % 100);
    if (ip < 1000) {
        // Any mean of temperatures: two copies from tables, no digit loop.
        std::memcpy(out, small_heads.text[negative ? 1 : 0][ip], 8);
        std::memcpy(out + 8, two_digits.text + 2 * fp, 2);
        return true;
    }
    std::memcpy(out, "          ", field_width);
    char* q = out + field_width - 2;
    std::memcpy(q, two_digits.text + 2 * fp, 2);
    *--q = '.';
    do {
        *--q = static_cast<char>('0' + ip % 10);
        ip /= 10;
    } while (ip);
    if (negative) *--q = '-';
    return true;
}

}  // namespace

bool format_f10_2(char* out, float value) { return f10_2(out, value); }

bool table_mean(float mean, float& read_back) {
    float a = std::fabs(mean);
    if (a < 1.0e6f) {
        // The hundredths as f10_2 rounds them; their quotient by 100 in
        // double is the decimal's nearest double, and rounding that to
        // single precision gives the decimal's nearest float (a double
        // rounding can only go wrong within 2^-53 of a float midpoint, and
        // no decimal of two places lies that close to one).
        std::uint64_t r = static_cast<std::uint64_t>(static_cast<double>(a) * 100.0 + 0.5);
        float v = static_cast<float>(static_cast<double>(r) / 100.0);
        read_back = std::signbit(mean) ? -v : v;
        return true;
    }
    char field[field_width];
    if (!format_f10_2(field, mean)) return false;
    return read_real_field(std::string_view(field, field_width), 2, read_back) == field_error::none;
}

int format_means_line(char* out, int positions, int j, int k, int nyears, const float* mean, int* first_unfit) {
    format_header(out, j, k, nyears);
    char* f = out + header_length;
    int n = positions_filled(nyears, positions);
    int unfit = 0;
    for (int p = 0; p < n; ++p) {
        if (!f10_2(f + p * field_width, mean[p]) && unfit++ == 0 && first_unfit) *first_unfit = p + 1;
    }
    std::memcpy(f + n * field_width, filler().means.data(), static_cast<std::size_t>((positions - n) * field_width));
    return unfit;
}

void unfit_means::add(const unfit_means& other) {
    if (other.count == 0) return;
    bool earlier = count == 0 || std::make_tuple(other.start_day, other.duration, other.position) <
                                     std::make_tuple(start_day, duration, position);
    long total = count + other.count;
    if (earlier) *this = other;
    count = total;
}

std::string unfit_means::warning() const {
    return std::to_string(count) + (count == 1 ? " mean" : " means") +
           " of the table do not fit the 10 columns of a field, so topten, rankmap and rankchart refuse the "
           "table; the first is " + quoted(text) + " at start day " + std::to_string(start_day) + ", duration " +
           std::to_string(duration) + ", position " + std::to_string(position) + " (year " + std::to_string(year) +
           ")";
}

void format_years_line(char* out, int positions, int j, int k, int nyears, const std::int32_t* year) {
    format_header(out, j, k, nyears);
    char* f = out + header_length;
    int n = positions_filled(nyears, positions);
    for (int p = 0; p < n; ++p) {
        std::int32_t y = year[p];
        char* d = f + p * field_width;
        if (y >= 1000 && y <= 9999) {
            std::memcpy(d, "      ", 6);
            std::memcpy(d + 6, two_digits.text + 2 * (y / 100), 2);
            std::memcpy(d + 8, two_digits.text + 2 * (y % 100), 2);
        } else {
            write_integer_field(d, field_width, y);
        }
    }
    std::memcpy(f + n * field_width, filler().years.data(), static_cast<std::size_t>((positions - n) * field_width));
}

days_by_slot::days_by_slot(const daily_series& series)
    : last_year(series.last_date.year),
      last_day(series.last_day_of_year),
      years(series.last_date.year - (first_year - 1)),
      positions(table_positions_for(series.last_date.year)) {
    if (years < 0) years = 0;
    const std::size_t slots = 2 * table_days;  // a window reaches slot 729 at most
    const std::size_t n = static_cast<std::size_t>(years);
    tmax.assign(slots * n, missing);
    tmin.assign(slots * n, missing);
    for (int y = 0; y < years; ++y) {
        const float* hi = series.tmax_row(first_year + y);
        const float* lo = series.tmin_row(first_year + y);
        for (std::size_t d = 1; d < slots; ++d) {
            tmax[d * n + static_cast<std::size_t>(y)] = hi[d];
            tmin[d * n + static_cast<std::size_t>(y)] = lo[d];
        }
    }
}

ranks_all_builder::ranks_all_builder(const daily_series& series, const coverage_rule& coverage)
    : ranks_all_builder(std::make_shared<const days_by_slot>(series), coverage) {}

ranks_all_builder::ranks_all_builder(std::shared_ptr<const days_by_slot> days, const coverage_rule& coverage)
    : days_(std::move(days)), coverage_(coverage) {
    const std::size_t n = static_cast<std::size_t>(days_->years);
    sum_.resize(n);
    mean_.resize(n);
    count_.resize(n);
    stretch_.resize(n);
    taken_ = std::make_unique<bool[]>(n);
    order_.resize(n);
    cell_mean_.resize(static_cast<std::size_t>(days_->positions));
    cell_year_.resize(static_cast<std::size_t>(days_->positions));
}

namespace {

// A year index, 0 to 8104, in the low 16 bits, read back as one 16-bit
// word; the stretch number (at most 8105) still fits above the mean.
constexpr int year_bits = 16;
static_assert(most_table_positions <= 1 << year_bits, "year index must fit its bits");
static_assert(most_table_positions < 1 << (64 - 32 - year_bits), "stretch number must fit its bits");

// A key that orders as (stretch, mean, year) does: the stretch in the high
// bits, then the mean's bits mapped so that unsigned order is numeric order,
// then the year index. `mean` is not a NaN; adding 0.0 turns -0.0 into 0.0,
// since the two are equal means and must keep chronological order.
std::uint64_t rank_key(int stretch, float mean, int year) {
    float m = mean + 0.0f;
    std::uint32_t b;
    std::memcpy(&b, &m, sizeof b);
    b = (b & 0x80000000u) ? ~b : (b | 0x80000000u);
    return (static_cast<std::uint64_t>(stretch) << (32 + year_bits)) |
           (static_cast<std::uint64_t>(b) << year_bits) | static_cast<std::uint64_t>(year);
}

int key_year(std::uint64_t key) { return static_cast<std::uint16_t>(key); }

}  // namespace

template <bool leave_out_nan>
[[gnu::noinline]] int ranks_all_builder::rank(int n) {
    // The tables through plain pointers, which the compiler keeps in
    // registers.
    const float* mean = mean_.data();
    std::int32_t* stretch = stretch_.data();
    bool* taken = taken_.get();
    std::uint64_t* order = order_.data();
    const int ordered = ordered_;

    // Stretch number of each year: how many NaN entries come before it (0
    // for all when they are left out). A NaN entry is taken: it has no key.
    int nans = 0;
    for (int y = 0; y < n; ++y) {
        bool is_nan = std::isnan(mean[y]);
        taken[y] = is_nan;
        stretch[y] = leave_out_nan ? 0 : nans;
        nans += is_nan;
    }
    // Keep the previous order of the years still in the list, with their
    // new keys, then add the years that have just got a mean, and sort.
    int kept = 0;
    for (int i = 0; i < ordered; ++i) {
        int y = key_year(order[i]);
        if (y < n && !taken[y]) {
            order[kept++] = rank_key(stretch[y], mean[y], y);
            taken[y] = true;
        }
    }
    if (kept + nans < n)
        for (int y = 0; y < n; ++y)
            if (!taken[y]) order[kept++] = rank_key(stretch[y], mean[y], y);
    ordered_ = kept;
    for (std::uint64_t* at = order + 1; at < order + kept; ++at) {
        const std::uint64_t key = *at;
        std::uint64_t* q = at;
        while (q > order && q[-1] > key) {
            *q = q[-1];
            --q;
        }
        *q = key;
    }

    float* cell_mean = cell_mean_.data();
    std::int32_t* cell_year = cell_year_.data();
    no_means_ = leave_out_nan ? 0 : nans;
    if constexpr (leave_out_nan) {
        for (int p = 0; p < kept; ++p) {
            int y = key_year(order[p]);
            cell_mean[p] = mean[y];
            cell_year[p] = first_year + y;
        }
        return kept;
    }
    // A NaN entry stays at its own position, with -999.0 for its mean; the
    // other positions take the sorted years in turn, stretch by stretch.
    int next = 0;
    for (int p = 0; p < n; ++p) {
        if (std::isnan(mean[p])) {
            cell_mean[p] = missing;
            cell_year[p] = first_year + p;
        } else {
            int y = key_year(order[next++]);
            cell_mean[p] = mean[y];
            cell_year[p] = first_year + y;
        }
    }
    return n;
}

namespace {

// Day d's values (`hi` and `lo` by year index) join every year's running
// sum, exactly as the direct sum of window (j, k) would add them last: a
// day counts by its TMAX value, or with `every_value` only when both are
// present. Written without a branch, so the compiler may take several years
// in one vector instruction; each year's sum still gets the same
// single-precision operations.
template <bool every_value>
inline void add_day(const float* hi, const float* lo, float* sum, std::int32_t* count, int years) {
    for (int y = 0; y < years; ++y) {
        float both = hi[y] + lo[y];
        float half = 0.5f * both;
        bool counted = every_value ? (hi[y] > present_above) & (lo[y] > present_above) : hi[y] > present_above;
        sum[y] = counted ? sum[y] + half : sum[y];
        count[y] += counted ? 1 : 0;
    }
}

}  // namespace

void ranks_all_builder::rank_start_day(int j, const std::function<void(const ranked_cell&)>& take) {
    std::fill(sum_.begin(), sum_.end(), 0.0f);
    std::fill(count_.begin(), count_.end(), 0);
    ordered_ = 0;
    const days_by_slot& days = *days_;
    const int years = days.years;
    const int positions = days.positions;
    for (int k = 1; k <= table_days; ++k) {
        const std::size_t d = static_cast<std::size_t>(j + k - 1);
        const float* hi = days.tmax.data() + d * static_cast<std::size_t>(years);
        const float* lo = days.tmin.data() + d * static_cast<std::size_t>(years);
        if (coverage_.on())
            add_day<true>(hi, lo, sum_.data(), count_.data(), years);
        else
            add_day<false>(hi, lo, sum_.data(), count_.data(), years);
        const int e = end_year(j, k, days.last_year, days.last_day);
        int nyears = e - (first_year - 1);
        const int n = positions_filled(nyears, positions) < years ? positions_filled(nyears, positions) : years;
        int filled = 0;
        if (coverage_.on()) {
            // A year whose window does not count gets a NaN, which leaves it
            // out; one that counts has at least one counted day. The fewest
            // counted days that count, found once for the window, give the
            // rule's answer for every year.
            const int fewest = coverage_.fewest_counted(k);
            const float nan = std::numeric_limits<float>::quiet_NaN();
            for (int y = 0; y < n; ++y) {
                const std::size_t i = static_cast<std::size_t>(y);
                mean_[i] = count_[i] >= fewest ? sum_[i] / static_cast<float>(count_[i]) : nan;
            }
            nyears = filled = rank<true>(n);
        } else {
            for (int y = 0; y < n; ++y)
                mean_[static_cast<std::size_t>(y)] =
                    sum_[static_cast<std::size_t>(y)] / static_cast<float>(count_[static_cast<std::size_t>(y)]);
            filled = rank<false>(n);
        }
        take(ranked_cell{j, k, nyears, filled, no_means_, cell_mean_.data(), cell_year_.data()});
    }
}

void ranks_all_builder::format_start_day(int j, char* out) {
    const int positions = days_->positions;
    const std::size_t line_length = static_cast<std::size_t>(table_line_length(positions));
    rank_start_day(j, [&](const ranked_cell& c) {
        char* line = out + static_cast<std::size_t>(c.duration - 1) * 2 * (line_length + 1);
        int first = 0;
        if (int unfit = format_means_line(line, positions, j, c.duration, c.nyears, c.mean, &first)) {
            unfit_means here;
            here.count = unfit;
            here.start_day = j;
            here.duration = c.duration;
            here.position = first;
            here.year = c.year[first - 1];
            here.text.assign(line + header_length + (first - 1) * field_width, field_width);
            unfit_.add(here);
        }
        line[line_length] = '\n';
        format_years_line(line + line_length + 1, positions, j, c.duration, c.nyears, c.year);
        line[2 * line_length + 1] = '\n';
    });
}

namespace {

// Runs `body` on `threads` threads (the caller's among them), each with a
// builder of its own over `days`; `next()` gives a thread the next start
// day, or 0 once none is left or a thread has failed. The first failure is
// raised once all have stopped. A system that refuses another thread leaves
// the work to those started.
void on_start_days(const std::shared_ptr<const days_by_slot>& days, const coverage_rule& coverage, int threads,
                   const std::function<void(ranks_all_builder&, const std::function<int()>& next)>& body) {
    std::atomic<int> next_day{1};
    std::atomic<bool> stop{false};
    std::mutex error_lock;
    std::exception_ptr error;
    const std::function<int()> next = [&] {
        if (stop.load(std::memory_order_relaxed)) return 0;
        int j = next_day.fetch_add(1);
        return j > table_days ? 0 : j;
    };
    auto work = [&] {
        try {
            ranks_all_builder builder(days, coverage);
            body(builder, next);
        } catch (...) {
            std::lock_guard<std::mutex> hold(error_lock);
            if (!error) error = std::current_exception();
            stop = true;
        }
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (...) {
            break;
        }
    }
    work();
    for (std::thread& h : helpers) h.join();
    if (error) std::rethrow_exception(error);
}

constexpr int max_threads = 8;

}  // namespace

unfit_means write_ranks_all_table(const daily_series& series, replacement_file& file, int threads,
                                  const coverage_rule& coverage) {
    // Each thread holds a start day's block (about 1 MB for a table of 140
    // positions), and beyond a few threads the writes, which the kernel
    // copies into the file one at a time, set the pace: eight keep the run
    // within 20 MB on a machine of any size. A table far wider (one for a
    // record that reaches centuries ahead) takes fewer, so that the blocks
    // stay within about 64 MB.
    const auto days = std::make_shared<const days_by_slot>(series);
    const std::size_t block_bytes = start_day_bytes(days->positions);
    constexpr std::size_t max_block_memory = std::size_t{64} << 20;
    const int memory_threads = static_cast<int>(std::max<std::size_t>(1, max_block_memory / block_bytes));
    if (threads > max_threads) threads = max_threads;
    if (threads > memory_threads) threads = memory_threads;
    std::mutex unfit_lock;
    unfit_means unfit;
    on_start_days(days, coverage, threads, [&](ranks_all_builder& builder, const std::function<int()>& next) {
        std::vector<char> block(block_bytes);
        for (int j = next(); j != 0; j = next()) {
            builder.format_start_day(j, block.data());
            file.write_at(std::string_view(block.data(), block.size()), static_cast<std::uint64_t>(j - 1) * block_bytes);
        }
        std::lock_guard<std::mutex> hold(unfit_lock);
        unfit.add(builder.unfit());
    });
    return unfit;
}

void rank_every_window(const daily_series& series, int threads, const std::function<void(const ranked_cell&)>& take,
                       const coverage_rule& coverage) {
    const auto days = std::make_shared<const days_by_slot>(series);
    on_start_days(days, coverage, std::min(threads, max_threads),
                  [&](ranks_all_builder& builder, const std::function<int()>& next) {
                      for (int j = next(); j != 0; j = next()) builder.rank_start_day(j, take);
                  });
}

}  // namespace core
