// The options a program takes before its arguments, each with a value:
// "--name VALUE" or "--name=VALUE", in any order, the last of one name
// standing.
//
// An argument is an option when it begins with two hyphens and a letter
// and comes before every argument that is not one; the first argument that
// does not look so ends the options. So "-", "--", "-5", "--5" and any text
// after the first argument are arguments as they were before the programs
// took options: fulltable's region code "--" or "-x", a report's region in
// last place. An option is read and checked whole before the program reads
// its arguments or any input: an unknown option, or one without its value
// or with a malformed value, ends the run with one line. "--help" and
// "--version" among them are answered as they are as the only argument.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace core {

// Whether an argument has the form of an option: "--" and a letter.
bool is_option(std::string_view arg);

// Takes argv[i] when it is the option `name` with a value: "NAME VALUE"
// (i then steps past the value) or "NAME=VALUE". A "NAME" without a value
// after it is a failure "option NAME needs NEEDS".
bool take_option_value(int argc, char** argv, int& i, std::string_view name, const char* needs, std::string& value);

// The failure for an argument of the form of an option that the program
// does not take: "unknown option 'ARG' (see PROGRAM --help)".
[[noreturn]] void refuse_unknown_option(std::string_view program, std::string_view arg);

// An option with a value, as a program takes it before its arguments.
struct value_option {
    const char* name;   // "--min-coverage"
    const char* needs;  // what its value is, for "option NAME needs NEEDS"
    // Reads the value into the program's setting; a failure when malformed.
    std::function<void(const std::string& value)> take;
};

// Reads the options from argv[1] on and gives the index of the first
// argument after them (argc when there is none).
int read_leading_options(int argc, char** argv, std::initializer_list<value_option> options);

// The arguments after the options: argument i (from 1) is argv[first + i - 1],
// so a program reads them as it read argv before it took options.
struct program_arguments {
    int argc;
    char** argv;
};
program_arguments arguments_after(int argc, char** argv, int first);

}  // namespace core
