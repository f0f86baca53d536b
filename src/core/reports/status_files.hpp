// The two output files of the dated and the period-of-record status
// reports, and their names.
//
// The rank file holds a header and one line per duration; the series file
// holds, for each duration, one line per ranked year from the lowest mean
// up. As CSV or JSON the two hold the same figures as rows
// (core/reports/status_rows.hpp). Both are written into temporary files beside their targets and only
// renamed into place once both are complete, as one: a failed run, even one
// whose second rename fails, leaves earlier files of the same names as they
// were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/io.hpp"
#include "core/base/rows.hpp"
#include "core/reports/status_figures.hpp"
#include "core/series/calendar.hpp"

namespace core {

// Output file names are formed in a field of this length.
constexpr std::size_t file_name_length = 1024;

struct output_names {
    std::string ranks, series;
};

// Forms the two output names, each cut to 1,024 characters and without its
// trailing blanks, and checks them before any input is read: the two must
// differ, and no part of a name between slashes may be longer than the file
// system allows (or empty at the end), so a run that could not create its
// files fails before it starts.
output_names form_output_names(std::string_view ranks, std::string_view series);

class status_files {
public:
    // Creates the rank file and then the series file (as temporary files)
    // and, as text, writes the rank file's header line.
    explicit status_files(const output_names& names, output_format format = output_format::text);

    // As text, for each duration of `figures`, its series lines and its rank
    // line; as CSV or JSON, the rows of both files.
    void write(const status_figures& figures);

    // Writes both files out completely, then closes them and renames the
    // series file and then the rank file into place, the series file put
    // back as it was when the rank file's rename fails.
    void commit();

private:
    // One rank line: reference date, duration label, number of years,
    // cold rank, warm rank, value and anomaly.
    void rank_line(const date& reference, std::string_view label, std::int32_t nyears,
                   std::int32_t cold_rank, std::int32_t warm_rank, float value, float anomaly);
    // One series line: duration label, warm rank of the position, year label
    // and the value at the position.
    void series_line(std::string_view label, std::int32_t warm_rank, std::int32_t year_label, float value);

    output_format format_;
    replacement_file ranks_;
    replacement_file series_;
};

}  // namespace core
