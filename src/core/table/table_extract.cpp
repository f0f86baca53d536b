#include "core/table/table_extract.hpp"

#include <algorithm>
#include <mutex>

#include "core/base/failure.hpp"
#include "core/record/record.hpp"

namespace core {

namespace {

// The cell's means as the table gives them, positions 1 to `filled`; false
// at the first that does not fit its field, which is then recorded.
bool table_means(const ranked_cell& c, float* out, unfit_means& unfit) {
    for (int p = 0; p < c.filled; ++p) {
        if (table_mean(c.mean[p], out[p])) continue;
        unfit_means here;
        here.count = 1;
        here.start_day = c.start_day;
        here.duration = c.duration;
        here.position = p + 1;
        here.year = c.year[p];
        char field[table_field_columns];
        format_f10_2(field, c.mean[p]);
        here.text.assign(field, sizeof field);
        unfit.add(here);
        return false;
    }
    return true;
}

}  // namespace

table_extract extract_table(const daily_series& series, const table_request& request, int threads,
                            const coverage_rule& coverage) {
    table_extract x;
    x.positions = table_positions_for(series.last_date.year);
    x.grid.year = request.year;
    for (const auto& [j, k] : request.windows) {
        kept_window w;
        w.start_day = j;
        w.duration = k;
        x.windows.push_back(w);
    }
    for (int k : request.durations) {
        duration_cells cells;
        cells.duration = k;
        cells.positions = x.positions;
        const std::size_t size = static_cast<std::size_t>(table_days) * static_cast<std::size_t>(x.positions);
        cells.rtmean.assign(size, missing);
        cells.yrank.assign(size, missing_integer);
        x.durations.push_back(std::move(cells));
    }

    std::mutex lock;
    unfit_means unfit;
    int last_year = 0;
    rank_every_window(
        series, threads,
        [&](const ranked_cell& c) {
        // Scratch of this thread for the table's means of one cell.
        thread_local std::vector<float> means;
        means.resize(static_cast<std::size_t>(c.filled));
        bool have_means = false;
        auto take_means = [&] {
            if (have_means) return true;
            unfit_means here;
            if (!table_means(c, means.data(), here)) {
                std::lock_guard<std::mutex> hold(lock);
                unfit.add(here);
                return false;
            }
            return have_means = true;
        };

        // The grid: in a cell without a year lacking a mean, whose lowest
        // mean is far from the -999.00 that marks one, the table's means
        // stand in the cell's order (rounding keeps the order), so the
        // year's rank is its position; and when its lowest and highest
        // means fit their fields, so do all between. Any other cell is
        // counted from the table's means as a table reader counts it.
        year_standing s;
        float lowest = 0, highest = 0;
        if (c.no_means == 0 &&
            (c.filled == 0 || (c.mean[0] > -998.0f && table_mean(c.mean[0], lowest) &&
                               table_mean(c.mean[c.filled - 1], highest)))) {
            s.count = c.filled;  // every year has a mean
            for (int p = 0; p < c.filled; ++p)
                if (c.year[p] == request.year) {
                    s.ranked = true;
                    s.cold_rank = p + 1;
                    break;
                }
        } else if (take_means()) {
            s = standing_in(means.data(), c.year, c.filled, request.year);
        }
        x.grid.at(c.start_day, c.duration) = map_cell_of(s);
        if (c.filled > 0 && c.start_day == 1 && c.duration == 1) {
            std::lock_guard<std::mutex> hold(lock);
            last_year = std::max(last_year, *std::max_element(c.year, c.year + c.filled));
        }

        for (kept_window& w : x.windows)
            if (w.start_day == c.start_day && w.duration == c.duration && take_means()) {
                w.nyears = c.nyears;
                w.mean.assign(means.begin(), means.end());
                w.year.assign(c.year, c.year + c.filled);
            }
        for (duration_cells& cells : x.durations)
            if (cells.duration == c.duration && take_means()) {
                const std::size_t j = static_cast<std::size_t>(c.start_day);
                cells.nyears[j] = c.nyears;
                cells.has_means[j] = cells.has_years[j] = true;
                std::copy(means.begin(), means.end(), cells.rtmean.begin() + static_cast<std::ptrdiff_t>(cells.at(c.start_day, 1)));
                std::copy(c.year, c.year + c.filled, cells.yrank.begin() + static_cast<std::ptrdiff_t>(cells.at(c.start_day, 1)));
            }
        },
        coverage);
    // Window (1, 1) always ends by the last date, so it ranks every year
    // that any window ranks.
    x.grid.last_year = last_year;
    if (unfit.count > 0)
        throw failure("a mean of the series does not fit the 10 columns of a table's field, as topten and the "
                      "pictures need: " + quoted(unfit.text) + " at start day " + std::to_string(unfit.start_day) +
                      ", duration " + std::to_string(unfit.duration) + ", position " +
                      std::to_string(unfit.position) + " (year " + std::to_string(unfit.year) + ")");
    return x;
}

}  // namespace core
