#include "core/reports/status_files.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/base/failure.hpp"
#include "core/base/text.hpp"
#include "core/record/layout.hpp"
#include "core/record/record.hpp"
#include "core/reports/status_rows.hpp"
#include "core/series/calendar.hpp"

namespace core {

namespace {

// Each part of a path between slashes must be a name the file system can
// hold; the last part must not be empty (the name of a directory).
void check_name_parts(const std::string& name) {
    std::string problem = output_name_problem(name);
    if (!problem.empty()) throw failure("output file name " + quoted(name) + " " + problem);
}

std::string cut_name(std::string_view name) {
    std::string_view cut = name.substr(0, std::min(name.size(), file_name_length));
    return std::string(without_trailing_blanks(cut));
}

}  // namespace

output_names form_output_names(std::string_view ranks, std::string_view series) {
    output_names names{cut_name(ranks), cut_name(series)};
    if (names.ranks == names.series)
        throw failure("region too long: the rank file and the series file names, cut to " +
                      std::to_string(file_name_length) + " characters, would both be " + quoted(names.ranks));
    check_name_parts(names.ranks);
    check_name_parts(names.series);
    return names;
}

status_files::status_files(const output_names& names, output_format format)
    : format_(format), ranks_(names.ranks), series_(names.series) {
    if (format_ == output_format::text)
        write_plain_line(ranks_.out(), "      Date  Duration   #years  CRank  WRank   Value Anomaly");
}

void status_files::rank_line(const date& reference, std::string_view label, std::int32_t nyears,
                             std::int32_t cold_rank, std::int32_t warm_rank, float value, float anomaly) {
    static const layout line("(a3,i3,i5,4x,a6,i9,2i7,2(f8.2))");
    write_record(ranks_.out(), line,
                 {month_name(reference.month), reference.day, reference.year, label, nyears, cold_rank,
                  warm_rank, value, anomaly});
}

void status_files::series_line(std::string_view label, std::int32_t warm_rank, std::int32_t year_label,
                               float value) {
    static const layout line("(a6,1x,2(i4,1x),f10.4,1x)");
    write_record(series_.out(), line, {label, warm_rank, year_label, value});
}

void status_files::write(const status_figures& figures) {
    if (format_ != output_format::text) {
        write_rank_rows(ranks_.out(), format_, figures);
        write_series_rows(series_.out(), format_, figures);
        return;
    }
    for (const duration_status& d : figures.durations) {
        for (const ranked_entry& e : d.ranked) series_line(d.label, e.warm_rank, e.year_label, e.value);
        rank_line(figures.reference, d.label, d.nyears, d.cold_rank, d.warm_rank, d.value, d.anomaly);
    }
}

void status_files::commit() {
    // Everything reaches both files before either replaces an earlier one,
    // so a write that fails (a full device) leaves both earlier files, and
    // a rename that fails puts back what the other one replaced.
    replacement_file::commit_pair(series_, ranks_);
}

}  // namespace core
