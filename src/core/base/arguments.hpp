// Command-line arguments as the programs take them: each a text of a fixed
// length, padded with blanks or cut, so that a missing argument reads as a
// blank one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace core {

// Argument `index` (1 for the first) as a text of exactly `length`
// characters: padded with blanks, or cut.
std::string fixed_argument(int argc, char** argv, int index, std::size_t length);

// Arguments 1 to `count`, each as a text of `length` characters (index 0 is
// argument 1).
std::vector<std::string> take_arguments(int argc, char** argv, int count, std::size_t length);

}  // namespace core
