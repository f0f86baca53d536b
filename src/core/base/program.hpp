// The program runner every main unit ends in: the two options every program
// takes as its only argument, the end of a run and its exit status.
//
// "--help" prints the usage line, what the program does, its arguments and
// the environment variables it reads; "--version" prints the program's name
// and the suite's version. Both end the run with status 0 before any input
// is read. Any other argument, "--helpx" or "--" among them, and either
// option beside other arguments, is left to the program as before.
#pragma once

#include <string>
#include <vector>

namespace core {

// The suite's name and version, as the build gives them.
extern const char* const suite_name;
extern const char* const suite_version;

struct program_help {
    // The usage line after "Usage: ", for example "nowreport < SERIES".
    const char* usage;
    // One paragraph on what the program does, lines ended by line feeds.
    const char* description;
    // The arguments, one item per line ("  NAME  what it is"), each line
    // ended by a line feed; empty for a program that takes none.
    const char* arguments;
    // The options taken before the arguments (core/base/options.hpp), in
    // the same form, a text for each option or group of them; none for a
    // program that takes none.
    std::vector<const char*> options = {};
    // The environment variables the program reads, in the same form; empty
    // for a program that reads none.
    const char* environment = "";
};

// The name of the program the runner runs ("window-ranks" outside a run).
const char* running_program();

// Answers "--help" or "--version" met among the options before a
// program's arguments (core/base/options.hpp) as the only argument is
// answered; returns for any other text.
void answer_help_or_version_option(const std::string& arg);

// Writes "<program>: warning: <message>" on standard error for a run that
// goes on (and ends with its own status): something a script's log should
// show although the run did what it was asked.
void warn(const std::string& message);

// Runs a program's body. On a `failure` (or an allocation failure) it writes
// "<program>: <message>" on standard error and returns 1; otherwise it returns
// the body's own status, after standard output has been flushed and closed
// without an error.
int run_program(const char* program, int (*body)(int argc, char** argv),
                int argc, char** argv);
// The same, answering "--help" and "--version" (as the only argument) from
// `help` before the body runs.
int run_program(const char* program, const program_help& help, int (*body)(int argc, char** argv),
                int argc, char** argv);

// Writes the help text or the version line on standard output and ends the
// run when the only argument is "--help" or "--version"; otherwise returns.
//
// The help text:
//   Usage: USAGE
//   (blank line) DESCRIPTION (blank line)
//   Arguments: and ARGUMENTS, then a blank line, when there are any
//   "Options, before the arguments:" and OPTIONS, then a blank line, when
//   there are any
//   Environment: and ENVIRONMENT, then a blank line, when there are any
//   the two options, a blank line and "See PROGRAM(1) for the whole manual."
// The version line: "PROGRAM (window-ranks) VERSION".
void answer_help_or_version(const char* program, const program_help& help, int argc, char** argv);

// Thrown by `end_run` and caught by `run_program`, which completes the
// output and exits 0, after open replacement files have removed their
// temporary copies.
struct run_ended {};
[[noreturn]] void end_run();

}  // namespace core
