/*
 * Reads the options that come before a program's arguments. read_leading_options walks argv while
 * each entry has the form is_option checks, and offers each entry to every value_option in turn
 * through take_option_value. A match hands its value to that option's take. An entry that no
 * option takes is answered when it is --help or --version, and refused otherwise. The index it
 * returns feeds arguments_after.
 */
#include "core/base/options.hpp"

#include "core/base/failure.hpp"
#include "core/base/program.hpp"

namespace core {

bool is_option(std::string_view arg) {
    if (arg.size() < 3 || arg[0] != '-' || arg[1] != '-') return false;
    char c = arg[2];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool take_option_value(int argc, char** argv, int& i, std::string_view name, const char* needs, std::string& value) {
    std::string_view arg = argv[i];
    if (arg == name) {
        if (i + 1 == argc) throw failure("option " + std::string(name) + " needs " + needs);
        value = argv[++i];
        return true;
    }
    // The NAME=VALUE form: with name "--format", "--format=csv" gives "csv", "--formats" fails the
    // '=' test, and "--format=" gives an empty value.
    if (arg.size() <= name.size() || arg.compare(0, name.size(), name) != 0 || arg[name.size()] != '=') return false;
    value = std::string(arg.substr(name.size() + 1));
    return true;
}

void refuse_unknown_option(std::string_view program, std::string_view arg) {
    throw failure("unknown option " + quoted(arg) + " (see " + std::string(program) + " --help)");
}

int read_leading_options(int argc, char** argv, std::initializer_list<value_option> options) {
    int i = 1;
    for (; i < argc && is_option(argv[i]); ++i) {
        bool taken = false;
        for (const value_option& o : options) {
            std::string value;
            if (take_option_value(argc, argv, i, o.name, o.needs, value)) {
                o.take(value);
                taken = true;
                break;
            }
        }
        if (taken) continue;
        answer_help_or_version_option(argv[i]);
        refuse_unknown_option(running_program(), argv[i]);
    }
    return i;
}

// argv[first - 1] takes argv[0]'s place, so with first 3 the program's argument 1 is argv[3] and
// its argc counts argv[2] onward.
program_arguments arguments_after(int argc, char** argv, int first) { return {argc - first + 1, argv + first - 1}; }

}  // namespace core
