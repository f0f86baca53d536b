/*
 * Finds where one year stands among a window's ranked years and reads a ranks-all table into
 * either that standing for every window or one whole window. Both readers hand read_table_cells a
 * visitor. grid_keeper pairs each means line with the years line after it and stores a four-byte
 * map_cell per window. window_keeper copies out the two lines of a single window wherever they
 * lie. standing_in counts a rank from the means themselves, leaving out positions without a mean.
 * After the read, a window never seen or a year ranked nowhere becomes a failure naming the
 * source.
 */
#include "core/table/standing.hpp"

#include <algorithm>
#include <numeric>

#include "core/base/failure.hpp"
#include "core/record/record.hpp"
#include "core/series/window.hpp"
#include "core/table/table_reader.hpp"

namespace core {

namespace {

// The missing value at a ranked position: a year without a counted day.
bool no_mean(float m) { return m == missing; }

std::string cell_name(int j, int k) {
    return "start day " + std::to_string(j) + ", duration " + std::to_string(k);
}

// The ranked positions of a years line, each a year the table has room
// for: 1895 and the years after it, one a position; the first one that is
// not is named.
void check_years(const line_reader& source, const table_line_cell& c, const std::int32_t* year, int positions) {
    // The last year the table has room for, one position a year: with 122 positions this is
    // first_year + 121.
    const int last = first_year - 1 + positions;
    int outside = 0;
    // A branch-free pass over every position comes first. Only when some year is outside does the
    // second loop run, to name the first such year by its 1-based position.
    for (int p = 0; p < c.nyears; ++p) outside |= (year[p] < first_year) | (year[p] > last);
    if (!outside) return;
    for (int p = 1; p <= c.nyears; ++p) {
        std::int32_t y = year[p - 1];
        if (y < first_year || y > last)
            throw failure(source.where() + ": position " + std::to_string(p) + " of the cell of " +
                          cell_name(c.start_day, c.duration) + " holds the year " + std::to_string(y) + ", outside " +
                          std::to_string(first_year) + " to " + std::to_string(last));
    }
}

}  // namespace

year_standing standing_in(const float* mean, const std::int32_t* year, int nyears, int wanted) {
    year_standing s;
    // Stays -1 when `wanted` is not among the years; with duplicates, the first position wins.
    int at = -1;
    for (int p = 0; p < nyears; ++p)
        if (year[p] == wanted) {
            at = p;
            break;
        }
    // The count covers every position with a mean, found or not, so an unranked year still carries
    // the window's size.
    for (int p = 0; p < nyears; ++p) s.count += !no_mean(mean[p]);
    if (at < 0 || no_mean(mean[at])) return s;
    s.ranked = true;
    s.mean = mean[at];
    // Counted without a branch a position, so the loop runs on vectors.
    const float m = s.mean;
    int below = 0;
    for (int p = 0; p < nyears; ++p)
        below += static_cast<int>(!no_mean(mean[p])) & ((mean[p] < m) | ((mean[p] == m) & (p < at)));
    s.cold_rank = below + 1;
    return s;
}

double percentile(const year_standing& s) { return percentile<double>(s.cold_rank, s.count); }

bool warmest_of_all(const year_standing& s) { return s.ranked && s.count > 1 && s.cold_rank == s.count; }
bool coldest_of_all(const year_standing& s) { return s.ranked && s.count > 1 && s.cold_rank == 1; }

map_cell map_cell_of(const year_standing& s) {
    // An unranked standing keeps its count but stores rank 0. Both values are narrowed to 16 bits.
    return map_cell{static_cast<std::uint16_t>(s.ranked ? s.cold_rank : 0), static_cast<std::uint16_t>(s.count)};
}

// The cell holds no mean, so the standing comes back with mean 0, and ranked is recovered from a
// nonzero rank.
year_standing standing_of(const map_cell& c) {
    year_standing s;
    s.ranked = c.cold_rank > 0;
    s.cold_rank = c.cold_rank;
    s.count = c.count;
    return s;
}

namespace {

// Keeps the map's year's standing in every window, from each pair as it
// passes: the means line is held until its years line comes.
struct grid_keeper : table_cell_visitor {
    const line_reader& source;
    rank_grid& grid;
    // One flag per window at (start_day - 1) * table_days + duration - 1, checked after the read
    // so that every window must appear.
    std::vector<bool> seen = std::vector<bool>(table_pairs, false);
    // The cell of the last means line, compared with the years line that must follow it.
    table_line_cell held;
    int positions = 0;
    // The loader reuses one buffer for every line, so the means are copied to last until the years
    // line arrives.
    std::vector<float> held_mean;

    grid_keeper(const line_reader& s, rank_grid& g) : source(s), grid(g) {}

    void start(int p) override {
        positions = p;
        held_mean.resize(static_cast<std::size_t>(p));
    }
    // Every line is wanted, so the loader parses the positions of every line.
    bool wants(const table_line_cell&) override { return true; }

    void take_means(const table_line_cell& c, const float* mean) override {
        held = c;
        std::copy(mean, mean + positions, held_mean.begin());
    }

    void take_years(const table_line_cell& c, const std::int32_t* year) override {
        // A pair naming different cells or counts would rank one cell's years against another's
        // means.
        if (c.start_day != held.start_day || c.duration != held.duration || c.nyears != held.nyears)
            throw failure(source.where() + ": the years line names the cell of " +
                          cell_name(c.start_day, c.duration) + " with a count of " + std::to_string(c.nyears) +
                          ", the means line before it the cell of " + cell_name(held.start_day, held.duration) +
                          " with a count of " + std::to_string(held.nyears));
        check_years(source, c, year, positions);
        std::size_t i = static_cast<std::size_t>((c.start_day - 1) * table_days + c.duration - 1);
        seen[i] = true;
        // A negative count is taken as no years.
        int n = std::max(c.nyears, 0);
        std::int32_t last = grid.last_year;
        // The largest year seen in any window, used only in the message when the year ranks
        // nowhere.
        for (int p = 0; p < n; ++p) last = std::max(last, year[p]);
        grid.last_year = last;
        grid.cells[i] = map_cell_of(standing_in(held_mean.data(), year, n, grid.year));
    }
};

// Keeps one window, each line placed by its own fields.
struct window_keeper : table_cell_visitor {
    const line_reader& source;
    int start_day, duration;
    bool has_means = false, has_years = false;
    // Both lines set the count, so the one read later stays.
    std::int32_t nyears = 0;
    int positions = 0;
    std::vector<float> mean;
    std::vector<std::int32_t> year;

    window_keeper(const line_reader& s, int j, int k) : source(s), start_day(j), duration(k) {}

    void start(int p) override {
        positions = p;
        mean.assign(static_cast<std::size_t>(p), missing);
        year.assign(static_cast<std::size_t>(p), missing_integer);
    }
    // Only this window's lines have their positions parsed, though the whole table is still read
    // and checked.
    bool wants(const table_line_cell& c) override {
        return c.start_day == start_day && c.duration == duration;
    }
    void take_means(const table_line_cell& c, const float* m) override {
        std::copy(m, m + positions, mean.begin());
        nyears = c.nyears;
        has_means = true;
    }
    void take_years(const table_line_cell& c, const std::int32_t* y) override {
        check_years(source, c, y, positions);
        std::copy(y, y + positions, year.begin());
        nyears = c.nyears;
        has_years = true;
    }
};

}  // namespace

rank_grid read_rank_grid(line_reader& source, int year) {
    rank_grid grid;
    grid.year = year;
    grid_keeper keeper(source, grid);
    read_table_cells(source, keeper, nullptr);
    // Every start day and duration pair must have had a years line, or the grid would hold default
    // cells for windows never read.
    for (int j = 1; j <= table_days; ++j)
        for (int k = 1; k <= table_days; ++k)
            if (!keeper.seen[static_cast<std::size_t>((j - 1) * table_days + k - 1)])
                throw failure(source.name() + ": the table has no line pair for the cell of " + cell_name(j, k));
    // A year that is ranked in no window gives nothing to draw, so it is a failure rather than an
    // empty map.
    bool anywhere = std::any_of(grid.cells.begin(), grid.cells.end(), [](const map_cell& c) { return c.cold_rank > 0; });
    if (!anywhere)
        throw failure(source.name() + ": year " + std::to_string(year) +
                      " is ranked in no window of the table" +
                      (grid.last_year > 0 ? " (its years run 1895 to " + std::to_string(grid.last_year) + ")"
                                          : std::string(" (it ranks no year)")));
    return grid;
}

window_ranks read_window_ranks(line_reader& source, int start_day, int duration, int year) {
    window_keeper keeper(source, start_day, duration);
    read_table_cells(source, keeper, nullptr);
    std::string window = "the window of " + cell_name(start_day, duration);
    if (!keeper.has_means) throw failure(source.name() + ": the table has no means line for " + window);
    if (!keeper.has_years) throw failure(source.name() + ": the table has no years line for " + window);
    return window_ranks_of(source.name(), start_day, duration, year, keeper.nyears, keeper.mean.data(),
                           keeper.year.data());
}

window_ranks window_ranks_of(const std::string& source, int start_day, int duration, int year, int nyears,
                             const float* mean, const std::int32_t* years) {
    std::string window = "the window of " + cell_name(start_day, duration);
    window_ranks w;
    w.start_day = start_day;
    w.duration = duration;
    w.year = year;
    int n = std::max(nyears, 0);
    std::vector<int> order;
    // Only positions with a mean enter the years and means lists. They are sorted by year, so
    // first_year and last_year read the list's ends.
    for (int p = 0; p < n; ++p)
        if (!no_mean(mean[p])) order.push_back(p);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return years[a] < years[b]; });
    for (int p : order) {
        w.years.push_back(years[p]);
        w.means.push_back(mean[p]);
    }
    w.standing = standing_in(mean, years, n, year);
    if (!w.standing.ranked) {
        // A year listed without a mean gets a different message from a year absent from the
        // window.
        bool listed = std::find(years, years + n, year) != years + n;
        if (listed)
            throw failure(source + ": year " + std::to_string(year) + " has no mean in " + window +
                          " (no day of it was counted)");
        throw failure(source + ": year " + std::to_string(year) + " is not ranked in " + window +
                      (w.years.empty() ? std::string(" (it ranks no year)")
                                       : " (its years run " + std::to_string(w.first_year()) + " to " +
                                             std::to_string(w.last_year()) + ")"));
    }
    // The year is ranked here, so its own mean is in the list and the division never sees zero.
    double sum = std::accumulate(w.means.begin(), w.means.end(), 0.0);
    w.average = sum / static_cast<double>(w.means.size());
    return w;
}

}  // namespace core
