// The one way a run of this suite fails: a `failure` carries a one-line
// diagnostic up to the program runner (core/base/program.hpp), which prints
// it after the program name and exits non-zero. Unwinding (rather than
// exiting on the spot) lets open output files remove their temporary copies
// on the way out.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace core {

class failure : public std::runtime_error {
public:
    explicit failure(const std::string& what) : std::runtime_error(what) {}
};

// Shows a text from the input in a diagnostic: printable bytes as they are,
// anything else as \xNN, and long texts cut so the message stays one line.
std::string quoted(std::string_view text);

// The diagnostic of a failed system call on a file or directory: what was
// being done, its name and the reason errno gives ("cannot read NAME: ...").
std::string system_error(const std::string& what, const std::string& name);

}  // namespace core
