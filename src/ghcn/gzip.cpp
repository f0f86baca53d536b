/*
 * Hands a descriptor's bytes to a reader, inflated with zlib when they start with the gzip magic
 * and copied through otherwise. read looks at the first two bytes once, then either copies from
 * the input buffer or runs inflate over it. fill and need keep that buffer topped up from the
 * descriptor, sharing the begin_/end_ window of unread bytes. Gzip members that follow one another
 * reuse one zlib state, reset between them.
 */
#include "ghcn/gzip.hpp"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "core/base/failure.hpp"

namespace ghcn {

namespace {

constexpr unsigned char magic[2] = {0x1f, 0x8b};
constexpr std::size_t input_buffer = 64 << 10;

}  // namespace

bool plain_regular_file(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0) return false;
    unsigned char first[2];
    // pread leaves the offset where it was; fewer than two bytes, or a failed read, counts as
    // plain.
    return ::pread(fd, first, 2, at) != 2 || first[0] != magic[0] || first[1] != magic[1];
}

struct inflating_source::stream {
    z_stream z{};
    bool started = false;
    ~stream() {
        if (started) inflateEnd(&z);
    }
};

inflating_source::inflating_source(int fd, std::string name)
    : fd_(fd), name_(std::move(name)), in_(input_buffer), z_(std::make_unique<stream>()) {}

inflating_source::~inflating_source() = default;

// Reads more of the descriptor after what the buffer holds; false at its end.
bool inflating_source::fill() {
    if (ended_) return false;
    // Unread bytes move to the front so the read below has the rest of the buffer to fill.
    if (begin_ > 0) {
        std::memmove(in_.data(), in_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    for (;;) {
        ssize_t n = ::read(fd_, in_.data() + end_, in_.size() - end_);
        if (n > 0) {
            end_ += static_cast<std::size_t>(n);
            return true;
        }
        if (n == 0) {
            ended_ = true;
            return false;
        }
        // A read interrupted by a signal is retried; any other error fails.
        if (errno != EINTR) throw core::failure(core::system_error("cannot read", name_));
    }
}

// Whether `bytes` bytes can be had in the buffer, reading for them.
bool inflating_source::need(std::size_t bytes) {
    while (end_ - begin_ < bytes)
        if (!fill()) return false;
    return true;
}

std::size_t inflating_source::read(char* to, std::size_t n) {
    if (!decided_) {
        need(2);
        // Input under two bytes long is passed through as it is.
        gzip_ = end_ - begin_ >= 2 && in_[begin_] == magic[0] && in_[begin_ + 1] == magic[1];
        decided_ = true;
    }
    if (!gzip_) {
        if (begin_ == end_ && !fill()) return 0;
        std::size_t k = std::min(n, end_ - begin_);
        std::memcpy(to, in_.data() + begin_, k);
        begin_ += k;
        return k;
    }
    z_stream& z = z_->z;
    for (;;) {
        if (!in_member_) {
            // Between members: the end of the data, or another member.
            if (!need(1)) return 0;
            if (!need(2) || in_[begin_] != magic[0] || in_[begin_ + 1] != magic[1])
                throw core::failure(name_ + ": data after the end of the gzip data");
            // 16 + MAX_WBITS makes zlib expect a gzip header and trailer; a later member resets
            // the state rather than opening a new one.
            int status = z_->started ? inflateReset(&z) : inflateInit2(&z, 16 + MAX_WBITS);
            if (status == Z_MEM_ERROR) throw std::bad_alloc();
            if (status != Z_OK) throw core::failure(name_ + ": cannot inflate gzip data");
            z_->started = true;
            in_member_ = true;
        }
        if (begin_ == end_ && !fill()) throw core::failure(name_ + ": gzip data cut short");
        z.next_in = in_.data() + begin_;
        z.avail_in = static_cast<uInt>(end_ - begin_);
        z.next_out = reinterpret_cast<Bytef*>(to);
        // Capped so the count fits zlib's uInt; a larger request just gets fewer bytes back.
        z.avail_out = static_cast<uInt>(std::min<std::size_t>(n, 1u << 30));
        uInt out_before = z.avail_out;
        int status = inflate(&z, Z_NO_FLUSH);
        // Whatever inflate did not consume stays in the buffer for the next call or the next
        // member.
        begin_ = end_ - z.avail_in;
        std::size_t made = out_before - z.avail_out;
        if (status == Z_STREAM_END) {
            in_member_ = false;
        } else if (status == Z_MEM_ERROR) {
            throw std::bad_alloc();
        } else if (status == Z_DATA_ERROR || status == Z_NEED_DICT || status == Z_STREAM_ERROR) {
            throw core::failure(name_ + ": corrupt gzip data (" + (z.msg ? z.msg : "unknown error") + ")");
        }
        // An empty member or a step that produced nothing loops again, so 0 is returned only at
        // the end of the data.
        if (made > 0) return made;
    }
}

}  // namespace ghcn
