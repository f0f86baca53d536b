// Shared helpers for the tests: running a built program on a given input in
// a scratch directory, writing daily-record lines, and the message of a
// failure.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/series/daily_series.hpp"

namespace test_support {

struct run_result {
    int status = -1;  // exit status, or 128 + signal
    std::string out;  // standard output
    std::string err;  // standard error
};

// Path of a program built beside the tests.
std::string program(const std::string& name);

// Runs `prog` with `args` in directory `cwd` (the scratch directory when
// empty), standard input from `input` (or from the file `input_file` when it
// is not empty, which may also be /dev/null or a directory), standard output
// to a file or to `stdout_path` when it is not empty (for example
// /dev/full).
struct run_options {
    std::string cwd;
    std::string input_file;
    std::string stdout_path;
    long file_size_limit = -1;  // RLIMIT_FSIZE in bytes, when not negative
    long address_space_limit = -1;  // RLIMIT_AS in bytes, when not negative
    bool close_stdin = false;   // start the program with descriptor 0 closed
    bool close_stdout = false;  // start the program with descriptor 1 closed
    // Seconds after which SIGALRM ends a program that hangs (0: never), so a
    // test of a fault that once spun fails instead of waiting for ever.
    unsigned hang_limit = 0;
    // Environment variables set for the program, over the tests' own
    // environment (from which RANKS_ALL_DIR is removed at start).
    std::vector<std::pair<std::string, std::string>> env = {};
};
run_result run(const std::string& prog, const std::vector<std::string>& args, const std::string& input,
               const run_options& options = {});

// A fresh, empty scratch directory for one test, removed at exit.
std::string scratch_dir();

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);
bool file_exists(const std::string& path);
// Names of the entries of a directory, sorted.
std::vector<std::string> list_dir(const std::string& path);

// One daily record line (70 columns and a line feed) in the layout the
// daily input uses.
std::string daily_line(int year, int month, int day, double tmax, double tmin);

// The daily series of a text in the daily layout, loaded and extended up
// to its last year, as fulltable ranks it.
core::daily_series extended_series(const std::string& text);

// Lines of a text, without their line feeds.
std::vector<std::string> lines_of(const std::string& text);

// The message of the `core::failure` that `f` throws, or "(no failure)".
std::string failure_text(const std::function<void()>& f);

}  // namespace test_support
