/*
 * Builds the warm and cold extremes lists from one duration's cells, one entry per start day taken
 * from the cell's last or first ranked position, and orders a list by mean in place.
 */
#include "core/table/extremes.hpp"

#include <utility>

namespace core {

extremes_list warm_extremes(const duration_cells& cells) {
    extremes_list list;
    for (int j = 1; j <= table_days; ++j) {
        // The cells are indexed by start day from 1, so n is day j's own count of ranked years and
        // position n its last.
        int n = cells.nyears[static_cast<std::size_t>(j)];
        list[static_cast<std::size_t>(j - 1)] = {cells.mean(j, n), cells.year(j, n), j};
    }
    return list;
}

extremes_list cold_extremes(const duration_cells& cells) {
    extremes_list list;
    for (int j = 1; j <= table_days; ++j)
        list[static_cast<std::size_t>(j - 1)] = {cells.mean(j, 1), cells.year(j, 1), j};
    return list;
}

void sort_extremes(extremes_list& list) {
    // Each pass carries the largest unplaced mean to its final slot, so list.size() passes always
    // leave the list ordered.
    for (std::size_t pass = 0; pass < list.size(); ++pass)
        for (std::size_t i = 0; i + 1 < list.size(); ++i)
            if (list[i].mean > list[i + 1].mean) std::swap(list[i], list[i + 1]);
}

}  // namespace core
