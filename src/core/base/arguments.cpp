/*
 * Gives each command-line argument as a text of one fixed length, and absent arguments as blanks.
 */
#include "core/base/arguments.hpp"

namespace core {

std::string fixed_argument(int argc, char** argv, int index, std::size_t length) {
    std::string text = index < argc ? std::string(argv[index]) : std::string();
    // resize pads with blanks or cuts, so "ab" at length 4 becomes "ab  ".
    text.resize(length, ' ');
    return text;
}

std::vector<std::string> take_arguments(int argc, char** argv, int count, std::size_t length) {
    std::vector<std::string> args;
    for (int i = 1; i <= count; ++i) args.push_back(fixed_argument(argc, argv, i, length));
    return args;
}

}  // namespace core
