/*
 * Turns rankpage's arguments into a page_request. read_command_line hands one handler per option
 * to core::read_leading_options, which fills the request field by field, then takes the single
 * remaining argument as the output page. read_top and check_output make the checks an option table
 * cannot, so every complaint, each a core::failure, is raised before any input is read.
 */
#include "page/command_line.hpp"

#include <algorithm>
#include <sys/stat.h>

#include "core/base/failure.hpp"
#include "core/base/io.hpp"
#include "core/base/options.hpp"
#include "core/table/format.hpp"
#include "plot/canvas.hpp"

namespace page {

namespace {

std::vector<int> read_top(const std::string& text) {
    std::vector<int> days;
    const std::string what = "option --top: " + core::quoted(text);
    std::size_t at = 0;
    while (true) {
        std::size_t comma = text.find(',', at);
        std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        // Each item must be one to three digits, so "7,,30", a trailing comma, "+7" or " 7" fail
        // here, and std::stoi below never sees a sign, a space or a number too large for an int.
        if (item.empty() || item.size() > 3 || !std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; }))
            throw core::failure(what + " is not durations in days apart by commas, such as 7,30,90");
        int d = std::stoi(item);
        // Three digits still allow 0 or 400, so the range is checked against core::table_days
        // separately.
        if (d < 1 || d > core::table_days)
            throw core::failure(what + ": a duration of " + std::to_string(d) + " days, outside 1 to 365");
        if (std::find(days.begin(), days.end(), d) != days.end())
            throw core::failure(what + " names " + std::to_string(d) + " days twice");
        days.push_back(d);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    // The count is checked only once the whole list has parsed: eleven distinct durations fail
    // here, while a repeated one fails earlier, at its second appearance.
    if (static_cast<int>(days.size()) > most_top_durations)
        throw core::failure(what + " names " + std::to_string(days.size()) + " durations, more than " +
                            std::to_string(most_top_durations));
    return days;
}

void check_output(const std::string& output) {
    const std::string what = "output " + core::quoted(output);
    const std::string tail = ".html";
    // The size test comes first so compare is never asked to start before the beginning of the
    // name; ".html" alone passes.
    if (output.size() < tail.size() || output.compare(output.size() - tail.size(), tail.size(), tail) != 0)
        throw core::failure(what + " does not end in .html");
    struct stat st;
    // A failed stat, as for a page not yet written, is not an error here; only an existing
    // directory is refused.
    if (::stat(output.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) throw core::failure(what + " is a directory");
    std::string problem = core::output_name_problem(output);
    if (!problem.empty()) throw core::failure(what + " " + problem);
}

}  // namespace

page_request read_command_line(int argc, char** argv) {
    page_request r;
    const int first = core::read_leading_options(
        argc, argv,
        {core::min_coverage_option(r.coverage), plot::shown_text_option("--name", "a place name", r.place),
         plot::shown_text_option("--source", "a line naming the data", r.source),
         {"--date", "a date YYYY-MM-DD",
          [&](const std::string& v) {
              std::string problem = core::read_iso_date(v, r.date);
              if (!problem.empty()) throw core::failure("option --date: " + problem);
              r.dated = true;
          }},
         {"--top", "durations in days such as 7,30,90", [&](const std::string& v) { r.top = read_top(v); }}});
    // first is the index of the first argument that is not an option, and exactly one argument
    // must remain from there: none is no page, two or more name the first extra one.
    if (first >= argc) throw core::failure("no output page named (see rankpage --help)");
    if (first + 1 < argc)
        throw core::failure("one output page only, not also " + core::quoted(argv[first + 1]) + " (see rankpage --help)");
    r.output = argv[first];
    check_output(r.output);
    return r;
}

}  // namespace page
