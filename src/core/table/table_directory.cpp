/*
 * Chooses the table directory from an environment value, or else the built-in path returned
 * unchecked. A set value is given a trailing slash, then checked for length and for naming an
 * existing directory.
 */
#include "core/table/table_directory.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "core/base/failure.hpp"

namespace core {

const char* const table_directory_variable = "RANKS_ALL_DIR";

std::string table_directory(const char* from_environment, const std::string& built_in) {
    if (from_environment == nullptr || from_environment[0] == '\0') return built_in;
    std::string dir = from_environment;
    // The value is not empty here, so back() is valid. The slash is added before the length check
    // and so counts toward the limit.
    if (dir.back() != '/') dir += '/';
    const std::string name = std::string(table_directory_variable) + " " + quoted(dir);
    // Cutting the file name to its field would put the table somewhere else.
    if (dir.size() > longest_table_directory)
        throw failure(name + " is " + std::to_string(dir.size()) + " characters long, more than the " +
                      std::to_string(longest_table_directory) + " that the table's file name leaves room for");
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) throw failure(system_error("cannot use", name));
    if (!S_ISDIR(st.st_mode)) {
        // stat succeeded and left errno unset, so errno is set to give the not-a-directory case
        // the same system_error reporting as a failed stat.
        errno = ENOTDIR;
        throw failure(system_error("cannot use", name));
    }
    return dir;
}

}  // namespace core
