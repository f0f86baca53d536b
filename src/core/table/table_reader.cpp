#include "core/table/table_reader.hpp"

#include <algorithm>
#include <memory>
#include <string>

#include "core/base/failure.hpp"
#include "core/record/number_line.hpp"
#include "core/record/record.hpp"

namespace core {

namespace {

std::string thousands(long long n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// What a table's width must be, as the messages about it say.
std::string table_widths() {
    return "15 columns and 10 a position, with " + std::to_string(least_table_positions) + " to " +
           std::to_string(most_table_positions) + " positions (" + thousands(least_table_line_length) + ", " +
           thousands(table_line_length(least_table_positions + 1)) + ", ... " + thousands(most_table_line_length) +
           " columns)";
}

// The positions of a table whose first line is `line` (kept up to one
// column past the widest table line).
int positions_of_first_line(const line_reader& source, std::string_view line) {
    const std::size_t width = line.size();
    if (width == 0) throw failure(source.where() + ": an empty line, not a table's: " + table_widths());
    if (width > static_cast<std::size_t>(most_table_line_length))
        throw failure(source.where(1, width) + ": " + quoted(line) + " is more than " +
                      thousands(most_table_line_length) + " columns wide, not a table's line: " + table_widths());
    const int w = static_cast<int>(width);
    const int positions = (w - table_head_columns) / table_field_columns;
    if (w < least_table_line_length || table_line_length(positions) != w)
        throw failure(source.where(1, width) + ": " + quoted(line) + " is " + thousands(w) +
                      " columns wide, not a table's line: " + table_widths());
    return positions;
}

// Every line of a table has its first line's width.
void check_width(const line_reader& source, std::string_view line, int width) {
    const std::size_t w = static_cast<std::size_t>(width);
    const std::string same = "; every line of a table has the width of its first line (" + thousands(width) +
                             " columns)";
    if (line.size() > static_cast<std::size_t>(most_table_line_length))
        throw failure(source.where() + ", columns " + std::to_string(w + 1) + " on: " + quoted(line.substr(w)) +
                      " runs past column " + thousands(width) + same);
    if (line.size() > w)
        throw failure(source.where(w + 1, line.size()) + ": " + quoted(line.substr(w)) + " runs past column " +
                      thousands(width) + same);
    if (line.empty()) throw failure(source.where() + ": an empty line" + same);
    throw failure(source.where(1, line.size()) + ": " + quoted(line) + " ends at column " +
                  thousands(static_cast<long long>(line.size())) + same);
}

struct table_loader {
    line_reader& source;
    out_stream* trace;
    table_cell_visitor& visitor;
    const layout& pair_line = pair_format();
    // Known from the first line: the width of every line, its positions,
    // and the fast readers of both layouts.
    int width = 0, positions = 0;
    std::unique_ptr<layout> means_format, years_format;
    std::unique_ptr<number_line_reader> means, years;
    // The positions of the line being handed on.
    std::vector<float> mean;
    std::vector<std::int32_t> year;

    table_loader(line_reader& s, out_stream* t, table_cell_visitor& v) : source(s), trace(t), visitor(v) {}

    static const layout& pair_format() {
        static const layout l("(a,i5,i5,i5)");
        return l;
    }

    void start(std::string_view first) {
        positions = positions_of_first_line(source, first);
        width = table_line_length(positions);
        means_format = std::make_unique<layout>(means_layout(positions));
        years_format = std::make_unique<layout>(years_layout(positions));
        means = std::make_unique<number_line_reader>(*means_format);
        years = std::make_unique<number_line_reader>(*years_format);
        mean.resize(static_cast<std::size_t>(positions));
        year.resize(static_cast<std::size_t>(positions));
        visitor.start(positions);
    }

    // Reads one line of the table and returns its start day, duration and
    // count; hands its positions on when the visitor wants them.
    std::array<std::int32_t, 3> read_line(bool is_means) {
        std::string_view line;
        std::array<std::int32_t, 3> head;
        // A line of the usual shape is checked where it lies; any other is
        // read by next() and checked field by field.
        if (width == 0 || !(is_means ? *means : *years).next_usual(source, line, head))
            head = read_any_line(is_means, line);
        number_line_reader& reader = is_means ? *means : *years;
        std::int32_t j = head[0], k = head[1], n = head[2];
        if (j < 1 || j > table_days)
            throw failure(source.where() + ": start day " + std::to_string(j) + " outside 1 to 365");
        if (k < 1 || k > table_days)
            throw failure(source.where() + ": duration " + std::to_string(k) + " outside 1 to 365");
        if (n > positions)
            throw failure(source.where(11, 15) + ": a count of " + std::to_string(n) +
                          " ranked years, more than the table's " + std::to_string(positions) + " positions");
        table_line_cell cell{j, k, n, is_means, source.line_number()};
        if (visitor.wants(cell)) {
            if (is_means) {
                reader.reals(source, line, mean.data());
                visitor.take_means(cell, mean.data());
            } else {
                reader.integers(source, line, year.data());
                visitor.take_years(cell, year.data());
            }
        }
        return head;
    }

    // The next line by next(), its width and its fields checked; the first
    // line gives the table's width.
    std::array<std::int32_t, 3> read_any_line(bool is_means, std::string_view& line) {
        // One column more than the widest table line, so a longer line is
        // seen to be longer.
        if (!source.next(line, static_cast<std::size_t>(most_table_line_length) + 1)) {
            if (trace) trace->flush();
            long long n = source.line_number();
            throw failure(source.name() + ": the table ends early, after " + std::to_string(n) +
                          (n == 1 ? " line" : " lines") + " (a complete table has " +
                          std::to_string(table_lines) + ")");
        }
        if (width == 0) start(line);
        if (line.size() != static_cast<std::size_t>(width)) check_width(source, line, width);
        return (is_means ? *means : *years).check(source, line);
    }

    void run() {
        for (long pair = 0; pair < table_pairs; ++pair) {
            if (trace) write_plain_line(*trace, "READING IN ONES");
            std::array<std::int32_t, 3> h = read_line(true);
            if (trace) write_record(*trace, pair_line, {"ONE", h[0], h[1], h[2]});
            if (trace) write_plain_line(*trace, "READING IN TWOS");
            h = read_line(false);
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

    void start(int positions) override {
        cells.positions = positions;
        cells.rtmean.assign(static_cast<std::size_t>(table_days * positions), missing);
        cells.yrank.assign(static_cast<std::size_t>(table_days * positions), missing_integer);
    }
    bool wants(const table_line_cell& cell) override { return cell.duration == cells.duration; }
    void take_means(const table_line_cell& cell, const float* mean) override {
        std::size_t j = static_cast<std::size_t>(cell.start_day);
        std::copy(mean, mean + cells.positions,
                  cells.rtmean.begin() + static_cast<std::ptrdiff_t>(cells.at(cell.start_day, 1)));
        cells.nyears[j] = cell.nyears;
        cells.has_means[j] = true;
    }
    void take_years(const table_line_cell& cell, const std::int32_t* year) override {
        std::size_t j = static_cast<std::size_t>(cell.start_day);
        std::copy(year, year + cells.positions,
                  cells.yrank.begin() + static_cast<std::ptrdiff_t>(cells.at(cell.start_day, 1)));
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
        if (n < 1 || n > cells.positions)
            throw failure(name + ": the " + cell + " has a count of " + std::to_string(n) +
                          " ranked years, outside 1 to " + std::to_string(cells.positions));
    }
}

}  // namespace

void read_table_cells(line_reader& source, table_cell_visitor& visitor, out_stream* trace) {
    table_loader loader(source, trace, visitor);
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
