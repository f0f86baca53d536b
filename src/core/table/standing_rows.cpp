/*
 * Writes rank standings as CSV or JSON rows through a row_writer whose header is grid_columns or
 * window_columns. write_grid_rows walks every window, start day outer, and turns each map_cell
 * back into a standing. write_window_rows sorts a window's years from coldest to warmest.
 */
#include "core/table/standing_rows.hpp"

#include <algorithm>
#include <numeric>
#include <vector>

namespace core {

void write_grid_rows(out_stream& out, output_format format, const rank_grid& grid) {
    row_writer row(out, format, grid_columns);
    for (int j = 1; j <= table_days; ++j)
        for (int k = 1; k <= table_days; ++k) {
            const year_standing s = standing_of(grid.at(j, k));
            row.integer(j).integer(k).integer(s.count);
            // An unranked window still writes its count, then three empty fields.
            if (s.ranked)
                row.integer(s.cold_rank).integer(s.warm_rank()).real(percentile(s));
            else
                row.none().none().none();
            row.end_row();
        }
    row.finish();
}

void write_window_rows(out_stream& out, output_format format, const window_ranks& window) {
    // The years in year order; equal means keep it, as the table ranks them.
    const std::size_t n = window.years.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // A stable sort over a list in year order keeps equal means in year order. Cold rank is the
    // sorted place plus one and warm rank is n - cold + 1: with n = 3, cold 1 is warm 3.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return window.means[a] < window.means[b]; });
    row_writer row(out, format, window_columns);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = order[i];
        const std::int64_t cold = static_cast<std::int64_t>(i) + 1;
        row.integer(window.years[at]).real(window.means[at]).integer(cold).integer(static_cast<std::int64_t>(n) - cold + 1);
        row.end_row();
    }
    row.finish();
}

}  // namespace core
