/*
 * Prints the top-ten report of one duration from two lists already sorted by sort_extremes.
 * write_top_ten picks the printer by format, and both printers read ranks 1 to 10 through the same
 * two index helpers, so the text and row forms show the same entries in the same order, warm
 * before cold.
 */
#include "core/table/top_ten.hpp"

#include "core/record/layout.hpp"
#include "core/record/record.hpp"
#include "core/series/calendar.hpp"

namespace core {

namespace {

// Entry r (1 to 10) of each report: the warm one from the top of its
// sorted list, the cold one from the bottom.
const extreme_entry& warm_entry(const extremes_list& warm, int r) {
    // The warm list's best entry is its last: r = 1 reads index table_days - 1 and r = 10 reads
    // index table_days - 10.
    return warm[static_cast<std::size_t>(table_days - r)];
}
const extreme_entry& cold_entry(const extremes_list& cold, int r) { return cold[static_cast<std::size_t>(r - 1)]; }

// The date the entry's period starts on, in its own year.
month_day start_date(const extreme_entry& e) { return month_and_day(e.start_day, calendar_leap_year(e.year)); }

void write_text(out_stream& out, const extremes_list& warm, const extremes_list& cold, std::int32_t d) {
    // Static, so each layout is parsed once and reused by every later call.
    static const layout title_line("(a,i3)");
    static const layout entry_line("(i4,f8.2,a,1x,i4,1x,2(i2,1x))");
    auto entry = [&](int r, const extreme_entry& e) {
        month_day md = start_date(e);
        write_record(out, entry_line, {r, e.mean, "  | Start Date:", e.year, md.month, md.day});
    };
    write_record(out, title_line, {"Top 10 Warm for Duration (Days): ", d});
    for (int r = 1; r <= 10; ++r) entry(r, warm_entry(warm, r));
    write_plain_line(out, "");
    write_record(out, title_line, {"Top 10 Cold for Duration (Days): ", d});
    for (int r = 1; r <= 10; ++r) entry(r, cold_entry(cold, r));
}

void write_rows(out_stream& out, output_format format, const extremes_list& warm, const extremes_list& cold,
                std::int32_t d) {
    row_writer row(out, format, top_ten_columns);
    auto entry = [&](const char* extreme, int r, const extreme_entry& e) {
        // Cells go in the order of top_ten_columns; a missing mean gets an empty cell rather than
        // the missing value written as a number.
        row.text(extreme).integer(r).integer(d);
        if (e.mean == missing)
            row.none();
        else
            row.real(e.mean);
        month_day md = start_date(e);
        row.integer(e.year).date(e.year, md.month, md.day).integer(e.start_day);
        row.end_row();
    };
    for (int r = 1; r <= 10; ++r) entry("warm", r, warm_entry(warm, r));
    for (int r = 1; r <= 10; ++r) entry("cold", r, cold_entry(cold, r));
    // Called once, after all twenty rows have been ended.
    row.finish();
}

}  // namespace

void write_top_ten(out_stream& out, output_format format, const extremes_list& warm, const extremes_list& cold,
                   std::int32_t duration) {
    if (format == output_format::text)
        write_text(out, warm, cold, duration);
    else
        write_rows(out, format, warm, cold, duration);
}

}  // namespace core
