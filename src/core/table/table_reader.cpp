#include "core/table/table_reader.hpp"

#include <algorithm>
#include <string>

#include "core/base/failure.hpp"
#include "core/record/number_line.hpp"
#include "core/record/record.hpp"

namespace core {

namespace {

struct table_loader {
    line_reader& source;
    out_stream* trace;
    table_cell_visitor& visitor;
    number_line_reader means{means_format()};
    number_line_reader years{years_format()};
    const layout& pair_line = pair_format();
    // The positions of the line being handed on.
    float mean[table_positions] = {};
    std::int32_t year[table_positions] = {};

    static const layout& means_format() {
        static const layout l(means_layout);
        return l;
    }
    static const layout& years_format() {
        static const layout l(years_layout);
        return l;
    }
    static const layout& pair_format() {
        static const layout l("(a,i5,i5,i5)");
        return l;
    }

    // Reads one line of the table and returns its start day, duration and
    // count; hands its positions on when the visitor wants them.
    std::array<std::int32_t, 3> read_line(number_line_reader& reader, bool is_means) {
        std::string_view line;
        if (!source.next(line, static_cast<std::size_t>(reader.format().read_width()))) {
            if (trace) trace->flush();
            long long n = source.line_number();
            throw failure(source.name() + ": the table ends early, after " + std::to_string(n) +
                          (n == 1 ? " line" : " lines") + " (a complete table has " +
                          std::to_string(table_lines) + ")");
        }
        std::array<std::int32_t, 3> head = reader.check(source, line);
        std::int32_t j = head[0], k = head[1];
        if (j < 1 || j > table_days)
            throw failure(source.where() + ": start day " + std::to_string(j) + " outside 1 to 365");
        if (k < 1 || k > table_days)
            throw failure(source.where() + ": duration " + std::to_string(k) + " outside 1 to 365");
        table_line_cell cell{j, k, head[2], is_means, source.line_number()};
        if (visitor.wants(cell)) {
            if (is_means) {
                reader.reals(source, line, mean);
                visitor.take_means(cell, mean);
            } else {
                reader.integers(source, line, year);
                visitor.take_years(cell, year);
            }
        }
        return head;
    }

    void run() {
        for (long pair = 0; pair < table_pairs; ++pair) {
            if (trace) write_plain_line(*trace, "READING IN ONES");
            std::array<std::int32_t, 3> h = read_line(means, true);
            if (trace) write_record(*trace, pair_line, {"ONE", h[0], h[1], h[2]});
            if (trace) write_plain_line(*trace, "READING IN TWOS");
            h = read_line(years, false);
            if (trace) write_record(*trace, pair_line, {"TWO", h[0], h[1], h[2]});
        }
        if (trace) write_plain_line(*trace, "test");
    }
};

// Keeps the cells of one duration, each line placed by its own fields; both
// lines set the count, so the later one stays.
struct duration_keeper : table_cell_visitor {
    duration_cells& cells;
    explicit duration_keeper(duration_cells& c) : cells(c) {}

    bool wants(const table_line_cell& cell) override { return cell.duration == cells.duration; }
    void take_means(const table_line_cell& cell, const float* mean) override {
        std::size_t j = static_cast<std::size_t>(cell.start_day);
        std::copy(mean, mean + table_positions, cells.rtmean.begin() + static_cast<std::ptrdiff_t>((j - 1) * table_positions));
        cells.nyears[j] = cell.nyears;
        cells.has_means[j] = true;
    }
    void take_years(const table_line_cell& cell, const std::int32_t* year) override {
        std::size_t j = static_cast<std::size_t>(cell.start_day);
        std::copy(year, year + table_positions, cells.yrank.begin() + static_cast<std::ptrdiff_t>((j - 1) * table_positions));
        cells.nyears[j] = cell.nyears;
        cells.has_years[j] = true;
    }
};

void check_cells(const duration_cells& cells, const std::string& name) {
    for (int j = 1; j <= table_days; ++j) {
        std::size_t i = static_cast<std::size_t>(j);
        std::string cell = "cell of start day " + std::to_string(j) + ", duration " + std::to_string(cells.duration);
        if (!cells.has_means[i]) throw failure(name + ": the table has no means line for the " + cell);
        if (!cells.has_years[i]) throw failure(name + ": the table has no years line for the " + cell);
        std::int32_t n = cells.nyears[i];
        if (n < 1 || n > table_positions)
            throw failure(name + ": the " + cell + " has a count of " + std::to_string(n) +
                          " ranked years, outside 1 to " + std::to_string(table_positions));
    }
}

}  // namespace

void read_table_cells(line_reader& source, table_cell_visitor& visitor, out_stream* trace) {
    table_loader loader{source, trace, visitor};
    try {
        loader.run();
    } catch (const failure&) {
        // The trace up to the failing line is part of what the run shows.
        if (trace) trace->flush();
        throw;
    }
}

duration_cells read_ranks_all_table(line_reader& source, std::int32_t duration, out_stream* trace) {
    duration_cells cells;
    cells.duration = duration;
    duration_keeper keeper(cells);
    read_table_cells(source, keeper, trace);
    check_cells(cells, source.name());
    return cells;
}

}  // namespace core
