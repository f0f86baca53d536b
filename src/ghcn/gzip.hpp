// gzip-compressed station files, told from their content: the bytes of a
// descriptor, inflated when they begin with the gzip magic bytes and passed
// through as they are when not. Several gzip members one after another
// (as `cat a.gz b.gz` makes) are one stream.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace ghcn {

// True when `fd` is a regular file whose bytes from its current offset do
// not begin with the gzip magic bytes. Of anything else (a pipe, a gzip
// file) only `inflating_source` can tell what it holds.
bool plain_regular_file(int fd);

class inflating_source {
public:
    // Reads `fd` (not closed here) from its current offset; `name` names it
    // in diagnostics.
    inflating_source(int fd, std::string name);
    ~inflating_source();
    inflating_source(const inflating_source&) = delete;
    inflating_source& operator=(const inflating_source&) = delete;

    // At most `n` bytes of the content at `to`; 0 at its end. A read error,
    // corrupt or cut-short gzip data, and bytes after the last gzip member
    // that begin no other are a core::failure.
    std::size_t read(char* to, std::size_t n);

private:
    bool fill();
    bool need(std::size_t bytes);

    int fd_;
    std::string name_;
    std::vector<unsigned char> in_;
    std::size_t begin_ = 0, end_ = 0;
    bool ended_ = false;     // the descriptor is at its end
    bool decided_ = false;   // the first bytes have been looked at
    bool gzip_ = false;
    bool in_member_ = false;  // within a gzip member, between its header and its trailer
    struct stream;
    std::unique_ptr<stream> z_;
};

}  // namespace ghcn
