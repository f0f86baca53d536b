// What a run of rankpage is asked for: the options before the output name,
// each checked whole before any input is read, and the output name.
#pragma once

#include <string>
#include <vector>

#include "core/series/calendar.hpp"
#include "core/series/coverage.hpp"

namespace page {

struct page_request {
    std::string place;   // --name: the place the series is of; empty for none
    std::string source;  // --source: a line naming the data; empty for none
    bool dated = false;  // --date given
    core::date date;     // --date: the reference date
    std::vector<int> top = {7, 30, 90};  // --top: the durations of the top-ten tables
    core::coverage_rule coverage;        // --min-coverage, as the reports and fulltable take it
    std::string output;  // the page to write
};

// The most durations --top takes, so the page stays a page.
constexpr int most_top_durations = 10;

// Reads the options and the output name. Failures, each one line: an
// unknown option or one without its value; a malformed --min-coverage; a place or source that is not
// UTF-8 or holds a control character; a date that is malformed or no date;
// a --top list that is not whole numbers 1 to 365 apart by commas, repeats
// one, or has more than `most_top_durations`; no output name, one not
// ending in ".html", one that is a directory or has a part too long for
// the file system; a further argument.
page_request read_command_line(int argc, char** argv);

}  // namespace page
