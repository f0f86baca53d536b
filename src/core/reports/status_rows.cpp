#include "core/reports/status_rows.hpp"

namespace core {

namespace {

std::string_view without_blanks(std::string_view label) {
    std::size_t first = label.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view() : label.substr(first);
}

row_writer& put_date(row_writer& row, const date& d) { return row.date(d.year, d.month, d.day); }

// The columns every line of a duration begins with. The reference date is
// written as the date of its day of the year, the day the report is about:
// the same date unless its day lies past the end of its month (a 29
// February of a common year is the day of 1 March), which would be no date
// to a reader.
void duration_head(row_writer& row, const date& reference, const duration_status& d) {
    const int day = static_cast<int>(day_of_year(reference.year, reference.month, reference.day));
    put_date(row, date_of_slot(reference.year, day)).text(without_blanks(d.label)).integer(d.days);
    put_date(row, d.start);
    put_date(row, d.end).integer(d.nyears);
}

// The reported year's ranks, or no value.
void ranks(row_writer& row, const duration_status& d) {
    if (d.has_rank)
        row.integer(d.cold_rank).integer(d.warm_rank);
    else
        row.none().none();
}

void figure(row_writer& row, const duration_status& d, float v) {
    if (d.has_rank)
        row.real(v);
    else
        row.none();
}

}  // namespace

void write_status_rows(out_stream& out, output_format format, const status_figures& figures) {
    row_writer row(out, format, status_table_columns);
    for (const duration_status& d : figures.durations) {
        duration_head(row, figures.reference, d);
        ranks(row, d);
        figure(row, d, d.percentile);
        figure(row, d, d.value);
        figure(row, d, d.anomaly);
        row.real(d.low).real(d.high);
        row.end_row();
    }
    row.finish();
}

void write_rank_rows(out_stream& out, output_format format, const status_figures& figures) {
    row_writer row(out, format, rank_file_columns);
    for (const duration_status& d : figures.durations) {
        duration_head(row, figures.reference, d);
        ranks(row, d);
        figure(row, d, d.value);
        figure(row, d, d.anomaly);
        row.end_row();
    }
    row.finish();
}

void write_series_rows(out_stream& out, output_format format, const status_figures& figures) {
    row_writer row(out, format, series_file_columns);
    for (const duration_status& d : figures.durations)
        for (const ranked_entry& e : d.ranked) {
            row.text(without_blanks(d.label)).integer(d.days).integer(e.warm_rank).integer(e.year_label);
            if (e.has_value)
                row.real(e.value);
            else
                row.none();
            row.end_row();
        }
    row.finish();
}

}  // namespace core
