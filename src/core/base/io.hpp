// Line input and checked, buffered output on file descriptors.
//
// `line_reader` hands out one line at a time without its line feed; a final
// line without a line feed is still a line, and one carriage return before
// the line feed is dropped so files with CRLF endings read like the rest.
// Only the first `keep` bytes of a line are kept: the rest is skipped while
// the line end is looked for, so a hostile line of any length costs no memory.
// Every descriptor, a regular file as a pipe, is read with read(2) into one
// buffer small enough to stay in the processor's cache, and a line is handed
// out where it lies in the buffer, without a further copy. (Mapping a file
// instead saves the copy but pays a page fault for every few pages; where
// faults are dear, in many virtual machines, that made reading several times
// slower than the copy, and it is never much faster: bench/read_paths.)
// A reader may also take its bytes from a function (a decompressor, say).
//
// `out_stream` buffers writes and checks every write(2), so a full device or
// a closed descriptor ends the run with a failure instead of a silent loss.
// `replacement_file` writes into a temporary file beside its target and only
// renames it over the target when `commit` is called: a failed run leaves
// any earlier file of that name as it was. The new file takes the earlier
// one's permission bits, and its owner and group where the process may give
// them. The commit syncs the file to the device before the rename and the
// directory after it, so that after a power cut the name holds the old file
// or the whole new one, never an empty or partial one. Two files that belong
// together are committed as one by `commit_pair`. A run ended by any signal
// whose default action ends the process, and which it can catch, removes its
// temporary files before it dies by that signal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace core {

class line_reader {
public:
    // Reads from an open descriptor, from its current offset; `name` names
    // the source in diagnostics. Reads take at most `buffer_size` bytes at
    // a time; the tests and the fuzz targets make it small so lines cross
    // refills. When the reader goes, a regular file's offset is left just after the
    // last line handed out.
    line_reader(int fd, std::string name, std::size_t buffer_size = 128 << 10);
    // Reads the bytes that `source` gives: called like read(2), it puts at
    // most `n` bytes at `to` and returns how many, 0 at the end of its
    // input; it reports its own failures as a `failure`.
    using byte_source = std::function<std::size_t(char* to, std::size_t n)>;
    line_reader(byte_source source, std::string name, std::size_t buffer_size = 128 << 10);
    // Reads one line held in memory (a command-line argument, a test text).
    static line_reader from_text(std::string_view text, std::string name);
    ~line_reader();
    line_reader(line_reader&& other) noexcept;
    line_reader& operator=(line_reader&&) = delete;
    line_reader(const line_reader&) = delete;
    line_reader& operator=(const line_reader&) = delete;

    // The next line, at most `keep` bytes of it; false at end of input.
    bool next(std::string_view& line, std::size_t keep);

    // The next `n` bytes in place when the buffer holds them already, else
    // null; nothing is read. With take_line(), a reader of lines of one
    // known width checks a line where it lies, line end included, instead
    // of searching for the line end first.
    const char* peek(std::size_t n) const { return end_ - begin_ >= n ? buf_.data() + begin_ : nullptr; }
    // How many bytes the buffer holds that are not handed out yet.
    std::size_t buffered() const { return end_ - begin_; }
    // Hands out the `length` bytes peeked as the next line, as next() would:
    // the caller has seen that they hold no line feed, do not end with a
    // carriage return, and are followed by a line feed.
    void take_line(std::size_t length) {
        begin_ += length + 1;
        ++line_number_;
    }

    // Number of the line last returned, counting from 1.
    long long line_number() const { return line_number_; }
    const std::string& name() const { return name_; }
    // Where the line last returned stands, as every diagnostic about a line
    // begins: "NAME, line N" ("NAME" alone before the first line), and with
    // the columns "NAME, line N, columns A-B" ("column A" for one).
    std::string where() const;
    std::string where(std::size_t first_column, std::size_t last_column) const;

private:
    bool fill();

    int fd_;
    std::string name_;
    byte_source source_;  // read in place of fd_ when set
    std::vector<char> buf_;
    std::size_t buffer_size_;
    std::size_t begin_ = 0, end_ = 0;  // the bytes of buf_ not yet handed out
    bool eof_ = false;
    long long line_number_ = 0;
    std::string held_;  // the kept part of a line longer than the buffer
    bool rewind_at_end_ = false;  // a regular file, whose offset is set back
};

class out_stream {
public:
    out_stream(int fd, std::string name);
    // A stream whose bytes are appended to `into` as they are drained, for
    // output that is assembled in memory (a picture put inside a page).
    out_stream(std::string& into, std::string name);
    ~out_stream();
    out_stream(const out_stream&) = delete;
    out_stream& operator=(const out_stream&) = delete;

    void write(std::string_view bytes);
    void put(char c) {
        if (used_ == size_) drain();
        buf_[used_++] = c;
    }
    // Room for `n` bytes written directly at the returned pointer; `advance`
    // then records how many were used. `n` must not exceed `capacity()`.
    char* reserve(std::size_t n) {
        if (size_ - used_ < n) drain();
        return buf_.get() + used_;
    }
    void advance(std::size_t n) { used_ += n; }
    std::size_t capacity() const { return size_; }

    // Writes out everything buffered; a failed write is a `failure`.
    void flush();
    const std::string& name() const { return name_; }
    int fd() const { return fd_; }

private:
    void drain();

    int fd_;
    std::string* into_ = nullptr;  // written here in place of fd_ when set
    std::string name_;
    // Left uninitialised: only the bytes written are touched, so a run
    // that writes little faults in few of its pages.
    std::unique_ptr<char[]> buf_;
    std::size_t size_;
    std::size_t used_ = 0;
};

// Why `path` cannot name an output file, or an empty text when it can: a part
// between slashes longer than the file system allows (for the last part, the
// limit of the directory it would be made in, where that can be asked), or
// an empty last part (a directory's name). The text reads on from the name:
// "has a part of 300 characters, more than the 255 a file name may have".
std::string output_name_problem(const std::string& path);

// Standard output of the run, flushed and checked by `finish_output`.
out_stream& standard_output();
// Flushes standard output and closes it, so that a write error the kernel
// reports late (a full pipe's reader gone, a full device) still fails the run.
void finish_output();

class replacement_file {
public:
    // Creates the temporary file beside `target`; a failure when the
    // directory does not exist or is not writable.
    explicit replacement_file(std::string target);
    // Removes the temporary file unless `commit` succeeded.
    ~replacement_file();
    replacement_file(const replacement_file&) = delete;
    replacement_file& operator=(const replacement_file&) = delete;

    out_stream& out() { return *out_; }
    // Writes `bytes` at `offset` of the temporary file, past the buffered
    // stream, and starts writing them to the device; several threads may
    // call it at once. A failed write is a `failure`, and so is every call
    // after one, which then writes nothing.
    void write_at(std::string_view bytes, std::uint64_t offset);
    // Flushes and syncs the temporary file, closes it, renames it over the
    // target and syncs the directory; a failure in any step fails the run.
    void commit();
    // Commits two files as one: both are flushed, synced and closed before
    // either is renamed; the earlier file at `first`'s name is kept under a
    // hidden name beside it until `second` is in place too. When `second`'s
    // rename fails, `first`'s earlier file is put back (or, when there was
    // none, the new one removed) and the run fails with both earlier files
    // as they were. Signals wait until both names are settled.
    static void commit_pair(replacement_file& first, replacement_file& second);
    const std::string& target() const { return target_; }

private:
    // Flushes the stream, gives the file the earlier file's attributes,
    // syncs and closes it.
    void close_synced();
    // The temporary file now has the target's name.
    void renamed();
    void sync_directory() const;

    std::string target_;
    std::string temp_;
    out_stream* out_ = nullptr;
    bool committed_ = false;
    int pending_ = -1;  // slot of the temporary file among those a signal removes
    std::mutex write_lock_;  // one write_at at a time, so none starts after a failure
    std::string write_error_;  // the message of the first failed write_at
};

}  // namespace core
